/*
 * Edits a NoteSequence through child components: one Note for each matched note pair and one
 * LoopRegion for each row. setSequence always deletes and rebuilds all of them, and restores the
 * selection by start tick and row. A note drag works on the Note objects alone. The mouse-up
 * commit then rebuilds the sequence from every note, resolves overlaps on the moved notes' rows,
 * passes the result to setSequence and notifies listeners. Nothing may touch a Note after a commit
 * or an added note, because setSequence deletes them all. In select mode, empty space starts a
 * rubber-band lasso. In draw mode, and on a double click in select mode, it adds a note.
 */
#include "NoteEditor.h"
#include "LoopRegion.h"
#include "Note.h"

#include "widgets/sequencing/NoteEvents.h"
#include "widgets/sequencing/TickConversion.h"

#include <array>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vesk
{

namespace
{
    bool isEndOfTrack (const juce::MidiMessage& m) noexcept
    {
        // The size is checked before reading, so a message shorter than two bytes is never read
        // past its end.
        return m.getRawDataSize() >= 2 && m.getRawData()[0] == 0xFF && m.getRawData()[1] == 0x2F;
    }

    juce::Font fontForHeight (int height)
    {
        return juce::Font (juce::jlimit (1.0f, 12.0f, (float) height));
    }

    /** Graphics::drawRect's one-pixel outline as four rectangles filled one by one: the
        renderer clips each before it rasterises it, where drawRect's single shape is
        rasterised over the whole outline, a line of memory and time per pixel of height
        however little of it shows. */
    void drawOutline (juce::Graphics& g, juce::Rectangle<int> r)
    {
        g.fillRect (r.removeFromTop (1));
        g.fillRect (r.removeFromBottom (1));
        g.fillRect (r.removeFromLeft (1));
        g.fillRect (r.removeFromRight (1));
    }
}

NoteEditor::NoteEditor() = default;

NoteEditor::~NoteEditor()
{
    // Stops any pending async update from reaching handleAsyncUpdate once destruction has begun.
    cancelPendingUpdate();
    dropChildren();
}

void NoteEditor::dropChildren()
{
    // Detached from the back first, each in constant time: a child deleted while still
    // attached searches the whole child list for itself.
    selectedNotes.clearQuick();
    removeAllChildren();
    notes.clear();
    loopRegions.clear();
}

//==============================================================================
void NoteEditor::setSequence (NoteSequence newSequence)
{
    // The Note objects are about to be replaced, so the selection is remembered as start tick and
    // row. Any new note matching both is reselected.
    juce::Array<std::pair<int, int>> wasSelected;

    for (auto* note : selectedNotes)
        wasSelected.add ({ note->startTick, note->row });

    sequence = std::move (newSequence);
    // At least 1, so a sequence with no length still has a usable scale.
    visibleLength = juce::jmax (1, truncateTicks (sequence.getEndTime()));
    dropChildren();

    for (auto* holder : sequence)
    {
        auto* noteOff = holder->noteOffObject;

        // Every event without a note-off link is skipped, so only paired note-ons become notes.
        if (noteOff == nullptr)
            continue;

        auto* note = notes.add (new Note (*this));
        note->startTick = truncateTicks (holder->message.getTimeStamp());
        note->row = holder->message.getNoteNumber();
        note->endTick = truncateTicks (noteOff->message.getTimeStamp());
        // Subtracting in double keeps the difference from overflowing int before truncateTicks
        // limits it.
        note->length = truncateTicks ((double) note->endTick - (double) note->startTick);
        note->velocity = holder->message.getVelocity();
        note->noteOnEvent = holder;
        note->noteOffEvent = noteOff;
        addAndMakeVisible (note);
    }

    for (auto* note : notes)
        if (wasSelected.contains ({ note->startTick, note->row }))
            selectNote (note, true);

    // Per-row playheads switch on when any row's loop end differs from row 0's.
    const auto firstLoopEnd = getLoopEndOfRow (0);

    for (int row = 0; row < numRows; ++row)
    {
        auto* region = loopRegions.add (new LoopRegion (*this, row));
        region->startTick = 0;
        region->endTick = getLoopEndOfRow (row);
        addChildComponent (region);
        // Every row gets a region, but it is only shown in loop mode.
        region->setVisible (editMode == loopMode);

        if (region->endTick != firstLoopEnd)
            perRowPlayheads = true;
    }

    // Lays out the new notes and regions, which were added without bounds.
    resized();
    repaint();
}

NoteSequence NoteEditor::getSequence() const
{
    return sequence;
}

void NoteEditor::setEditMode (int newMode)
{
    editMode = newMode;

    // Leaving the note-editing modes clears the selection.
    if (! isNoteEditingMode())
        selectNote (nullptr, false);

    for (auto* region : loopRegions)
        region->setVisible (editMode == loopMode);
}

bool NoteEditor::isNoteEditingMode() const noexcept
{
    return editMode == selectMode || editMode == editNotesMode;
}

void NoteEditor::selectNote (Note* note, bool addToSelection)
{
    // A null note or a replacing click empties the selection, and a non-null note is then added
    // once.
    if (note == nullptr || ! addToSelection)
        selectedNotes.clearQuick();

    if (note != nullptr)
        selectedNotes.addIfNotAlreadyThere (note);

    // Every note's flag is refreshed and repainted, not just the changed ones.
    for (auto* n : notes)
    {
        n->selected = selectedNotes.contains (n);
        n->repaint();
    }
}

void NoteEditor::selectNotesInLasso()
{
    // Normalised because a drag up or left leaves the lasso with a negative width or height.
    const auto area = getNormalisedLasso();
    selectedNotes.clearQuick();

    // Any overlap with the lasso selects a note. It need not lie fully inside.
    for (auto* note : notes)
        if (note->getBounds().intersects (area))
            selectedNotes.add (note);

    for (auto* note : notes)
    {
        note->selected = selectedNotes.contains (note);
        note->repaint();
    }
}

void NoteEditor::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void NoteEditor::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void NoteEditor::setPlayheadPositions (juce::Array<float> positions)
{
    playheadPositions = std::move (positions);
    repaint();
}

//==============================================================================
void NoteEditor::noteMouseDown (const juce::MouseEvent&, Note& note)
{
    // Clicking an unselected note selects it, and Shift adds it to the group. Clicking an already
    // selected note keeps the whole group for the drag.
    if (! note.selected)
        selectNote (&note, juce::ModifierKeys::currentModifiers.isShiftDown());

    if (editMode == drawMode)
    {
        // In draw mode the click selects the note but no drag is prepared.
        triggerAsyncUpdate();
        return;
    }

    if (! isNoteEditingMode())
        return;

    // Every selected note records its drag-start ticks, length and bounds here. dragSelectedNotes
    // and the constrainers measure against these.
    for (auto* selected : selectedNotes)
    {
        selected->toFront (false);
        selected->constrainer.setDragStart (selected->startTick, selected->length);
        selected->dragStartBounds = selected->getBounds();
    }
}

void NoteEditor::dragSelectedNotes (const juce::MouseEvent& e, Note& dragged)
{
    dragged.toFront (false);

    if (! isNoteEditingMode())
        return;

    const auto distance = e.getOffsetFromDragStart();
    const auto start = dragged.dragStartBounds;
    const auto current = dragged.getBounds();
    const auto mode = dragged.resizeMode;

    juce::Rectangle<int> target;

    if (mode > 0)
    {
        // Right resize: the width grows by the mouse offset from the drag-start width, and the
        // left edge stays put.
        target = { current.getX(), current.getY(), start.getWidth() + distance.x, current.getHeight() };
    }
    else if (mode < 0)
    {
        const auto left = start.getX() + distance.x;
        // Left resize: the left edge follows the mouse and the right edge stays where it is now,
        // with the width held at 0 or more.
        target = { left, current.getY(), juce::jmax (0, current.getRight() - left), current.getHeight() };
    }
    else
    {
        // A move places the drag-start rectangle at the mouse offset, with both axes free.
        target = { start.getX() + distance.x, start.getY() + distance.y, current.getWidth(), current.getHeight() };
    }

    // This runs the note's checkBounds, which writes its ticks and row and returns the bounds that
    // are then applied.
    dragged.constrainer.setBoundsForComponent (&dragged, target, false, mode < 0, false, mode > 0);

    const auto moved = dragged.getBounds();
    // The dragged note's row change since the drag began. It is read by the followers' snapRow
    // while each one is flagged as a follower.
    followerRowShift = dragged.row - dragged.constrainer.getDragStartRow();

    for (auto* other : selectedNotes)
    {
        if (other == &dragged)
            continue;

        const auto own = other->dragStartBounds;
        juce::Rectangle<int> followerTarget;

        if (mode > 0)
        {
            // Followers take the dragged note's actual change after snapping and clamping, not the
            // raw mouse offset, so the whole group moves by the same snapped amount.
            followerTarget = { own.getX(), own.getY(), own.getWidth() + moved.getWidth() - start.getWidth(), own.getHeight() };
        }
        else if (mode < 0)
        {
            const auto left = own.getX() + moved.getX() - start.getX();
            followerTarget = { left, own.getY(), juce::jmax (0, own.getWidth() + own.getX() - left), own.getHeight() };
        }
        else
        {
            followerTarget = { own.getX() + moved.getX() - start.getX(), own.getY() + moved.getY() - start.getY(),
                               own.getWidth(), own.getHeight() };
        }

        // The follower flag is set only for the duration of this one constrainer call, so a note
        // is never left marked.
        other->isFollower = 1;
        other->constrainer.setBoundsForComponent (other, followerTarget, false, mode < 0, false, mode > 0);
        other->isFollower = 0;
    }
}

void NoteEditor::commitNoteChanges()
{
    // A note that a selected note now covers goes; one it overlaps in part is cut back.
    // Only notes of the selected note's row can be touched.
    std::array<std::vector<Note*>, NoteSequence::numRows> notesOfRow;

    for (auto* n : notes)
        notesOfRow[(size_t) (n->row & 0x7f)].push_back (n);

    std::unordered_set<const Note*> covered;

    for (auto* s : selectedNotes)
    {
        // A selected note already covered by an earlier one changes nothing, since it will be
        // dropped.
        if (covered.count (s) != 0)
            continue;

        for (auto* n : notesOfRow[(size_t) (s->row & 0x7f)])
        {
            // The full row is compared too, because the bucket keys on masked rows only.
            if (n == s || n->row != s->row || covered.count (n) != 0)
                continue;

            if (n->startTick >= s->startTick && n->endTick <= s->endTick)
                covered.insert (n);
            else if (n->startTick < s->startTick && s->endTick < n->endTick)
                n->endTick = s->startTick;
            else if (n->startTick < s->endTick && s->endTick < n->endTick)
                n->startTick = s->endTick;
            else if (n->startTick < s->startTick && s->startTick < n->endTick)
                n->endTick = s->startTick;
        }
    }

    // The end-of-track event goes back at the old end time, whatever the notes now span.
    const auto oldEndTime = sequence.getEndTime();
    NoteSequence rebuilt;

    // Controllers, programme changes and meta events stay where they were; unpaired
    // note events would pair with the moved notes, so only the notes' own go in.
    for (auto* holder : sequence)
        if (! isNoteEvent (holder->message) && ! isEndOfTrack (holder->message))
            rebuilt.addEvent (new NoteSequence::EventHolder (*holder), 0);

    for (auto* note : notes)
    {
        // Covered notes and notes cut to no length are left out and dropped from the selection.
        if (covered.count (note) != 0 || note->endTick <= note->startTick)
        {
            selectedNotes.removeFirstMatchingValue (note);
            continue;
        }

        const auto channel = note->noteOnEvent->message.getChannel();
        const auto number = note->row & 0x7f;

        auto* noteOn = new NoteSequence::EventHolder (*note->noteOnEvent);
        // The channel comes from the note's original note-on. The velocity is held at 1 or more,
        // since in MIDI a note-on of velocity 0 counts as a note-off.
        noteOn->message = juce::MidiMessage::noteOn (channel, number, (juce::uint8) juce::jlimit (1, 127, note->velocity));
        rebuilt.addEvent (noteOn, note->startTick);

        auto* noteOff = new NoteSequence::EventHolder (*note->noteOffEvent);
        noteOff->message = juce::MidiMessage::noteOff (channel, number, (juce::uint8) 0);
        rebuilt.addEvent (noteOff, note->endTick);
    }

    rebuilt.addEvent (juce::MidiMessage::endOfTrack(), oldEndTime);
    rebuilt.sort();
    // Sorting, then re-pairing, links each new note-on to its note-off for the setSequence below.
    rebuilt.updateMatchedPairs();

    auto loopEnds = sequence.getLoopEnds();
    const auto newEnd = truncateTicks (rebuilt.getEndTime());

    for (auto* region : loopRegions)
        loopEnds.set (region->row, region->endTick == newEnd ? -1 : region->endTick);

    rebuilt.setLoopEnds (loopEnds);

    // Deletes every Note, the one whose mouse-up called this included.
    setSequence (std::move (rebuilt));
    notifyListeners();
}

NoteSequence NoteEditor::getSequenceWithoutNote (Note& note) const
{
    // A note not in this editor returns the sequence unchanged.
    if (! notes.contains (&note))
        return sequence;

    NoteSequence result;

    // The note's two events are left out by identity, not by value, so an identical note elsewhere
    // stays.
    for (auto* holder : sequence)
        if (holder != note.noteOnEvent && holder != note.noteOffEvent)
            result.addEvent (new NoteSequence::EventHolder (*holder), 0);

    result.updateMatchedPairs();
    result.setLoopEnds (sequence.getLoopEnds());
    return result;
}

//==============================================================================
void NoteEditor::mouseDown (const juce::MouseEvent& e)
{
    lassoStarted = false;

    // A right click clears the selection and does nothing else.
    if (e.mods.isRightButtonDown())
    {
        selectNote (nullptr, false);
        return;
    }

    const auto row = getRowAt (e);
    auto ticks = getSnappedTickRange (e);

    // A note needs a length, or its note-off would sort before its note-on and hang.
    if (gridStep <= 0)
        ticks = { ticks.getStart(), ticks.getStart() + Note::minimumLength };

    // In select mode a single click starts a lasso, and a double click falls through to add a note
    // as draw mode does. Every other mode ignores clicks on empty space.
    if (editMode == selectMode)
    {
        if (e.getNumberOfClicks() == 1)
        {
            lasso = { getEventPosition (e).x, getEventPosition (e).y, 0, 0 };
            lassoStarted = true;
            return;
        }
    }
    else if (editMode != drawMode)
    {
        return;
    }

    // A second note starting on the same tick and row would pair into one of no length:
    // the click goes to the note already there instead.
    for (auto* note : notes)
    {
        // Rows are compared masked to 7 bits, the way the note would be stored.
        if (note->startTick == ticks.getStart() && note->row == (row & 0x7f))
        {
            noteMouseDown (e, *note);
            return;
        }
    }

    addNoteAt (ticks, row);
}

void NoteEditor::addNoteAt (juce::Range<int> ticks, int row)
{
    // The sequence is edited as a copy, and setSequence rebuilds every child from it.
    auto edited = sequence;
    // The new pair is a note-on and a note-off of velocity 100, at the range's start and end
    // ticks.
    edited.addEvent (new NoteSequence::EventHolder (juce::MidiMessage (0x90, row & 0x7f, 100)), ticks.getStart());
    edited.addEvent (new NoteSequence::EventHolder (juce::MidiMessage (0x80, row & 0x7f, 100)), ticks.getEnd());
    edited.sort();
    edited.updateMatchedPairs();
    setSequence (std::move (edited));

    // A listener may delete this editor, and the checker stops the code below from touching it
    // afterwards.
    juce::Component::BailOutChecker checker (this);
    notifyListeners();

    if (checker.shouldBailOut())
        return;

    Note* added = nullptr;

    // The new note is found by its ticks and row among the rebuilt notes. Outside the note-editing
    // modes, it stays null and the selection is cleared.
    if (isNoteEditingMode())
        for (auto* note : notes)
            if (note->startTick == ticks.getStart() && note->endTick == ticks.getEnd() && note->row == (row & 0x7f))
                added = note;

    selectNote (added, false);
}

void NoteEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (editMode != selectMode || ! lassoStarted)
        return;

    const auto distance = e.getOffsetFromDragStart();
    // The size may go negative, and getNormalisedLasso turns it round.
    lasso.setSize (distance.x, distance.y);
    selectNotesInLasso();
    repaint();
}

