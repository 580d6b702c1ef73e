/*
 * Checks the pixel mappings of vesk::MusicGridBase: ticks to x, rows to y bands, and mouse events
 * to ticks, snapped cells and rows. The fixture grid is 480 x 256 with 128 rows, so each row is 2
 * pixels high. Its default span is 960 ticks, so each pixel is 2 ticks. Mouse events come from
 * dragEvent, whose mouse-down point and current point can differ, so one helper covers both
 * presses and drags. A last test runs the same conversions on a grid that was never sized.
 */
#include "GuiTestSupport.h"

#include "widgets/notes/MusicGridBase.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrune::test;

namespace
{
    /** A mouse event that went down at one point and is now at another. */
    juce::MouseEvent dragEvent (juce::Component& target, juce::Point<float> down, juce::Point<float> now)
    {
        // One timestamp serves as both the event time and the mouse-down time, so the event reads
        // as a single press with no time between the press and now.
        const auto time = juce::Time::getCurrentTime();
        // JUCE's MouseEvent takes `now` as its position and `down` as the mouse-down position,
        // with the left button held, one click and mouseWasDragged false; drag results come from
        // the gap between the two points.
        return { juce::Desktop::getInstance().getMainMouseSource(), now, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &target, &target, time, down, time, 1, false };
    }

    // A plain press: the mouse-down point and the current point are the same.
    juce::MouseEvent eventAt (juce::Component& target, juce::Point<float> position)
    {
        return dragEvent (target, position, position);
    }

    // 128 rows over 256 pixels gives 2-pixel rows, and 960 ticks over 480 pixels gives 2 ticks a
    // pixel.
    struct GridTest : ::testing::Test
    {
        GridTest() { grid.setSize (480, 256); }
        vesk::MusicGridBase grid;
    };
}

TEST_F (GridTest, TicksAndRowsMapOntoTheComponent)
{
    EXPECT_EQ (grid.getNumRows(), 128);
    EXPECT_EQ (grid.getGridStep(), -1);

    // tickToX clamps to 0 to width, while xToTick does not clamp: 600 pixels gives 1200 ticks,
    // past the span.
    EXPECT_EQ (grid.tickToX (0), 0);
    EXPECT_EQ (grid.tickToX (480), 240);
    EXPECT_EQ (grid.tickToX (2000), 480) << "clipped to the width";
    EXPECT_EQ (grid.tickToX (-100), 0);
    EXPECT_EQ (grid.xToTick (240), 480);
    EXPECT_EQ (grid.xToTick (1), 2);
    EXPECT_EQ (grid.xToTick (600), 1200) << "not clipped";

    // Row 0 is the bottom band: it starts at 256 - 2 = 254.
    EXPECT_EQ (grid.getRowBounds (0), juce::Rectangle<int> (0, 254, 480, 2));
    EXPECT_EQ (grid.getRowBounds (127), juce::Rectangle<int> (0, 0, 480, 2));
    // Row -1 is expected to give the full height.
    EXPECT_EQ (grid.getNoteBounds (0, 960, -1), juce::Rectangle<int> (0, 0, 480, 256));
    // For 240 to 480 ticks: x 120, width 120. Row 60's band starts at 256 - 2 * 61 = 134.
    EXPECT_EQ (grid.getNoteBounds (240, 480, 60), juce::Rectangle<int> (120, 134, 120, 2));

    // Counting starts at 1 for the top row, and a y below the grid clamps to 128.
    EXPECT_EQ (grid.getRowIndexFromTop (0), 1);
    EXPECT_EQ (grid.getRowIndexFromTop (255), 128);
    EXPECT_EQ (grid.getRowIndexFromTop (900), 128);
}

// 300 / 128 is about 2.34 pixels a row. The bands must still tile with no gaps: each band's bottom
// is the previous band's top, no band is under 2 pixels, and the last top is 0.
TEST_F (GridTest, RowBandsOfRowHeightsThatAreNoWholePixelsTileTheHeight)
{
    grid.setSize (480, 300);
    int expectedBottom = 300;

    for (int row = 0; row < 128; ++row)
    {
        const auto band = grid.getRowBounds (row);
        EXPECT_EQ (band.getBottom(), expectedBottom) << "row " << row;
        EXPECT_GE (band.getHeight(), 2);
        expectedBottom = band.getY();
    }

    EXPECT_EQ (expectedBottom, 0);
}

