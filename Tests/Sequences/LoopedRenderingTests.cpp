/*
 * Tests how NoteSequence unrolls per-row loops into a flat sequence. Each test builds a pattern
 * with makePattern or makeTickLoops and sets a loop end per note row. It then either renders one
 * row with appendLoopedRow into an empty juce sequence or renders everything with
 * renderLoopedSequence, and compares the result as text through describeAll. The cases cover
 * repetition up to the pattern end, notes on or across a loop end, rows with no loop or an invalid
 * one, non-note events, and the bound on how many note events a render may produce.
 */
#include "SequenceTestHelpers.h"

using namespace vesk;
using namespace vesk::test;
using Strings = std::vector<std::string>;

namespace
{
    /** A pattern of the given length with notes (note, start, end) on channel 1. */
    NoteSequence makePattern (int length, std::initializer_list<std::array<int, 3>> notes)
    {
        // updateMatchedPairs runs once, after every note is in, so each note-on is linked to its
        // note-off before any loop is set or rendered.
        NoteSequence pattern;
        pattern.setEndTime (length);

        for (auto& [note, start, end] : notes)
        {
            pattern.addEvent (noteOn (note, start));
            pattern.addEvent (noteOff (note, end));
        }

        pattern.updateMatchedPairs();
        return pattern;
    }

    Strings renderRow (const NoteSequence& pattern, int row)
    {
        // A fresh destination holds only that row's repetitions; unlike a full render, no
        // end-of-track event appears in it.
        juce::MidiMessageSequence destination;
        pattern.appendLoopedRow (destination, row);
        return describeAll (destination);
    }
}

TEST (LoopedRendering, ARowRepeatsOnItsLoopEndAndTheResultEndsAtThePatternEnd)
{
    // Row 60 loops every 480 ticks over 1920, so its note at 0..240 plays at 0, 480, 960 and 1440.
    // Row 62 has no loop and is copied once.
    auto pattern = makePattern (1920, { { 60, 0, 240 }, { 62, 100, 700 } });
    pattern.setLoopEnd (60, 480);

    const auto rendered = pattern.renderLoopedSequence();

    EXPECT_EQ (describeAll (rendered), (Strings { "on 60 @0", "on 62 @100", "off 60 @240", "on 60 @480", "off 62 @700",
                                                  "off 60 @720", "on 60 @960", "off 60 @1200", "on 60 @1440",
                                                  "off 60 @1680", "end @1920" }));

    // A player loops on the end time: the whole pattern, not up to the last note-off.
    EXPECT_EQ (rendered.getEndTime(), 1920.0);
    expectClosedPattern (rendered, 1920);

    // Rendering moves the note events out of the pattern, leaving only its end-of-track event.
    EXPECT_EQ (describeAll (pattern), (Strings { "end @1920" }));
}

TEST (LoopedRendering, ANoteOnAtTheLoopEndIsDroppedAndANoteOffThereIsKept)
{
    auto pattern = makePattern (1920, { { 60, 0, 480 }, { 61, 480, 600 } });
    pattern.setLoopEnd (60, 480);
    pattern.setLoopEnd (61, 480);

    // Note 61 starts exactly on its loop end of 480, so it lies outside the looped span and never
    // plays. Note 60 ends on 480, so its note-off is kept and the next repetition's note-on
    // follows at the same tick.
    EXPECT_EQ (renderRow (pattern, 60), (Strings { "on 60 @0", "off 60 @480", "on 60 @480", "off 60 @960",
                                                  "on 60 @960", "off 60 @1440", "on 60 @1440", "off 60 @1920" }));
    EXPECT_EQ (renderRow (pattern, 61), Strings {});
}

