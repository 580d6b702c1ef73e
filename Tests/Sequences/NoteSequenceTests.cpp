/*
 * Tests NoteSequence, a MIDI event list whose holders carry note-off links, per-event transpose
 * fields and a 128-entry table of loop ends per note row. Sequences are built with makeSequence,
 * which adds messages one at a time. The tests cover ordering at equal times, note-on to note-off
 * pairing, neutral answers at out-of-range indexes, copying windows and controller state, the loop
 * table, copies, moves and swaps. They also check that every kind of removal leaves no link to a
 * freed holder.
 */
#include "SequenceTestHelpers.h"

#include <functional>

using namespace vesk;
using namespace vesk::test;
using Strings = std::vector<std::string>;

namespace
{
    // Messages go in through addEvent in list order, so events at equal times keep that order,
    // which the sort test relies on.
    NoteSequence makeSequence (std::initializer_list<juce::MidiMessage> messages)
    {
        NoteSequence sequence;

        for (auto& m : messages)
            sequence.addEvent (m);

        return sequence;
    }

    // A two-byte system exclusive message at the given time, used as an event that is neither a
    // note nor a channel message.
    juce::MidiMessage sysEx (double time)
    {
        const juce::uint8 data[] = { 0x7D, 0x01 };
        return juce::MidiMessage::createSysExMessage (data, 2).withTimeStamp (time);
    }
}

TEST (NoteSequenceOrder, AnEventTyingWithOthersGoesAfterThemAndAnEarlierOneGoesFirst)
{
    // A new event goes after existing ones with the same time, so 64 follows 60 and 62, while 65
    // at time 10 moves ahead of all of them.
    auto sequence = makeSequence ({ noteOn (60, 100), noteOn (62, 100) });
    sequence.addEvent (noteOn (64, 100));
    sequence.addEvent (noteOn (65, 10));
    // The note-off at 50 plus 50 lands at 100, after the three note-ons there, because addEvent
    // does not put note-offs first.
    sequence.addEvent (noteOff (60, 50), 50);   // the adjustment is added to the time

    EXPECT_EQ (describeAll (sequence), (Strings { "on 65 @10", "on 60 @100", "on 62 @100", "on 64 @100", "off 60 @100" }));
}

TEST (NoteSequenceOrder, SortPutsNoteOffsFirstAtEqualTimesAndKeepsOtherTiesInOrder)
{
    // Added at one time so that they keep this order, then moved in time.
    auto sequence = makeSequence ({ noteOn (60, 0), noteOn (61, 0), noteOff (60, 0),
                                    noteOn (62, 0, 1, 0),   // velocity 0 is a note-off
                                    noteOff (61, 0), noteOn (70, 0) });

    // Moves the first five events to 480 without re-sorting, leaving note 70 at 0.
    for (int i = 0; i < 5; ++i)
        sequence.getEventPointer (i)->message.setTimeStamp (480);

    // At 480 the three note-offs come first in their earlier order (60, then 62 as a velocity-0
    // note-on, then 61), followed by the note-ons 60 and 61.
    sequence.sort();

    EXPECT_EQ (describeAll (sequence), (Strings { "on 70 @0", "off 60 @480", "off 62 @480", "off 61 @480", "on 60 @480", "on 61 @480" }));
}

// The end time is read from the last holder and the start time from the first, without scanning.
// After the note-off moves to 10, the end reads 10 and the start 960; an empty sequence reads 0
// for both.
TEST (NoteSequenceOrder, EndTimeIsTheLastHolderEvenBeforeSorting)
{
    NoteSequence sequence;
    sequence.addEvent (noteOn (60, 960));
    sequence.addEvent (noteOff (60, 1000));
    sequence.getEventPointer (1)->message.setTimeStamp (10);

    EXPECT_EQ (sequence.getEndTime(), 10.0);
    EXPECT_EQ (sequence.getStartTime(), 960.0);
    EXPECT_EQ (NoteSequence().getEndTime(), 0.0);
}

