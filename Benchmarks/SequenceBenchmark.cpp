// Milliseconds to load a note-sequence tree of 10 000 notes (the reader pairs the
// notes again after every note it adds), printed, never judged.

#include "widgets/sequencing/NoteSequence.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace
{
    constexpr int noteCount = 10000;
    constexpr int repetitions = 5;

    juce::ValueTree makeTree()
    {
        std::mt19937 random (7);
        std::uniform_int_distribution<int> row (36, 84), step (0, 3), length (60, 480);

        vesk::NoteSequence sequence;
        int time = 0;

        for (int i = 0; i < noteCount; ++i)
        {
            time += step (random) * 120;
            const auto note = row (random);
            sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), time);
            sequence.addEvent (juce::MidiMessage::noteOff (1, note), time + length (random));
        }

        sequence.setEndTime (time + 3840);
        sequence.updateMatchedPairs();
        return sequence.toValueTree();
    }

    template <typename Work>
    double bestMilliseconds (Work&& work)
    {
        double best = 1.0e300;

        for (int r = 0; r < repetitions; ++r)
        {
            const auto start = std::chrono::steady_clock::now();
            work();
            const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
            best = std::min (best, elapsed.count());
        }

        return best;
    }
}

int main()
{
    const auto tree = makeTree();
    vesk::NoteSequence loaded;

    const auto loadMs = bestMilliseconds ([&]
    {
        vesk::NoteSequence sequence;
        sequence.fromValueTree (tree);
        loaded = std::move (sequence);
    });

    const auto loadedNotes = loaded.toValueTree().getNumChildren() - 1;

    std::printf ("note-sequence tree of %d notes: load %.1f ms (best of %d)\n", loadedNotes, loadMs, repetitions);
    return 0;
}
