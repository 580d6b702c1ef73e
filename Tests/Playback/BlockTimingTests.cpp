/*
 * Tests BlockTiming's conversion of a host position and block length into ticks, seconds and
 * samples, its loop-end detection, and its snapping of samples onto beats. Also tests
 * HeldNoteTracker, which records held notes per channel from MIDI buffers and turns them all off
 * on request.
 */
#include "PlaybackTestHelpers.h"
#include "widgets/sequencing/HeldNoteTracker.h"

using namespace vesk;
using namespace vesk::test;

TEST (BlockTiming, ConvertsBetweenQuarterNotesTicksSecondsAndSamples)
{
    // A worked example: 960 ticks per quarter note at 0.5 s per quarter note and 44.1 kHz gives
    // 22050 samples per quarter note. That is 1920 ticks per second and 22050 / 960 = 22.96875
    // samples per tick. So a 441-sample block starting at quarter 1.0 spans ticks 960 to 979.2,
    // and a loop from 2.0 to 3.0 spans ticks 1920 to 2880.
    auto host = loopingAt (1.0, 2.0, 3.0);
    const auto t = BlockTiming::compute ({}, 441, host);

    EXPECT_EQ (t.ticksPerQuarterNote, 960);
    EXPECT_EQ (t.secondsPerQuarterNote, 0.5);
    EXPECT_EQ (t.samplesPerQuarterNote, 22050.0);
    EXPECT_EQ (t.startTick, 960.0);
    EXPECT_NEAR (t.endTick, 979.2, 1e-9);
    EXPECT_EQ (t.ticksPerSecond, 1920.0);
    EXPECT_EQ (t.samplesPerTick, 22.96875);
    EXPECT_EQ (t.loopStartTick, 1920.0);
    EXPECT_EQ (t.loopEndTick, 2880.0);
    EXPECT_FALSE (t.loopEndInBlock);
    EXPECT_TRUE (t.isUsable());

    // Starting at 2.999 quarter notes, the block spans ticks 2879.04 to 2898.24, so it crosses the
    // loop end at 2880. Once looping is off, it no longer counts.
    host.ppqPosition = 2.999;
    EXPECT_TRUE (BlockTiming::compute ({}, 441, host).loopEndInBlock);
    host.isLooping = false;
    EXPECT_FALSE (BlockTiming::compute ({}, 441, host).loopEndInBlock);

    // A zero second argument to playingAt makes the timing unusable.
    EXPECT_FALSE (BlockTiming::compute ({}, 441, playingAt (0.0, 0.0)).isUsable());
    EXPECT_FALSE (BlockTiming::compute ({ 0.0, 960 }, 441, playingAt (0.0)).isUsable());
}

TEST (BlockTiming, SnapsSamplesNearABeatOntoIt)
{
    // 22050 samples per quarter note: 0.01 of a beat is 220.5 samples.
    const auto timingWithSampleAt = [] (int sample, double beatPosition)
    {
        // Backs the start position off by sample / 22050 quarter notes, so the given sample lands
        // exactly on beatPosition.
        return BlockTiming::compute ({}, 512, playingAt (beatPosition - sample / 22050.0));
    };

    struct Case { int sample; double beat; int numSamples; int expected; };

    for (auto c : { Case { 200, 4.005, 512, 196 },     // just after beat 4: back four samples, all still at or past it
                    Case { 200, 4.00001, 512, 200 },   // back one sample would be before the beat
                    Case { 2, 4.005, 512, 1 },         // samples at 0 or below are no candidates
                    Case { 200, 3.99999, 512, 201 },   // just before beat 4: the first sample past it
                    Case { 200, 3.995, 512, 204 },     // none within four samples: the last of them
                    Case { 510, 3.995, 512, 511 },     // never out of the block
                    Case { 200, 3.5, 512, 200 } })     // far from a beat
    {
        // From the cases: a sample up to four samples after a beat moves back to the earliest one
        // still at or past it, and one just before a beat moves forward to the first one past it.
        // The result never drops to 0 or leaves the block.
        EXPECT_EQ (timingWithSampleAt (c.sample, c.beat).snapSampleToBeat (c.sample, c.numSamples), c.expected)
            << c.sample << " at beat " << c.beat;
    }

    // The tolerance sits between 0.00009, which counts as equal, and 0.0002, which does not.
    EXPECT_TRUE (BlockTiming::approximatelyEqual (1.0, 1.00009));
    EXPECT_FALSE (BlockTiming::approximatelyEqual (1.0, 1.0002));
}

TEST (HeldNoteTracker, TracksNotesByChannelAndSwitchesThemOffOnTheirChannel)
{
    HeldNoteTracker tracker;
    juce::MidiBuffer played;
    played.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    played.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 1);
    played.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 2);
    played.addEvent (juce::MidiMessage::noteOn (5, 60, (juce::uint8) 90), 3);
    played.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 4);
    played.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 0), 5);
    played.addEvent (juce::MidiMessage::controllerEvent (1, 62, 0), 6);
    // Tracing the buffer: the repeated note 60 on channel 1 is stored once, note 60 on channel 5
    // is a separate note, the zero-velocity note-on removes 64, and the controller is ignored.
    // That leaves three notes.
    tracker.trackBuffer (played);

    EXPECT_EQ (tracker.getNotes().size(), 3u);

    juce::MidiBuffer out;
    // Every held note gets a note-off at sample 5, on its own channel and in tracking order, and
    // the tracker is emptied.
    tracker.sendAllNotesOff (out, 5);

    EXPECT_EQ (describe (out), (std::vector<std::string> { "off 60 @5", "off 62 @5", "off 60 ch5 @5" }));
    EXPECT_EQ (out.getFirstEventTime(), 5);

    for (const auto event : out)
        EXPECT_EQ (event.getMessage().getVelocity(), 0);

    EXPECT_TRUE (tracker.getNotes().empty());

    // Adding the same channel and note twice keeps one entry. Erasing removes just the matching
    // pair, and takeNotes returns the rest while clearing the tracker.
    tracker.addNote (2, 70);
    tracker.addNote (2, 70);
    tracker.addNote (3, 70);
    tracker.eraseNote (3, 70);
    const auto taken = tracker.takeNotes();
    ASSERT_EQ (taken.size(), 1);
    EXPECT_EQ (taken[0], (HeldNoteTracker::Note { 2, 70 }));
    EXPECT_TRUE (tracker.getNotes().empty());
}