TEST (NoteSequencePairing, ARepeatedNoteOnGetsANoteOffInsertedBeforeIt)
{
    // Note 60 is struck again at 480 while still sounding. Pairing inserts a velocity-0 note-off
    // at 480 ahead of the second note-on, so the first note ends at 480 and the second at 960.
    auto sequence = makeSequence ({ noteOn (60, 0), noteOn (60, 480), noteOff (60, 960) });
    sequence.updateMatchedPairs();

    ASSERT_EQ (sequence.getNumEvents(), 4);
    EXPECT_EQ (describeAll (sequence), (Strings { "on 60 @0", "off 60 @480", "on 60 @480", "off 60 @960" }));
    EXPECT_EQ (sequence.getEventPointer (1)->message.getVelocity(), 0);
    EXPECT_EQ (sequence.getEventPointer (0)->noteOffObject, sequence.getEventPointer (1));
    EXPECT_EQ (sequence.getEventPointer (2)->noteOffObject, sequence.getEventPointer (3));
    EXPECT_EQ (sequence.getIndexOfMatchingKeyUp (0), 1);
    EXPECT_EQ (sequence.getTimeOfMatchingKeyUp (2), 960.0);
}

TEST (NoteSequencePairing, OnlyTheSameNoteAndChannelLink)
{
    // Each note tests one rule. Note 60 on channel 2 finds a note-off only on channel 1, and 61
    // has no note-off. Note 62 ends with a velocity-0 note-on. Note 63 must skip a controller
    // whose number equals its note.
    auto sequence = makeSequence ({ noteOn (60, 0, 2), noteOn (61, 0), noteOff (60, 100, 1),
                                    noteOn (62, 0, 3), noteOn (62, 200, 3, 0),
                                    juce::MidiMessage::controllerEvent (1, 63, 5).withTimeStamp (10),
                                    noteOn (63, 0), noteOff (63, 300) });
    sequence.updateMatchedPairs();

    const auto linkOf = [&] (int note) -> juce::String
    {
        for (auto* holder : sequence)
            if (holder->message.isNoteOn() && holder->message.getNoteNumber() == note)
                return holder->noteOffObject == nullptr ? "none" : describe (holder->noteOffObject->message);

        return "missing";
    };

    EXPECT_EQ (linkOf (60), "none");                 // the note-off is on channel 1
    EXPECT_EQ (linkOf (61), "none");                 // nothing later
    EXPECT_EQ (linkOf (62), "off 62 ch3 @200");      // a note-on of velocity 0
    EXPECT_EQ (linkOf (63), "off 63 @300");          // a controller of the same number is passed over
    // An unlinked note-on answers -1 for the key-up index and 0 for its time.
    EXPECT_EQ (sequence.getIndexOfMatchingKeyUp (0), -1);
    EXPECT_EQ (sequence.getTimeOfMatchingKeyUp (0), 0.0);
}

TEST (NoteSequencePairing, ConstructingFromAJuceSequenceKeepsItsOrderAndPairs)
{
    juce::MidiMessageSequence source;
    source.addEvent (noteOn (60, 0));
    source.addEvent (noteOff (60, 480));
    source.getEventPointer (1)->message.setTimeStamp (-5);   // out of order on purpose

    // The constructor keeps the source order even though it is out of time order. It links the
    // pair and gives holders reserved -1 and an empty transpose range.
    NoteSequence sequence (source);

    EXPECT_EQ (describeAll (sequence), (Strings { "on 60 @0", "off 60 @-5" }));
    EXPECT_EQ (sequence.getEventPointer (0)->noteOffObject, sequence.getEventPointer (1));
    EXPECT_EQ (sequence.getEventPointer (0)->reserved, -1);
    EXPECT_EQ (sequence.getEventPointer (0)->transposeRange, juce::Range<int>());
}

TEST (NoteSequenceEvents, SetEndTimeLeavesOneEndOfTrackEvent)
{
    auto sequence = makeSequence ({ noteOn (60, 0), noteOff (60, 480) });
    // Setting the end twice replaces the end-of-track event rather than adding a second one, and
    // the later, smaller time wins.
    sequence.setEndTime (3840);
    sequence.setEndTime (1920);

    EXPECT_EQ (describeAll (sequence), (Strings { "on 60 @0", "off 60 @480", "end @1920" }));
    EXPECT_EQ (sequence.getEndTime(), 1920.0);
}