void NoteEditor::mouseUp (const juce::MouseEvent&)
{
    // std::exchange reads and clears the flag in one step, so only a mouse-up ending a lasso goes
    // on.
    if (! std::exchange (lassoStarted, false))
        return;

    // A lasso that never grew is a plain click on empty space, and it clears the selection.
    if (lasso.getWidth() == 0 && lasso.getHeight() == 0)
        selectNote (nullptr, false);

    lasso = {};
    repaint();
}

void NoteEditor::handleAsyncUpdate()
{
}

void NoteEditor::notifyListeners()
{
    juce::Component::BailOutChecker checker (this);
    // callChecked stops calling listeners as soon as the editor has been deleted.
    listeners.callChecked (checker, [this] (Listener& l) { l.sequenceEdited (*this); });
}

int NoteEditor::getLoopEndOfRow (int row) const
{
    return sequence.getLoopEnd (row);
}

juce::Rectangle<int> NoteEditor::getNormalisedLasso() const noexcept
{
    auto x = lasso.getX(), y = lasso.getY(), w = lasso.getWidth(), h = lasso.getHeight();

    if (w < 0)
    {
        x += w;
        w = -w;
    }

    if (h < 0)
    {
        y += h;
        h = -h;
    }

    return { x, y, w, h };
}

