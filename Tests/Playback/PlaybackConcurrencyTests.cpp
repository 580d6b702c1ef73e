/*
 * Stress-tests the sequence player and the player bank while the main thread keeps changing their
 * sequences, settings and selection as a second thread renders. The renderer counts its own heap
 * allocations and any event that lands outside its block. The last test runs many short blocks
 * against a selector thread. It tracks which notes the output leaves sounding and checks that none
 * belongs to a player other than the current one.
 */
#include "PlaybackTestHelpers.h"
#include "HeapAllocationCounter.h"
#include "widgets/sequencing/SequencePlayerBank.h"

#include <algorithm>
#include <array>
#include <random>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
    // Builds 64 notes spaced 60 ticks apart, each 50 ticks long, on channels 1 to 3 and keys 40 to
    // 79. The variant shifts both the timing and the pitches, so successive patterns differ.
    // updateMatchedPairs links each note-off to its note-on.
    juce::MidiMessageSequence makePattern (int variant)
    {
        juce::MidiMessageSequence sequence;

        for (int i = 0; i < 64; ++i)
        {
            const auto start = i * 60.0 + variant;
            sequence.addEvent (juce::MidiMessage::noteOn (1 + i % 3, 40 + (i * 7 + variant) % 40, (juce::uint8) 100).withTimeStamp (start));
            sequence.addEvent (juce::MidiMessage::noteOff (1 + i % 3, 40 + (i * 7 + variant) % 40).withTimeStamp (start + 50));
        }

        sequence.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (3840 + variant * 10));
        sequence.updateMatchedPairs();
        return sequence;
    }

    struct RenderResult
    {
        long allocations = 0;
        int blocks = 0;
        int eventsOutsideTheBlock = 0;
    };

    /** Renders blocks of varying length until told to stop, counting its own allocations. */
    template <typename RenderBlock>
    RenderResult renderUntil (const std::atomic<bool>& stop, RenderBlock&& renderBlock)
    {
        RenderResult result;
        juce::MidiBuffer midi;
        // Reserving space up front lets the loop add events without growing the buffer during the
        // counted section.
        midi.ensureSize (64 * 1024);
        HostTransport host;
        // The host loops between quarter notes 1.0 and 9.5, so rendering repeatedly wraps back to
        // the loop start.
        host.looping = true;
        host.loopStart = 1.0;
        host.loopEnd = 9.5;

        // Created after setup, on the rendering thread, so only allocations made inside the render
        // loop are counted.
        ScopedHeapAllocationCounter counter;

        // The loop runs at least 200 blocks even if stop is set early, so every run does a minimum
        // amount of rendering.
        while (! stop.load() || result.blocks < 200)
        {
            // Block lengths vary from 64 to 1023. For example, block 1 has 64 + 37 = 101 samples,
            // and block 26 has 64 + 962 % 960 = 66.
            const auto n = 64 + (result.blocks * 37) % 960;
            midi.clear();

            // Every fifth block carries an incoming note-on for key 24, 25 or 26 at sample 0,
            // which the bank's triggers respond to.
            if (result.blocks % 5 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 24 + result.blocks % 3, (juce::uint8) 100), 0);

            renderBlock (midi, n, host.position());

            // Any output event outside the range 0 to n - 1 counts as escaping the block.
            for (const auto event : midi)
                if (! juce::isPositiveAndBelow (event.samplePosition, n))
                    ++result.eventsOutsideTheBlock;

            host.advance (n);
            ++result.blocks;
        }

        result.allocations = counter.getCount();
        return result;
    }
}

TEST (PlaybackConcurrency, APlayerTakesNewSequencesAndSettingsWhileAnotherThreadRenders)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makePattern (0));

    std::atomic<bool> stop { false };
    RenderResult result;

    std::thread renderer ([&]
    {
        result = renderUntil (stop, [&] (juce::MidiBuffer& midi, int n, const juce::AudioPlayHead::CurrentPositionInfo& position)
        {
            player.renderBlock (midi, n, position);
        });
    });

    for (int i = 0; i < 300; ++i)
    {
        // Each pass changes the sequence, sample rate, rounding mode and host type, and sometimes
        // resets the player, all while rendering continues.
        player.setSequence (makePattern (i % 7));
        player.setSampleRate (i % 2 == 0 ? 48000.0 : 44100.0);
        player.setRoundingMode (i % 3);
        player.setHostType (i % 11 == 0 ? juce::PluginHostType::AbletonLive11 : juce::PluginHostType::UnknownHost);

        if (i % 13 == 0)
            player.reset();

        // The main thread reads the sequence back while the renderer runs, and expects it never to
        // be empty.
        EXPECT_GT (player.getSequence().getNumEvents(), 0);
        player.getCurrentTick();
        std::this_thread::yield();
    }

    stop = true;
    renderer.join();

    // Zero means the render thread never allocated while the settings changed. It is zero as well
    // where the counter is unavailable.
    EXPECT_EQ (result.allocations, 0);
    EXPECT_EQ (result.eventsOutsideTheBlock, 0);
    EXPECT_GE (result.blocks, 200);
}