TEST (NoteSequenceEvents, OutOfRangeIndexesAnswerNeutrally)
{
    auto sequence = makeSequence ({ noteOn (60, 10), noteOff (60, 20) });

    // Indexes below 0, or at or past the count, give null, 0.0 or -1, and deleteEvent ignores
    // them.
    for (int index : { -1, 2, 100 })
    {
        EXPECT_EQ (sequence.getEventPointer (index), nullptr);
        EXPECT_EQ (sequence.getEventTime (index), 0.0);
        EXPECT_EQ (sequence.getIndexOfMatchingKeyUp (index), -1);
        EXPECT_EQ (sequence.getTimeOfMatchingKeyUp (index), 0.0);
        sequence.deleteEvent (index);
    }

    EXPECT_EQ (sequence.getNumEvents(), 2);
    // Time 15 lies between the events at 10 and 20, giving index 1. Time 21 lies past both, giving
    // the count, 2.
    EXPECT_EQ (sequence.getNextIndexAtTime (15), 1);
    EXPECT_EQ (sequence.getNextIndexAtTime (21), 2);
    EXPECT_EQ (sequence.getIndexOf (nullptr), -1);
}

TEST (NoteSequenceEvents, AddSequenceCopiesMessagesInsideTheWindowWithoutLinks)
{
    auto source = makeSequence ({ noteOn (60, 0), noteOff (60, 100), noteOn (62, 200), noteOff (62, 300) });
    source.updateMatchedPairs();
    source.getEventPointer (0)->transposeChance = 50;

    auto target = makeSequence ({ noteOn (70, 150) });
    // The window 150..400 applies after the 100 is added. The shifted times are 100, 200, 300 and
    // 400, so only 200 and 300 fall inside; 400 is excluded.
    target.addSequence (source, 100, 150, 400);

    EXPECT_EQ (describeAll (target), (Strings { "on 70 @150", "off 60 @200", "on 62 @300" }));

    // Copies carry neither links nor transpose settings, so the source's chance of 50 is not
    // carried over.
    for (auto* holder : target)
    {
        EXPECT_EQ (holder->noteOffObject, nullptr);
        EXPECT_EQ (holder->transposeChance, 0);
    }

    // Adding the sequence to itself with an offset of 1000 doubles it to six events; the last one
    // sits at 300 + 1000.
    target.addSequence (target, 1000);
    EXPECT_EQ (target.getNumEvents(), 6);
    EXPECT_EQ (target.getEndTime(), 1300.0);

    // Shifting by -150 moves the earliest event from 150 to 0.
    target.addTimeToMessages (-150);
    EXPECT_EQ (target.getStartTime(), 0.0);
}

TEST (NoteSequenceEvents, ControllerStateAtATimeIsTheLatestOfEachKind)
{
    auto sequence = makeSequence ({
        juce::MidiMessage::programChange (1, 5).withTimeStamp (0),
        juce::MidiMessage::controllerEvent (1, 7, 100).withTimeStamp (10),
        juce::MidiMessage::controllerEvent (1, 7, 90).withTimeStamp (20),
        juce::MidiMessage::controllerEvent (1, 10, 64).withTimeStamp (30),
        juce::MidiMessage::pitchWheel (1, 9000).withTimeStamp (40),
        juce::MidiMessage::programChange (1, 6).withTimeStamp (50),
        juce::MidiMessage::controllerEvent (2, 7, 1).withTimeStamp (5),
        juce::MidiMessage::controllerEvent (1, 7, 10).withTimeStamp (500) });

    juce::Array<juce::MidiMessage> state;
    // Only channel 1 events up to time 100 count, so the channel 2 controller and the change at
    // 500 are left out. The latest of each kind remains: program 6, the pitch wheel, controller
    // 10, and controller 7 at 90 rather than 100. All of them are stamped at time 0.
    sequence.createControllerUpdatesForTime (1, 100, state);

    ASSERT_EQ (state.size(), 4);
    EXPECT_TRUE (state[0].isProgramChange());
    EXPECT_EQ (state[0].getProgramChangeNumber(), 6);
    EXPECT_EQ (state[1].getPitchWheelValue(), 9000);
    EXPECT_EQ (state[2].getControllerNumber(), 10);
    EXPECT_EQ (state[3].getControllerValue(), 90);

    for (auto& m : state)
        EXPECT_EQ (m.getTimeStamp(), 0.0);
}