TEST (LoopedRendering, TheLastRepetitionIsCutAtThePatternEnd)
{
    // Repetitions start at 0, 1000, 2000 and 3000; the last one is cut at 3840.
    auto pattern = makePattern (3840, { { 60, 0, 1000 }, { 62, 900, 950 } });
    pattern.setLoopEnd (60, 1000);
    pattern.setLoopEnd (62, 1000);

    EXPECT_EQ (renderRow (pattern, 60), (Strings { "on 60 @0", "off 60 @1000", "on 60 @1000", "off 60 @2000",
                                                  "on 60 @2000", "off 60 @3000", "on 60 @3000", "off 60 @3840" }));
    // Note 62 at 900..950 repeats every 1000 ticks. A fourth copy would start at 3900, past 3840,
    // so only three appear.
    EXPECT_EQ (renderRow (pattern, 62), (Strings { "on 62 @900", "off 62 @950", "on 62 @1900", "off 62 @1950",
                                                  "on 62 @2900", "off 62 @2950" }));   // 3900 lies past the end

    expectClosedPattern (pattern.renderLoopedSequence(), 3840);
}

TEST (LoopedRendering, ANoteSoundingAtItsRowsLoopEndEndsThere)
{
    // The note runs 240..720, but its loop ends at 480. Each repetition is cut at 480, so the
    // copies play 240..480, 720..960 and so on.
    auto pattern = makePattern (1920, { { 60, 240, 720 } });
    pattern.setLoopEnd (60, 480);

    EXPECT_EQ (renderRow (pattern, 60), (Strings { "on 60 @240", "off 60 @480", "on 60 @720", "off 60 @960",
                                                  "on 60 @1200", "off 60 @1440", "on 60 @1680", "off 60 @1920" }));
}

TEST (LoopedRendering, ALoopEndOfZeroOrBelowAddsNothingAndReturns)
{
    auto pattern = makePattern (1920, { { 60, 0, 240 } });

    // Both 0 and a negative loop end make appendLoopedRow add nothing for the row, not even one
    // copy.
    for (int loopEnd : { 0, -5 })
    {
        auto loops = pattern.getLoopEnds();
        loops.set (60, loopEnd);
        pattern.setLoopEnds (loops);
        EXPECT_EQ (renderRow (pattern, 60), Strings {}) << loopEnd;
    }

    // Rows outside 0..127 render nothing.
    EXPECT_EQ (renderRow (pattern, 200), Strings {});
    EXPECT_EQ (renderRow (pattern, -1), Strings {});
}

TEST (LoopedRendering, RowsWithoutALoopAreCopiedOnceAndUnendedNotesEndAtThePatternEnd)
{
    // Row 127 loops every 240 ticks over 960, giving copies at 0, 240, 480 and 720. Row 64 gets
    // loop end 0, yet the full render still copies it once, unlike appendLoopedRow in the test
    // above.
    auto pattern = makePattern (960, { { 64, 0, 480 }, { 127, 0, 100 } });
    pattern.addEvent (noteOn (62, 500, 2));   // never ended
    pattern.setLoopEnd (127, 240);

    auto loops = pattern.getLoopEnds();
    loops.set (64, 0);
    pattern.setLoopEnds (loops);

    // The unended channel 2 note gets its note-off at the pattern end, 960.
    const auto rendered = pattern.renderLoopedSequence();

    EXPECT_EQ (describeAll (rendered), (Strings { "on 64 @0", "on 127 @0", "off 127 @100", "on 127 @240", "off 127 @340",
                                                  "off 64 @480", "on 127 @480", "on 62 ch2 @500", "off 127 @580",
                                                  "on 127 @720", "off 127 @820", "off 62 ch2 @960", "end @960" }));
    expectClosedPattern (rendered, 960);
}

TEST (LoopedRendering, OtherEventsStayInTheSequence)
{
    auto pattern = makePattern (960, { { 60, 0, 100 } });
    pattern.addEvent (juce::MidiMessage::controllerEvent (1, 7, 90).withTimeStamp (0));

    const auto rendered = pattern.renderLoopedSequence();

    // Note-on, note-off and one further event. The controller stays in the pattern alongside the
    // end-of-track event.
    EXPECT_EQ (rendered.getNumEvents(), 3);
    EXPECT_EQ (pattern.getNumEvents(), 2);   // the controller and the end-of-track event
}

