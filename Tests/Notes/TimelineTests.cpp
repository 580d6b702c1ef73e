/*
 * Renders the note editor's timeline ruler and the scrollable editor to images and checks their
 * pixels, sizes and tick ranges. The plain timeline is drawn over a dark Backdrop so its white
 * marks can be told from empty space. The ScrollableNoteEditorTest fixture builds a 400 by 300
 * scroller over a 7680-tick pattern and reads its scroll bar thickness, which most expected sizes
 * subtract. The zoom tests drive the zoom methods and compare the editor's bounds, view position
 * and visible tick range. The last tests pair the scroller with a ScrollableNoteEditorTimeline
 * strip to check that the ruler moves with sideways scrolling.
 */
#include "NoteTestHelpers.h"

#include "widgets/notes/NoteEditorTimeline.h"
#include "widgets/notes/ScrollableNoteEditor.h"
#include "widgets/notes/ScrollableNoteEditorTimeline.h"

using namespace kestrune::test;
using namespace vesk::test;

namespace
{
    // Opaque dark grey; a pixel of exactly this colour shows that the ruler drew nothing there.
    const juce::Colour backdropColour (0xff202020);

    /** A dark ground under what it holds, so white rulers can be seen and read. */
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (backdropColour); }
    };

    // An exact match, so blended edge pixels do not count as a mark.
    bool isWhite (juce::Colour c) { return c == juce::Colours::white; }

    struct ViewCounter : vesk::ScrollableNoteEditor::Listener
    {
        void editorViewChanged (vesk::ScrollableNoteEditor&) override { ++count; }
        int count = 0;
    };
}

TEST (NoteEditorTimeline, LabelsEveryQuarterAndMarksItInTheLowestQuarter)
{
    vesk::NoteEditor editor;
    // The test expects eight quarters over these 7680 ticks, one every 50 of the 400 pixels.
    editor.setSequence (makeSequence ({ { 0, 960, 60 } }, 7680));

    Backdrop backdrop;
    vesk::NoteEditorTimeline timeline (editor);
    backdrop.setSize (400, 40);
    backdrop.addAndMakeVisible (timeline);
    timeline.setBounds (backdrop.getLocalBounds());

    const auto image = renderAndSave (backdrop);

    // Each mark must fill rows 30 to 39, the lowest quarter of the 40-pixel height, while row 29
    // and the pixel to its right stay dark.
    for (int quarter = 0; quarter < 8; ++quarter)
    {
        const auto x = quarter * 50;
        EXPECT_TRUE (isWhite (pixelAt (image, x, 30))) << "x " << x;
        EXPECT_TRUE (isWhite (pixelAt (image, x, 39))) << "x " << x;
        EXPECT_EQ (pixelAt (image, x, 29), backdropColour) << "x " << x << ", above the mark";
        EXPECT_EQ (pixelAt (image, x + 1, 35), backdropColour) << "x " << x << ", one pixel wide";
    }

    // The last column stays dark because a ninth mark would sit at x 400, just outside the image.
    EXPECT_EQ (pixelAt (image, 399, 35), backdropColour);

    // Rendered without the backdrop, the ruler leaves transparent pixels between its marks.
    const auto alone = renderComponent (timeline);
    EXPECT_EQ (pixelAt (alone, 25, 35), juce::Colour()) << "no background of its own";
}

TEST (NoteEditorTimeline, AnEmptySequenceLeavesItBlank)
{
    vesk::NoteEditor editor;
    vesk::NoteEditorTimeline timeline (editor);
    timeline.setSize (400, 40);

    const auto image = renderAndSave (timeline);

    // A sparse grid of every third row and seventh column keeps the check short; ASSERT stops at
    // the first drawn pixel.
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 400; x += 7)
            ASSERT_EQ (pixelAt (image, x, y), juce::Colour()) << x << ", " << y;
}

//==============================================================================
namespace
{
    /** A 400 x 300 view of a 7680-tick pattern. */
    struct ScrollableNoteEditorTest : ::testing::Test
    {
        ScrollableNoteEditorTest()
        {
            // Two notes, one at the start and one at the middle of the 7680-tick pattern.
            scroller.getEditor().setSequence (makeSequence ({ { 0, 960, 60 }, { 3840, 4800, 64 } }, 7680));
            scroller.setSize (400, 300);
            // Read after setSize; the expected sizes subtract it because both scroll bars take
            // space.
            thickness = scroller.getScrollBarThickness();
        }

