#include "PlaybackTestHelpers.h"
#include "HeapAllocationCounter.h"
#include "widgets/sequencing/SequencePlayerBank.h"

#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace
{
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
        midi.ensureSize (64 * 1024);
        HostTransport host;
        host.looping = true;
        host.loopStart = 1.0;
        host.loopEnd = 9.5;

        ScopedHeapAllocationCounter counter;

        while (! stop.load() || result.blocks < 200)
        {
            const auto n = 64 + (result.blocks * 37) % 960;
            midi.clear();

            if (result.blocks % 5 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 24 + result.blocks % 3, (juce::uint8) 100), 0);

            renderBlock (midi, n, host.position());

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
        player.setSequence (makePattern (i % 7));
        player.setSampleRate (i % 2 == 0 ? 48000.0 : 44100.0);
        player.setRoundingMode (i % 3);
        player.setHostType (i % 11 == 0 ? juce::PluginHostType::AbletonLive11 : juce::PluginHostType::UnknownHost);

        if (i % 13 == 0)
            player.reset();

        EXPECT_GT (player.getSequence().getNumEvents(), 0);
        player.getCurrentTick();
        std::this_thread::yield();
    }

    stop = true;
    renderer.join();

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
