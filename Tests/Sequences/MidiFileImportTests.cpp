/*
 * Tests readMidiFileNotes against standard MIDI files written by a Python script before the suite
 * runs. Each test reads one file, rescaled to a target ticks per quarter note, and compares the
 * notes as text. expectAllLinked then requires every note-on to have a later matching note-off.
 * The cases cover single- and multi-track files, ordering at equal times, the precision of the
 * rescale ratio, unusable files, and turning the result into a NoteSequence.
 */
#include "SequenceTestHelpers.h"
#include "TestEnvironment.h"
#include "widgets/sequencing/MidiFileImport.h"

using namespace vesk;
using namespace vesk::test;
using Strings = std::vector<std::string>;

namespace
{
    // The files come from an independent writer (Python's mido), run once per test process.
    class MidiFileImport : public ::testing::Test
    {
    protected:
        // Runs once for the suite. A failed start or a nonzero exit stops setup with the script's
        // output attached; otherwise folder is set for read.
        static void SetUpTestSuite()
        {
            folder = kestrune::test::getTestHome().getChildFile ("midi-files");
            const auto script = kestrune::test::fileAt (KESTRUNE_SOURCE_DIR).getChildFile ("Tests/Sequences/write_midi_files.py");

            juce::ChildProcess writer;
            // Python is started by its absolute path /usr/bin/python3, so the suite needs it
            // there.
            ASSERT_TRUE (writer.start (juce::StringArray { "/usr/bin/python3", script.getFullPathName(), folder.getFullPathName() }));
            const auto output = writer.readAllProcessOutput();
            ASSERT_EQ (writer.getExitCode(), 0u) << output;
        }

        // The file's own resolution is scaled to this target, which defaults to 960.
        static juce::MidiMessageSequence read (const char* name, int ticksPerQuarterNote = 960)
        {
            return readMidiFileNotes (folder.getChildFile (name), ticksPerQuarterNote);
        }

        static void expectAllLinked (const juce::MidiMessageSequence& notes)
        {
            for (int i = 0; i < notes.getNumEvents(); ++i)
            {
                if (notes.getEventPointer (i)->message.isNoteOn())
                {
                    // A key-up index above i means the note-on is linked forward; an unlinked note
                    // gives -1 and fails.
                    EXPECT_GT (notes.getIndexOfMatchingKeyUp (i), i) << describe (notes.getEventPointer (i)->message);
                }
            }
        }

        static inline juce::File folder;
    };
}

TEST_F (MidiFileImport, ASingleTrackFileGivesItsNotesOnlyRescaled)
{
    const auto notes = read ("format0.mid");

    EXPECT_EQ (describeAll (notes), (Strings { "on 60 @0", "off 60 @960", "on 62 @960", "off 62 @1920" }));
    expectAllLinked (notes);

    // The note-on of velocity 0 that ends note 62 is kept as it was written.
    EXPECT_EQ (notes.getEventPointer (3)->message.getRawData()[0], 0x90);

    // At a target of 480, every time halves; for example, the note-off at 960 becomes 480.
    EXPECT_EQ (describeAll (read ("format0.mid", 480)), (Strings { "on 60 @0", "off 60 @480", "on 62 @480", "off 62 @960" }));
}

TEST_F (MidiFileImport, TracksMergeInTimeAndARepeatedNoteOnGetsItsNoteOff)
{
    const auto notes = read ("format1.mid");

    EXPECT_EQ (describeAll (notes), (Strings { "on 60 @0", "on 67 ch2 @0", "off 60 @480", "on 64 @480",
                                               "off 64 @960", "off 67 ch2 @960", "on 67 ch2 @960", "off 67 ch2 @1440" }));
    expectAllLinked (notes);
    // Index 1 is note 67 on channel 2. It is ended by the note-off at 960, index 5, which is
    // placed before the repeated note-on at the same time, not by the note-off at 1440.
    EXPECT_EQ (notes.getIndexOfMatchingKeyUp (1), 5);
}

TEST_F (MidiFileImport, ANoteOfOneTrackEndsBeforeANoteOfAnotherStartsAtTheSameTime)
{
    const auto notes = read ("back_to_back.mid");

    EXPECT_EQ (describeAll (notes), (Strings { "on 60 @0", "off 60 @960", "on 60 @960", "off 60 @1920" }));
    expectAllLinked (notes);
    EXPECT_EQ (notes.getIndexOfMatchingKeyUp (0), 1);
    EXPECT_EQ (notes.getIndexOfMatchingKeyUp (2), 3);
}

TEST_F (MidiFileImport, TheRatioIsTakenInSinglePrecision)
{
    const auto notes = read ("resolution100.mid");

    ASSERT_EQ (notes.getNumEvents(), 2);
    // The expected time is 960 computed through a single-precision ratio, which carries its
    // rounding error. The second event sits at exactly twice that, so the error lies in the ratio
    // and is not added per event.
    EXPECT_EQ (notes.getEventTime (0), 960.0000381469727);
    EXPECT_EQ (notes.getEventTime (1), 2 * 960.0000381469727);
}

TEST_F (MidiFileImport, UnusableFilesGiveAnEmptySequence)
{
    // Each of these files yields an empty result rather than a partial one, including a file that
    // does not exist.
    for (auto* name : { "empty_first_track.mid", "smpte.mid", "zero_resolution.mid", "truncated.mid", "not_midi.mid", "missing.mid" })
        EXPECT_EQ (read (name).getNumEvents(), 0) << name;

    // A folder passed in place of a file also gives nothing.
    EXPECT_EQ (readMidiFileNotes (folder, 960).getNumEvents(), 0);

    // No resolution to rescale to: nothing rather than notes of no length.
    for (const auto ticksPerQuarterNote : { 0, -480 })
        EXPECT_EQ (read ("format1.mid", ticksPerQuarterNote).getNumEvents(), 0) << ticksPerQuarterNote;
}

TEST_F (MidiFileImport, ImportedNotesBecomeANoteSequence)
{
    // Constructing from the read notes links their pairs. The nine events are the eight notes plus
    // the end-of-track event set on the next line.
    NoteSequence sequence (read ("format1.mid"));
    sequence.setEndTime (1920);

    EXPECT_EQ (sequence.getNumEvents(), 9);
    EXPECT_EQ (sequence.toValueTree().getNumChildren(), 5);   // four notes and the loops
}
