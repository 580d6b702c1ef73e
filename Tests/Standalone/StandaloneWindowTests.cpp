/*
 * Checks the StandaloneWindow on the test display, always built through makeWindow on a fake
 * device and an in-memory PropertySet. Where the window opens: centred, or at a stored position
 * kept inside the 1600 by 1200 user area. What it stores when it goes, and what a reset keeps.
 * When it may be resized, and how its constrainer defers to the editor's size limits. A
 * parameterised fixture also writes the user's scale to the plug-in settings file, either before
 * the window opens or while it is open. It then checks the editor's place below the strip by
 * geometry and by pixels of a snapshot.
 */
#include <gtest/gtest.h>

#include "StandaloneWindowSupport.h"
#include "VorleAudioProcessorEditor.h"
#include "kestrune_module/services/SettingsFile.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    // The virtual display: 1600 x 1200, no window manager, so no reserved areas.
    const juce::Rectangle<int> userArea { 0, 0, 1600, 1200 };
}

TEST (StandaloneWindowOnScreen, OpensCentredOnTheMainDisplayAtTheSizeOfItsContent)
{
    ASSERT_EQ (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea, userArea);

    juce::PropertySet settings;
    auto window = makeWindow (&settings);
    auto& content = contentOf (*window);

    EXPECT_EQ (window->getName(), "Vorle");
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getWidth(), content.getWidth());
    EXPECT_EQ (window->getHeight(), content.getHeight());
    // Centred on the user area's middle: a window 670 wide would start at x 465.
    EXPECT_EQ (window->getPosition(), juce::Point<int> (800 - window->getWidth() / 2, 600 - window->getHeight() / 2));
    EXPECT_FALSE (window->isResizable()) << "the product editor has a fixed size";
}

namespace
{
    // The window's expected position, worked out from its actual size and the stored values.
    // Stored values are given so that they work out to 0 when they are void.
    struct PositionCase
    {
        const char* description;
        juce::var storedX, storedY;   // void: not stored
        std::function<juce::Point<int> (int w, int h, int x, int y)> expected;
        friend std::ostream& operator<< (std::ostream& os, const PositionCase& c) { return os << c.description; }
    };

    // The middle of the user area minus half the window; the stored values are ignored.
    juce::Point<int> centred (int w, int h, int, int) { return { 800 - w / 2, 600 - h / 2 }; }
    juce::Point<int> unchanged (int, int, int x, int y) { return { x, y }; }
}

class StoredWindowPositionOnScreen : public ::testing::TestWithParam<PositionCase> {};

TEST_P (StoredWindowPositionOnScreen, IsKeptInsideTheUserArea)
{
    const auto& c = GetParam();
    juce::PropertySet settings;

    // Only the coordinates a case gives are written, so "none stored" leaves both keys absent.
    if (! c.storedX.isVoid())
        settings.setValue ("windowX", c.storedX);

    if (! c.storedY.isVoid())
        settings.setValue ("windowY", c.storedY);

    auto window = makeWindow (&settings);
    const auto expected = c.expected (window->getWidth(), window->getHeight(), (int) c.storedX, (int) c.storedY);

    EXPECT_EQ (window->getPosition(), expected);
    // The bounds the window computes for its start must agree with where it really opened.
    EXPECT_EQ (window->getInitialWindowBounds().getPosition(), expected);
}

INSTANTIATE_TEST_SUITE_P (Positions, StoredWindowPositionOnScreen, ::testing::Values (
    PositionCase { "none stored", {}, {}, centred },
    PositionCase { "only x stored as -100", 500, -100, centred },
    PositionCase { "only y stored as -100", -100, 500, centred },
    PositionCase { "inside the user area", 120, 80, unchanged },
    PositionCase { "beyond the right edge", 5000, 80, [] (int w, int, int, int y) { return juce::Point<int> (1600 - w, y); } },
    PositionCase { "below the bottom edge", 120, 1190, [] (int, int h, int x, int) { return juce::Point<int> (x, 1200 - h); } },
    PositionCase { "left of the screen", -50, 80, [] (int, int, int, int y) { return juce::Point<int> (0, y); } },
    PositionCase { "above the screen", 120, -5, [] (int, int, int x, int) { return juce::Point<int> (x, 0); } }));

TEST (StandaloneWindowOnScreen, AWindowWiderThanTheUserAreaStartsAtItsLeftEdge)
{
    juce::PropertySet settings;
    settings.setValue ("windowX", 300);
    settings.setValue ("windowY", 40);

    auto window = makeWindow (&settings);
    // At 2000 wide the window cannot fit in 1600 at all, so its start is pinned to the left edge
    // rather than to 1600 - 2000.
    window->setBounds (window->getX(), window->getY(), 2000, window->getHeight());

    EXPECT_EQ (window->getInitialWindowBounds().getX(), 0);
}

