// Milliseconds to load a note-sequence tree of 10 000 notes (the reader pairs the
// notes again after every note it adds), and microseconds a sequence player spends
// on one audio block, printed, never judged.

#include "widgets/sequencing/MidiMessageSequencePlayer.h"
#include "widgets/sequencing/NoteSequence.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace
{
    constexpr int noteCount = 10000;
    constexpr int repetitions = 5;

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

    /** Four bars of sixteenths on 24 rows, each row looping on its own length. */
    juce::MidiMessageSequence makeBusyPattern()
    {
        vesk::NoteSequence pattern;
        pattern.setEndTime (4 * 3840);

        for (int row = 0; row < 24; ++row)
        {
            for (int step = 0; step < 64; step += 1 + row % 3)
            {
                pattern.addEvent (juce::MidiMessage::noteOn (1 + row % 4, 36 + row, (juce::uint8) 100), step * 240);
                pattern.addEvent (juce::MidiMessage::noteOff (1 + row % 4, 36 + row), step * 240 + 200);
            }

            pattern.setLoopEnd (36 + row, 3840 + row * 240);
        }

        pattern.updateMatchedPairs();
        return pattern.renderLoopedSequence();
    }

    /** Microseconds per block of the given size, played on and on at 120 BPM. */
    double microsecondsPerBlock (const juce::MidiMessageSequence& sequence, int blockSize, bool hostLoops)
    {
        constexpr double sampleRate = 48000.0;
        constexpr int numBlocks = 20000;

        vesk::MidiMessageSequencePlayer player;
        player.setSampleRate (sampleRate);
        player.setSequence (sequence);

        juce::MidiBuffer midi;
        midi.ensureSize (64 * 1024);

        juce::AudioPlayHead::CurrentPositionInfo host;
        host.isPlaying = true;
        host.isLooping = hostLoops;
        host.ppqLoopStart = 1.0;
        host.ppqLoopEnd = 3.0;

        const auto quarterNotesPerBlock = blockSize * host.bpm / (60.0 * sampleRate);

        return bestMilliseconds ([&]
        {
            host.ppqPosition = 0;

            for (int b = 0; b < numBlocks; ++b)
            {
                midi.clear();
                player.renderBlock (midi, blockSize, host);
                host.ppqPosition += quarterNotesPerBlock;

                if (hostLoops && host.ppqPosition >= host.ppqLoopEnd)
                    host.ppqPosition -= host.ppqLoopEnd - host.ppqLoopStart;
            }
        }) * 1000.0 / numBlocks;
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

    const auto pattern = makeBusyPattern();

    for (int blockSize : { 64, 512, 2048 })
        for (bool hostLoops : { false, true })
            std::printf ("sequence player, %d events, %4d-sample blocks%s: %.2f us per block\n",
                         pattern.getNumEvents(), blockSize, hostLoops ? ", host looping" : "               ",
                         microsecondsPerBlock (pattern, blockSize, hostLoops));

    return 0;
}
