/*
 * Checks how the look-and-feel draws rotary knobs, linear and two-value sliders, the inner-shadow
 * helper and the slider layout, by rendering real sliders and sampling pixels. Knobs are drawn at
 * a fixed 60-pixel geometry centred at (30, 33) whatever the component's size, so the sample
 * points defined first hit the same parts in every knob test. Linear tests render a slider of a
 * chosen style and size over a 0..1 range. Track pixels are compared with a tolerance because the
 * blurred inner shadow darkens the fill, while thumbs and borders are compared exactly. Sliders
 * are disabled through their parent.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "LookAndFeelTestSupport.h"

#include "kestrune_module/lookandfeel/InnerShadow.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    using LF = KestruneLookAndFeel;

    // Fixed knob geometry: centre (30, 33). These pixels lie wholly inside one
    // drawn part, away from every edge and shadow.
    const juce::Point<int> ringPixel { 30, 14 };      // the ring, between knob and ring border
    const juce::Point<int> arcTopPixel { 30, 6 };     // the arc at twelve o'clock
    const juce::Point<int> knobCentrePixel { 30, 33 };
    const juce::Point<int> dotAtTopPixel { 29, 22 };  // the dot when the knob points up

    juce::Colour at (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); }

    // The track's inner shadow is blurred across the whole five-pixel track, so its
    // middle is a shade darker than the fill.
    ::testing::AssertionResult isTrackColour (juce::Colour actual, juce::Colour fill)
    {
        // The tolerance is 4 steps per channel: a fill of (100, 100, 100) accepts (97, 98, 96) but
        // not (95, 100, 100).
        if (channelDistance (actual, fill) <= 4)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << actual.toString() << " is not close to " << fill.toString();
    }

    // The 100 by 100 knob is larger than its 60-pixel drawing, so the tests can check that the
    // rest stays empty. The parent exists so the knob can be disabled through it.
    struct KnobTest : SharedLookAndFeelTest
    {
        KnobTest()
        {
            parent.setSize (200, 200);
            parent.addAndMakeVisible (knob);
            knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            knob.setRange (0.0, 1.0);
            knob.setBounds (0, 0, 100, 100);
        }

        juce::Image draw (double value)
        {
            // The value is set without notification, so only the rendered image changes.
            knob.setValue (value, juce::dontSendNotification);
            return renderComponent (knob);
        }

        juce::Colour knobGradientAt (float y)
        {
            const auto base = colour (LF::sliderKnobColourId);
            // The knob gradient runs from base.brighter(0.15) at y 12 to base at y 51. At y 33.5
            // it is (33.5 − 12) / 39 ≈ 0.55 of the way to base.
            return base.brighter (0.15f).interpolatedWith (base, (y - 12.0f) / 39.0f);
        }

        juce::Component parent;
        juce::Slider knob;
    };
}

TEST_F (KnobTest, DrawsAtItsFixedPlaceWhateverItsBounds)
{
    const auto image = draw (0.75);
    saveTestImage (image);

    EXPECT_EQ (at (image, ringPixel), colour (LF::sliderRingColourId));
    EXPECT_EQ (at (image, arcTopPixel), colour (LF::sliderTrackColourId));
    // The centre is compared with a tolerance of 2 because the expected gradient colour is
    // interpolated at the pixel centre.
    EXPECT_LE (channelDistance (at (image, knobCentrePixel), knobGradientAt (33.5f)), 2);

    // Outside the fixed 60-pixel knob the large component stays empty.
    EXPECT_EQ (image.getPixelAt (80, 80).getAlpha(), 0);
    // (30, 70) lies 37 pixels below the knob's centre, outside the drawing even though the
    // component is 100 high.
    EXPECT_EQ (image.getPixelAt (30, 70).getAlpha(), 0);
}

TEST_F (KnobTest, ValueArcAndDotFollowThePosition)
{
    // At 0 the arc has no length: the top of the arc shows the track background.
    auto image = draw (0.0);
    EXPECT_EQ (at (image, arcTopPixel), colour (LF::sliderTrackBackgroundColourId));

    // Half way the dot points straight up.
    image = draw (0.5);
    EXPECT_EQ (at (image, dotAtTopPixel), colour (LF::sliderDotColourId));
    saveTestImage (image, "half");

    image = draw (0.0);
    // At 0 the dot has turned away from the top, so the same pixel no longer shows it.
    EXPECT_NE (at (image, dotAtTopPixel), colour (LF::sliderDotColourId));
}

TEST_F (KnobTest, DisabledShowsTheDisabledColoursTheTrackAndNeitherDotNorValueArc)
{
    // When disabled, the ring, knob and dot all take one fixed colour, and no value arc covers the
    // track background at the top.
    parent.setEnabled (false);
    const auto image = draw (0.5);
    saveTestImage (image);

    EXPECT_EQ (at (image, ringPixel), juce::Colour (0xff282c30));
    EXPECT_EQ (at (image, knobCentrePixel), juce::Colour (0xff282c30));
    EXPECT_EQ (at (image, dotAtTopPixel), juce::Colour (0xff282c30));
    EXPECT_EQ (at (image, arcTopPixel), colour (LF::sliderTrackBackgroundColourId));
}

TEST_F (KnobTest, ColoursSetOnTheKnobWin)
{
    // Colours set on the slider override the theme colours for the ring and the arc.
    knob.setColour (LF::sliderRingColourId, juce::Colours::orange);
    knob.setColour (LF::sliderTrackColourId, juce::Colours::cyan);
    const auto image = draw (1.0);
    EXPECT_EQ (at (image, ringPixel), juce::Colours::orange);
    EXPECT_EQ (at (image, arcTopPixel), juce::Colours::cyan);
}

//==============================================================================
class KnobOnScreen : public KnobTest {};

TEST_F (KnobOnScreen, HoverLightensRingAndValueArcButNotTheKnob)
{
    // At value 1.0 the arc covers the top pixel, so hover can be seen on both the ring and the
    // arc.
    draw (1.0);
    parent.removeChildComponent (&knob);
    OnScreen window (knob);
    // The pointer goes to (80, 80), inside the component but outside the drawn knob, to put the
    // slider in its hovered state.
    ASSERT_TRUE (movePointerTo (knob.getScreenPosition() + juce::Point<int> (80, 80), &knob));
    ASSERT_TRUE (knob.isMouseOverOrDragging());

    const auto image = renderComponent (knob);
    saveTestImage (image);
    // Hover brightens the ring and the arc by 0.1, while the knob body keeps its plain gradient.
    EXPECT_EQ (at (image, ringPixel), colour (LF::sliderRingColourId).brighter (0.1f));
    EXPECT_EQ (at (image, arcTopPixel), colour (LF::sliderTrackColourId).brighter (0.1f));
    EXPECT_LE (channelDistance (at (image, knobCentrePixel), knobGradientAt (33.5f)), 2);
}

//==============================================================================
namespace
{
    // The slider has no text box and a 0..1 range, and each draw() call sets its style, size and
    // value before rendering.
    struct LinearTest : SharedLookAndFeelTest
    {
        LinearTest()
        {
            parent.setSize (300, 300);
            parent.addAndMakeVisible (slider);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
            slider.setRange (0.0, 1.0);
        }

        juce::Image draw (juce::Slider::SliderStyle style, int width, int height, double value)
        {
            slider.setSliderStyle (style);
            slider.setSize (width, height);
            slider.setValue (value, juce::dontSendNotification);
            return renderComponent (slider);
        }

        juce::Component parent;
        juce::Slider slider;
    };
}

TEST_F (LinearTest, VerticalTrackFillsFromTheBottomUpToTheThumb)
{
    // Track x 17.5 to 22.5; the slider runs between y 12 and 188.
    auto image = draw (juce::Slider::LinearVertical, 40, 200, 0.5);
    saveTestImage (image, "half");
    // At 0.5 the thumb is at y 188 − 0.5 × 176 = 100, so y 60 above it is unfilled and y 140 below
    // it is filled.
    EXPECT_TRUE (isTrackColour (image.getPixelAt (20, 60), colour (LF::sliderTrackBackgroundColourId)));
    EXPECT_TRUE (isTrackColour (image.getPixelAt (20, 140), colour (LF::primaryColourId)));

    image = draw (juce::Slider::LinearVertical, 40, 200, 1.0);
    // At 1.0 the thumb is at y 12, so y 40 is filled too.
    EXPECT_TRUE (isTrackColour (image.getPixelAt (20, 40), colour (LF::primaryColourId)));
    EXPECT_TRUE (isTrackColour (image.getPixelAt (20, 140), colour (LF::primaryColourId)));

    image = draw (juce::Slider::LinearVertical, 40, 200, 0.0);
    // At 0.0 the thumb is at y 188, so nothing above it is filled.
    EXPECT_TRUE (isTrackColour (image.getPixelAt (20, 60), colour (LF::sliderTrackBackgroundColourId)));
    EXPECT_TRUE (isTrackColour (image.getPixelAt (20, 140), colour (LF::sliderTrackBackgroundColourId)));

    // x 14 lies left of the track, which starts at 17.5.
    EXPECT_EQ (image.getPixelAt (14, 100).getAlpha(), 0);
}

TEST_F (LinearTest, HorizontalTrackIsAlwaysFilled)
{
    // The horizontal track is primary at both ends for every value.
    for (const auto value : { 0.0, 0.5, 1.0 })
    {
        const auto image = draw (juce::Slider::LinearHorizontal, 200, 30, value);
        EXPECT_TRUE (isTrackColour (image.getPixelAt (50, 15), colour (LF::primaryColourId))) << value;
        EXPECT_TRUE (isTrackColour (image.getPixelAt (150, 15), colour (LF::primaryColourId))) << value;
    }
}

TEST_F (LinearTest, TrackHasABorderAndAnInnerShadowUnderItsTopEdge)
{
    // Track y 13 to 18: the border on row 13, the shadow just below it.
    const auto image = draw (juce::Slider::LinearHorizontal, 200, 31, 0.0);
    saveTestImage (image);

    const auto primary = colour (LF::primaryColourId);
    EXPECT_EQ (image.getPixelAt (100, 13), colour (LF::elementBorderColourId));
    // Row 14, just under the border, is darker than primary by more than 8 steps. Row 16, in the
    // middle, is within the track tolerance. Row 11, above the track, is transparent.
    EXPECT_GT (channelDistance (image.getPixelAt (100, 14), primary), 8);
    EXPECT_LT (image.getPixelAt (100, 14).getBrightness(), primary.getBrightness());
    EXPECT_TRUE (isTrackColour (image.getPixelAt (100, 16), primary));
    EXPECT_EQ (image.getPixelAt (100, 11).getAlpha(), 0);
}

TEST_F (LinearTest, ThumbsCarryArrowsOnlyWhereDotAndKnobDiffer)
{
    // This samples 2 pixels left of a thumb's centre, where an arrow would be drawn.
    const auto arrowPixelLeftOfCentre = [] (const juce::Image& image, int cx, int cy)
    {
        return image.getPixelAt (cx - 2, cy);
    };

    // The horizontal slider's thumb: x 12 to 188 at 0.5 puts it at 100, y 15.
    auto image = draw (juce::Slider::LinearHorizontal, 200, 30, 0.5);
    // In the Default theme, the pixels 2 left and 2 right of centre are the dot colour, while
    // (100, 10), above them, is the knob colour.
    EXPECT_EQ (arrowPixelLeftOfCentre (image, 100, 15), colour (LF::sliderDotColourId));
    EXPECT_EQ (image.getPixelAt (102, 15), colour (LF::sliderDotColourId));
    EXPECT_EQ (image.getPixelAt (100, 10), colour (LF::sliderKnobColourId));

    lookAndFeel.setTheme ("Light");
    image = draw (juce::Slider::LinearHorizontal, 200, 30, 0.5);
    saveTestImage (image, "light");
    // The Light theme uses the same colour for dot and knob, so both samples read as the knob
    // colour.
    EXPECT_EQ (colour (LF::sliderDotColourId), colour (LF::sliderKnobColourId));
    EXPECT_EQ (arrowPixelLeftOfCentre (image, 100, 15), colour (LF::sliderKnobColourId));
    EXPECT_EQ (image.getPixelAt (102, 15), colour (LF::sliderKnobColourId));
}

TEST_F (LinearTest, TwoValueThumbsPointAwayFromEachOther)
{
    slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    slider.setSize (200, 30);
    slider.setMinAndMaxValues (0.25, 0.75, juce::dontSendNotification);
    const auto image = renderComponent (slider);
    saveTestImage (image);

    // The thumbs run from x 12 to 188: the lower at 56 has one left arrow shifted
    // right, the upper at 144 one right arrow shifted left.
    const auto dot = colour (LF::sliderDotColourId);
    EXPECT_EQ (image.getPixelAt (56, 15), dot);
    // x 60 and x 140 lie on the sides facing the other thumb, where no dot pixel is drawn.
    EXPECT_NE (image.getPixelAt (60, 15), dot);
    EXPECT_EQ (image.getPixelAt (144, 15), dot);
    EXPECT_NE (image.getPixelAt (140, 15), dot);
}

TEST_F (LinearTest, TwoValueVerticalAndDisabledSlidersDrawTheTrackWithoutThumbs)
{
    slider.setSliderStyle (juce::Slider::TwoValueVertical);
    slider.setSize (40, 200);
    slider.setMinAndMaxValues (0.25, 0.75, juce::dontSendNotification);
    auto image = renderComponent (slider);
    // A two-value vertical slider draws no thumb at all, but the track between 0.25 and 0.75 is
    // filled at y 100.
    EXPECT_FALSE (containsColour (image, image.getBounds(), colour (LF::sliderKnobColourId)));
    EXPECT_TRUE (isTrackColour (image.getPixelAt (20, 100), colour (LF::primaryColourId)));

    parent.setEnabled (false);
    image = draw (juce::Slider::LinearHorizontal, 200, 30, 0.5);
    EXPECT_FALSE (containsColour (image, image.getBounds(), colour (LF::sliderKnobColourId)));
    // A disabled slider draws no thumb, and the track shows its background colour at the thumb
    // position.
    EXPECT_TRUE (isTrackColour (image.getPixelAt (100, 15), colour (LF::sliderTrackBackgroundColourId)));
}

TEST (InnerShadow, FallsInsideThePathOnly)
{
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);

    juce::Path path;
    path.addRectangle (20.0f, 20.0f, 20.0f, 20.0f);
    // The square spans 20..40 on a white image, and the black shadow has radius 4 and offset (0,
    // 2).
    drawInnerShadow (g, path, juce::DropShadow (juce::Colours::black, 4, { 0, 2 }));

    // The shadow darkens row 20 just inside the top edge. It leaves row 19 outside, the area below
    // and around the square, and the square's centre (30, 35) pure white.
    EXPECT_LT (image.getPixelAt (30, 20).getBrightness(), 0.9f);
    EXPECT_EQ (image.getPixelAt (30, 19), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (30, 45), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (30, 35), juce::Colours::white);
}

//==============================================================================
TEST_F (SharedLookAndFeelTest, SliderLayoutPlacesAFifteenPixelTextBox)
{
    struct Case
    {
        const char* what;
        juce::Slider::SliderStyle style;
        juce::Slider::TextEntryBoxPosition position;
        int boxWidth, width, height;
        juce::Rectangle<int> textBox, sliderBounds;
    };

    using S = juce::Slider;

    // The text box is 15 high except for bars, which cover the whole area. Horizontal at 200 wide:
    // the 41-wide box sits at x 159 and y 2, and the track runs from x 10 to 149. Vertical at 200
    // high: below a 15-high box, the track runs from y 27 to 188 (12-pixel end margins). Rotary
    // with a 40-wide box under 60: the box is centred at x 10, y 85. Too little width trims the
    // box, down to zero.
    const Case cases[] = {
        { "knob, value below",         S::RotaryVerticalDrag, S::TextBoxBelow, 500, 60, 95,   { 0, 80, 60, 15 },   { 0, 0, 60, 80 } },
        { "knob, value above",         S::RotaryVerticalDrag, S::TextBoxAbove, 500, 60, 120,  { 0, 80, 60, 15 },   { 0, 15, 60, 105 } },
        { "other rotary, below",       S::RotaryHorizontalVerticalDrag, S::TextBoxBelow, 40, 60, 100, { 10, 85, 40, 15 }, { 0, 0, 60, 85 } },
        { "knob without a text box",   S::RotaryVerticalDrag, S::NoTextBox,    500, 60, 60,   {},                  { 0, 0, 60, 60 } },
        { "horizontal, value right",   S::LinearHorizontal,   S::TextBoxRight, 41,  200, 20,  { 159, 2, 41, 15 },  { 10, 0, 139, 20 } },
        { "horizontal, too narrow",    S::LinearHorizontal,   S::TextBoxLeft,  41,  40, 20,   { 0, 2, 10, 15 },    { 20, 0, 10, 20 } },
        { "horizontal, no room",       S::LinearHorizontal,   S::TextBoxRight, 41,  20, 20,   { 20, 2, 0, 15 },    { 10, 0, 0, 20 } },
        { "vertical, value above",     S::LinearVertical,     S::TextBoxAbove, 50,  40, 200,  { 0, 0, 40, 15 },    { 0, 27, 40, 161 } },
        { "bar",                       S::LinearBar,          S::TextBoxLeft,  41,  100, 20,  { 0, 0, 100, 20 },   { 1, 1, 98, 18 } },
        { "vertical bar",              S::LinearBarVertical,  S::TextBoxBelow, 41,  20, 100,  { 0, 0, 20, 100 },   { 1, 1, 18, 98 } },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setSliderStyle (c.style);
        slider.setTextBoxStyle (c.position, true, c.boxWidth, 20);
        slider.setSize (c.width, c.height);

        // The layout comes straight from the look-and-feel, without rendering.
        const auto layout = lookAndFeel.getSliderLayout (slider);
        EXPECT_EQ (layout.textBoxBounds, c.textBox) << c.what;
        EXPECT_EQ (layout.sliderBounds, c.sliderBounds) << c.what;
    }
}
