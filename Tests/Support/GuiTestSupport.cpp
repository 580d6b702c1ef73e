/*
 * Implements the shared GUI test helpers: GoogleTest printers for JUCE colours and texts, a
 * look-and-feel that gives each library colour id its own colour, software snapshots saved as PNG
 * files, direct calls into one component's mouse handlers, and mouse delivery through a real
 * window on the display. The direct senders each build one MouseEvent with makeMouseEvent and skip
 * JUCE's dispatch. OnScreen instead hands events to the window's peer, with its own advancing
 * clock and JUCE's global current modifiers, so its press, release, click and drag calls build on
 * one another in the order they are made. runMessageLoopUntil is what both showing a window and
 * moving the pointer wait on.
 */
#include "GuiTestSupport.h"
#include "TestDisplay.h"
#include "TestEnvironment.h"

#include "widgets/analyser/SpectrumAnalyser.h"
#include "widgets/meters/CorrelationMeter.h"
#include "widgets/meters/GonioMeter.h"
#include "widgets/meters/LevelMeter.h"
#include "widgets/panels/TooltipPanel.h"

#include <gtest/gtest.h>


namespace juce
{
    // The channels are cast to int because they are single bytes, which a stream would otherwise
    // print as characters.
    void PrintTo (const Colour& colour, std::ostream* os)
    {
        *os << colour.toString() << " (" << (int) colour.getRed() << ", " << (int) colour.getGreen() << ", "
            << (int) colour.getBlue() << ", " << (int) colour.getAlpha() << ")";
    }

    void PrintTo (const String& text, std::ostream* os)
    {
        *os << "\"" << text << "\"";
    }

    void PrintTo (const StringArray& texts, std::ostream* os)
    {
        *os << "{ ";

        // The last element is found by address and followed by a space, every other one by a
        // comma, so {"a","b"} prints as { "a", "b" } and an empty array as "{ }".
        for (const auto& text : texts)
        {
            PrintTo (text, os);
            *os << (&text == &texts.getReference (texts.size() - 1) ? " " : ", ");
        }

        *os << "}";
    }
}

