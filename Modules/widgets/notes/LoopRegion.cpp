/*
 * Lets the user resize one row's loop region in a NoteEditor by dragging its edges. Mouse moves
 * pick a resize mode from the edge zone under the pointer, and mouseDown records the row's loop
 * end and the starting bounds. Each drag then passes a target rectangle to the nested constrainer.
 * The constrainer turns pixels into ticks, snaps them to the editor's grid unless Shift is held,
 * clamps the range, writes startTick and endTick, and rebuilds the bounds from them. mouseUp hands
 * the change to the editor to commit.
 */
#include "LoopRegion.h"

#include "widgets/sequencing/TickConversion.h"

namespace vesk
{

namespace
{
    constexpr int loopEdgeWidth = 5;

    juce::int64 truncatedTicks (double ticks) noexcept
    {
        // Clamping before the cast keeps huge or infinite tick values within what an int64 holds.
        return (juce::int64) juce::jlimit (-1.0e15, 1.0e15, ticks);
    }
}

//==============================================================================
NoteEditor::LoopRegion::LoopConstrainer::LoopConstrainer (LoopRegion& owner) : region (&owner) {}
NoteEditor::LoopRegion::LoopConstrainer::~LoopConstrainer() = default;

// Set on mouse down: a right-edge drag keeps the start at tick 0, and a left-edge drag keeps the
// end at endTick.
void NoteEditor::LoopRegion::LoopConstrainer::setDragEnd (int endTick) noexcept
{
    dragStartTick = 0;
    dragEndTick = endTick;
}

void NoteEditor::LoopRegion::LoopConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&,
                                                           const juce::Rectangle<int>& limits, bool, bool isStretchingLeft,
                                                           bool, bool isStretchingRight)
{
    if (! isStretchingLeft && ! isStretchingRight)
        return;

    const auto& editor = *region->editor;

    // With no usable area, ticks per pixel cannot be derived, so the region keeps its current
    // bounds.
    if (limits.getWidth() <= 0 || limits.getHeight() <= 0)
    {
        bounds = region->getBounds();
        return;
    }

    // For example, 1920 visible ticks over 960 pixels gives 2 ticks per pixel.
    const auto ticksPerPixel = (double) editor.visibleLength / (double) limits.getWidth();
    const auto sequenceEnd = (juce::int64) truncateTicks (editor.sequence.getEndTime());
    const auto step = (juce::int64) editor.gridStep;
    const auto snaps = step > 0 && ! juce::ModifierKeys::currentModifiers.isShiftDown();
    const auto halfStep = step / 2;

    const auto snap = [&] (juce::int64 tick)
    {
        // Rounds to the nearest grid multiple by adding half a step and dropping the remainder.
        // With step 96, tick 150 becomes 192 and tick 130 becomes 96.
        return snaps ? (tick + halfStep) - (tick + halfStep) % step : tick;
    };

    juce::int64 start = 0, end = 0;

    if (isStretchingRight)
    {
        start = dragStartTick;
        end = snap (truncatedTicks ((double) bounds.getRight() * ticksPerPixel));
        // The end stays within the sequence and at least one tick past the start, so the region
        // never collapses.
        end = juce::jmax (start + 1, juce::jmin (end, sequenceEnd));
    }
    else
    {
        start = snap (truncatedTicks ((double) bounds.getX() * ticksPerPixel));
        end = dragEndTick;
        // The start stays at or above 0 and at least one tick before the fixed end.
        start = juce::jmax ((juce::int64) 0, juce::jmin (start, end - 1));
    }

    region->startTick = limitTicks (start);
    region->endTick = limitTicks (end);

    // Rebuilding from the stored ticks and the row's band makes the component land where the ticks
    // fall, not where the raw pointer is.
    const auto x = editor.tickToX (region->startTick);
    const auto band = editor.getRowBounds (region->row);
    bounds = { x, band.getY(), editor.tickToX (region->endTick) - x, band.getHeight() };
}

//==============================================================================
NoteEditor::LoopRegion::LoopRegion (NoteEditor& owner, int rowOfRegion) : row (rowOfRegion), editor (&owner) {}
NoteEditor::LoopRegion::~LoopRegion() = default;

void NoteEditor::LoopRegion::mouseMove (const juce::MouseEvent& e)
{
    const auto x = e.getPosition().x;

    // With width 40, x ≥ 35 resizes the right edge and x ≤ 5 the left. Anything between sets mode
    // 0, which drags nothing.
    if (x >= getWidth() - loopEdgeWidth)
    {
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
        resizeMode = 1;
    }
    else if (x > loopEdgeWidth)
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        resizeMode = 0;
    }
    else
    {
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
        resizeMode = -1;
    }
}

void NoteEditor::LoopRegion::mouseDown (const juce::MouseEvent&)
{
    // Captures the end tick at press time, so a left-edge drag measures against a fixed end.
    constrainer.setDragEnd (editor->getLoopEndOfRow (row));
    dragStartBounds = getBounds();
}

void NoteEditor::LoopRegion::mouseDrag (const juce::MouseEvent& e)
{
    const auto dx = e.getDistanceFromDragStartX();
    auto target = getBounds();

    if (resizeMode > 0)
    {
        // Edges are measured from the press-time bounds plus the total drag distance, not from the
        // previous event.
        target.setWidth (dragStartBounds.getWidth() + dx);
    }
    else if (resizeMode < 0)
    {
        const auto left = dragStartBounds.getX() + dx;
        // The left edge moves while the current right edge stays put, and the width cannot go
        // negative.
        target = { left, target.getY(), juce::jmax (0, target.getRight() - left), target.getHeight() };
    }

    // Mode 0 passes no stretch flags, so checkBounds leaves the target unchanged.
    constrainer.setBoundsForComponent (this, target, false, resizeMode < 0, false, resizeMode > 0);
}

void NoteEditor::LoopRegion::mouseUp (const juce::MouseEvent&)
{
    // The commit replaces every loop region, this one included: nothing of it may be touched after.
    editor->commitNoteChanges();
}

void NoteEditor::LoopRegion::paint (juce::Graphics& g)
{
    // The label shows the row's loop end tick, with its font height held between 1 and 12 pixels.
    g.fillAll (juce::Colour (0x800000ff));
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (juce::jlimit (1.0f, 12.0f, (float) getHeight())));
    g.drawText (juce::String (editor->getLoopEndOfRow (row)), getLocalBounds(), juce::Justification::bottomRight, true);
}

} // namespace vesk
