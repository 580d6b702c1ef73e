/*
 * The Note component forwards mouse-down, drag and up to its editor, which drives every selected
 * note through its NoteConstrainer. setDragStart must run before a drag (noteMouseDown calls it),
 * because checkBounds measures resizes and row changes from those recorded values. checkBounds
 * works out ticks and row from the requested rectangle, snapping and clamping them. It writes them
 * straight into the note, then hands back the bounds recomputed from them, so during a drag the
 * note's fields already hold the new position before any commit. Notes the editor marks as
 * followers take the dragged note's row shift and skip the grid snap.
 */
#include "Note.h"

#include "widgets/sequencing/TickConversion.h"

#include <cmath>

namespace vesk
{

namespace
{
    // The width in pixels of the hot zone at each end of a note that resizes instead of moving.
    constexpr int noteEdgeWidth = 5;

    /** A tick from a pixel position times ticks per pixel, rounded, held within the int range. */
    juce::int64 roundedTicks (double ticks) noexcept
    {
        return juce::roundToInt (juce::jlimit (-1.0e9, 1.0e9, ticks));
    }

    juce::int64 snapToGrid (juce::int64 tick, juce::int64 step, juce::int64 halfStep) noexcept
    {
        // Rounds to the nearest step. Example: step 240 with half 120 takes tick 350 to 240 and
        // tick 370 to 480.
        return (tick + halfStep) - (tick + halfStep) % step;
    }
}

//==============================================================================
NoteEditor::Note::NoteConstrainer::NoteConstrainer (Note& owner) : note (&owner) {}
NoteEditor::Note::NoteConstrainer::~NoteConstrainer() = default;

void NoteEditor::Note::NoteConstrainer::setDragStart (int startTick, int length) noexcept
{
    dragStartTick = startTick;
    dragStartLength = length;
    dragStartRow = note->row;
    dragStartY = note->getY();
}

int NoteEditor::Note::NoteConstrainer::snapRow (int requestedY) const noexcept
{
    const auto& editor = *note->editor;

    // A follower moves by the same number of rows as the dragged note, held within the editor's
    // rows.
    if (note->isFollower != 0)
        return juce::jlimit (0, editor.numRows - 1, dragStartRow + editor.followerRowShift);

    const auto rowHeight = editor.getRowHeight();

    if (rowHeight <= 0.0f)
        return note->row;

    // The row whose drawn band holds the middle of the requested note.
    const auto rowsUp = std::floor ((float) (dragStartY - requestedY) / rowHeight + 0.5f);
    return (int) juce::jlimit (0.0f, (float) (editor.numRows - 1), (float) dragStartRow + rowsUp);
}

void NoteEditor::Note::NoteConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&,
                                                     const juce::Rectangle<int>& limits, bool, bool isStretchingLeft,
                                                     bool, bool isStretchingRight)
{
    const auto& editor = *note->editor;

    // The limits are the parent's area. Without one, ticks cannot be worked out, so the note keeps
    // its current bounds.
    if (limits.getWidth() <= 0 || limits.getHeight() <= 0)
    {
        bounds = note->getBounds();
        return;
    }

    const auto row = snapRow (bounds.getY());
    // Pixel x is scaled by the editor's visible length over the limits' width, the inverse of the
    // editor's tickToX when the note sits directly in it.
    const auto ticksPerPixel = (double) editor.visibleLength / (double) limits.getWidth();
    const auto sequenceEnd = (juce::int64) truncateTicks (editor.sequence.getEndTime());
    const auto step = (juce::int64) editor.gridStep;
    // Followers never snap, since they take the dragged note's already snapped change in pixels.
    const auto snaps = step > 0 && note->isFollower == 0 && ! juce::ModifierKeys::currentModifiers.isShiftDown();
    const auto halfStep = (juce::int64) juce::roundToInt ((double) step * 0.5);
    const auto dragStartEnd = (juce::int64) dragStartTick + dragStartLength;

    juce::int64 start = 0, end = 0;

    // Right edge: the start stays at its drag-start tick. A snapped end that falls on or before
    // the start is pushed one step past it. Example: start 0, step 240 and a right edge at tick
    // 100 snap to 0, which becomes 240.
    if (isStretchingRight)
    {
        start = dragStartTick;
        end = roundedTicks ((double) bounds.getRight() * ticksPerPixel);

        if (snaps)
        {
            end = snapToGrid (end, step, halfStep);

            if (end <= start)
                end = start + step;
        }

        // The minimum length is applied last, so it wins over the sequence end when the two
        // conflict.
        end = juce::jmax (start + minimumLength, juce::jmin (end, sequenceEnd));
    }
    else if (isStretchingLeft)
    {
        start = roundedTicks ((double) bounds.getX() * ticksPerPixel);

        if (snaps)
        {
            start = snapToGrid (start, step, halfStep);

            // Keeps a snapped start at least one step before the fixed end.
            if (start >= dragStartEnd)
                start = dragStartEnd - step;
        }

        end = dragStartEnd;
        // The end stays at the drag-start end, and the start is held within 0 and 30 ticks before
        // it.
        start = juce::jmax ((juce::int64) 0, juce::jmin (start, end - minimumLength));
    }
    else
    {
        start = roundedTicks ((double) bounds.getX() * ticksPerPixel);

        if (snaps)
            start = snapToGrid (start, step, halfStep);

        // A move keeps the length and holds the start within 0..sequenceEnd - length. When the
        // note is longer than the sequence, the start goes to 0.
        start = juce::jmax ((juce::int64) 0, juce::jmin (start, sequenceEnd - dragStartLength));
        end = start + dragStartLength;
    }

    note->startTick = limitTicks (start);
    note->endTick = limitTicks (end);
    // These fields change on every drag step. The editor reads them on commit, and on mouse-up its
    // followerRowShift is taken from the dragged note's row.
    note->row = row;

    const auto x = editor.tickToX (note->startTick);
    const auto band = editor.getRowBounds (row);
    // The result comes from the snapped ticks and row, not from the request, so the note sits
    // exactly on its band and grid.
    bounds = { x, band.getY(), editor.tickToX (note->endTick) - x, band.getHeight() };
}

