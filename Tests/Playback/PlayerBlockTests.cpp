/*
 * Pins down where a MidiMessageSequencePlayer puts sequence events inside a host block, and what
 * it switches off. At 120 BPM and 44.1 kHz a tick is 22.96875 samples. Each expected sample is the
 * tick distance from the block start times that figure, rounded by the player's rounding mode.
 * ppqBefore builds host positions that put a chosen tick a chosen number of samples into the
 * block. The PlayerBlocks tests render whole blocks through wraps, host loops, stops, jumps,
 * resets and replaced sequences; the PlayerPosition tests call the player's position and per-event
 * methods directly.
 */
#include "PlaybackTestHelpers.h"

#include <functional>

using namespace vesk;
using namespace vesk::test;
using Strings = std::vector<std::string>;
using PositionInfo = juce::AudioPlayHead::CurrentPositionInfo;

namespace
{
    /** The host position at which the given tick lies the given number of samples
        after the block start (120 BPM, 44.1 kHz). */
    double ppqBefore (double tick, double samples)
    {
        // Example: ppqBefore (10, 10.2) subtracts 10.2 / 22.96875 ≈ 0.444 ticks, giving tick
        // 9.556, so tick 10 lies 10.2 samples into the block.
        return (tick - samples / samplesPerTick) / 960.0;
    }

    juce::MidiBuffer makeBuffer (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer buffer;

        for (auto& [message, sample] : events)
            buffer.addEvent (message, sample);

        return buffer;
    }

    // midi is taken by value, so a caller can pass incoming events and see them in the result
    // alongside the player's.
    Strings render (MidiMessageSequencePlayer& player, int numSamples, const PositionInfo& position,
                    juce::MidiBuffer midi = {})
    {
        player.renderBlock (midi, numSamples, position);
        return describe (midi);
    }
}

//==============================================================================
struct RoundingCase { int mode; int expectedSample; };

class PlayerRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P (PlayerRounding, AnEventBetweenSamplesLandsAsTheModeRounds)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makeSequence (3840, { noteOn (60, 10), noteOff (60, 20) }));
    player.setRoundingMode (GetParam().mode);

    EXPECT_EQ (render (player, 100, playingAt (ppqBefore (10, 10.2))),
               Strings { "on 60 @" + std::to_string (GetParam().expectedSample) });
}

// Tick 10 lies 10.2 samples in. Mode 1 lands it on 11, modes 2 and 0 on 10, and the unlisted mode
// 7 also gives 10.
INSTANTIATE_TEST_SUITE_P (Modes, PlayerRounding, ::testing::Values (RoundingCase { 1, 11 }, RoundingCase { 2, 10 },
                                                                     RoundingCase { 0, 10 }, RoundingCase { 7, 10 }));

TEST (PlayerBlocks, AnEventRoundingOntoTheBlockEndPlaysAtTheNextBlocksFirstSample)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makeSequence (3840, { noteOn (60, 100), noteOff (60, 200) }));

    // 511.5 samples lands on 512, one past the block's last sample, so the note-on is held back
    // from this block.
    const auto start = ppqBefore (100, 511.5);
    EXPECT_EQ (render (player, 512, playingAt (start)), Strings {});
    EXPECT_EQ (player.getDeferredEvents().size(), 1);
    // The next block starts 512 samples, or 512 / 22050 quarter notes, later and plays the held
    // note on its first sample.
    EXPECT_EQ (render (player, 512, playingAt (start + 512 / 22050.0)), Strings { "on 60 @0" });
}

TEST (PlayerBlocks, TheSequenceRestartsExactlyAtTheWrapSampleAndThePartBeforeItPlays)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makeSequence (3840, { noteOn (60, 0), noteOff (60, 480),
                                              noteOn (62, 3835), noteOff (62, 3840) }));

    int wrap = -1;
    // ppq 3.99 is tick 3830.4. The 9.6 ticks to the 3840 end are 220.5 samples, landing on 221.
    // Note 62 at 3835 is 4.6 ticks in, sample 106, and its off at 3840 plays at the wrap before
    // note 60 restarts.
    ASSERT_TRUE (player.prepareBlock (512, playingAt (3.99), wrap));
    EXPECT_EQ (wrap, 221);

    // A key the user holds through the player is not the player's to switch off.
    EXPECT_EQ (render (player, 512, playingAt (3.99), makeBuffer ({ { juce::MidiMessage::noteOn (1, 50, (juce::uint8) 90), 10 } })),
               (Strings { "on 50 @10", "on 62 @106", "off 62 @221", "on 60 @221" }));
}

