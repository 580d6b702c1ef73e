#include <gtest/gtest.h>

#include "StandaloneWindowSupport.h"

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
    EXPECT_EQ (window->getPosition(), juce::Point<int> (800 - window->getWidth() / 2, 600 - window->getHeight() / 2));
    EXPECT_FALSE (window->isResizable()) << "the product editor has a fixed size";
}

namespace
{
    struct PositionCase
    {
        const char* description;
        juce::var storedX, storedY;   // void: not stored
        std::function<juce::Point<int> (int w, int h, int x, int y)> expected;
        friend std::ostream& operator<< (std::ostream& os, const PositionCase& c) { return os << c.description; }
    };

    juce::Point<int> centred (int w, int h, int, int) { return { 800 - w / 2, 600 - h / 2 }; }
    juce::Point<int> unchanged (int, int, int x, int y) { return { x, y }; }
}

class StoredWindowPositionOnScreen : public ::testing::TestWithParam<PositionCase> {};

TEST_P (StoredWindowPositionOnScreen, IsKeptInsideTheUserArea)
{
    const auto& c = GetParam();
    juce::PropertySet settings;

    if (! c.storedX.isVoid())
        settings.setValue ("windowX", c.storedX);

    if (! c.storedY.isVoid())
        settings.setValue ("windowY", c.storedY);

    auto window = makeWindow (&settings);
    const auto expected = c.expected (window->getWidth(), window->getHeight(), (int) c.storedX, (int) c.storedY);

    EXPECT_EQ (window->getPosition(), expected);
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
    window->setBounds (window->getX(), window->getY(), 2000, window->getHeight());

    EXPECT_EQ (window->getInitialWindowBounds().getX(), 0);
}

TEST (StandaloneWindowOnScreen, StoresItsPositionWhenItGoes)
{
    juce::PropertySet settings;
    auto window = makeWindow (&settings);
    window->setTopLeftPosition (210, 140);
    window = nullptr;

    EXPECT_EQ (settings.getIntValue ("windowX"), 210);
    EXPECT_EQ (settings.getIntValue ("windowY"), 140);
    EXPECT_TRUE (settings.containsKey ("audioSetup")) << "the holder saved the devices";
}

TEST (StandaloneWindowOnScreen, ResetKeepsThePositionButForgetsThePluginState)
{
    juce::PropertySet settings;
    auto window = makeWindow (&settings);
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

    useProcessor (*window, std::make_unique<ScaledEditorProcessor> (1.0f, false));
    EXPECT_FALSE (window->isResizable());

    useProcessor (*window, std::make_unique<ScaledEditorProcessor> (1.0f, true));
    EXPECT_TRUE (window->isResizable());
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), 0) << "the window's constrainer has no limits of its own";
}

// Dragging the window's left edge: the editor's own rules decide the size, the
// right edge stays where it was.
TEST (StandaloneConstrainerOnScreen, ResizingFollowsTheEditorsRulesAndKeepsTheFarEdge)
{
    juce::PropertySet settings;
    auto window = makeWindow (&settings);
    useProcessor (*window, std::make_unique<ScaledEditorProcessor> (1.0f, true));

    auto* editor = contentOf (*window).getEditor();
    editor->getConstrainer()->setSizeLimits (300, 200, 800, 600);

    auto* constrainer = window->getConstrainer();
    const auto previous = window->getBounds();
    auto bounds = previous.withLeft (previous.getX() - 500);

    constrainer->checkBounds (bounds, previous, { 0, 0, 1600, 1200 }, false, true, false, false);

    const auto border = window->getContentComponentBorder();
    EXPECT_EQ (bounds.getWidth(), 800 + border.getLeftAndRight());
    EXPECT_EQ (bounds.getRight(), previous.getRight());
    EXPECT_EQ (bounds.getY(), previous.getY());

    auto shrunk = previous.withBottom (previous.getY() + 50);
    constrainer->checkBounds (shrunk, previous, { 0, 0, 1600, 1200 }, false, false, true, false);
    EXPECT_EQ (shrunk.getHeight(), 200 + border.getTopAndBottom());
    EXPECT_EQ (shrunk.getY(), previous.getY());
}

namespace
{
    struct ScaleCase
    {
        float scale;
        bool setLater;
        friend std::ostream& operator<< (std::ostream& os, const ScaleCase& c)
        {
            return os << "scale " << c.scale << (c.setLater ? " set on the open editor" : " from the start");
        }
    };
}

class ScaledEditorPlacementOnScreen : public ::testing::TestWithParam<ScaleCase> {};

TEST_P (ScaledEditorPlacementOnScreen, IsWhollyVisibleRightBelowTheStrip)
{
    const auto& c = GetParam();
    juce::PropertySet settings;
    auto window = makeWindow (&settings);
    useProcessor (*window, std::make_unique<ScaledEditorProcessor> (c.setLater ? 1.0f : c.scale));

    auto& content = contentOf (*window);
    auto* editor = content.getEditor();

    if (c.setLater)
        editor->setTransform (juce::AffineTransform::scale (c.scale));

    const auto area = content.getLocalArea (editor, editor->getLocalBounds().toFloat());

    EXPECT_NEAR (area.getX(), 0.0f, 0.5f);
    EXPECT_GE (area.getY(), 100.0f) << "the editor never covers the strip";
    EXPECT_LT (area.getY(), 100.0f + c.scale) << "and starts right below it";
    EXPECT_NEAR (area.getWidth(), ScaledTestEditor::width * c.scale, 0.01f);
    EXPECT_NEAR (area.getHeight(), ScaledTestEditor::height * c.scale, 0.01f);
    EXPECT_LE (area.getBottom(), (float) content.getHeight()) << "its bottom is visible";
    EXPECT_LT ((float) content.getHeight() - area.getBottom(), 1.0f) << "and the window ends with it";
    EXPECT_EQ (window->getHeight(), content.getHeight());
    EXPECT_EQ (window->getWidth(), content.getWidth());

    const auto image = content.createComponentSnapshot (content.getLocalBounds());
    saveTestImage (image, "scaled-editor-" + juce::String (c.scale) + (c.setLater ? "-later" : ""));

    const auto middle = content.getWidth() / 2;
    EXPECT_NE (image.getPixelAt (middle, 99), ScaledTestEditor::bodyColour) << "the strip's last row is the strip's";
    EXPECT_EQ (image.getPixelAt (middle, 102), ScaledTestEditor::bodyColour) << "the editor starts at the strip";
    EXPECT_EQ (image.getPixelAt (middle, content.getHeight() - 1), ScaledTestEditor::bottomColour)
        << "the editor's bottom strip is on screen";
}

INSTANTIATE_TEST_SUITE_P (Scales, ScaledEditorPlacementOnScreen, ::testing::Values (
    ScaleCase { 0.5f, false }, ScaleCase { 1.5f, false }, ScaleCase { 2.0f, false },
    ScaleCase { 0.5f, true }, ScaleCase { 1.5f, true }, ScaleCase { 2.0f, true }));