        juce::Rectangle<int> editorBounds() { return editorBoundsOf (scroller); }
        static juce::Rectangle<int> editorBoundsOf (vesk::ScrollableNoteEditor& view) { return view.getEditor().getBounds(); }

        vesk::ScrollableNoteEditor scroller;
        int thickness = 0;
    };
}

TEST_F (ScrollableNoteEditorTest, ZoomMultipliesTheViewportAndNeverGoesBelowOne)
{
    // At zoom one the editor fills the viewport minus the scroll bars.
    EXPECT_EQ (editorBounds(), juce::Rectangle<int> (0, 0, 400 - thickness, 300 - thickness));
    EXPECT_EQ (scroller.getViewWidth(), 400 - thickness) << "both scroll bars always shown";

    // At zoom one, zooming out is clamped, so the sizes do not change.
    scroller.zoomOutHorizontally();
    scroller.zoomOutVertically();
    EXPECT_EQ (editorBounds().getWidth(), 400 - thickness);
    EXPECT_EQ (editorBounds().getHeight(), 300 - thickness);

    scroller.zoomInHorizontally();
    scroller.zoomInHorizontally();
    // Two zoom-ins double twice, and the test expects 4 × 400 − thickness: the outer width is
    // scaled and the scroll bar is taken off once.
    EXPECT_EQ (editorBounds().getWidth(), 1600 - thickness);

    scroller.zoomInVertically();
    EXPECT_EQ (editorBounds().getHeight(), 600 - thickness);

    scroller.zoomOutHorizontally();
    // One zoom out halves the width back to 2 × 400 − thickness.
    EXPECT_EQ (editorBounds().getWidth(), 800 - thickness);

    scroller.setSize (500, 300);
    // With zoom 2, the new 500-pixel width gives 1000 − thickness.
    EXPECT_EQ (editorBounds().getWidth(), 1000 - thickness) << "the zoom holds when the viewport changes";
}

TEST_F (ScrollableNoteEditorTest, ZoomingInStopsWhereTheEditorCanStillBeDrawn)
{
    using Size = int (juce::Rectangle<int>::*)() const noexcept;

    // Size points at the Rectangle width or height getter, so one loop body checks either
    // direction.
    struct Direction
    {
        const char* name;
        void (vesk::ScrollableNoteEditor::* zoomIn)();
        void (vesk::ScrollableNoteEditor::* zoomOut)();
        Size size;
        int viewportSize;
    };

    const Direction directions[] = {
        { "sideways", &vesk::ScrollableNoteEditor::zoomInHorizontally, &vesk::ScrollableNoteEditor::zoomOutHorizontally,
          &juce::Rectangle<int>::getWidth, 400 },
        { "upwards", &vesk::ScrollableNoteEditor::zoomInVertically, &vesk::ScrollableNoteEditor::zoomOutVertically,
          &juce::Rectangle<int>::getHeight, 300 },
    };

    // Doubling stops at the last power of two that keeps the viewport times the zoom within the bound.
    const auto largestZoomed = [] (int viewportSize)
    {
        auto zoomed = viewportSize;

        // For a 400-pixel viewport the value runs 400, 800, 1600 and so on, and it stops before
        // the doubling that would pass largestEditorSize.
        while (zoomed * 2 <= vesk::ScrollableNoteEditor::largestEditorSize)
            zoomed *= 2;

        return zoomed;
    };

    for (const auto& d : directions)
    {
        SCOPED_TRACE (d.name);
        vesk::ScrollableNoteEditor view;
        view.getEditor().setSequence (makeSequence ({ { 0, 960, 60 }, { 3840, 4800, 64 } }, 7680));
        view.getEditor().setGridStep (240);
        view.setSize (400, 300);

        // The size after twenty zoom-ins is compared with the capped size, so the cap must be
        // reached within twenty doublings.
        for (int i = 0; i < 20; ++i)
            (view.*d.zoomIn)();

        const auto largest = (editorBoundsOf (view).*d.size)();
        // The fixture's thickness is reused for this second view, which has the same 400 × 300
        // size.
        EXPECT_EQ (largest, largestZoomed (d.viewportSize) - thickness);

        // Both ends of the editor, where it lies furthest either side of the view's origin.
        for (const auto& [end, position] : { std::pair { "start", juce::Point<int>() },
                                             std::pair { "end", juce::Point<int> (largest, largest) } })
        {
            // The far-end position is as large as the editor itself, so the view goes to the
            // furthest scroll it allows.
            view.setViewPosition (position);
            const auto image = renderAndSave (view, juce::String (d.name) + "-" + end);

            // A row band's grey fills the middle of the view.
            const auto middle = pixelAt (image, 150, 150);
            // Either grey is accepted, since the row band under the middle depends on the zoom and
            // scroll.
            EXPECT_TRUE (middle == juce::Colour (0xff808080) || middle == juce::Colour (0xff555555)) << end << ": " << middle.toString();
        }

        (view.*d.zoomOut)();
        // One zoom out halves the capped outer size before the thickness is taken off.
        EXPECT_EQ ((editorBoundsOf (view).*d.size)(), largestZoomed (d.viewportSize) / 2 - thickness) << "one step back";
    }
}