TEST (PlaybackConcurrency, ABankTakesTriggersSelectionsAndSequencesWhileAnotherThreadRenders)
{
    SequencePlayerBank bank;
    bank.setSequence (0, makePattern (0));
    bank.setSequence (1, makePattern (3));

    std::atomic<bool> stop { false };
    RenderResult result;

    std::thread renderer ([&]
    {
        result = renderUntil (stop, [&] (juce::MidiBuffer& midi, int n, const juce::AudioPlayHead::CurrentPositionInfo& position)
        {
            bank.processBlock (midi, n, position);
        });
    });

    for (int i = 0; i < 300; ++i)
    {
        bank.selectPlayer (i % 2);
        bank.setSequence (i % 2, makePattern (i % 5));
        // The triggers swap keys 24 and 25 between the two players on alternate passes.
        bank.setTriggers ({ SequenceTrigger { 0, 24 + i % 2, false }, SequenceTrigger { 1, 25 - i % 2, i % 3 == 0 } });
        bank.setSampleRate (i % 2 == 0 ? 48000.0 : 44100.0);
        bank.getCurrentTick();
        bank.getSequence();
        std::this_thread::yield();
    }

    stop = true;
    renderer.join();

    EXPECT_EQ (result.allocations, 0);
    EXPECT_EQ (result.eventsOutsideTheBlock, 0);
}

namespace
{
    /** Busy overlapping notes: player 0 on keys 40..59, player 1 on keys 60..79. */
    juce::MidiMessageSequence makeKeyedPattern (int player)
    {
        juce::MidiMessageSequence sequence;

        for (int i = 0; i < 96; ++i)
        {
            // (i * 7) % 20 cycles through all 20 keys in the player's range, so the two players
            // never share a key.
            const auto note = 40 + 20 * player + (i * 7) % 20;
            sequence.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100).withTimeStamp (i * 40.0));
            sequence.addEvent (juce::MidiMessage::noteOff (1, note).withTimeStamp (i * 40.0 + 150));
        }

        sequence.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (3840));
        sequence.updateMatchedPairs();
        return sequence;
    }
}

TEST (PlaybackConcurrency, NoNoteOfAPlayerNoLongerCurrentSoundsOneBlockAfterASelection)
{
    SequencePlayerBank bank;
    bank.setSequence (0, makeKeyedPattern (0));
    bank.setSequence (1, makeKeyedPattern (1));

    constexpr int numBlocks = 100000;
    // started and finished bracket each selection, so the renderer can tell whether a selection
    // was in progress around a block.
    std::atomic<int> started { 0 }, finished { 0 }, blocksDone { 0 };
    std::atomic<bool> stop { false };

    // Selections land anywhere: inside a block, between blocks, one to three blocks apart.
    std::thread selector ([&]
    {
        // A fixed seed makes the sequence of choices repeatable, though thread scheduling still
        // varies between runs.
        std::mt19937 random (17);

        while (! stop.load())
        {
            ++started;
            bank.selectPlayer ((int) (random() % 2));
            ++finished;

            // Never longer than the renderer below can go on without a new selection.
            const auto until = std::min (blocksDone.load() + (int) (random() % 4), 8 * finished.load());

            while (blocksDone.load() < until && ! stop.load())
                std::this_thread::yield();
        }
    });

    HostTransport host;
    // Holds the on or off state of each key as seen in the output so far, carried across blocks.
    std::array<bool, 128> sounding {};
    int checkedBlocks = 0, violations = 0;
    std::string firstViolation;

    for (int block = 0; block < numBlocks; ++block)
    {
        // However the threads are scheduled, at least one selection per eight blocks.
        while (finished.load() < block / 8)
            std::this_thread::yield();

        // A block counts when no selection was under way as it began and none began
        // while it ran: it then had to take the last one.
        const auto finishedBefore = finished.load();
        const auto startedBefore = started.load();
        // The current index is read before rendering; the block is checked against this index.
        const auto current = bank.getCurrentPlayerIndex();

        juce::MidiBuffer midi;
        bank.processBlock (midi, 64, host.position());
        host.advance (64);
        ++blocksDone;

        for (const auto event : midi)
        {
            const auto m = event.getMessage();

            if (m.isNoteOnOrOff())
                sounding[(size_t) m.getNoteNumber()] = m.isNoteOn();
        }

        // A block is skipped if a selection was in progress when it began, or if one started while
        // it ran.
        if (startedBefore != finishedBefore || started.load() != startedBefore)
            continue;

        ++checkedBlocks;

        for (int note = 40; note < 80; ++note)
        {
            // (note - 40) / 20 gives the player that owns the key: 0 for keys 40 to 59 and 1 for
            // keys 60 to 79.
            if (sounding[(size_t) note] && (note - 40) / 20 != current)
            {
                if (violations++ == 0)
                    firstViolation = "block " + std::to_string (block) + ": note " + std::to_string (note)
                                   + " sounds while player " + std::to_string (current) + " is current";
            }
        }
    }

    stop = true;
    selector.join();

    EXPECT_EQ (violations, 0) << firstViolation;
    // Over 1000 checked blocks ensures the check actually ran many times, and the last line
    // confirms at least one selection per eight blocks.
    EXPECT_GT (checkedBlocks, 1000);
    EXPECT_GE (finished.load(), numBlocks / 8);
}
