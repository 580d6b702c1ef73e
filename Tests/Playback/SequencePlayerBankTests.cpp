/*
 * Checks how a SequencePlayerBank switches among its players and treats incoming notes. Trigger
 * notes in the incoming buffer, or TriggerEvents from the caller, select a player at their sample.
 * The bank then ends what the old player sounded and removes the trigger notes. The PlayerBank
 * fixture gives two one-bar players and a RecordingListener that logs wrap and player-change
 * reports; successive block positions step by quarterNotesPerBlock. Further tests cover snapping
 * incoming note-ons to a beat, listener order and self-removal, index handling, and selecting a
 * player from inside a wrap report.
 */
#include "PlaybackTestHelpers.h"
#include "widgets/sequencing/SequencePlayerBank.h"

using namespace vesk;
using namespace vesk::test;
using Strings = std::vector<std::string>;
using PositionInfo = juce::AudioPlayHead::CurrentPositionInfo;

namespace
{
    // One 512-sample block at 120 BPM and 44.1 kHz, where a quarter note is 22050 samples.
    constexpr double quarterNotesPerBlock = 512 / 22050.0;

    struct RecordingListener : SequencePlayerBank::Listener
    {
        void sequenceWrapped (SequencePlayerBank&, juce::MidiBuffer& midi, int& sampleOffset) override
        {
            // Logs the offset and how many events the buffer holds at the moment of the report.
            calls.push_back ("wrapped @" + std::to_string (sampleOffset) + " with " + std::to_string (midi.getNumEvents()) + " events");
        }

        void currentPlayerChanged (SequencePlayerBank& bank) override
        {
            calls.push_back ("changed to " + std::to_string (bank.getCurrentPlayerIndex()));

            // Lets a listener remove itself, or another, from inside the callback.
            if (removeOnChange != nullptr)
                bank.removeListener (removeOnChange);
        }

        std::vector<std::string> calls;
        SequencePlayerBank::Listener* removeOnChange = nullptr;
    };

    juce::MidiBuffer notesAt (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
    {
        juce::MidiBuffer buffer;

        for (auto& [message, sample] : events)
            buffer.addEvent (message, sample);

        return buffer;
    }

    /** Player 0 holds note 48 from tick 480 on; player 1 starts notes 70 and 72 a little later. */
    class PlayerBank : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            bank.setSequence (0, makeSequence (3840, { noteOn (48, 480), noteOff (48, 3000) }));
            // Notes 70 and 72 start at ticks 505 and 510. A block from ppq 0.5 (tick 480) ends
            // near tick 502.3, just before them.
            bank.setSequence (1, makeSequence (3840, { noteOn (70, 505), noteOn (72, 510), noteOff (70, 600), noteOff (72, 600) }));
            bank.addListener (&listener);
        }

        void TearDown() override
        {
            bank.removeListener (&listener);
        }

        Strings process (juce::MidiBuffer midi, const PositionInfo& position, const juce::Array<TriggerEvent>* triggers = nullptr)
        {
            bank.processBlock (midi, 512, position, triggers);
            return describe (midi);
        }

        SequencePlayerBank bank;
        RecordingListener listener;
    };
}

TEST_F (PlayerBank, ATriggerNoteSwitchesPlayersAtItsSample)
{
    // ppq 0.5 is tick 480, so note 48 starts at sample 0.
    ASSERT_EQ (process ({}, playingAt (0.5)), Strings { "on 48 @0" });

    // Player 1's note 70 would start before the switch and is not played.
    EXPECT_EQ (process (notesAt ({ { juce::MidiMessage::noteOn (1, 25, (juce::uint8) 100), 100 } }),
                        playingAt (0.5 + quarterNotesPerBlock)),
               (Strings { "off 48 @100", "on 72 @178" }));

    // The second block starts at tick 502.3, and key 25 at sample 100 switches to player 1, ending
    // note 48 there. Note 72 is 7.7 ticks in, at sample 178. Note 70, at sample 63, comes before
    // the switch and is not played.
    EXPECT_EQ (bank.getCurrentPlayerIndex(), 1);
    EXPECT_EQ (listener.calls, Strings { "changed to 1" });

    // The trigger's note-off is taken out and reports nothing; so is a repeat of it.
    EXPECT_EQ (process (notesAt ({ { juce::MidiMessage::noteOff (1, 25), 10 },
                                   { juce::MidiMessage::noteOn (1, 25, (juce::uint8) 100), 20 } }),
                        playingAt (0.5 + 2 * quarterNotesPerBlock)),
               Strings {});
    // The trigger's note-off and the repeat note-on leave the buffer. Player 1 stays selected
    // without another report.
    EXPECT_EQ (listener.calls, Strings { "changed to 1" });
}

