/*
 * Tests the GUI test helpers themselves: image files named after the running test, pixel reads off
 * the image's edge, timer ticks without waiting, and mouse input both through direct calls and
 * through a real window. MouseLog turns each mouse callback into one line of text. takeEvents
 * empties the log, so each step checks only the events it caused.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"

using namespace kestrune::test;

namespace
{
    /** Writes down every mouse call it gets, with the click count and drag flag. */
    struct MouseLog : juce::Component
    {
        MouseLog() { setSize (200, 100); }

        void record (const char* what, const juce::MouseEvent& e)
        {
            // For example, a press at 7, 8 records "down 7, 8 clicks 1"; " dragged" is added only
            // once the mouse has moved since the press.
            events.add (juce::String (what) + " " + e.position.toString() + " clicks " + juce::String (e.getNumberOfClicks())
                        + (e.mouseWasDraggedSinceMouseDown() ? " dragged" : ""));
        }

        void mouseEnter (const juce::MouseEvent& e) override { record ("enter", e); }
        void mouseMove (const juce::MouseEvent& e) override  { record ("move", e); }
        void mouseExit (const juce::MouseEvent& e) override  { record ("exit", e); }
        void mouseDown (const juce::MouseEvent& e) override  { record ("down", e); }
        void mouseUp (const juce::MouseEvent& e) override    { record ("up", e); }
        void mouseDrag (const juce::MouseEvent& e) override  { record ("drag", e); }

        juce::StringArray takeEvents()
        {
            // Copies the log and then clears it, so the next takeEvents returns only newer events.
            auto taken = events;
            events.clear();
            return taken;
        }

        juce::StringArray events;
    };

    struct CountingTimer : juce::Timer
    {
        void timerCallback() override { ++calls; }
        int calls = 0;
    };
}

TEST (GuiTestSupport, TestImagesAreNamedAfterTheTest)
{
    juce::Image image (juce::Image::RGB, 4, 4, true);
    const auto file = saveTestImage (image, "probe");

    // The file name is suite, a dot, test name, a dash, then the label given here, and it is
    // written into getTestImageFolder.
    EXPECT_EQ (file.getFileName(), "GuiTestSupport.TestImagesAreNamedAfterTheTest-probe.png");
    EXPECT_EQ (file.getParentDirectory(), getTestImageFolder());
    EXPECT_TRUE (file.existsAsFile());
    file.deleteFile();
}

TEST (GuiTestSupport, PixelsOutsideTheImageAreTransparent)
{
    juce::Image image (juce::Image::RGB, 2, 2, true);
    image.setPixelAt (1, 1, juce::Colours::orange);

    EXPECT_EQ (pixelAt (image, 1, 1), juce::Colours::orange);
    // x 2 is one past the last column of a 2-pixel-wide image, and -1 is before the first; both
    // read as transparent.
    EXPECT_TRUE (pixelAt (image, 2, 1).isTransparent());
    EXPECT_TRUE (pixelAt (image, -1, 0).isTransparent());
}

TEST (GuiTestSupport, TimerTicksRunTheCallbackWithoutWaiting)
{
    CountingTimer timer;
    tickTimer (timer);
    tickTimer (timer, 3);
    // tickTimer without a count ticks once, so 1 + 3 gives 4 calls.
    EXPECT_EQ (timer.calls, 4);
}

TEST (GuiTestSupport, DirectMouseCallsReachOnlyTheTarget)
{
    MouseLog log;
    sendMouseMove (log, { 5, 6 });
    sendClick (log, { 7, 8 });

    // Direct calls reach only the target: the move arrives without an enter, and a click gives
    // exactly one down and one up.
    EXPECT_EQ (log.takeEvents(), juce::StringArray ("move 5, 6 clicks 1", "down 7, 8 clicks 1", "up 7, 8 clicks 1"));
}

TEST (GuiTestSupportOnScreen, WindowDeliversMovesClicksDragsAndLeaving)
{
    MouseLog log;
    OnScreen onScreen (log);

    onScreen.moveTo ({ 10, 20 });
    // Moving into the window gives enter and then move, both with click count 0 because no button
    // is down.
    EXPECT_EQ (log.takeEvents(), juce::StringArray ("enter 10, 20 clicks 0", "move 10, 20 clicks 0"));

    onScreen.click ({ 10, 20 });
    onScreen.click ({ 10, 20 });
    // Two separate click calls at one spot each report clicks 1; they do not merge into a double
    // click.
    EXPECT_EQ (log.takeEvents(), juce::StringArray ("down 10, 20 clicks 1", "up 10, 20 clicks 1",
                                                    "down 10, 20 clicks 1", "up 10, 20 clicks 1"));

    onScreen.doubleClick ({ 30, 20 });
    const auto doubled = log.takeEvents();
    // The five events are the move to 30, 20, then down, up, down, up. Index 3 is the second
    // press, counted as click 2.
    ASSERT_EQ (doubled.size(), 5) << doubled.joinIntoString (" | ").toStdString();
    EXPECT_EQ (doubled[3], "down 30, 20 clicks 2");

    onScreen.dragTo ({ 10, 10 }, { 50, 10 }, 2);
    const auto dragged = log.takeEvents();
    EXPECT_TRUE (dragged.contains ("drag 50, 10 clicks 1 dragged")) << dragged.joinIntoString (" | ").toStdString();
    // The drag ends with a release at the drag's end point, 50, 10.
    EXPECT_TRUE (dragged[dragged.size() - 1].startsWith ("up 50, 10")) << dragged.joinIntoString (" | ").toStdString();

    onScreen.leave();
    EXPECT_TRUE (log.takeEvents()[0].startsWith ("exit"));
    // After leave, JUCE's main mouse source has no component under it, so no later test inherits a
    // hovered component.
    EXPECT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), nullptr);
}

TEST (GuiTestSupportOnScreen, RealPointerReachesTheWindow)
{
    MouseLog log;
    OnScreen onScreen (log, { 300, 200 });

    // The window sits at 300, 200, so the screen point 320, 230 reaches the component as 20, 30.
    ASSERT_TRUE (movePointerTo ({ 320, 230 }, &log));
    EXPECT_TRUE (log.events.contains ("move 20, 30 clicks 0")) << log.events.joinIntoString (" | ").toStdString();

    parkPointer();
    // The real pointer's departure comes back through the X server, so the message loop runs until
    // JUCE sees no component under the mouse.
    EXPECT_TRUE (runMessageLoopUntil ([] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse() == nullptr; }));
}
