// Milliseconds to load a note-sequence tree of 1 000, 10 000 and 100 000 notes (the
// reader pairs the notes as if again after every note it adds) against JUCE's own
// adding and pairing of the same events, the time and memory a looped rendering takes
// at its bound, and microseconds a sequence player spends on one audio block, printed,
// never judged.
//
// Measured on a busy shared machine (best of 5; ratio = tree load / JUCE's add and
// pairing of the same events, same run):
//   before (pairing everything again after every note):
//     1 000 notes 10.2 ms (x22), 10 000 notes 895 ms (x280), 20 000 notes 3.6 s (x356);
//     100 000 notes not run (quadratic: minutes)
//   after:
//     1 000 notes 0.75 ms (x2.9), 10 000 notes 24 ms (x3.3), 100 000 notes 223 ms (x2.6)
// Looped rendering, INT_MAX ticks with every row on loop end 1: before, out of memory
// (a length of 1 000 000 took 39 s and 254 MB); after, 53-156 ms and 30 MB of peak growth.

#include "widgets/sequencing/MidiMessageSequencePlayer.h"
#include "widgets/sequencing/NoteSequence.h"
#include "BenchmarkTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
    constexpr int repetitions = 5;

    template <typename Work>
    double bestMilliseconds (Work&& work)
    {
        return benchmarktiming::bestMilliseconds (repetitions, work);
    }

    /** A pattern's tree as toValueTree writes it: notes in time order, on twelve rows so
        that notes of one key often overlap. */
    juce::ValueTree makeTree (int noteCount)
    {
        std::mt19937 random (7);
        std::uniform_int_distribution<int> row (48, 59), step (0, 3), length (60, 960);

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

    /** JUCE's sequence given the same events in the same order, then paired once. */
    void addAndPairInJuce (const juce::ValueTree& tree)
    {
        juce::MidiMessageSequence sequence;
        sequence.addEvent (juce::MidiMessage::endOfTrack(), (double) (int) tree["length"]);

        for (const auto& note : tree)
        {
            if (! note.hasType ("note"))
                continue;

            const int number = note["number"], start = note["timestamp"], length = note["length"];
            sequence.addEvent (juce::MidiMessage::noteOn (1, number, (juce::uint8) (int) note["velocity"]), start);
            sequence.addEvent (juce::MidiMessage::noteOff (1, number), start + length);
        }

        sequence.updateMatchedPairs();
    }

    /** Peak resident growth of the process in megabytes while the work runs in a child. */
    template <typename Work>
    double peakMegabytesInChild (Work&& work)
    {
        const auto readKilobytes = [] (const char* field)
        {
            long kilobytes = 0;
            std::ifstream status ("/proc/self/status");

            for (std::string line; std::getline (status, line);)
                if (line.rfind (field, 0) == 0)
                    kilobytes = std::stol (line.substr (std::strlen (field)));

            return kilobytes;
        };

        int pipeEnds[2];

        if (pipe (pipeEnds) != 0)
            return -1;

        const auto child = fork();

        if (child == 0)
        {
            const auto before = readKilobytes ("VmRSS:");
            work();
            const double grown = (double) (readKilobytes ("VmHWM:") - before) / 1024.0;
            [[maybe_unused]] const auto written = write (pipeEnds[1], &grown, sizeof (grown));
            _exit (0);
        }

        double grown = -1;
        [[maybe_unused]] const auto got = read (pipeEnds[0], &grown, sizeof (grown));
        waitpid (child, nullptr, 0);
        close (pipeEnds[0]);
        close (pipeEnds[1]);
        return grown;
    }

    /** Renders a stored pattern of INT_MAX ticks whose rows all loop on a single tick. */
    void renderUnboundedLoops()
    {
        vesk::NoteSequence pattern;
        pattern.setEndTime (std::numeric_limits<int>::max());

        for (int row = 0; row < 128; ++row)
        {
            pattern.addEvent (juce::MidiMessage::noteOn (1, row, (juce::uint8) 100), 0);
            pattern.addEvent (juce::MidiMessage::noteOff (1, row), 1);
        }

        pattern.updateMatchedPairs();

        for (int row = 0; row < 128; ++row)
            pattern.setLoopEnd (row, 1);

        pattern.renderLoopedSequence();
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
    // Measured first, in a child, before the heap has grown for anything else.
    const auto renderMegabytes = peakMegabytesInChild (renderUnboundedLoops);
    const auto renderMs = bestMilliseconds (renderUnboundedLoops);

    std::printf ("looped rendering of INT_MAX ticks, 128 rows on loop end 1: %.1f ms, peak growth %.1f MB\n",
                 renderMs, renderMegabytes);

    for (const auto noteCount : { 1000, 10000, 100000 })
    {
        const auto tree = makeTree (noteCount);

        const auto loadMs = bestMilliseconds ([&]
        {
            vesk::NoteSequence sequence;
            sequence.fromValueTree (tree);
        });

        const auto juceMs = bestMilliseconds ([&] { addAndPairInJuce (tree); });

        std::printf ("note-sequence tree of %6d notes: load %8.2f ms, JUCE add and pairing %7.2f ms, ratio %5.2f (best of %d)\n",
                     noteCount, loadMs, juceMs, loadMs / juceMs, repetitions);
    }

    const auto pattern = makeBusyPattern();

    for (int blockSize : { 64, 512, 2048 })
        for (bool hostLoops : { false, true })
            std::printf ("sequence player, %d events, %4d-sample blocks%s: %.2f us per block\n",
                         pattern.getNumEvents(), blockSize, hostLoops ? ", host looping" : "               ",
                         microsecondsPerBlock (pattern, blockSize, hostLoops));

    return 0;
}
