#pragma once

// Shared helpers for tests of anything drawn or clicked.
//
// Colours:  TestLookAndFeel (LookAndFeel_V4 + vesk::VeskLibLookAndFeel) gives every
//           library colour id a distinct opaque colour; TestLookAndFeel::colourFor (id)
//           says which. Declare it before the components that use it, so they go first.
// Images:   renderComponent (c) draws a component in software at scale 1 (no display
//           needed); pixelAt reads one pixel; saveTestImage (image, "suffix") writes
//           <build>/test-images/<Suite>.<Test>[-suffix].png ('/' of parameterised names
//           becomes '_'), replacing the last run's file; renderAndSave does both.
//           Look at the images; check pixels only where a colour is fixed, never glyphs.
//           A component rendered on its own bypasses its own buffered image
//           (setBufferedToImage); render its parent to see what a window would show.
// Timers:   tickTimer (timer, n) runs timerCallback() n times; never sleep for a timer.
// Mouse:    sendMouseMove / sendMouseDown / sendMouseUp / sendClick / sendMouseDrag /
//           sendMouseEnter / sendMouseExit call one component's handlers directly with
//           a MouseEvent of the main mouse source (no window, no display).
//           OnScreen puts a component on the X display as a window and delivers mouse
//           events through that window, so JUCE's own dispatch picks the component under
//           the position, counts clicks and tracks drags (the X pointer stays put).
//           movePointerTo moves the real X pointer and waits until JUCE has seen it.
// Exclusive display: ctest runs test suites whose name ends in "OnScreen" one at a time
//           (RESOURCE_LOCK x_display). Every test that puts a window on the display or
//           moves the pointer belongs in such a suite, and parks the pointer
//           (parkPointer) where no window is put before it ends; OnScreen does that.
//           The shared main interns the window-manager atoms that a bare X server
//           lacks (TestDisplay.h); without them JUCE cannot open a window there.

#include "widgets/lookandfeel/VeskLibLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

namespace juce
{
    /** Lets GoogleTest print colours as "ff8c2323 (140, 35, 35, 255)". */
    void PrintTo (const Colour& colour, std::ostream* os);

    /** Texts print as texts, not as bytes. */
    void PrintTo (const String& text, std::ostream* os);
    void PrintTo (const StringArray& texts, std::ostream* os);
}

namespace kestrune::test
{

struct LibraryColourId
{
    int id;
    const char* name;
};

/** Every colour id of the widget library, with its qualified name. */
const std::vector<LibraryColourId>& getLibraryColourIds();

/** JUCE's look-and-feel V4 plus the library drawing, with every library colour id
    set to its own distinct opaque colour. */
class TestLookAndFeel : public juce::LookAndFeel_V4,
                        public vesk::VeskLibLookAndFeel
{
public:
    TestLookAndFeel();

    /** The colour every TestLookAndFeel holds for a library colour id; transparent
        black for an id that is not the library's. */
    static juce::Colour colourFor (int colourId);
};

//==============================================================================
/** Draws the component and its children, as a window would show it. */
juce::Image renderComponent (juce::Component& component);

/** The pixel at (x, y); transparent black outside the image. */
juce::Colour pixelAt (const juce::Image& image, int x, int y);

/** Whether two colours differ by at most tolerance in each of red, green and blue. */
inline bool isNear (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** <build>/test-images, created on first use. */
juce::File getTestImageFolder();

/** Writes the image as <Suite>.<Test>[-suffix].png into the test-image folder. */
juce::File saveTestImage (const juce::Image& image, const juce::String& suffix = {});

/** renderComponent, then saveTestImage. */
juce::Image renderAndSave (juce::Component& component, const juce::String& suffix = {});

//==============================================================================
/** Runs the timer's callback as often as that many intervals would. */
void tickTimer (juce::Timer& timer, int times = 1);

//==============================================================================
/** A mouse event of the main mouse source at a position local to the target. */
juce::MouseEvent makeMouseEvent (juce::Component& target, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = {}, int numberOfClicks = 1);

void sendMouseEnter (juce::Component& target, juce::Point<float> position);
void sendMouseMove (juce::Component& target, juce::Point<float> position);
void sendMouseExit (juce::Component& target, juce::Point<float> position);
void sendMouseDown (juce::Component& target, juce::Point<float> position,
                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
void sendMouseUp (juce::Component& target, juce::Point<float> position,
                  juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);
void sendMouseDrag (juce::Component& target, juce::Point<float> position,
                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);

/** Mouse down, then mouse up, at one position. */
void sendClick (juce::Component& target, juce::Point<float> position,
                juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);

//==============================================================================
/** Runs the message loop until the condition holds; false when it did not within
    the time. By default a minute, which a loaded machine never needs: it only
    proves that nothing hangs. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 60000);

/** Moves the X pointer to a screen position and runs the message loop until the main
    mouse source reports the expected component under it; false after a minute. */
bool movePointerTo (juce::Point<int> screenPosition, juce::Component* expectedUnderMouse);

/** Moves the X pointer to the screen's bottom-right corner, where no test puts a window. */
void parkPointer();

/** Shows a component as a window of its own on the X display for its lifetime and
    delivers mouse events through that window. Positions are local to the component.
    Declare it after the component, so the window closes first. Only for tests in a
    suite whose name ends in "OnScreen". */
class OnScreen
{
public:
    explicit OnScreen (juce::Component& component, juce::Point<int> screenTopLeft = { 100, 100 });
    ~OnScreen();

    juce::ComponentPeer& getPeer() const;

    /** The pointer moves to the position (dragging while a button is held). */
    void moveTo (juce::Point<float> position);
    void press (juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void release (juce::Point<float> position);
    void click (juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void doubleClick (juce::Point<float> position);
    void dragTo (juce::Point<float> from, juce::Point<float> to, int steps = 4);

    /** The pointer leaves the window. */
    void leave();

private:
    void send (juce::Point<float> position, juce::ModifierKeys modifiers);

    juce::Component& component;
    juce::int64 clock;

    JUCE_DECLARE_NON_COPYABLE (OnScreen)
};

} // namespace kestrune::test