TEST (StandaloneWindowOnScreen, StoresItsPositionWhenItGoes)
{
    juce::PropertySet settings;
    auto window = makeWindow (&settings);
    window->setTopLeftPosition (210, 140);
    // Destroying the window is what writes its position and the holder's device setup into the
    // settings.
    window = nullptr;

    EXPECT_EQ (settings.getIntValue ("windowX"), 210);
    EXPECT_EQ (settings.getIntValue ("windowY"), 140);
    EXPECT_TRUE (settings.containsKey ("audioSetup")) << "the holder saved the devices";
}

TEST (StandaloneWindowOnScreen, OffersOnlyTheDeviceTypeItIsGivenAndKeepsItThroughAReset)
{
    juce::PropertySet settings;
    auto window = makeWindow (&settings, std::make_unique<FakeAudioDeviceType>());
    // The reset must build its device manager again from the same single type, not from the
    // system's types.
    window->resetToDefaultState();
    auto& devices = window->getPluginHolder()->deviceManager;

    ASSERT_EQ (devices.getAvailableDeviceTypes().size(), 1);
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "Fake");
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (devices.getCurrentAudioDevice()->getName(), FakeAudioDeviceType::deviceName);
}

TEST (StandaloneWindowOnScreen, ResetKeepsThePositionButForgetsThePluginState)
{
    juce::PropertySet settings;
    auto window = makeWindow (&settings);
    // Saves the plug-in state first, so the reset has a key to remove.
    window->getPluginHolder()->savePluginState();
    settings.setValue ("windowX", 33);
    settings.setValue ("windowY", 44);

    window->resetToDefaultState();

    EXPECT_FALSE (settings.containsKey ("filterState"));
    EXPECT_EQ (settings.getIntValue ("windowX"), 33);
    EXPECT_EQ (settings.getIntValue ("windowY"), 44);
    EXPECT_NE (contentOf (*window).getEditor(), nullptr);
}

TEST (StandaloneWindowOnScreen, IsResizableExactlyWhenTheEditorIs)
{
    juce::PropertySet settings;
    auto window = makeWindow (&settings);

    useProcessor (*window, std::make_unique<TestEditorProcessor> (false));
    EXPECT_FALSE (window->isResizable());

    useProcessor (*window, std::make_unique<TestEditorProcessor> (true));
    EXPECT_TRUE (window->isResizable());
    // A minimum of 0 shows the window adds no limit; the editor's constrainer decides.
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 0) << "the window's constrainer has no limits of its own";
}

// Dragging the window's left edge: the editor's own rules decide the size, the
// right edge stays where it was.
TEST (StandaloneConstrainerOnScreen, ResizingFollowsTheEditorsRulesAndKeepsTheFarEdge)
{
    juce::PropertySet settings;
    auto window = makeWindow (&settings);
    useProcessor (*window, std::make_unique<TestEditorProcessor> (true));

    auto* editor = contentOf (*window).getEditor();
    editor->getConstrainer()->setSizeLimits (300, 200, 800, 600);

    auto* constrainer = window->getConstrainer();
    const auto previous = window->getBounds();
    auto bounds = previous.withLeft (previous.getX() - 500);

    // The flags say that only the left edge moves. The 500 px pull is capped at the editor's
    // maximum of 800 plus the window's border, and the right edge stays put.
    constrainer->checkBounds (bounds, previous, { 0, 0, 1600, 1200 }, false, true, false, false);

    const auto border = window->getContentComponentBorder();
    EXPECT_EQ (bounds.getWidth(), 800 + border.getLeftAndRight());
    EXPECT_EQ (bounds.getRight(), previous.getRight());
    EXPECT_EQ (bounds.getY(), previous.getY());

    auto shrunk = previous.withBottom (previous.getY() + 50);
    // Only the bottom moves, towards 50 px tall, and the editor's minimum of 200 plus the border
    // applies while the top stays put.
    constrainer->checkBounds (shrunk, previous, { 0, 0, 1600, 1200 }, false, false, true, false);
    EXPECT_EQ (shrunk.getHeight(), 200 + border.getTopAndBottom());
    EXPECT_EQ (shrunk.getY(), previous.getY());
}

namespace
{
    struct ScaleCase
    {
        float scale;
        bool changedWhileOpen;
        friend std::ostream& operator<< (std::ostream& os, const ScaleCase& c)
        {
            return os << "scale " << c.scale << (c.changedWhileOpen ? " chosen while the window is open" : " from the start");
        }
    };

    const struct
    {
        // Pixel colours the default theme is expected to paint for the strip and for the editor's
        // panels.
        juce::Colour background { 0xff171b1f }, panel { 0xff32363a };
    } defaultTheme;