TEST (PlayerBlocks, NotesSoundingAtTheWrapEndThere)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makeSequence (3840, { noteOn (64, 3835) }));   // never ended by the sequence

    // Nothing in the sequence ends note 64, so the player switches it off at the wrap sample.
    EXPECT_EQ (render (player, 512, playingAt (3.99)), (Strings { "on 64 @106", "off 64 @221" }));
}

TEST (PlayerBlocks, AHostLoopEndInsideTheBlockPlaysBothSidesOfTheJump)
{
    MidiMessageSequencePlayer player;
    player.setHostType (juce::PluginHostType::UnknownHost);
    // 7680 ticks is two bars, so only the host loop from 0 to 4 wraps inside this block, not the
    // pattern.
    player.setSequence (makeSequence (7680, { noteOn (60, 3839), noteOff (60, 3850),
                                              noteOn (62, 0), noteOff (62, 5), noteOn (64, 10) }));

    // The loop end lies 99.6 samples ahead, landing on sample 100; the block starts at tick
    // 3835.66.
    const auto host = loopingAt (4.0 - 99.6 / 22050.0, 0.0, 4.0);

    int loopEnd = -1;
    player.computePosition (512, host);
    player.prepareBlock (512, host, loopEnd);
    ASSERT_TRUE (player.getLoopEndSampleOffset (512, loopEnd));
    EXPECT_EQ (loopEnd, 100);

    // Note 60 at 3839 is 3.34 ticks in, sample 77. Its off at 3850 lies past the loop end, so it
    // ends at the jump. Ticks 0, 5 and 10 then land at 100, 100 + 114.8 and 100 + 229.7.
    EXPECT_EQ (render (player, 512, host), (Strings { "on 60 @77", "off 60 @100", "on 62 @100", "off 62 @215", "on 64 @330" }));
}

TEST (PlayerBlocks, InAbletonLiveTheBlockStopsAtTheFirstNoteOnPastTheLoopEnd)
{
    MidiMessageSequencePlayer player;
    player.setHostType (juce::PluginHostType::AbletonLive11);
    player.setSequence (makeSequence (7680, { noteOn (60, 3839), noteOn (65, 3841), noteOff (60, 3850),
                                              noteOn (62, 0), noteOff (62, 5) }));

    // Note 65 at 3841 lies past the loop end, so nothing after note 60 plays in this block. The
    // next block's ticks 0 and 5 land at 0 and 115.
    EXPECT_EQ (render (player, 512, loopingAt (4.0 - 99.6 / 22050.0, 0.0, 4.0)), Strings { "on 60 @77" });

    // Live starts the next block at the loop start: what sounded from before is switched off.
    EXPECT_EQ (render (player, 512, loopingAt (0.0, 0.0, 4.0)), (Strings { "off 60 @0", "on 62 @0", "off 62 @115" }));
}

TEST (PlayerBlocks, DuplicatesGoButNotEventsThatOnlyShareANumber)
{
    juce::MidiMessageSequence sequence;

    // Two identical note-ons for 60, an off and an on for 62 on one tick, an off for 64, and a
    // channel-2 note-on for 61 that the incoming buffer also holds.
    for (auto& m : { noteOn (60, 0), noteOn (60, 0), noteOff (62, 0), noteOn (62, 0), noteOff (64, 0), noteOn (61, 0, 2),
                     juce::MidiMessage::endOfTrack().withTimeStamp (3840) })
        sequence.addEvent (m);

    MidiMessageSequencePlayer player;
    player.setSequence (sequence);

    juce::MidiBuffer incoming;
    incoming.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    incoming.addEvent (juce::MidiMessage::noteOff (2, 64), 0);
    incoming.addEvent (juce::MidiMessage::noteOn (2, 61, (juce::uint8) 1), 0);
    // Sample 600 is past the 512-sample block and does not appear in the result.
    incoming.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 1), 600);

    // One note-on each for 60 and channel-2 key 61 remain, while every event that only shares the
    // number 64 stays.
    EXPECT_EQ (render (player, 512, playingAt (0.0), incoming),
               (Strings { "other 64 @0", "off 64 ch2 @0", "on 61 ch2 @0", "on 60 @0", "off 62 @0", "on 62 @0", "off 64 @0" }));
}

TEST (PlayerBlocks, AStoppedHostSwitchesOffWhatSoundsAndTheNextStartFollowsTheHost)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makeSequence (3840, { noteOn (60, 0, 3), noteOff (60, 3000, 3) }));

    EXPECT_EQ (render (player, 256, playingAt (0.0)), Strings { "on 60 ch3 @0" });

    // The stopped block sits where the first ended, 256 / 22050 quarter notes later.
    auto stopped = playingAt (256 / 22050.0);
    stopped.isPlaying = false;
    EXPECT_EQ (render (player, 256, stopped), Strings { "off 60 ch3 @0" });
    // Each note is switched off once, so a second stopped block sends nothing.
    EXPECT_EQ (render (player, 256, stopped), Strings {});

    EXPECT_EQ (render (player, 256, playingAt (0.0)), Strings { "on 60 ch3 @0" });
}