namespace kestrune::test
{

// Pairs the id, cast to int, with its own spelling, so a failing test can name the colour id it
// means.
#define KESTRUNE_LIBRARY_COLOUR(qualifiedName) LibraryColourId { (int) qualifiedName, #qualifiedName }

const std::vector<LibraryColourId>& getLibraryColourIds()
{
    // Built once, on the first call; colourFor derives each colour from the position in this
    // table, so inserting or reordering an entry changes the colour of every entry after it.
    static const std::vector<LibraryColourId> ids {
        KESTRUNE_LIBRARY_COLOUR (vesk::Panel::backgroundColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::Panel::outlineColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::TooltipPanel::idleTextColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::SpectrumAnalyser::backgroundColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::SpectrumAnalyser::outlineColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::SpectrumAnalyser::gridColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::SpectrumAnalyser::labelColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::GonioMeter::backgroundColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::GonioMeter::traceColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::GonioMeter::guideColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::CorrelationMeter::inPhaseColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::CorrelationMeter::outOfPhaseColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::CorrelationMeter::middleColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::CorrelationMeter::textColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::CorrelationMeter::backgroundColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::LevelMeter::backgroundColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::LevelMeter::barColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::LevelMeter::peakColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::LevelMeter::clipColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::ScaleEditor::buttonOnColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::ScaleEditor::buttonOffColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::ScaleEditor::whiteKeyColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::ScaleEditor::blackKeyColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::ScaleEditor::outlineColourId),
        KESTRUNE_LIBRARY_COLOUR (vesk::ScaleEditor::backgroundColourId),
    };

    return ids;
}

#undef KESTRUNE_LIBRARY_COLOUR

TestLookAndFeel::TestLookAndFeel()
{
    // colourFor is called for each id, so every TestLookAndFeel holds the same colours.
    for (const auto& entry : getLibraryColourIds())
        setColour (entry.id, colourFor (entry.id));
}

// Linear search for the id; its index i alone picks the colour, and with a duplicate id the first
// entry wins.
juce::Colour TestLookAndFeel::colourFor (int colourId)
{
    const auto& ids = getLibraryColourIds();
    const auto count = (int) ids.size();

    for (int i = 0; i < count; ++i)
    {
        if (ids[(size_t) i].id != colourId)
            continue;

        // Hues interleaved round the circle and three brightness steps keep neighbours in
        // the table far apart; none is near black (unset ids) or white (JUCE's label text).
        const auto hue = (float) ((i * 7) % count) / (float) count;
        const auto saturation = i % 2 == 0 ? 0.75f : 0.6f;
        const float brightness[] = { 0.55f, 0.85f, 0.7f };
        return juce::Colour::fromHSV (hue, saturation, brightness[i % 3], 1.0f);
    }

    // An id that is not in the table gets a default Colour, which is transparent black.
    return {};
}

//==============================================================================
juce::Image renderComponent (juce::Component& component)
{
    // The true argument includes children in the snapshot, and scale 1 makes one image pixel per
    // local unit.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    // Coordinates outside the image return transparent black instead of reaching getPixelAt.
    if (! image.getBounds().contains (x, y))
        return {};

    return image.getPixelAt (x, y);
}

juce::File getTestImageFolder()
{
    // The folder is created on each call; an existing folder is left as it is.
    const auto folder = fileAt (KESTRUNE_TEST_IMAGE_DIR);
    folder.createDirectory();
    return folder;
}

juce::File saveTestImage (const juce::Image& image, const juce::String& suffix)
{
    // Outside a running test there is no test info, so the file is named "no-test".
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto name = info != nullptr ? juce::String (info->test_suite_name()) + "." + info->name()
                                : juce::String ("no-test");

    if (suffix.isNotEmpty())
        name << "-" << suffix;

    // Slashes, backslashes and spaces become underscores, so "Inst/Suite.Case/0" with suffix "on"
    // is saved as "Inst_Suite.Case_0-on.png".
    const auto file = getTestImageFolder().getChildFile (name.replaceCharacters ("/\\ ", "___") + ".png");
    // JUCE's FileOutputStream appends to an existing file, so the last run's image is deleted
    // first.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    // A write that fails is reported as a non-fatal failure; the file is still returned.
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        ADD_FAILURE() << "could not write " << file.getFullPathName();

    return file;
}

juce::Image renderAndSave (juce::Component& component, const juce::String& suffix)
{
    auto image = renderComponent (component);
    saveTestImage (image, suffix);
    return image;
}

//==============================================================================
void tickTimer (juce::Timer& timer, int times)
{
    // Zero or a negative count runs no callback.
    for (int i = 0; i < times; ++i)
        timer.timerCallback();
}

//==============================================================================
juce::MouseEvent makeMouseEvent (juce::Component& target, juce::Point<float> position,
                                 juce::ModifierKeys modifiers, int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The position also serves as the mouse-down position and one time stamp serves both, so even
    // a drag event from sendMouseDrag reports no distance from its start, and the final false says
    // it was not dragged.
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, position, now,
             numberOfClicks, false };
}

void sendMouseEnter (juce::Component& target, juce::Point<float> position)
{
    target.mouseEnter (makeMouseEvent (target, position));
}

void sendMouseMove (juce::Component& target, juce::Point<float> position)
{
    target.mouseMove (makeMouseEvent (target, position));
}

void sendMouseExit (juce::Component& target, juce::Point<float> position)
{
    target.mouseExit (makeMouseEvent (target, position));
}

void sendMouseDown (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    target.mouseDown (makeMouseEvent (target, position, modifiers));
}

void sendMouseUp (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    target.mouseUp (makeMouseEvent (target, position, modifiers));
}

void sendMouseDrag (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    target.mouseDrag (makeMouseEvent (target, position, modifiers));
}

void sendClick (juce::Component& target, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    // No mouseEnter is sent, and the click count stays 1.
    sendMouseDown (target, position, modifiers);
    sendMouseUp (target, position, modifiers);
}

