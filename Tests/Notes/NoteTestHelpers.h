/*
 * Builds note sequences from short note lists and reads them back, so note-editor tests can state
 * patterns as values and compare them with gtest. makeSequence turns TestNote values into paired
 * note-on and note-off events. notesOf and expectNoHangingNotes read and check a sequence after an
 * edit. The remaining helpers walk a NoteEditor's direct children to find note and loop-region
 * components, collect the selection, compare colours with a tolerance and count edit
 * notifications.
 */
#pragma once

#include "GuiTestSupport.h"

#include "widgets/notes/LoopRegion.h"
#include "widgets/notes/Note.h"
#include "widgets/notes/NoteEditor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace vesk::test
{

/** One note as the editor shows it. */
struct TestNote
{
    // Start and end are ticks and row is the note number; velocity and channel default to 100 and
    // 1, so most tests give only the first three.
    int start = 0, end = 0, row = 0, velocity = 100, channel = 1;

    bool operator== (const TestNote& other) const
    {
        return start == other.start && end == other.end && row == other.row
            && velocity == other.velocity && channel == other.channel;
    }
};

// gtest calls this to print values in failure messages; { 0, 960, 60 } prints as "[0, 960) row 60
// vel 100".
inline void PrintTo (const TestNote& n, std::ostream* os)
{
    *os << "[" << n.start << ", " << n.end << ") row " << n.row << " vel " << n.velocity;

    // Channel 1 is the default, so it is printed only when a test sets another channel.
    if (n.channel != 1)
        *os << " ch " << n.channel;
}

/** A pattern with an end-of-track event at the end time and its notes paired. */
inline NoteSequence makeSequence (std::initializer_list<TestNote> notes, int endTime = 3840)
{
    NoteSequence sequence;

    for (const auto& n : notes)
    {
        // Each note becomes two events: the note-on at its start and the note-off at its end.
        sequence.addEvent (juce::MidiMessage::noteOn (n.channel, n.row, (juce::uint8) n.velocity), n.start);
        sequence.addEvent (juce::MidiMessage::noteOff (n.channel, n.row), n.end);
    }

    // The end time is set here, and expectNoHangingNotes later checks that edits kept it.
    sequence.setEndTime (endTime);
    sequence.sort();
    // Pairing runs on the sorted events; notesOf and expectNoHangingNotes read the noteOffObject
    // links it sets.
    sequence.updateMatchedPairs();
    return sequence;
}

/** The linked notes of a sequence, in event order. */
inline std::vector<TestNote> notesOf (const NoteSequence& sequence)
{
    std::vector<TestNote> result;

    // Note-ons without a linked note-off are skipped, and timestamps are truncated to whole ticks.
    for (auto* holder : sequence)
        if (holder->message.isNoteOn() && holder->noteOffObject != nullptr)
            result.push_back ({ (int) holder->message.getTimeStamp(), (int) holder->noteOffObject->message.getTimeStamp(),
                                holder->message.getNoteNumber(), holder->message.getVelocity(),
                                holder->message.getChannel() });

    return result;
}

/** Every note-on has its note-off and the pattern still ends at the end time. */
inline void expectNoHangingNotes (const NoteSequence& sequence, double endTime = 3840)
{
    for (auto* holder : sequence)
    {
        if (holder->message.isNoteOn())
        {
            // ASSERT_NE returns from this function at the first unpaired note-on, so notes after
            // it and the end time go unchecked.
            ASSERT_NE (holder->noteOffObject, nullptr) << "note " << holder->message.getNoteNumber()
                                                        << " at " << holder->message.getTimeStamp();
            // A zero-length or reversed note fails here.
            EXPECT_GT (holder->noteOffObject->message.getTimeStamp(), holder->message.getTimeStamp());
        }
    }

    EXPECT_EQ (sequence.getEndTime(), endTime);
}

// Only direct children are searched.
inline std::vector<NoteEditor::Note*> noteComponents (NoteEditor& editor)
{
    std::vector<NoteEditor::Note*> result;

    for (auto* child : editor.getChildren())
        if (auto* note = dynamic_cast<NoteEditor::Note*> (child))
            result.push_back (note);

    return result;
}

// Returns the first note component with that start tick and row, or nullptr when none matches.
inline NoteEditor::Note* findNote (NoteEditor& editor, int start, int row)
{
    for (auto* note : noteComponents (editor))
        if (note->getStartTick() == start && note->getRow() == row)
            return note;

    return nullptr;
}

// Loop regions are matched by row only, and the first one in child order is returned.
inline NoteEditor::LoopRegion* findLoopRegion (NoteEditor& editor, int row)
{
    for (auto* child : editor.getChildren())
        if (auto* region = dynamic_cast<NoteEditor::LoopRegion*> (child); region != nullptr && region->getRow() == row)
            return region;

    return nullptr;
}

/** Rows and starts of the selected notes, in child order. */
inline std::vector<std::pair<int, int>> selectedNotes (NoteEditor& editor)
{
    std::vector<std::pair<int, int>> result;

    for (auto* note : noteComponents (editor))
        if (note->isSelected())
            result.emplace_back (note->getStartTick(), note->getRow());

    // The pairs are (start, row) and are sorted by start, then row, so the result does not depend
    // on child order.
    std::sort (result.begin(), result.end());
    return result;
}

/** Colours equal up to the rounding of blending. */
inline void expectNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    // Each channel, alpha included, may differ by up to the tolerance; with 2, 128 against 130
    // passes and 127 against 130 fails.
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    EXPECT_TRUE (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
                 && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        << actual.toString() << " is not near " << expected.toString();
}

// Counts sequenceEdited calls, so a test can check how many edits a gesture reported.
struct EditCounter : NoteEditor::Listener
{
    void sequenceEdited (NoteEditor&) override { ++count; }
    int count = 0;
};

} // namespace vesk::test
