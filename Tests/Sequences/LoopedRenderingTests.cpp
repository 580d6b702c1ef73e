#include "SequenceTestHelpers.h"

using namespace vesk;
using namespace vesk::test;
using Strings = std::vector<std::string>;

namespace
{
    /** A pattern of the given length with notes (note, start, end) on channel 1. */
    NoteSequence makePattern (int length, std::initializer_list<std::array<int, 3>> notes)
    {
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
        juce::MidiMessageSequence destination;
        pattern.appendLoopedRow (destination, row);
        return describeAll (destination);
    }
}

TEST (LoopedRendering, ARowRepeatsOnItsLoopEndAndTheResultEndsAtThePatternEnd)
{
    auto pattern = makePattern (1920, { { 60, 0, 240 }, { 62, 100, 700 } });
    pattern.setLoopEnd (60, 480);

    const auto rendered = pattern.renderLoopedSequence();

    EXPECT_EQ (describeAll (rendered), (Strings { "on 60 @0", "on 62 @100", "off 60 @240", "on 60 @480", "off 62 @700",
                                                  "off 60 @720", "on 60 @960", "off 60 @1200", "on 60 @1440",
                                                  "off 60 @1680", "end @1920" }));

    // A player loops on the end time: the whole pattern, not up to the last note-off.
    EXPECT_EQ (rendered.getEndTime(), 1920.0);
    expectClosedPattern (rendered, 1920);

    EXPECT_EQ (describeAll (pattern), (Strings { "end @1920" }));
}

TEST (LoopedRendering, ANoteOnAtTheLoopEndIsDroppedAndANoteOffThereIsKept)
{
    auto pattern = makePattern (1920, { { 60, 0, 480 }, { 61, 480, 600 } });
    pattern.setLoopEnd (60, 480);
    pattern.setLoopEnd (61, 480);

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
    EXPECT_EQ (renderRow (pattern, 62), (Strings { "on 62 @900", "off 62 @950", "on 62 @1900", "off 62 @1950",
                                                  "on 62 @2900", "off 62 @2950" }));   // 3900 lies past the end

    expectClosedPattern (pattern.renderLoopedSequence(), 3840);
}

TEST (LoopedRendering, ANoteSoundingAtItsRowsLoopEndEndsThere)
{
    auto pattern = makePattern (1920, { { 60, 240, 720 } });
    pattern.setLoopEnd (60, 480);

    EXPECT_EQ (renderRow (pattern, 60), (Strings { "on 60 @240", "off 60 @480", "on 60 @720", "off 60 @960",
                                                  "on 60 @1200", "off 60 @1440", "on 60 @1680", "off 60 @1920" }));
}

TEST (LoopedRendering, ALoopEndOfZeroOrBelowAddsNothingAndReturns)
{
    auto pattern = makePattern (1920, { { 60, 0, 240 } });

    for (int loopEnd : { 0, -5 })
    {
        auto loops = pattern.getLoopEnds();
        loops.set (60, loopEnd);
        pattern.setLoopEnds (loops);
        EXPECT_EQ (renderRow (pattern, 60), Strings {}) << loopEnd;
    }

    EXPECT_EQ (renderRow (pattern, 200), Strings {});
    EXPECT_EQ (renderRow (pattern, -1), Strings {});
}

TEST (LoopedRendering, RowsWithoutALoopAreCopiedOnceAndUnendedNotesEndAtThePatternEnd)
{
    auto pattern = makePattern (960, { { 64, 0, 480 }, { 127, 0, 100 } });
    pattern.addEvent (noteOn (62, 500, 2));   // never ended
    pattern.setLoopEnd (127, 240);

    auto loops = pattern.getLoopEnds();
    loops.set (64, 0);
    pattern.setLoopEnds (loops);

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

    EXPECT_EQ (rendered.getNumEvents(), 3);
    EXPECT_EQ (pattern.getNumEvents(), 2);   // the controller and the end-of-track event
}