//==============================================================================
void NoteEditor::resized()
{
    // Children keep their old bounds while the editor has no area.
    if (getWidth() == 0 || getHeight() == 0)
        return;

    for (auto* note : notes)
        note->setBounds (getNoteBounds (note->startTick, note->endTick, note->row));

    // Region index and row are the same: setSequence adds one region per row in order.
    for (int row = 0; row < loopRegions.size(); ++row)
        loopRegions.getUnchecked (row)->setBounds (getNoteBounds (0, getLoopEndOfRow (row), row));
}

void NoteEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffff0000));

    // Only the rows the clip reaches: their texts cost far more than the check.
    const auto clip = g.getClipBounds();
    const auto rowIsClipped = [&clip] (juce::Rectangle<int> band) { return ! band.intersects (clip); };

    // All of NoteSequence's rows are tried. Those at numRows or above sit above the top edge and
    // fail the clip test.
    for (int row = 0; row < NoteSequence::numRows; ++row)
    {
        const auto band = getRowBounds (row);

        if (rowIsClipped (band))
            continue;

        g.setColour (juce::Colour (isBlackKey (row) ? 0xff555555 : 0xff808080));
        g.fillRect (band);
        g.setColour (juce::Colours::black);
        g.setFont (fontForHeight (band.getHeight()));
        g.drawText (juce::String (row), band, juce::Justification::centred, true);
    }

    if (visibleLength > 0 && gridStep > 0)
    {
        g.setColour (juce::Colour (0xff556b2f));

        const auto step = (juce::int64) gridStep;
        // Starts one step before the cell holding the clip's left edge, held at 0 or more.
        auto t = juce::jmax ((juce::int64) 0, (xToTick (clip.getX()) / step - 1) * step);

        while (t < visibleLength)
        {
            const auto left = tickToX ((int) t);

            if (left > clip.getRight())
                break;

            // next is held within int range so the cast for tickToX stays defined.
            const auto next = juce::jmin (t + step, (juce::int64) std::numeric_limits<int>::max());
            const auto right = tickToX ((int) next);
            drawOutline (g, { left, 0, right - left, getHeight() });

            // Cells narrower than a pixel only draw over one another: go on from the next column.
            t = right > left ? next : juce::jmax (next, (xToTick (left + 1) / step) * step);
        }
    }

    const auto endTime = sequence.getEndTime();

    for (int row = 0; row < numRows; ++row)
    {
        const auto band = getRowBounds (row);

        if (rowIsClipped (band))
            continue;

        const auto loopEnd = getLoopEndOfRow (row);

        g.setColour (juce::Colour (0xff00ffff));
        g.setFont (fontForHeight (band.getHeight()));
        g.drawText (juce::String (loopEnd), band, juce::Justification::centredLeft, true);

        // Shades the part of the row past its loop end, only when the sequence runs beyond it.
        if (endTime > loopEnd)
        {
            const auto x = tickToX (loopEnd);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
            g.fillRect (x, band.getY(), juce::jmax (0, getWidth() - x), band.getHeight());
        }
    }

    if (perRowPlayheads)
    {
        auto& random = juce::Random::getSystemRandom();

        for (int row = 0; row < NoteSequence::numRows; ++row)
        {
            const auto band = getRowBounds (row);
            const auto grey = random.nextFloat();
            g.setColour (juce::Colour::fromFloatRGBA (grey, grey, grey, 1.0f));
            // juce::Array's [] gives 0 for an index it lacks, so a row without a position draws
            // its playhead at tick 0.
            g.drawVerticalLine (tickToX (truncateTicks (playheadPositions[row])), (float) band.getY(), (float) band.getBottom());
        }
    }
    else
    {
        g.setColour (juce::Colour (0xffffff00));
        g.drawVerticalLine (tickToX (truncateTicks (playheadPositions[0])), 0.0f, (float) getHeight());
    }

    g.setColour (juce::Colour (0x80ff0000));
    // The lasso is drawn last, over everything else. With no lasso it is empty and fills nothing.
    g.fillRect (getNormalisedLasso());
}

} // namespace vesk