TEST (NoteSequenceEvents, ExtractingChannelsMetaEventsAndSysEx)
{
    auto sequence = makeSequence ({ noteOn (60, 0, 2), noteOn (61, 10), sysEx (20),
                                    juce::MidiMessage::tempoMetaEvent (500000).withTimeStamp (30) });
    sequence.setEndTime (960);

    NoteSequence channelTwo, withMeta, sysExOnly;
    // With false, only channel 2 messages are taken. With true, meta events come too, here the
    // tempo and the end-of-track event, giving three.
    sequence.extractMidiChannelMessages (2, channelTwo, false);
    sequence.extractMidiChannelMessages (2, withMeta, true);
    sequence.extractSysExMessages (sysExOnly);

    EXPECT_EQ (describeAll (channelTwo), (Strings { "on 60 ch2 @0" }));
    EXPECT_EQ (withMeta.getNumEvents(), 3);
    ASSERT_EQ (sysExOnly.getNumEvents(), 1);
    EXPECT_TRUE (sysExOnly.getEventPointer (0)->message.isSysEx());

    // Extracting into the sequence itself appends its one sysex again, growing five events to six.
    sequence.extractSysExMessages (sequence);
    EXPECT_EQ (sequence.getNumEvents(), 6);
}

//==============================================================================
TEST (NoteSequenceLoops, LoopEndsReadAsTheEndTimeWhereNoneIsStored)
{
    NoteSequence sequence;
    sequence.setEndTime (3840);

    // Setting a row's loop end to the end time stores -1, meaning none, and getLoopEnd then
    // reports the end time.
    sequence.setLoopEnd (60, 3840);
    EXPECT_EQ (sequence.getLoopEnds()[60], -1);
    EXPECT_EQ (sequence.getLoopEnd (60), 3840);

    sequence.setLoopEnd (60, 960);
    EXPECT_EQ (sequence.getLoopEnds()[60], 960);
    EXPECT_EQ (sequence.getLoopEnd (60), 960);

    // Rows outside 0..127 are ignored, and the table keeps 128 entries.
    sequence.setLoopEnd (128, 480);
    sequence.setLoopEnd (-1, 480);
    EXPECT_EQ (sequence.getLoopEnds().size(), 128);

    // Fills all 128 rows with 1920 as stored values, not with -1.
    sequence.resetLoopEnds (1920);
    juce::Array<int> expected;
    expected.insertMultiple (0, 1920, 128);
    EXPECT_EQ (sequence.getLoopEnds(), expected);
}

//==============================================================================
class NoteSequenceCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two linked notes, a loop end on row 60 and transpose settings on the first holder, so
        // every copy must carry all of them.
        source = std::make_unique<NoteSequence> (makeSequence ({ noteOn (60, 0), noteOff (60, 480), noteOn (62, 240), noteOff (62, 960) }));
        source->updateMatchedPairs();
        source->setEndTime (1920);
        source->setLoopEnd (60, 960);
        source->getEventPointer (0)->transposeChance = 30;
        source->getEventPointer (0)->transposeRange = { -2, 5 };
    }

    // A link counts as the sequence's own when the linked holder is found in it; a holder from
    // another sequence would give -1.
    static void expectOwnLinks (const NoteSequence& sequence)
    {
        for (auto* holder : sequence)
        {
            if (holder->noteOffObject != nullptr)
            {
                EXPECT_GE (sequence.getIndexOf (holder->noteOffObject), 0);
            }
        }
    }

    std::unique_ptr<NoteSequence> source;
};

TEST_F (NoteSequenceCopies, ACopyLinksItsOwnHoldersAndOutlivesTheSource)
{
    NoteSequence copy (*source);
    // Freeing the source first shows that no copied link still points into it.
    source.reset();

    expectOwnLinks (copy);
    EXPECT_EQ (copy.getIndexOfMatchingKeyUp (0), 2);
    EXPECT_EQ (copy.getIndexOfMatchingKeyUp (1), 3);
    EXPECT_EQ (copy.getEventPointer (0)->transposeChance, 30);
    EXPECT_EQ (copy.getEventPointer (0)->transposeRange, juce::Range<int> (-2, 5));
    EXPECT_EQ (copy.getLoopEnd (60), 960);
    // Three children: the two notes and the loops.
    EXPECT_EQ (copy.toValueTree().getNumChildren(), 3);
}

TEST_F (NoteSequenceCopies, CopyAssignmentReplacesTheOldContent)
{
    auto target = makeSequence ({ noteOn (70, 5) });
    target = *source;
    source.reset();

    expectOwnLinks (target);
    // Four note events and the end-of-track event; the old note 70 is gone.
    EXPECT_EQ (target.getNumEvents(), 5);
}

