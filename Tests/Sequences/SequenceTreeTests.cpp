/*
 * Tests NoteSequence's ValueTree form. toValueTree writes a double length, one note child for each
 * matched note-on with seven int properties in a fixed order, and then a loops child.
 * fromValueTree must read that form back and cope with bad or missing values. makeExample builds
 * the shared fixture in the order its calls need: events, end time, pairing, then a loop end. load
 * reads a tree into a fresh sequence, and round trips must write an equivalent tree again.
 */
#include "SequenceTestHelpers.h"

using namespace vesk;
using namespace vesk::test;
using Strings = std::vector<std::string>;

namespace
{
    /** End time 3840, note 60 (velocity 100) from 0 to 480, row 60 looping on 960. */
    NoteSequence makeExample()
    {
        NoteSequence sequence;
        sequence.addEvent (noteOn (60, 0));
        sequence.addEvent (noteOff (60, 480));
        sequence.setEndTime (3840);
        // Only matched note-ons are written as notes, so pairing has to run before toValueTree.
        sequence.updateMatchedPairs();
        sequence.setLoopEnd (60, 960);
        return sequence;
    }

    juce::ValueTree makeNote (const juce::var& number, const juce::var& velocity, const juce::var& timestamp, const juce::var& length)
    {
        juce::ValueTree note ("note");
        note.setProperty ("number", number, nullptr);
        note.setProperty ("velocity", velocity, nullptr);
        note.setProperty ("timestamp", timestamp, nullptr);
        note.setProperty ("length", length, nullptr);
        return note;
    }

    juce::ValueTree makeTree (const juce::var& length, std::initializer_list<juce::ValueTree> children)
    {
        juce::ValueTree tree ("sequence");
        tree.setProperty ("length", length, nullptr);

        for (auto& child : children)
            tree.appendChild (child, nullptr);

        return tree;
    }

    NoteSequence load (const juce::ValueTree& tree)
    {
        NoteSequence sequence;
        sequence.fromValueTree (tree);
        return sequence;
    }
}

TEST (SequenceTree, WritesLengthLinkedNotesAndStoredLoopEnds)
{
    const auto tree = makeExample().toValueTree();

    EXPECT_TRUE (tree.hasType ("sequence"));
    EXPECT_TRUE (tree["length"].isDouble());
    EXPECT_EQ ((double) tree["length"], 3840.0);
    ASSERT_EQ (tree.getNumChildren(), 2);

    const auto note = tree.getChild (0);
    ASSERT_TRUE (note.hasType ("note"));

    // The order counts, because property names are checked by index.
    const std::vector<std::pair<const char*, int>> expected { { "number", 60 }, { "velocity", 100 }, { "timestamp", 0 }, { "length", 480 },
                                                              { "transpose_chance", 0 }, { "transpose_range_l", 0 }, { "transpose_range_h", 0 } };
    ASSERT_EQ (note.getNumProperties(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (note.getPropertyName ((int) i).toString(), expected[i].first);
        EXPECT_EQ ((int) note[expected[i].first], expected[i].second) << expected[i].first;
    }

    const auto loops = tree.getChild (1);
    ASSERT_TRUE (loops.hasType ("loops"));
    ASSERT_EQ (loops.getNumChildren(), 1);
    EXPECT_EQ ((int) loops.getChild (0)["row"], 60);
    EXPECT_EQ ((int) loops.getChild (0)["end"], 960);
}

TEST (SequenceTree, UnmatchedAndSilentNoteOnsWriteNoNote)
{
    NoteSequence sequence;
    sequence.addEvent (noteOn (60, 0));
    // A note-on with velocity 0 is silent and the controller is not a note, so only the loops
    // child is written.
    sequence.addEvent (noteOn (61, 0, 1, 0));
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 7, 9).withTimeStamp (5));
    sequence.setEndTime (960);
    sequence.updateMatchedPairs();

    const auto tree = sequence.toValueTree();
    EXPECT_EQ (tree.getNumChildren(), 1);
    EXPECT_TRUE (tree.getChild (0).hasType ("loops"));
}