TEST_F (GridTest, RowsBeyondTheGridLieOutsideIt)
{
    // The int extremes check that rows far out of range still land outside the grid, not inside
    // it.
    for (const auto row : { -1, std::numeric_limits<int>::min() })
        EXPECT_GE (grid.getRowBounds (row).getY(), 256) << "row " << row << " lies below";

    for (const auto row : { 128, std::numeric_limits<int>::max() })
        EXPECT_LE (grid.getRowBounds (row).getBottom(), 0) << "row " << row << " lies above";
}

TEST_F (GridTest, RowCountStaysWithinTheNoteNumbers)
{
    // setNumRows clamps to 1 through 128.
    for (const auto& [requested, expected] : { std::pair { 0, 1 }, { -5, 1 }, { 16, 16 }, { 128, 128 }, { 500, 128 } })
    {
        grid.setNumRows (requested);
        EXPECT_EQ (grid.getNumRows(), expected) << requested;
    }
}

TEST_F (GridTest, MouseEventsGiveTicksCellsAndRows)
{
    // 240.4 pixels is 480.8 ticks, and the tick is truncated to 480.
    EXPECT_EQ (grid.getTickAt (eventAt (grid, { 240.4f, 10 })), 480);
    // The event's position is 150 pixels, which is 300 ticks.
    EXPECT_EQ (grid.getTickAt (dragEvent (grid, { 100, 10 }, { 150, 10 })), 300) << "the mouse-down point plus the drag";

    // 250 / 480 * 960 is 499.99997 in float: truncated.
    for (const auto step : { -1, 0 })
    {
        grid.setGridStep (step);
        EXPECT_EQ (grid.getSnappedTickRange (eventAt (grid, { 250, 10 })), juce::Range<int> (499, 499));
    }

    // With a 240-tick step, tick 499 lies in the cell from 480 to 720.
    grid.setGridStep (240);
    EXPECT_EQ (grid.getSnappedTickRange (eventAt (grid, { 250, 10 })), juce::Range<int> (480, 720));

    struct RowCase { float y; int row; };

    // Expected rows sit one pixel lower than getRowBounds' bands: y 2 still gives 127, and y 134,
    // the top of row 60's band, gives 61. A y outside the grid clamps to 0 or 127.
    for (const auto& c : { RowCase { 0, 127 }, { 1, 127 }, { 2, 127 }, { 3, 126 }, { 134, 61 }, { 135, 60 }, { 255, 0 }, { 400, 0 }, { -20, 127 } })
        EXPECT_EQ (grid.getRowAt (eventAt (grid, { 10, c.y })), c.row) << "y " << c.y;

    // 5 pixels at 2 pixels a row is 2.5 rows, and the result is truncated toward zero.
    EXPECT_EQ (grid.getRowDragDistance (dragEvent (grid, { 10, 100 }, { 10, 105 })), 2);
    EXPECT_EQ (grid.getRowDragDistance (dragEvent (grid, { 10, 100 }, { 10, 95 })), -2) << "toward zero";
}

TEST (GridWithoutSize, ConvertsWithoutDividingByZero)
{
    // An unsized grid has zero width and height. The conversions must return 0, or 1 for
    // getRowIndexFromTop, and must not divide by them.
    vesk::MusicGridBase grid;

    EXPECT_EQ (grid.tickToX (500), 0);
    EXPECT_EQ (grid.xToTick (10), 0);
    EXPECT_EQ (grid.getRowIndexFromTop (10), 1);
    EXPECT_EQ (grid.getRowAt (eventAt (grid, { 10, 10 })), 0);
    EXPECT_EQ (grid.getRowDragDistance (dragEvent (grid, { 0, 0 }, { 0, 30 })), 0);
}