TEST_F (PlayerBank, APlayerSwitchedAwayFromStartsAfreshWhenSelectedAgain)
{
    process ({}, playingAt (0.5));
    process (notesAt ({ { juce::MidiMessage::noteOn (1, 25, (juce::uint8) 100), 100 } }), playingAt (0.5 + quarterNotesPerBlock));

    // Player 0 still thought note 48 sounded; the bank already switched it off.
    EXPECT_EQ (process (notesAt ({ { juce::MidiMessage::noteOn (1, 24, (juce::uint8) 100), 0 } }), playingAt (0.5 + 2 * quarterNotesPerBlock)),
               Strings { "off 72 @0" });
    // Key 24 selects player 0. Player 1's note 72, whose off at tick 600 is still ahead, ends at
    // 0. Note 48 is neither ended again nor restarted.
    EXPECT_EQ (listener.calls, (Strings { "changed to 1", "changed to 0" }));
}

TEST_F (PlayerBank, OnlyTheFirstTriggerOfABlockCounts)
{
    EXPECT_EQ (process (notesAt ({ { juce::MidiMessage::noteOn (1, 25, (juce::uint8) 100), 50 },
                                   { juce::MidiMessage::noteOn (1, 24, (juce::uint8) 100), 60 } }),
                        playingAt (0.5)),
               Strings {});

    // Both keys leave the buffer, but only key 25, the first, selects a player.
    EXPECT_EQ (bank.getCurrentPlayerIndex(), 1);
}

TEST_F (PlayerBank, TriggerEventsFromTheCallerLeaveIncomingNotesAlone)
{
    const juce::Array<TriggerEvent> triggers { TriggerEvent { 7, true, 10 }, TriggerEvent { 1, true, 300 } };   // no player 7: ignored

    // Caller triggers leave incoming key 25 untouched. The entry at sample 300 selects player 1,
    // and no player note is added in this block.
    EXPECT_EQ (process (notesAt ({ { juce::MidiMessage::noteOn (1, 25, (juce::uint8) 100), 10 } }), playingAt (0.5), &triggers),
               (Strings { "on 25 @10" }));
    EXPECT_EQ (bank.getCurrentPlayerIndex(), 1);
}

TEST_F (PlayerBank, EntriesForMissingPlayersAreNoTriggers)
{
    SequenceTrigger found;
    EXPECT_TRUE (bank.findTrigger (25, found));
    EXPECT_EQ (found.playerIndex, 1);
    // Key 26 is not found, and neither is key 60.
    EXPECT_FALSE (bank.findTrigger (26, found));
    EXPECT_FALSE (bank.findTrigger (60, found));

    EXPECT_EQ (process (notesAt ({ { juce::MidiMessage::noteOn (1, 26, (juce::uint8) 100), 100 },
                                   { juce::MidiMessage::noteOn (1, 27, (juce::uint8) 100), 100 } }),
                        playingAt (0.5)),
               (Strings { "on 48 @0", "on 26 @100", "on 27 @100" }));
    // Keys 26 and 27 pass through as plain notes; player 0 stays and plays note 48.
    EXPECT_EQ (bank.getCurrentPlayerIndex(), 0);
}

TEST_F (PlayerBank, ATableCanReportNoteOffs)
{
    // Each entry holds the player index, then the key, then a flag: true for 60, false for 61.
    bank.setTriggers ({ SequenceTrigger { 1, 60, true }, SequenceTrigger { 0, 61, false } });

    auto midi = notesAt ({ { juce::MidiMessage::noteOff (1, 60), 30 }, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 40 },
                           { juce::MidiMessage::noteOff (1, 61), 50 }, { juce::MidiMessage::noteOff (1, 62), 60 } });
    // Note 60's off and on both become events. Note 61's off leaves the buffer without an event.
    // Only the note-off for 62, which is no trigger, stays.
    const auto events = bank.collectTriggerEvents (midi, 512, BlockTiming::compute ({}, 512, playingAt (0.5)));

    ASSERT_EQ (events.size(), 2);
    EXPECT_FALSE (events[0].noteOn);
    EXPECT_EQ (events[0].samplePosition, 30);
    EXPECT_TRUE (events[1].noteOn);
    EXPECT_EQ (events[1].playerIndex, 1);
    EXPECT_EQ (describe (midi), Strings { "off 62 @60" });
}

TEST_F (PlayerBank, SelectingAPlayerSwitchesOffWhatSoundsAtTheNextBlock)
{
    ASSERT_EQ (process ({}, playingAt (0.5)), Strings { "on 48 @0" });

    bank.selectPlayer (1);
    // Index 7 names no player: no change and no report.
    bank.selectPlayer (7);
    EXPECT_EQ (listener.calls, Strings { "changed to 1" });

    // Note 48 ends at 0, then player 1's notes land at 63 and 178.
    EXPECT_EQ (process ({}, playingAt (0.5 + quarterNotesPerBlock)), (Strings { "off 48 @0", "on 70 @63", "on 72 @178" }));
}