TEST (SequenceTree, ReadingBackGivesTheNoteTheEndAndTheLoopTable)
{
    const auto sequence = load (makeExample().toValueTree());

    EXPECT_EQ (describeAll (sequence), (Strings { "on 60 @0", "off 60 @480", "end @3840" }));
    EXPECT_EQ (sequence.getEventPointer (0)->message.getRawData()[0], 0x90);
    EXPECT_EQ (sequence.getEventPointer (1)->message.getRawData()[0], 0x80);
    EXPECT_EQ (sequence.getEventPointer (0)->noteOffObject, sequence.getEventPointer (1));
    EXPECT_EQ (sequence.getLoopEnd (60), 960);

    for (int row : { 0, 59, 61, 127 })
    {
        EXPECT_EQ (sequence.getLoopEnd (row), 3840) << row;
        // getLoopEnd falls back to the end time for a row with no loop, while the raw table keeps
        // -1 there.
        EXPECT_EQ (sequence.getLoopEnds()[row], -1) << row;   // "no loop", not the length
    }
}

TEST (SequenceTree, ARoundTripWritesTheSameTreeAgain)
{
    auto original = makeExample();
    original.setLoopEnd (127, 240);
    // Rows 0 and 127 test the edges of the table; together with row 60 they make three loop
    // children.
    original.setLoopEnd (0, 0);
    original.getEventPointer (0)->transposeChance = 40;
    original.getEventPointer (0)->transposeRange = { -3, 7 };
    // Velocity 1 is the lowest value the load clamp keeps, so it survives the round trip
    // unchanged.
    original.addEvent (noteOn (72, 1000, 1, 1));
    original.addEvent (noteOff (72, 1500));
    original.updateMatchedPairs();

    const auto first = original.toValueTree();
    const auto second = load (first).toValueTree();
    const auto third = load (second).toValueTree();

    EXPECT_TRUE (first.isEquivalentTo (second)) << second.toXmlString();
    // A third pass shows that the tree written after one load no longer changes.
    EXPECT_TRUE (second.isEquivalentTo (third));
    EXPECT_EQ (second.getChildWithName ("loops").getNumChildren(), 3);
}

TEST (SequenceTree, RowsWithoutALoopFollowALaterLength)
{
    auto sequence = load (makeExample().toValueTree());
    // Rows stored as -1 follow the new end time, while row 60 keeps its stored end.
    sequence.setEndTime (7680);

    EXPECT_EQ (sequence.getLoopEnd (60), 960);
    EXPECT_EQ (sequence.getLoopEnd (61), 7680);
}

TEST (SequenceTree, ALoopEndingAtTheLengthIsStoredAsNoLoop)
{
    juce::ValueTree loops ("loops");
    loops.appendChild (juce::ValueTree ("loop").setProperty ("row", 5, nullptr).setProperty ("end", 1920, nullptr), nullptr);
    // A child of any type inside loops is still read as a loop.
    loops.appendChild (juce::ValueTree ("anything").setProperty ("row", 6, nullptr).setProperty ("end", 480, nullptr), nullptr);

    const auto sequence = load (makeTree (1920.0, { makeNote (60, 100, 0, 480), loops }));

    EXPECT_EQ (sequence.getLoopEnds()[5], -1);
    EXPECT_EQ (sequence.getLoopEnds()[6], 480);
}

TEST (SequenceTree, LoadedVelocitiesStayBetween1And127)
{
    // Stored velocity is masked to a byte and then clamped to 1..127: 200 gives 127, 300 gives 44,
    // 0 and 256 give 1, and -1 gives 127.
    const std::vector<std::pair<int, int>> cases { { 100, 100 }, { 127, 127 }, { 200, 127 }, { 300, 44 }, { 0, 1 }, { 256, 1 }, { -1, 127 } };

    for (auto [stored, expected] : cases)
    {
        const auto sequence = load (makeTree (960.0, { makeNote (60, stored, 0, 100) }));
        ASSERT_EQ (sequence.getNumEvents(), 3) << stored;
        EXPECT_TRUE (sequence.getEventPointer (0)->message.isNoteOn()) << stored;
        EXPECT_EQ (sequence.getEventPointer (0)->message.getVelocity(), expected) << stored;
        EXPECT_NE (sequence.getEventPointer (0)->noteOffObject, nullptr) << stored;
    }
}