//==============================================================================
NoteEditor::Note::Note (NoteEditor& owner) : editor (&owner) {}
NoteEditor::Note::~Note() = default;

void NoteEditor::Note::mouseMove (const juce::MouseEvent& e)
{
    const auto x = e.getPosition().x;

    // The right zone is checked first, so on a note 10 pixels wide or less, where the zones
    // overlap, it resizes the right edge. resizeMode tells the editor's drag which edge moves, or
    // 0 to move the note.
    if (editor->isNoteEditingMode() && x >= getWidth() - noteEdgeWidth)
    {
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
        resizeMode = 1;
    }
    else if (editor->isNoteEditingMode() && x <= noteEdgeWidth)
    {
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
        resizeMode = -1;
    }
    else
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        resizeMode = 0;
    }
}

void NoteEditor::Note::mouseDown (const juce::MouseEvent& e)
{
    editor->noteMouseDown (e, *this);
}

void NoteEditor::Note::mouseDrag (const juce::MouseEvent& e)
{
    editor->dragSelectedNotes (e, *this);
}

void NoteEditor::Note::mouseUp (const juce::MouseEvent&)
{
    // The commit replaces every note, this one included: nothing of it may be touched after.
    editor->commitNoteChanges();
}

juce::Colour NoteEditor::Note::getBaseColour() const
{
    const juce::Colour plain (0xfff08080);
    // A selected note is brighter with a shifted hue. Hovering brightens either state once more,
    // and a press under the mouse then halves the alpha.
    auto colour = selected ? plain.brighter (0.4f).withRotatedHue (-0.1f) : plain;

    if (isMouseOver())
    {
        colour = colour.brighter (0.4f);

        if (isMouseButtonDown())
            colour = colour.withMultipliedAlpha (0.5f);
    }

    return colour;
}

void NoteEditor::Note::paint (juce::Graphics& g)
{
    // Velocity 127 leaves the colour as it is, and lower velocities darken it, up to darker (1.0)
    // at 0.
    const auto fill = getBaseColour().darker (1.0f - (float) velocity / 127.0f);
    const auto outline = fill.darker (0.4f);
    const auto w = getWidth(), h = getHeight();

    g.setColour (outline);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 3.0f);
    g.setColour (fill);
    // The fill is inset one pixel so the darker rounded rectangle beneath shows as an outline.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), 3.0f);

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (juce::jlimit (1.0f, 12.0f, (float) h)));
    const auto area = getLocalBounds();
    // The start tick is drawn top left, the end tick bottom right and the row in the middle.
    g.drawText (juce::String (startTick), area, juce::Justification::topLeft, true);
    g.drawText (juce::String (endTick), area, juce::Justification::bottomRight, true);
    g.drawText (juce::String (row), area, juce::Justification::centred, true);
}

void NoteEditor::Note::resized()
{
}

} // namespace vesk