TEST_F (NoteSequenceCopies, AMoveTakesTheEventsAndLeavesTheSourceItsLoopTable)
{
    // A move takes the events but leaves the loop table in place as well, so the source has no
    // events yet still reads 960 for row 60.
    NoteSequence moved (std::move (*source));

    EXPECT_EQ (source->getNumEvents(), 0);
    EXPECT_EQ (source->getLoopEnds()[60], 960);
    EXPECT_EQ (moved.getNumEvents(), 5);
    EXPECT_EQ (moved.getLoopEnds()[60], 960);
    expectOwnLinks (moved);

    auto target = makeSequence ({ noteOn (70, 5) });
    target = std::move (moved);
    EXPECT_EQ (target.getNumEvents(), 5);
    EXPECT_EQ (moved.getNumEvents(), 0);
}

TEST_F (NoteSequenceCopies, SwapExchangesEventsAndLoopTables)
{
    NoteSequence other;
    // Swapping with an empty sequence leaves the source with no events and no stored loop end for
    // row 60.
    other.swapWith (*source);

    EXPECT_EQ (source->getNumEvents(), 0);
    EXPECT_EQ (source->getLoopEnds()[60], -1);
    EXPECT_EQ (other.getLoopEnds()[60], 960);
    expectOwnLinks (other);
}

//==============================================================================
// Every way of removing events must leave no link to a freed holder: the tree
// writer, the key-up queries and later pairing all follow those links.
struct Removal
{
    const char* name;
    std::function<void (NoteSequence&)> remove;
};

class NoteSequenceRemoval : public ::testing::TestWithParam<Removal> {};

TEST_P (NoteSequenceRemoval, LeavesNoLinkToARemovedHolder)
{
    auto sequence = makeSequence ({ noteOn (60, 0), noteOff (60, 480), noteOn (62, 0, 2), noteOff (62, 480, 2), sysEx (500) });
    sequence.updateMatchedPairs();
    sequence.getEventPointer (1)->noteOffObject = sequence.getEventPointer (4);   // a hand-made link to the sysex

    // Each removal below runs on the same five events, including the note-off whose link was
    // redirected by hand.
    GetParam().remove (sequence);

    for (auto* holder : sequence)
    {
        if (holder->noteOffObject != nullptr)
        {
            EXPECT_GE (sequence.getIndexOf (holder->noteOffObject), 0);
        }
    }

    // These calls, the tree write and the re-pairing would all follow any link left behind, so
    // they run even though nothing is compared.
    for (int i = 0; i < sequence.getNumEvents(); ++i)
        sequence.getTimeOfMatchingKeyUp (i);

    sequence.toValueTree();
    sequence.updateMatchedPairs();
}

// Replacing the end-of-track event also frees a holder, so it counts as a removal here.
INSTANTIATE_TEST_SUITE_P (Removals, NoteSequenceRemoval, ::testing::Values (
    Removal { "DeleteANoteOff",           [] (NoteSequence& s) { s.deleteEvent (s.getIndexOfMatchingKeyUp (0)); } },
    Removal { "RemoveARow",               [] (NoteSequence& s) { s.removeRowEvents (60); } },
    Removal { "DeleteAChannel",           [] (NoteSequence& s) { s.deleteMidiChannelMessages (2); } },
    Removal { "DeleteSysEx",              [] (NoteSequence& s) { s.deleteSysExMessages(); } },
    Removal { "Clear",                    [] (NoteSequence& s) { s.clear(); } },
    Removal { "ReplaceTheEndOfTrack",     [] (NoteSequence& s) { s.setEndTime (960); s.setEndTime (1920); } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (NoteSequenceRemovalKinds, EachRemovalTakesExactlyItsEvents)
{
    auto sequence = makeSequence ({ noteOn (60, 0), noteOff (60, 480), noteOn (62, 0, 2), noteOff (62, 480, 2),
                                    juce::MidiMessage::controllerEvent (2, 60, 1).withTimeStamp (10), sysEx (500) });
    sequence.updateMatchedPairs();

    sequence.removeRowEvents (60);   // note events only: the controller numbered 60 stays
    EXPECT_EQ (sequence.getNumEvents(), 4);

    // Channel 2 holds note 62, its note-off and the controller, leaving only the sysex.
    sequence.deleteMidiChannelMessages (2);
    EXPECT_EQ (sequence.getNumEvents(), 1);

    sequence.deleteSysExMessages();
    EXPECT_EQ (sequence.getNumEvents(), 0);
}