TEST (SequenceTree, TransposeRangeNeverEndsBelowItsStart)
{
    auto note = makeNote (60, 100, 0, 100);
    note.setProperty ("transpose_range_l", 5, nullptr);
    note.setProperty ("transpose_range_h", 2, nullptr);
    note.setProperty ("transpose_chance", 25, nullptr);

    const auto sequence = load (makeTree (960.0, { note }));

    // A range from 5 to 2 loads as 5 to 5, with the chance kept as stored.
    EXPECT_EQ (sequence.getEventPointer (0)->transposeRange, juce::Range<int> (5, 5));
    EXPECT_EQ (sequence.getEventPointer (0)->transposeChance, 25);
}

TEST (SequenceTree, ATreeOfAnotherTypeChangesNothing)
{
    auto sequence = makeExample();
    auto tree = makeExample().toValueTree();
    juce::ValueTree other ("pattern");
    // Same properties and children under another type name; reading it must leave the fixture as
    // it was.
    other.copyPropertiesAndChildrenFrom (tree, nullptr);

    sequence.fromValueTree (other);

    EXPECT_EQ (sequence.getNumEvents(), 3);
    EXPECT_EQ (sequence.getLoopEnd (60), 960);
}

TEST (SequenceTree, WithoutALoopsChildTheLoopTableStays)
{
    auto sequence = makeExample();
    // The events and the end are replaced, while row 60's loop survives because there is no loops
    // child.
    sequence.fromValueTree (makeTree (1920.0, { makeNote (62, 90, 0, 240) }));

    EXPECT_EQ (describeAll (sequence), (Strings { "on 62 @0", "off 62 @240", "end @1920" }));
    EXPECT_EQ (sequence.getLoopEnd (60), 960);
}

TEST (SequenceTree, HostileValuesLoadWithoutHarm)
{
    juce::ValueTree loops ("loops");

    // These rows lie outside 0 to 127, yet the table must stay at 128 entries.
    for (int row : { -1, 128, 1000000 })
        loops.appendChild (juce::ValueTree ("loop").setProperty ("row", row, nullptr).setProperty ("end", 480, nullptr), nullptr);

    // A string length, note number 1000, start and length at INT_MAX, a negative length, and a
    // note with empty or non-numeric values.
    const auto sequence = load (makeTree ("1e300", { makeNote (1000, 100, 2147483647, 2147483647),
                                                      makeNote (61, 100, 500, -300),
                                                      makeNote (juce::var(), juce::var(), "x", juce::var()),
                                                      loops }));

    EXPECT_EQ (sequence.getLoopEnds().size(), 128);
    // The end time reaches the latest note-off, INT_MAX plus INT_MAX summed as doubles.
    EXPECT_EQ (sequence.getEndTime(), 2147483647.0 + 2147483647.0);

    for (auto* holder : sequence)
        if (holder->message.isNoteOn())
        {
            ASSERT_NE (holder->noteOffObject, nullptr) << describe (holder->message);
            // Every note-on, including the one with negative length, must link to a note-off at or
            // after its own time.
            EXPECT_GE (holder->noteOffObject->message.getTimeStamp(), holder->message.getTimeStamp());
        }

    // Writing the loaded sequence back out must also complete.
    sequence.toValueTree();
}

TEST (SequenceTree, MissingPropertiesReadAsZero)
{
    juce::ValueTree tree ("sequence");
    tree.appendChild (juce::ValueTree ("note"), nullptr);

    // Every missing value reads as zero, so this is note 0 at 0 with length 0. The end event,
    // added first, sorts before both notes at the same time.
    EXPECT_EQ (describeAll (load (tree)), (Strings { "end @0", "on 0 @0", "off 0 @0" }));
}