TEST (PlayerBlocks, NothingToPlayRendersNothing)
{
    MidiMessageSequencePlayer fresh;
    EXPECT_EQ (render (fresh, 512, playingAt (1.0)), Strings {});

    MidiMessageSequencePlayer tooShort;
    tooShort.setSequence (makeSequence (0.5, { noteOn (60, 0) }));
    EXPECT_EQ (render (tooShort, 512, playingAt (0.0)), Strings {});

    MidiMessageSequencePlayer pastTheEvents;
    pastTheEvents.setSequence (makeSequence (3840, { noteOn (60, 100), noteOff (60, 200) }));
    // Ticks 3744 to about 3748.4 hold no events.
    EXPECT_EQ (render (pastTheEvents, 100, playingAt (3.9)), Strings {});
    EXPECT_EQ (pastTheEvents.findEventIndex (3900), -1);

    MidiMessageSequencePlayer noTempo;
    noTempo.setSequence (makeSequence (3840, { noteOn (60, 0) }));
    // A tempo of 0 BPM renders nothing.
    EXPECT_EQ (render (noTempo, 512, playingAt (0.0, 0.0)), Strings {});

    int wrap = -1;
    // Without a sequence prepareBlock returns false even at 3.99.
    EXPECT_FALSE (fresh.prepareBlock (512, playingAt (3.99), wrap));
}

TEST (PlayerBlocks, BeforeHostPositionZeroTheSequenceIsSilent)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makeSequence (3840, { noteOn (60, 0), noteOff (60, 10), noteOn (62, 3000) }));

    // Half a quarter note before zero is 11025 samples. Tick 0 lands there, and tick 10 at 11025 +
    // 229.7, sample 11255.
    EXPECT_EQ (render (player, 12000, playingAt (-0.5)), (Strings { "on 60 @11025", "off 60 @11255" }));
    // This block runs from ppq -5 to about -4.46, wholly before zero, and plays nothing. Taken
    // modulo 3840, that span would fall inside the pattern.
    EXPECT_EQ (render (player, 12000, playingAt (-5.0)), Strings {});
}

TEST (PlayerBlocks, ReplacingTheSequenceSwitchesOffWhatTheOldOneLeftSounding)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makeSequence (3840, { noteOn (60, 0), noteOff (60, 3000) }));
    EXPECT_EQ (render (player, 256, playingAt (0.0)), Strings { "on 60 @0" });

    // The new note-on at tick 0 is already behind the position, so only the old note's switch-off
    // plays.
    player.setSequence (makeSequence (3840, { noteOn (72, 0), noteOff (72, 3000) }));
    EXPECT_EQ (render (player, 256, playingAt (256 / 22050.0)), Strings { "off 60 @0" });
    EXPECT_EQ (player.getSequence().getEventPointer (0)->message.getNoteNumber(), 72);
}

TEST (PlayerBlocks, AHostJumpSwitchesOffWhatSoundsAndPlaysFromTheNewPlace)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makeSequence (3840, { noteOn (60, 0), noteOff (60, 3000), noteOn (62, 1920), noteOff (62, 1930) }));
    EXPECT_EQ (render (player, 256, playingAt (0.0)), Strings { "on 60 @0" });
    // ppq 2.0 is tick 1920. Note 62 starts at 0, and its off 10 ticks later lands at 229.7, sample
    // 230.
    EXPECT_EQ (render (player, 256, playingAt (2.0)), (Strings { "off 60 @0", "on 62 @0", "off 62 @230" }));
}

TEST (PlayerBlocks, AResetKeepsTheSoundingNotesForTheNextRestartJumpOrStop)
{
    struct ResetCase
    {
        const char* what;
        std::function<void (HostTransport&)> afterReset;
        Strings expected;
    };

    // The pattern's note-on is never ended by the pattern itself: only the player can.
    const ResetCase cases[] = {
        { "the pattern restarts", [] (HostTransport&) {},                   { "off 60 @22050", "on 60 @22050" } },
        { "the host jumps",       [] (HostTransport& h) { h.ppq = 0.5; },   { "off 60 @512", "on 60 @11537" } },
        { "the host stops",       [] (HostTransport& h) { h.playing = false; }, { "off 60 @512" } },
    };

    // A quarter note of 960 ticks is 22050 samples, so blocks 1 to 44, up to sample 22528, cover
    // the restart.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiMessageSequencePlayer player;
        player.setSequence (makeSequence (960, { noteOn (60, 0) }));
        HostTransport host;

        juce::MidiBuffer first;
        player.renderBlock (first, 512, host.position());
        ASSERT_EQ (describe (first), Strings { "on 60 @0" });
        host.advance (512);

        player.reset();
        c.afterReset (host);

        // Positions count from block 0. The jump case's off at 512 is the first sample after the
        // reset. Its on at 11537 is 512 plus the 11025 samples from ppq 0.5 to the restart at 1.0.
        EXPECT_EQ (playBlocks (host, 1, 45, 512, [&] (int, juce::MidiBuffer& midi, const PositionInfo& position)
                               {
                                   player.renderBlock (midi, 512, position);
                               }),
                   c.expected);
    }
}