TEST_F (PlayerBank, AStoppedHostHearsItsHeldNotesSwitchedOffOnce)
{
    ASSERT_EQ (process (notesAt ({ { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 5 } }), playingAt (0.5)),
               (Strings { "on 48 @0", "on 60 ch2 @5" }));

    auto stopped = playingAt (0.5 + quarterNotesPerBlock);
    stopped.isPlaying = false;

    // On the stop the bank switches off both the player's note 48 and the incoming channel-2 note
    // it passed through.
    EXPECT_EQ (process ({}, stopped), (Strings { "off 48 @0", "off 60 ch2 @0" }));
    EXPECT_EQ (process ({}, stopped), Strings {});
    // A stop is no player change, so the listener hears nothing.
    EXPECT_EQ (listener.calls, Strings {});
}

TEST_F (PlayerBank, AWrapIsReportedBeforeTheBlocksEventsOnlyWhilePlaying)
{
    auto stopped = playingAt (3.99);
    stopped.isPlaying = false;
    process ({}, stopped);

    SequencePlayerBank empty;
    empty.addListener (&listener);
    juce::MidiBuffer midi;
    // A bank with no sequences reports no wrap even at 3.99.
    empty.processBlock (midi, 512, playingAt (3.99));
    empty.removeListener (&listener);
    EXPECT_EQ (listener.calls, Strings {});

    process ({}, playingAt (3.99));
    // The wrap at 221 is reported while the block's buffer is still empty.
    EXPECT_EQ (listener.calls, Strings { "wrapped @221 with 0 events" });
    // The tick is the host position modulo the length: 3830.4.
    EXPECT_EQ (bank.getCurrentTick(), (float) std::fmod (3.99 * 960, 3840.0));
}

TEST_F (PlayerBank, NoteOnsNearABeatMoveOntoItButNeverAcrossTheirNoteOff)
{
    // Sample 200 lies just before beat 4: alone it moves to sample 201, the first past the beat.
    const auto timing = BlockTiming::compute ({}, 512, playingAt (3.99999 - 200 / 22050.0));

    auto alone = notesAt ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 200 } });
    bank.collectTriggerEvents (alone, 512, timing);
    EXPECT_EQ (describe (alone), Strings { "on 60 @201" });

    auto shortNote = notesAt ({ { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 200 }, { juce::MidiMessage::noteOff (1, 60), 201 },
                                { juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 200 }, { juce::MidiMessage::noteOff (2, 62), 201 } });
    // Note 60's own off at 201 keeps it at 200. Note 62's off is on channel 2, so note 62 still
    // moves to 201.
    bank.collectTriggerEvents (shortNote, 512, timing);
    EXPECT_EQ (describe (shortNote), (Strings { "on 60 @200", "on 62 @201", "off 60 @201", "off 62 ch2 @201" }));

    // Sample 200 just after beat 4: it moves back to 199, unless the previous note ends after that.
    const auto after = BlockTiming::compute ({}, 512, playingAt (4.00005 - 200 / 22050.0));
    auto repeated = notesAt ({ { juce::MidiMessage::noteOff (1, 60), 200 }, { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 200 },
                               { juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 200 } });
    bank.collectTriggerEvents (repeated, 512, after);
    // Note 64 moves back to 199. The new note 60 stays at 200 because the previous note 60 ends
    // there.
    EXPECT_EQ (describe (repeated), (Strings { "on 64 @199", "off 60 @200", "on 60 @200" }));
}

TEST_F (PlayerBank, ListenersAreCalledLastAddedFirstAndMayRemoveThemselves)
{
    RecordingListener second, third;
    bank.addListener (&second);
    bank.addListener (&third);
    // Adding third twice registers it once, as its single call below shows.
    bank.addListener (&third);
    third.removeOnChange = &third;

    bank.selectPlayer (1);
    // The last added is called first. third removing itself mid-call does not stop second and
    // listener from being called.
    EXPECT_EQ (third.calls, Strings { "changed to 1" });
    EXPECT_EQ (second.calls, Strings { "changed to 1" });
    EXPECT_EQ (listener.calls, Strings { "changed to 1" });

    bank.selectPlayer (0);
    // On the next change third is gone and second is called again.
    EXPECT_EQ (third.calls.size(), 1u);
    EXPECT_EQ (second.calls.size(), 2u);
    // second is removed here; listener goes in TearDown.
    bank.removeListener (&second);
}

