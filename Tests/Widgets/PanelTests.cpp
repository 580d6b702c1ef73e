/*
 * Checks vesk::Panel's layout and drawing: where header buttons and content lie, how the title
 * label follows the panel's name, and which pixels show outline, body and the separator under a
 * named header. The fixture gives the panel TestLookAndFeel, so each colour id maps to a known,
 * distinct colour, and clears it again in the destructor. Colours set on a single panel, and a
 * look-and-feel without panel drawing, are checked against the same pixels.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "widgets/panels/Panel.h"

using namespace kestrune::test;

namespace
{
    // These are computed once from TestLookAndFeel::colourFor, the same mapping the fixture's
    // look-and-feel uses, so pixels can be compared without a look-and-feel instance.
    const juce::Colour outline = TestLookAndFeel::colourFor (vesk::Panel::outlineColourId);
    const juce::Colour background = TestLookAndFeel::colourFor (vesk::Panel::backgroundColourId);

    struct PanelTest : ::testing::Test
    {
        PanelTest() { panel.setLookAndFeel (&lookAndFeel); }
        ~PanelTest() override { panel.setLookAndFeel (nullptr); }

        // The separator line is drawn in the label text colour, which is what the pixel checks
        // below compare against.
        juce::Colour separator() const { return lookAndFeel.findColour (juce::Label::textColourId); }

        // The title is the panel's first child component, and the tests reach it through this
        // cast.
        juce::Label& title() { return *dynamic_cast<juce::Label*> (panel.getChildComponent (0)); }

        TestLookAndFeel lookAndFeel;
        vesk::Panel panel;
    };

    struct HeaderButtonCase
    {
        bool relativeToParent;
        int index;
        juce::Rectangle<int> expected;
    };

    struct ContentCase
    {
        const char* name;
        int width, height;
        juce::Rectangle<int> expected;
    };
}

TEST_F (PanelTest, HeaderButtonsStepLeftFromTheRightMarginAndFollowThePanelsPosition)
{
    panel.setBounds (0, 38, 308, 200);

    // Buttons are 25 x 20 at y 15. The first sits at x 263, which is 308 - 20 - 25, and each
    // further one steps 30 to the left. Index -1 gives the same bounds as index 0. Relative to the
    // parent, y adds the panel's top of 38: 15 + 38 = 53.
    const HeaderButtonCase cases[] = {
        { false, 0,  { 263, 15, 25, 20 } },
        { false, 1,  { 233, 15, 25, 20 } },
        { false, 2,  { 203, 15, 25, 20 } },
        { false, -1, { 263, 15, 25, 20 } },
        { true, 0,   { 263, 53, 25, 20 } },
        { true, 1,   { 233, 53, 25, 20 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (panel.getHeaderButtonBounds (c.relativeToParent, c.index), c.expected)
            << "relative " << c.relativeToParent << ", index " << c.index;

    panel.setTopLeftPosition (12, 40);
    // After the move to 12, 40: x is 263 + 12 = 275 and y is 15 + 40 = 55.
    EXPECT_EQ (panel.getHeaderButtonBounds (true, 0), juce::Rectangle<int> (275, 55, 25, 20));
}

TEST_F (PanelTest, ContentLiesBelowTheHeaderOfANamedPanelAndIsNotClamped)
{
    // Content is inset 20 on every side, and a name moves its top down to 60. For 308 x 200 the
    // width is 308 - 40 = 268, and the height is 200 - 40 = 160 unnamed or 200 - 80 = 120 named.
    // Small panels give negative sizes rather than zero: 30 - 40 = -10 and 50 - 80 = -30.
    const ContentCase cases[] = {
        { "",     308, 200, { 20, 20, 268, 160 } },
        { "Tilt", 308, 200, { 20, 60, 268, 120 } },
        { "Tilt", 30,  50,  { 20, 60, -10, -30 } },
        { "",     30,  30,  { 20, 20, -10, -10 } },
    };

    for (const auto& c : cases)
    {
        panel.setName (c.name);
        panel.setSize (c.width, c.height);
        EXPECT_EQ (panel.getContentBounds(), c.expected) << "'" << c.name << "' " << c.width << " x " << c.height;
    }
}

TEST_F (PanelTest, TitleFollowsTheNameAndReachesTheRightEdge)
{
    // The title label stays visible even with empty text. The panel is opaque and has a cached
    // component image, which the rename test below depends on.
    EXPECT_TRUE (title().isVisible());
    EXPECT_TRUE (title().getText().isEmpty());
    EXPECT_EQ (title().getJustificationType(), juce::Justification::topLeft);
    EXPECT_FLOAT_EQ (title().getFont().getHeight(), 19.0f);
    EXPECT_TRUE (panel.isOpaque());
    EXPECT_NE (panel.getCachedComponentImage(), nullptr);

    panel.setSize (308, 200);
    // The title starts 20 in and is 288 wide, which is 308 - 20, so it runs to the panel's right
    // edge.
    EXPECT_EQ (title().getBounds(), juce::Rectangle<int> (20, 10, 288, 30));

    panel.setName ("Tilt");
    EXPECT_EQ (title().getText(), "Tilt");
    EXPECT_EQ (panel.getContentBounds().getY(), 60);

    panel.setName ("");
    EXPECT_TRUE (title().getText().isEmpty());
    EXPECT_EQ (panel.getContentBounds().getY(), 20);
}

TEST_F (PanelTest, NamedPanelDrawsFrameBodyAndSeparator)
{
    panel.setName ("Levels");
    panel.setSize (200, 120);
    const auto image = renderAndSave (panel);

    // Corners and edge midpoints are all outline, so the frame is one pixel wide all round.
    for (const auto& corner : { juce::Point<int> (0, 0), { 199, 0 }, { 0, 119 }, { 199, 119 }, { 100, 0 }, { 0, 60 } })
        EXPECT_EQ (pixelAt (image, corner.x, corner.y), outline) << corner.toString();

    EXPECT_EQ (pixelAt (image, 1, 1), background);
    EXPECT_EQ (pixelAt (image, 198, 118), background);
    EXPECT_EQ (pixelAt (image, 100, 80), background);

    // The separator lies at y 42 from x 20 to 179: 20 in from each side of a 200-wide panel. It is
    // one pixel high, since y 41 and y 43 are body.
    EXPECT_EQ (pixelAt (image, 20, 42), separator());
    EXPECT_EQ (pixelAt (image, 179, 42), separator());
    EXPECT_EQ (pixelAt (image, 19, 42), background);
    EXPECT_EQ (pixelAt (image, 180, 42), background);
    EXPECT_EQ (pixelAt (image, 100, 41), background);
    EXPECT_EQ (pixelAt (image, 100, 43), background);
}

TEST_F (PanelTest, UnnamedPanelDrawsNoSeparatorAndARenameShowsOrHidesItAtOnce)
{
    // Drawn inside a parent, as in an editor, so the panel's cached image is what shows.
    juce::Component editor;
    editor.setSize (200, 120);
    editor.addAndMakeVisible (panel);
    panel.setBounds (editor.getLocalBounds());

    // Each render goes through the parent, so a setName that did not redraw the panel's cached
    // image would still show the old separator state.
    auto image = renderAndSave (editor, "unnamed");
    EXPECT_EQ (pixelAt (image, 100, 42), background);

    panel.setName ("Tilt");
    image = renderAndSave (editor, "renamed");
    EXPECT_EQ (pixelAt (image, 100, 42), separator());

    panel.setName ("");
    image = renderComponent (editor);
    EXPECT_EQ (pixelAt (image, 100, 42), background);
}

TEST_F (PanelTest, TinyPanelsShowTheFrameAndWhatIsLeftOfTheBody)
{
    panel.setName ("Tilt");

    // At 3 x 3 the one-pixel frame leaves a single body pixel in the centre. At 2 x 2 the frame
    // covers every pixel.
    panel.setSize (3, 3);
    auto image = renderAndSave (panel, "3x3");

    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ (pixelAt (image, x, y), x == 1 && y == 1 ? background : outline) << x << ", " << y;

    panel.setSize (2, 2);
    image = renderAndSave (panel, "2x2");

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ (pixelAt (image, x, y), outline) << x << ", " << y;
}

TEST_F (PanelTest, ColoursSetOnOnePanelOverrideTheLookAndFeelForThatPanelOnly)
{
    vesk::Panel other;
    other.setLookAndFeel (&lookAndFeel);

    const auto ownBackground = juce::Colour (0xff204060);
    const auto ownOutline = juce::Colour (0xffa0c0e0);
    const auto ownText = juce::Colour (0xff10f010);
    panel.setColour (vesk::Panel::backgroundColourId, ownBackground);
    panel.setColour (vesk::Panel::outlineColourId, ownOutline);
    panel.setColour (juce::Label::textColourId, ownText);

    for (auto* p : { &panel, &other })
    {
        p->setName ("Tilt");
        p->setSize (100, 80);
    }

    const auto overridden = renderAndSave (panel, "overridden");
    // Colours set on this panel win over the look-and-feel; the label text colour set here also
    // colours its separator.
    EXPECT_EQ (pixelAt (overridden, 0, 0), ownOutline);
    EXPECT_EQ (pixelAt (overridden, 50, 70), ownBackground);
    EXPECT_EQ (pixelAt (overridden, 50, 42), ownText);

    const auto plain = renderComponent (other);
    // The second panel shares the look-and-feel but keeps its colours, so setColour affects only
    // the panel it is called on.
    EXPECT_EQ (pixelAt (plain, 0, 0), outline);
    EXPECT_EQ (pixelAt (plain, 50, 70), background);
    EXPECT_EQ (pixelAt (plain, 50, 42), separator());

    // Cleared before other goes out of scope, as the fixture does for panel.
    other.setLookAndFeel (nullptr);
}

TEST (PanelWithoutPanelDrawing, FillsItsBackgroundAndStillDrawsTheSeparator)
{
    // LookAndFeel_V4 has no panel drawing of its own, so the panel fills its whole area with its
    // background colour, corner included, and still draws the separator in the label text colour.
    juce::LookAndFeel_V4 plain;
    vesk::Panel panel;
    panel.setLookAndFeel (&plain);
    panel.setColour (vesk::Panel::backgroundColourId, juce::Colour (0xff336699));
    panel.setName ("Tilt");
    panel.setSize (120, 80);

    const auto image = renderAndSave (panel);
    EXPECT_EQ (pixelAt (image, 0, 0), juce::Colour (0xff336699));
    EXPECT_EQ (pixelAt (image, 60, 70), juce::Colour (0xff336699));
    EXPECT_EQ (pixelAt (image, 60, 42), plain.findColour (juce::Label::textColourId));

    panel.setLookAndFeel (nullptr);
}
