/*
 * Checks by sampling pixels that VeskLibLookAndFeel paints scale-editor buttons, scale-editor keys
 * and panel backgrounds in the colours set on the component being drawn. The fixture gives one
 * ScaleEditor distinct colours. drawCell renders one 20 by 30 cell into a cleared image, so a test
 * reads the centre pixel for the fill and edge pixels for the outline. Table-driven cases cover
 * every in-scale and hover combination for buttons and the listed key states. A subclass with
 * another cornerSize shows that rounding shapes both fill and outline.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "widgets/lookandfeel/VeskLibLookAndFeel.h"

using namespace kestrune::test;

namespace
{
    // Each colour is distinct, so one sampled pixel shows which colour role the drawing used.
    const juce::Colour on (180, 90, 18);
    const juce::Colour off (30, 60, 200);
    const juce::Colour whiteKey (230, 220, 200);
    const juce::Colour blackKey (40, 30, 20);
    // Magenta appears in no fill case, so an outline pixel can't be mistaken for a fill.
    const juce::Colour outline (255, 0, 255);
    const juce::Colour editorBackground (0, 128, 64);

    /** Colours come from the editor being drawn, so one editor carries them all. */
    struct DrawingTest : ::testing::Test
    {
        DrawingTest()
        {
            editor.setColour (vesk::ScaleEditor::buttonOnColourId, on);
            editor.setColour (vesk::ScaleEditor::buttonOffColourId, off);
            editor.setColour (vesk::ScaleEditor::whiteKeyColourId, whiteKey);
            editor.setColour (vesk::ScaleEditor::blackKeyColourId, blackKey);
            editor.setColour (vesk::ScaleEditor::outlineColourId, outline);
            editor.setColour (vesk::ScaleEditor::backgroundColourId, editorBackground);
        }

        template <typename Draw>
        juce::Image drawCell (Draw&& draw)
        {
            // The final true clears the image to transparent, so unpainted pixels read as
            // transparent, which the corner-radius test relies on.
            juce::Image image (juce::Image::ARGB, 20, 30, true);
            juce::Graphics g (image);
            draw (g, juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 30.0f));
            return image;
        }

        // Members are built in declaration order, so scale exists before editor is constructed
        // from it.
        vesk::Scale scale;
        vesk::ScaleEditor editor { scale };
        vesk::VeskLibLookAndFeel drawing;
    };

    struct ButtonCase
    {
        bool inScale, hovered;
        juce::Colour fill;
    };

    struct KeyCase
    {
        bool white, inButtonOctave, highlighted;
        juce::Colour fill;
    };

    /** A product look-and-feel may round its cells differently. */
    struct RoundedDrawing : vesk::VeskLibLookAndFeel
    {
        explicit RoundedDrawing (float radius) { cornerSize = radius; }
    };
}

TEST_F (DrawingTest, ButtonFillFollowsScaleAndHover)
{
    // The hovered fills are fixed colours that differ from on and off, so these cases fail if
    // hover leaves the fill unchanged.
    const ButtonCase cases[] = {
        { true,  true,  juce::Colour (201, 137, 85) },
        { true,  false, on },
        { false, true,  juce::Colour (100, 50, 10) },
        { false, false, off },
    };

    for (const auto& c : cases)
    {
        const auto image = drawCell ([&] (juce::Graphics& g, juce::Rectangle<float> area)
                                     { drawing.drawScaleEditorButton (g, area, editor, c.inScale, c.hovered); });

        EXPECT_EQ (pixelAt (image, 10, 15), c.fill) << "in scale " << c.inScale << ", hovered " << c.hovered;
        // The top row and left column must be outline, so the outline is at least one pixel wide
        // on those edges.
        EXPECT_EQ (pixelAt (image, 10, 0), outline);
        EXPECT_EQ (pixelAt (image, 0, 15), outline);
    }
}

