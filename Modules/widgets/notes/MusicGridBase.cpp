/*
 * Maps between pixels and the grid of ticks across and rows up. Ticks scale linearly, so
 * visibleLength ticks fill the component's width. Rows stack from the bottom edge, each
 * getHeight() / numRows tall in float, and are rounded to whole pixels only at each band's edges.
 * Mouse helpers feed the drag-adjusted mouse position through these same conversions, so
 * hit-testing matches what is drawn.
 */
#include "MusicGridBase.h"

#include "widgets/sequencing/TickConversion.h"

#include <cmath>

namespace vesk
{

namespace
{
    /** A pixel coordinate, held where the conversion to int stays defined. */
    int roundedCoordinate (float position) noexcept
    {
        // Clamping first keeps roundToInt within int range even for a huge tick over a tiny
        // visible length.
        return juce::roundToInt (juce::jlimit (-1.0e9f, 1.0e9f, position));
    }
}

MusicGridBase::MusicGridBase() = default;
MusicGridBase::~MusicGridBase() = default;

void MusicGridBase::setNumRows (int newNumRows) noexcept
{
    numRows = juce::jlimit (1, 128, newNumRows);
}

float MusicGridBase::getRowHeight() const noexcept
{
    return (float) getHeight() / (float) numRows;
}

int MusicGridBase::tickToX (int tick) const noexcept
{
    const auto width = getWidth();
    // Example: with visibleLength 3840 and a width of 400, tick 960 maps to x = 100.
    const auto x = (float) tick / (float) juce::jmax (1, visibleLength) * (float) width;
    return juce::jlimit (0, width, roundedCoordinate (x));
}

int MusicGridBase::xToTick (int x) const noexcept
{
    // Guards the division by width. The tick range has no such guard, since visibleLength is only
    // divided into.
    if (getWidth() <= 0)
        return 0;

    // Not clipped: an x past the width gives ticks past visibleLength, and a negative x gives
    // negative ticks.
    return truncateTicks ((double) ((float) x / (float) getWidth() * (float) visibleLength));
}

juce::Rectangle<int> MusicGridBase::getRowBounds (int row) const noexcept
{
    const auto rowHeight = getRowHeight();
    // Counted in float from the start: the row above the last int has no int.
    const auto top = (float) getHeight() - juce::jmax (((float) row + 1.0f) * rowHeight, 0.0f);
    // Example: a height of 100 with 128 rows makes each row 0.78 pixels. Row 0's top is 99.22, so
    // y is 99 and the height is round (100.22) - 99 = 1, and a row thinner than a pixel still gets
    // one.
    const auto y = roundedCoordinate (top);
    const auto height = roundedCoordinate (top + juce::jmax (rowHeight, 1.0f)) - y;
    return { 0, y, getWidth(), height };
}

juce::Rectangle<int> MusicGridBase::getNoteBounds (int startTick, int endTick, int row) const noexcept
{
    const auto x = tickToX (startTick);
    const auto width = tickToX (endTick) - x;

    if (row < 0)
        return { x, 0, width, getHeight() };

    const auto band = getRowBounds (row);
    return { x, band.getY(), width, band.getHeight() };
}

int MusicGridBase::getRowIndexFromTop (int y) const noexcept
{
    const auto rowHeight = getRowHeight();

    // A component of zero height has rows of height 0, and the division below is skipped.
    if (rowHeight <= 0.0f)
        return 1;

    // Example: a height of 100 with 4 rows makes rows 25 pixels, so y 30 gives 1 + (int) 1.2 = 2.
    return 1 + (int) juce::jlimit (0.0f, (float) (numRows - 1), (float) y / rowHeight);
}

juce::Point<int> MusicGridBase::getEventPosition (const juce::MouseEvent& e) noexcept
{
    return e.getMouseDownPosition().roundToInt() + e.getOffsetFromDragStart();
}

int MusicGridBase::getTickAt (const juce::MouseEvent& e) const noexcept
{
    return xToTick (getEventPosition (e).x);
}

juce::Range<int> MusicGridBase::getSnappedTickRange (const juce::MouseEvent& e) const noexcept
{
    const auto tick = getTickAt (e);

    if (gridStep <= 0)
        return { tick, tick };

    // Rounds toward zero. Example: step 240 and tick 500 give 480..720. A negative tick such as
    // -100 gives 0..240.
    const auto start = tick - tick % gridStep;
    return { start, start + gridStep };
}

int MusicGridBase::getRowAt (const juce::MouseEvent& e) const noexcept
{
    const auto rowHeight = getRowHeight();

    if (rowHeight <= 0.0f)
        return 0;

    // Counted from the top with ceil, so a y exactly on a band edge belongs to the band above.
    // Example: 4 rows of 25 pixels, y 30 gives ceil (1.2) = 2 and row 4 - 2 = 2, while y 0 gives 4
    // and is clamped to 3.
    const auto fromTop = std::ceil ((float) getEventPosition (e).y / rowHeight);
    return (int) juce::jlimit (0.0f, (float) (numRows - 1), (float) numRows - fromTop);
}

int MusicGridBase::getRowDragDistance (const juce::MouseEvent& e) const noexcept
{
    const auto rowHeight = getRowHeight();

    if (rowHeight <= 0.0f)
        return 0;

    // Truncated toward zero, and downwards counts as positive. Example: with 25-pixel rows, 24
    // pixels counts 0 and -50 counts -2.
    return (int) ((float) e.getDistanceFromDragStartY() / rowHeight);
}

} // namespace vesk