//==============================================================================
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The condition is checked before the deadline, so one that already holds returns true without
    // running the loop, while a timeout of 0 fails at once on one that does not.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        // The loop runs in 5 ms slices so the condition is checked again often.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

namespace
{
    void warpPointer (juce::Point<int> screenPosition)
    {
        warpTestPointer (screenPosition.x, screenPosition.y);
    }
}

bool movePointerTo (juce::Point<int> screenPosition, juce::Component* expectedUnderMouse)
{
    // A warp onto the pointer's own position reports no motion: step beside it first.
    warpPointer (screenPosition + juce::Point<int> (1, 1));
    // This second warp lands on the target after the step beside it.
    warpPointer (screenPosition);

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // Waits up to runMessageLoopUntil's default minute.
    return runMessageLoopUntil ([&] { return source.getComponentUnderMouse() == expectedUnderMouse; });
}

void parkPointer()
{
    // Nothing happens when there is no primary display; subtracting (1, 1) keeps the pointer on
    // the last pixel inside the display area.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        warpPointer (display->totalArea.getBottomRight() - juce::Point<int> (1, 1));
}

//==============================================================================
OnScreen::OnScreen (juce::Component& c, juce::Point<int> screenTopLeft)
    : component (c), clock (juce::Time::currentTimeMillis())
{
    component.setTopLeftPosition (screenTopLeft);
    component.addToDesktop (0);
    component.setVisible (true);
    // Returns only once JUCE reports the window showing, so events sent after construction reach a
    // real peer.
    runMessageLoopUntil ([this] { return component.isShowing(); });
}

OnScreen::~OnScreen()
{
    // Cleared so held buttons or keys do not carry over into the next test; the pointer then
    // leaves the window, is parked and the window is removed, in that order.
    juce::ModifierKeys::currentModifiers = {};
    leave();
    parkPointer();
    component.removeFromDesktop();
}

juce::ComponentPeer& OnScreen::getPeer() const
{
    // Valid only while the component is on the desktop, which the constructor and destructor
    // ensure for this object's lifetime.
    return *component.getPeer();
}

void OnScreen::send (juce::Point<float> position, juce::ModifierKeys modifiers)
{
    // Each event is 20 ms after the last; the global modifiers are set first so handlers reading
    // them see what the event carries.
    clock += 20;
    juce::ModifierKeys::currentModifiers = modifiers;
    getPeer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, clock);
}

void OnScreen::moveTo (juce::Point<float> position)
{
    send (position, juce::ModifierKeys::currentModifiers);
}

void OnScreen::press (juce::Point<float> position, juce::ModifierKeys buttons)
{
    // The buttons are added to the current modifiers, so keys and buttons already held stay held.
    send (position, juce::ModifierKeys::currentModifiers.withFlags (buttons.getRawFlags()));
}

void OnScreen::release (juce::Point<float> position)
{
    // Clears every mouse button, whichever was pressed.
    send (position, juce::ModifierKeys::currentModifiers.withoutMouseButtons());
}

void OnScreen::click (juce::Point<float> position, juce::ModifierKeys buttons)
{
    // Far enough from any earlier click that JUCE does not count a double click.
    clock += 1000;
    press (position, buttons);
    release (position);
}

void OnScreen::doubleClick (juce::Point<float> position)
{
    // The second press comes only 20 ms after the first release, at the same position, so JUCE
    // counts it as the second click.
    click (position);
    press (position);
    release (position);
}

void OnScreen::dragTo (juce::Point<float> from, juce::Point<float> to, int steps)
{
    clock += 1000;
    press (from);

    // Moves are evenly spaced and the last lands on the target: from (0, 0) to (40, 0) in 4 steps
    // visits x = 10, 20, 30 and 40; steps of 0 makes no moves.
    for (int i = 1; i <= steps; ++i)
        moveTo (from + (to - from) * ((float) i / (float) steps));

    release (to);
}

void OnScreen::leave()
{
    // (-1, -1) lies outside the component's local bounds, so JUCE sees the pointer leave it.
    send ({ -1.0f, -1.0f }, juce::ModifierKeys::currentModifiers.withoutMouseButtons());
}

} // namespace kestrune::test