TEST_F (ScrollableNoteEditorTest, ZoomingKeepsTheMiddleOfTheViewInTheMiddle)
{
    scroller.zoomInHorizontally();
    scroller.zoomInVertically();
    scroller.setViewPosition (200, 100);

    const auto middleTick = [this]
    {
        const auto area = scroller.getViewArea();
        // The middle of the view as a fraction of the editor width, so it can be compared across
        // zoom levels.
        return (double) (area.getX() + area.getWidth() / 2) / (double) editorBounds().getWidth();
    };

    const auto middleRow = [this]
    {
        const auto area = scroller.getViewArea();
        return (double) (area.getY() + area.getHeight() / 2) / (double) editorBounds().getHeight();
    };

    const auto x = middleTick(), y = middleRow();

    scroller.zoomInHorizontally();
    // The allowed drift is two pixels of the new width, to cover rounding of the new view
    // position.
    EXPECT_NEAR (middleTick(), x, 2.0 / editorBounds().getWidth());

    scroller.zoomInVertically();
    EXPECT_NEAR (middleRow(), y, 2.0 / editorBounds().getHeight());

    scroller.zoomOutHorizontally();
    EXPECT_NEAR (middleTick(), x, 2.0 / editorBounds().getWidth());
}

TEST_F (ScrollableNoteEditorTest, TheVisibleTickRangeFollowsZoomAndScrolling)
{
    // At zoom one the whole pattern is visible.
    EXPECT_EQ (scroller.getVisibleTickRange(), juce::Range<int> (0, 7680));

    struct RangeCase { int zoomIns; int viewX; };

    // Positions 10000 and 100000 lie past the editor's right end and are expected to clamp there.
    for (const auto& c : { RangeCase { 1, 0 }, { 1, 10000 }, { 2, 0 }, { 2, 600 }, { 3, 1234 }, { 3, 100000 } })
    {
        vesk::ScrollableNoteEditor view;
        view.getEditor().setSequence (makeSequence ({}, 7680));
        view.setSize (400, 300);

        for (int i = 0; i < c.zoomIns; ++i)
            view.zoomInHorizontally();

        view.setViewPosition (c.viewX, 0);

        const auto& editor = view.getEditor();
        const auto area = view.getViewArea();
        const auto range = view.getVisibleTickRange();

        EXPECT_NEAR (range.getStart(), editor.xToTick (area.getX()), 1) << c.zoomIns << " zooms, x " << c.viewX;
        EXPECT_NEAR (range.getEnd(), editor.xToTick (area.getRight()), 1) << c.zoomIns << " zooms, x " << c.viewX;
        // The visible length is the pattern scaled by view width over editor width; after one
        // zoom-in that is about 7680 × (400 − t) / (800 − t).
        EXPECT_NEAR (range.getLength(), 7680.0 * (400 - view.getScrollBarThickness()) / editor.getWidth(), 1.0);

        if (c.viewX >= 10000)
        {
            EXPECT_EQ (range.getEnd(), 7680) << "scrolled to the end";
        }

        if (c.viewX == 0)
        {
            // A view at x 0 must start at tick 0.
            EXPECT_EQ (range.getStart(), 0);
        }
    }
}