    void storeUserScale (float scale)
    {
        SettingsFile::getFile().getParentDirectory().createDirectory();
        juce::PropertiesFile file (SettingsFile::getFile(), SettingsFile::getOptions());
        file.setValue ("scale", scale);
        // saveIfNeeded writes because a value was just set; a failure ends only this helper.
        ASSERT_TRUE (file.saveIfNeeded());
    }
}

// The product's editor at the user's scale, set in the settings file it reads
// at start and listens to afterwards.
class ScaledEditorPlacementOnScreen : public ::testing::TestWithParam<ScaleCase>
{
protected:
    void SetUp() override
    {
        // Presets are installed so the editor opens without the missing-presets toast, which would
        // otherwise show in the snapshot.
        installFactoryPresets();

        // Cases chosen from the start store the scale before the window reads the file. The others
        // change it later, through the processor's settings.
        if (! GetParam().changedWhileOpen)
            storeUserScale (GetParam().scale);

        window = makeWindow (&settings);
    }

    void TearDown() override
    {
        window = nullptr;
        // Deleting the plug-in file keeps one case's scale from being read by the next.
        SettingsFile::getFile().deleteFile();
    }

    juce::PropertySet settings;
    std::unique_ptr<StandaloneWindow> window;
};

TEST_P (ScaledEditorPlacementOnScreen, IsWhollyVisibleRightBelowTheStrip)
{
    const auto& c = GetParam();
    auto& content = contentOf (*window);
    auto* editor = dynamic_cast<VorleAudioProcessorEditor*> (content.getEditor());
    ASSERT_NE (editor, nullptr);

    if (c.changedWhileOpen)
    {
        // The new value reaches the editor through a listener, which runs only when pending
        // messages are dispatched.
        editor->kestruneProcessor.getSettings().setValue ("scale", c.scale);
        dispatchPendingMessages();
    }

    EXPECT_FLOAT_EQ (editor->getTotalScale(), c.scale);
    // The editor's bounds mapped into the content's coordinates, scale included.
    const auto area = content.getLocalArea (editor, editor->getLocalBounds().toFloat());

    EXPECT_NEAR (area.getX(), 0.0f, 0.5f);
    EXPECT_GE (area.getY(), 100.0f) << "the editor never covers the strip";
    // The top may fall anywhere from y 100 up to, but not including, 100 + scale: at scale 2.0,
    // from 100 to below 102.
    EXPECT_LT (area.getY(), 100.0f + c.scale) << "and starts right below it";
    EXPECT_NEAR (area.getWidth(), VorleAudioProcessorEditor::editorWidth * c.scale, 0.01f);
    EXPECT_NEAR (area.getHeight(), VorleAudioProcessorEditor::editorHeight * c.scale, 0.01f);
    EXPECT_LE (area.getBottom(), (float) content.getHeight()) << "its bottom is visible";
    EXPECT_LT ((float) content.getHeight() - area.getBottom(), 1.0f) << "and the window ends with it";
    EXPECT_EQ (window->getHeight(), content.getHeight());
    EXPECT_EQ (window->getWidth(), content.getWidth());
    EXPECT_FALSE (window->isResizable()) << "the product editor has a fixed size at every scale";

    const auto image = content.createComponentSnapshot (content.getLocalBounds());
    saveTestImage (image, "scale-" + juce::String (c.scale) + (c.changedWhileOpen ? "-changed" : ""));

    // Points of the editor's top bar and tooltip strip, away from their text and edges.
    const auto pixelOfEditor = [&] (int x, int y)
    {
        const auto point = content.getLocalPoint (editor, juce::Point<int> (x, y));
        return image.getPixelAt (point.x, point.y);
    };

    // Row 99, the last row above the editor, must still show the strip's background.
    EXPECT_EQ (image.getPixelAt (content.getWidth() / 2, 99), defaultTheme.background) << "the strip's last row is the strip's";
    EXPECT_EQ (pixelOfEditor (4, 4), defaultTheme.panel) << "the top bar starts at the strip";
    EXPECT_EQ (pixelOfEditor (VorleAudioProcessorEditor::editorWidth / 2, VorleAudioProcessorEditor::editorHeight - 8), defaultTheme.panel)
        << "the tooltip strip is on screen";
}

INSTANTIATE_TEST_SUITE_P (Scales, ScaledEditorPlacementOnScreen, ::testing::Values (
    ScaleCase { 0.5f, false }, ScaleCase { 1.0f, false }, ScaleCase { 1.5f, false }, ScaleCase { 2.0f, false },
    ScaleCase { 0.5f, true }, ScaleCase { 1.5f, true }, ScaleCase { 2.0f, true }));