TEST_F (DrawingTest, KeyFillFollowsColourOctaveAndHighlight)
{
    // Outside the button octave, every listed key draws the editor background, whatever its colour
    // or highlight.
    const KeyCase cases[] = {
        { true,  true,  false, whiteKey },
        { true,  true,  true,  whiteKey.brighter (0.4f) },
        { false, true,  false, blackKey },
        { false, true,  true,  juce::Colour (101, 94, 87) },
        { true,  false, false, editorBackground },
        { true,  false, true,  editorBackground },
        { false, false, true,  editorBackground },
    };

    for (const auto& c : cases)
    {
        const auto image = drawCell ([&] (juce::Graphics& g, juce::Rectangle<float> area)
                                     { drawing.drawScaleEditorKey (g, area, editor, c.white, c.inButtonOctave, c.highlighted); });

        EXPECT_EQ (pixelAt (image, 10, 15), c.fill)
            << "white " << c.white << ", in octave " << c.inButtonOctave << ", highlighted " << c.highlighted;
        EXPECT_EQ (pixelAt (image, 0, 15), outline);
        // Row 29 is the cell's last row, so this checks the bottom edge.
        EXPECT_EQ (pixelAt (image, 10, 29), outline);
    }
}

TEST_F (DrawingTest, CornerRadiusShapesFillAndOutlineOfKeysAndButtons)
{
    // A radius of 0 gives square corners and 8 gives round ones; the same editor colours serve
    // both.
    RoundedDrawing square (0.0f), round (8.0f);

    auto drawBoth = [&] (RoundedDrawing& drawer)
    {
        return std::make_pair (drawCell ([&] (juce::Graphics& g, juce::Rectangle<float> area)
                                         { drawer.drawScaleEditorKey (g, area, editor, true, true, false); }),
                               drawCell ([&] (juce::Graphics& g, juce::Rectangle<float> area)
                                         { drawer.drawScaleEditorButton (g, area, editor, true, false); }));
    };

    const auto [squareKey, squareButton] = drawBoth (square);
    // Outline at (0,0) and fill at (1,1) mean a square corner and a one-pixel outline.
    EXPECT_EQ (pixelAt (squareKey, 0, 0), outline);
    EXPECT_EQ (pixelAt (squareKey, 1, 1), whiteKey);
    EXPECT_EQ (pixelAt (squareButton, 0, 0), outline);
    EXPECT_EQ (pixelAt (squareButton, 1, 1), on);

    const auto [roundKey, roundButton] = drawBoth (round);
    for (const auto* image : { &roundKey, &roundButton })
    {
        // With radius 8, the corner pixels lie outside the rounded shape and stay at the cleared
        // transparent value.
        EXPECT_TRUE (pixelAt (*image, 0, 0).isTransparent());
        EXPECT_TRUE (pixelAt (*image, 1, 1).isTransparent());
        // The middle of the top edge is still outline, so rounding removed only the corners.
        EXPECT_EQ (pixelAt (*image, 10, 0), outline);
    }
}

TEST (PanelBackgroundDrawing, FramesTheBoundsInTheOutlineColourOfThePanel)
{
    vesk::Panel panel;
    panel.setColour (vesk::Panel::outlineColourId, juce::Colours::red);
    panel.setColour (vesk::Panel::backgroundColourId, juce::Colours::blue);

    // A 6 by 5 image is small enough to check every pixel against the expected one-pixel frame.
    juce::Image image (juce::Image::ARGB, 6, 5, true);
    {
        // The inner block ends the Graphics context before the pixels are read back.
        juce::Graphics g (image);
        vesk::VeskLibLookAndFeel drawing;
        drawing.drawPanelBackground (g, { 0, 0, 6, 5 }, panel);
    }

    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
        {
            // The interior is columns 1 to 4 and rows 1 to 3; every other pixel belongs to the
            // frame.
            const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 3;
            EXPECT_EQ (pixelAt (image, x, y), inside ? juce::Colours::blue : juce::Colours::red) << x << ", " << y;
        }
}