TEST_F (ScrollableNoteEditorTest, ListenersHearResizesZoomsAndScrolls)
{
    ViewCounter first, second;
    // A null listener and a repeated one are added; equal counts afterwards mean the repeat did
    // not add a second call.
    scroller.addListener (nullptr);
    scroller.addListener (&first);
    scroller.addListener (&first);
    scroller.addListener (&second);

    scroller.zoomInHorizontally();
    EXPECT_GE (first.count, 1);
    EXPECT_EQ (first.count, second.count) << "each once per notification";

    const auto before = first.count;
    // Scrolling alone must notify as well.
    scroller.setViewPosition (100, 0);
    EXPECT_GT (first.count, before);

    scroller.removeListener (&first);
    const auto removedAt = first.count;
    // After removal, only the second listener hears the resize.
    scroller.setSize (300, 300);
    EXPECT_EQ (first.count, removedAt);
    EXPECT_GT (second.count, removedAt);
    scroller.removeListener (&second);
}

TEST_F (ScrollableNoteEditorTest, TheRulerFollowsSidewaysScrollingAndStaysInItsStrip)
{
    vesk::ScrollableNoteEditorTimeline strip (scroller);
    strip.setSize (400, 30);

    const auto ruler = [&strip]() -> juce::Component*
    {
        for (auto* child : strip.getChildren())
            if (dynamic_cast<vesk::NoteEditorTimeline*> (child) != nullptr)
                return child;

        return nullptr;
    };

    ASSERT_NE (ruler(), nullptr);
    // The ruler spans the strip minus the scroll bar thickness, which matches the editor's view
    // width.
    EXPECT_EQ (ruler()->getBounds(), juce::Rectangle<int> (0, 0, 400 - thickness, 30));

    scroller.zoomInHorizontally();
    scroller.zoomInVertically();
    scroller.setViewPosition (300, 200);
    ASSERT_EQ (scroller.getViewPosition(), juce::Point<int> (300, 200));

    // After one horizontal zoom the ruler is as wide as the editor and shifted left by the
    // 300-pixel scroll, while the vertical scroll of 200 leaves it at y 0.
    EXPECT_EQ (ruler()->getBounds(), juce::Rectangle<int> (-300, 0, 800 - thickness, 30));
    // The strip's own scroll bars stay hidden because it follows the scroller instead.
    EXPECT_FALSE (strip.getHorizontalScrollBar().isVisible());
    EXPECT_FALSE (strip.getVerticalScrollBar().isVisible());
}

TEST_F (ScrollableNoteEditorTest, ScrollingMovesTheRulersLabelsLeftByAsMuch)
{
    Backdrop window;
    vesk::ScrollableNoteEditorTimeline strip (scroller);
    window.addAndMakeVisible (strip);
    window.addAndMakeVisible (scroller);
    window.setSize (400, 330);
    strip.setBounds (0, 0, 400, 30);
    scroller.setBounds (0, 30, 400, 300);
    scroller.getEditor().setGridStep (480);

    scroller.zoomInHorizontally();
    scroller.setViewPosition (0, 0);
    // Eight quarters over the zoomed editor width; markAt gives a quarter's x in the window after
    // a sideways scroll.
    const auto pixelsPerQuarter = (float) scroller.getEditor().getWidth() / 8.0f;
    const auto markAt = [&] (int quarter, int scroll) { return juce::roundToInt ((float) quarter * pixelsPerQuarter) - scroll; };

    auto image = renderAndSave (window, "unscrolled");
    // y 25 lies in the lowest quarter of the 30-pixel strip, where marks are drawn.
    EXPECT_TRUE (isWhite (pixelAt (image, markAt (3, 0), 25)));
    // Ten pixels left of the mark is dark, so the white is a mark and not a filled area.
    EXPECT_EQ (pixelAt (image, markAt (3, 0) - 10, 25), backdropColour);

    scroller.setViewPosition (150, 0);
    image = renderAndSave (window, "scrolled");
    EXPECT_TRUE (isWhite (pixelAt (image, markAt (3, 150), 25)));
    // After a 150-pixel scroll the old spot is dark and the mark sits 150 pixels further left.
    EXPECT_EQ (pixelAt (image, markAt (3, 0), 25), backdropColour);
}