TEST_F (PlayerBank, PlayersAreAddressedByIndexAndMissingOnesAreIgnored)
{
    EXPECT_EQ (bank.getNumPlayers(), 2);
    // Index -1 gives the current player's sequence: player 0's two notes plus the end-of-track
    // event makeSequence adds.
    EXPECT_EQ (bank.getSequence (-1).getNumEvents(), 3);
    EXPECT_EQ (bank.getSequence (1).getNumEvents(), 5);
    EXPECT_EQ (bank.getSequence (5).getNumEvents(), 0);

    // The missing index 5 is ignored. The one-argument form sets the current player, player 0.
    bank.setSequence (5, makeSequence (960, {}));
    bank.setSequence (makeSequence (960, { noteOn (50, 0) }));
    EXPECT_EQ (bank.getSequence().getEventPointer (0)->message.getNoteNumber(), 50);

    bank.setSampleRate (48000.0);
    juce::MidiBuffer midi;
    bank.processBlock (midi, 480, playingAt (0.25));
    // The tick at the block start is ppq 0.25 times 960, which is 240.
    EXPECT_EQ (bank.getCurrentTick(), 240.0f);

    // createPlayers leaves two players with empty sequences.
    bank.createPlayers();
    EXPECT_EQ (bank.getNumPlayers(), 2);
    EXPECT_EQ (bank.getSequence (0).getNumEvents(), 0);
}

namespace
{
    /** Selects a player from inside the first wrap report, as the listener interface
        invites, between the bank's look at the player that restarts and the block it plays. */
    struct SwitchOnWrap : SequencePlayerBank::Listener
    {
        void sequenceWrapped (SequencePlayerBank& bank, juce::MidiBuffer&, int& sampleOffset) override
        {
            reports.push_back (sampleOffset);

            // std::exchange clears pending, so only the first report selects a player.
            if (std::exchange (pending, false))
                bank.selectPlayer (target);
        }

        void currentPlayerChanged (SequencePlayerBank&) override {}

        int target = 1;
        bool pending = true;
        std::vector<int> reports;
    };
}

TEST (PlayerBankSwitching, ASwitchFromAWrapListenerPlaysFromTheNextBlock)
{
    // Player 0 restarts at sample 221 of the first block; player 1, six quarter notes
    // long, does not restart for a second, and starts note 70 in the fourth block.
    SequencePlayerBank bank;
    bank.setSequence (0, makeSequence (3840, { noteOn (60, 0), noteOff (60, 100) }));
    // Note 70 at tick 3900 is 69.6 ticks from 3830.4, landing on sample 1599 in the fourth block.
    // Its off at 4000 is 169.6 ticks in, sample 3896.
    bank.setSequence (1, makeSequence (5760, { noteOn (70, 3900), noteOff (70, 4000) }));

    SwitchOnWrap switcher;
    bank.addListener (&switcher);

    HostTransport host;
    host.ppq = 3.99;

    const auto played = playBlocks (host, 0, 12, 512, [&] (int, juce::MidiBuffer& midi, const PositionInfo& position)
    {
        bank.processBlock (midi, 512, position);
    });

    bank.removeListener (&switcher);

    // The restart reported is the one played; the switch ends its note at the next block.
    EXPECT_EQ (switcher.reports, std::vector<int> { 221 });
    // Note 60 starts at 221, and the switch ends it at the start of block 1, sample 512.
    EXPECT_EQ (played, (Strings { "on 60 @221", "off 60 @512", "on 70 @1599", "off 70 @3896" }));
    EXPECT_EQ (bank.getCurrentPlayerIndex(), 1);
}

TEST (PlayerBankSwitching, APlayerSwitchedAwayFromNeverEndsANoteThatPassedThroughSince)
{
    // Player 0 starts note 48 and would keep it until its restart at sample 22050.
    SequencePlayerBank bank;
    // Note 48 has no note-off in the pattern. A 960-tick pattern restarts every 22050 samples.
    bank.setSequence (0, makeSequence (960, { noteOn (48, 0) }));
    bank.setSequence (1, makeSequence (960, {}));

    HostTransport host;

    const auto played = playBlocks (host, 0, 50, 512, [&] (int block, juce::MidiBuffer& midi, const PositionInfo& position)
    {
        // Switches away in block 1 and back in block 3, while an incoming note 48 lands at sample
        // 10 of block 3, which is 1546.
        if (block == 1)
            bank.selectPlayer (1);

        if (block == 3)
        {
            bank.selectPlayer (0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 90), 10);
        }

        bank.processBlock (midi, 512, position);
    });

    // The bank ended player 0's note at the switch; at the restart only the
    // pattern's own note-on comes, and the played note 48 is not cut.
    EXPECT_EQ (played, (Strings { "on 48 @0", "off 48 @512", "on 48 @1546", "on 48 @22050" }));
}