TEST (PlayerBlocks, ABlockEndingExactlyAtThePatternEndLosesNoEvent)
{
    // 48 kHz at 120 BPM: 25 samples per tick, and 50 blocks of 480 samples per pattern.
    MidiMessageSequencePlayer player;
    player.setSampleRate (48000.0);
    // The note-off sits at the sequence length, the same moment as the next pass's note-on at tick
    // 0.
    player.setSequence (makeSequence (960, { noteOn (60, 0), noteOff (60, 960) }));

    HostTransport host;
    host.rate = 48000.0;

    // 151 blocks of 480 reach sample 72480. The restarts at 24000, 48000 and 72000 each fall on a
    // block boundary.
    const auto played = playBlocks (host, 0, 151, 480, [&] (int, juce::MidiBuffer& midi, const PositionInfo& position)
    {
        player.renderBlock (midi, 480, position);
    });

    EXPECT_EQ (played, (Strings { "on 60 @0", "off 60 @24000", "on 60 @24000", "off 60 @48000", "on 60 @48000",
                                  "off 60 @72000", "on 60 @72000" }));
}

//==============================================================================
TEST (PlayerPosition, APositionIsTheHostTickModuloTheSequenceLength)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makeSequence (3840, {}));

    // ppq 4.0 is tick 3840, which wraps to 0.
    const auto atBar = player.computePosition (441, playingAt (4.0));
    EXPECT_EQ (atBar.tick, 0.0);
    EXPECT_EQ (player.getCurrentTick(), 0.0f);
    EXPECT_EQ (player.getLoopLength(), 3840.0f);

    // ppq 5 is tick 4800, or 960 after wrapping. 441 samples add 441 / 22.96875 = 19.2 ticks,
    // giving an endTick of 979.2.
    const auto later = player.computePosition (441, playingAt (5.0));
    EXPECT_EQ (later.tick, 960.0);
    EXPECT_NEAR (later.endTick, 979.2, 1e-9);
    EXPECT_EQ (later.hostPosition.ppqPosition, 5.0);

    int wrap = -1;
    // No wrap lies between ticks 960 and 979.2.
    EXPECT_FALSE (player.prepareBlock (441, playingAt (5.0), wrap));

    auto stopped = playingAt (3.99);
    stopped.isPlaying = false;
    EXPECT_FALSE (player.prepareBlock (512, stopped, wrap));
}

TEST (PlayerPosition, BlockStepsFollowTheirWindow)
{
    MidiMessageSequencePlayer player;
    player.setSequence (makeSequence (3840, { noteOn (60, 0), noteOff (60, 10), noteOn (62, 3835) }));
    // From ppq 3.99 the 512-sample window runs from tick 3830.4 past 3840 to about tick 12.7.
    player.computePosition (512, playingAt (3.99));

    // A window that wraps: the tail before the end and the head after the restart.
    int offset = -1;
    bool suppress = false;
    player.jumpToSequenceStart (0, 512);
    EXPECT_EQ (player.getNextEventIndex(), 0);

    player.prepareBlock (512, playingAt (3.99), offset);
    const auto& position = player.getPosition();
    EXPECT_GT (position.tick, position.endTick);
    // Tick 3835 lies before the end, 4.6 ticks in at sample 106. Tick 0 lies after the restart, at
    // the wrap sample 221. Tick 2000 lies in neither part.
    EXPECT_TRUE (player.locateEventInBlock (noteOn (62, 3835), 512, offset, suppress));
    EXPECT_EQ (offset, 106);
    EXPECT_TRUE (player.locateEventInBlock (noteOn (60, 0), 512, offset, suppress));
    EXPECT_EQ (offset, 221);
    EXPECT_FALSE (player.locateEventInBlock (noteOn (60, 2000), 512, offset, suppress));

    // Note 60 starts at 221, and its off 10 ticks (229.7 samples) later lands at 451.
    player.jumpToSequenceStart (221, 512);
    EXPECT_EQ (describe (player.collectBlockEvents (512)), (Strings { "on 60 @221", "off 60 @451" }));

    // The default mode, like mode 1 above, takes 10.2 to 11.
    EXPECT_EQ (player.roundToSample (10.2), 11);
}