namespace
{
    // Counts note-ons and note-offs, velocity-0 note-ons included; this is the figure compared
    // with the bound below.
    int countNoteEvents (const juce::MidiMessageSequence& sequence)
    {
        int count = 0;

        for (auto* holder : sequence)
            count += holder->message.isNoteOnOrOff() ? 1 : 0;

        return count;
    }

    /** A stored pattern of the given length whose rows 0..numLoopedRows - 1 play one
        tick long notes repeating on every tick, and row 127 a note without a loop. */
    NoteSequence makeTickLoops (int length, int numLoopedRows)
    {
        // Each looped row has loop end 1, so it yields one repetition per tick. Row 127 stays
        // unlooped, to show it is still copied when the bound stops the looped rows.
        NoteSequence pattern;
        pattern.setEndTime (length);

        for (int row = 0; row < numLoopedRows; ++row)
        {
            pattern.addEvent (noteOn (row, 0));
            pattern.addEvent (noteOff (row, 1));
        }

        pattern.addEvent (noteOn (127, 5));
        pattern.addEvent (noteOff (127, 9));
        pattern.updateMatchedPairs();

        for (int row = 0; row < numLoopedRows; ++row)
            pattern.setLoopEnd (row, 1);

        return pattern;
    }
}

TEST (LoopedRendering, RepetitionsStopWholeAtTheBoundWhateverTheStoredLength)
{
    // The bound is 262144 note events. Each repetition takes two, and row 127's note takes two, so
    // at most (262144 - 2) / 2 = 131071 repetitions fit, which is bound / 2 - 1.
    constexpr auto bound = NoteSequence::maxRenderedNoteEvents;
    static_assert (bound == 262144);

    struct BoundCase
    {
        const char* what;
        int length, loopedRows;
        int expectedRow0Notes;
    };

    // At length 131071, row 0 repeats 131071 times and exactly fills the bound together with row
    // 127. At 131072, the one extra repetition is dropped whole. With 127 looped rows, row 0 alone
    // takes all 131071 repetitions and the later rows get none.
    const BoundCase cases[] = {
        // Row 127's note takes 2 of the bound; every repetition of a row takes 2.
        { "just under the bound: every repetition",  bound / 2 - 1, 1,   bound / 2 - 1 },
        { "one repetition more than fits",           bound / 2,     1,   bound / 2 - 1 },
        { "the longest length with loop end 1",      std::numeric_limits<int>::max(), 1, bound / 2 - 1 },
        { "all rows on loop end 1: the first rows take the bound", std::numeric_limits<int>::max(), 127, bound / 2 - 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto pattern = makeTickLoops (c.length, c.loopedRows);
        const auto rendered = pattern.renderLoopedSequence();

        EXPECT_LE (countNoteEvents (rendered), bound);
        expectClosedPattern (rendered, c.length);

        int row0Notes = 0;
        bool row127Plays = false;

        for (auto* holder : rendered)
        {
            row0Notes += holder->message.isNoteOn() && holder->message.getNoteNumber() == 0 ? 1 : 0;
            row127Plays |= holder->message.isNoteOn() && holder->message.getNoteNumber() == 127;
        }

        EXPECT_EQ (row0Notes, c.expectedRow0Notes);
        EXPECT_TRUE (row127Plays) << "a row without a loop is always copied";
    }

    // Under the bound nothing is cut: the last repetition ends at the pattern end.
    auto fits = makeTickLoops (bound / 2 - 1, 1);
    juce::MidiMessageSequence row0;
    fits.appendLoopedRow (row0, 0);
    EXPECT_EQ (countNoteEvents (row0), bound - 2);
    EXPECT_EQ (row0.getEndTime(), (double) (bound / 2 - 1));

    // A destination that is already full takes no repetition.
    juce::MidiMessageSequence full;

    // The destination is filled to bound - 1 events, so even one repetition of two events would
    // exceed the bound and none is added. Every event already in the destination counts, not only
    // this row's.
    for (int i = 0; i < bound - 1; ++i)
        full.addEvent (noteOn (5, i));

    makeTickLoops (100, 1).appendLoopedRow (full, 0);
    EXPECT_EQ (full.getNumEvents(), bound - 1);
}
