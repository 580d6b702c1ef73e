/*
 * Tests a labelled knob widget bound to an audio-processor parameter, along with the drop-shadow
 * list and the icon button helpers. The fixture builds a processor and a ParameterLabelSlider on
 * its "mastergain" parameter. Tests inspect the public slider and caption children directly,
 * checking layout after setBounds or resized, text parsing, and how tooltips and colours are
 * forwarded. Parameter writes are observed in two ways: HostRecorder logs gestures and value
 * changes in order, and the processor's raw parameter value shows what was stored. The on-screen
 * tests wrap components in OnScreen so that rendering and mouse drags go through a real window.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ParameterTestSupport.h"

#include "kestrune_module/widgets/DrawableButton.h"
#include "kestrune_module/widgets/DropShadowList.h"
#include "kestrune_module/widgets/ParameterLabelSlider.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    struct LabelSliderTest : ::testing::Test
    {
        // Reads the atomic raw value, which is in the parameter's own units, so the typed "1,5"
        // can be compared directly with 1.5f.
        float masterGain() const { return processor.parameters.getRawParameterValue ("mastergain")->load(); }

        // Finds the slider's value box by scanning its children for the first juce::Label, and
        // returns nullptr if there is none, which the caller asserts against.
        juce::Label* valueBox() const
        {
            for (auto* child : knob.slider.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label;

            return nullptr;
        }

        // Declared before knob, so the parameters exist when knob is built (members initialise in
        // declaration order) and knob is destroyed first.
        VorleAudioProcessor processor;
        ParameterLabelSlider knob { "Output", "mastergain", processor.parameters };
    };
}

TEST_F (LabelSliderTest, StartsAsAReadOnlyKnobWithItsValueBelowAndCaptionAtSixtyEight)
{
    // setBounds runs resized, so the layout expectations below reflect the rotary layout for a 60
    // by 95 area.
    knob.setBounds (0, 0, 60, 95);

    EXPECT_EQ (knob.label.getText(), "Output");
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_FALSE (knob.slider.isTextBoxEditable());
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 500);
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 20);
    EXPECT_EQ (knob.label.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (knob.slider.getNumDecimalPlacesToDisplay(), 3);
    // Both children carry a cached component image, so repaints reuse a buffered image instead of
    // redrawing.
    EXPECT_NE (knob.label.getCachedComponentImage(), nullptr);
    EXPECT_NE (knob.slider.getCachedComponentImage(), nullptr);

    // In rotary mode the knob fills the whole area, and the caption overlays it as a 15-pixel
    // strip starting at y 68.
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (0, 0, 60, 95));
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 68, 60, 15));

    // Velocity dragging stays off until a swap key is held.
    EXPECT_FALSE (knob.slider.getVelocityBasedMode());
    // These velocity settings apply only once a swap key turns velocity mode on, since it starts
    // off and is swappable.
    EXPECT_DOUBLE_EQ (knob.slider.getVelocitySensitivity(), 2.0);
    EXPECT_EQ (knob.slider.getVelocityThreshold(), 1);
    EXPECT_DOUBLE_EQ (knob.slider.getVelocityOffset(), 0.001);
    EXPECT_TRUE (knob.slider.getVelocityModeIsSwappable());

    // The value box shows the parameter's own text.
    EXPECT_EQ (knob.slider.getTextFromValue (knob.slider.getValue()),
               processor.parameters.getParameter ("mastergain")->getCurrentValueAsText());
}

TEST_F (LabelSliderTest, HorizontalStylesPutTheCaptionLeftAndTheValueRight)
{
    knob.setSliderStyle (juce::Slider::LinearHorizontal);
    knob.setBounds (0, 0, 300, 20);

    // A horizontal layout gives the caption a fixed 85 pixels on the left and gives the slider the
    // rest: 300 - 85 = 215.
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 0, 85, 20));
    EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (85, 0, 215, 20));
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 41);
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 17);
    EXPECT_EQ (knob.label.getJustificationType(), juce::Justification::centredRight);

    // After switching back to a rotary style, resized is called by hand. The caption lands at y 68
    // even in a 20-pixel-high component, so its offset is fixed rather than taken from the height.
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.resized();
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (knob.label.getBounds(), juce::Rectangle<int> (0, 68, 300, 15));
}

TEST_F (LabelSliderTest, TypedValuesMayUseADecimalComma)
{
    // Called with no argument, this makes the value box editable, which the typing below depends
    // on.
    knob.setTextBoxEditable();
    EXPECT_TRUE (knob.slider.isTextBoxEditable());
    // A decimal comma parses to the same value as a dot, so "1,5" and "1.5" give one number.
    EXPECT_DOUBLE_EQ (knob.slider.getValueFromText ("1,5"), knob.slider.getValueFromText ("1.5"));

    auto* box = valueBox();
    ASSERT_NE (box, nullptr);

    // The recorder attaches only now, so it logs just the two typed edits and nothing from
    // construction.
    HostRecorder host (processor);
    box->setText ("1,5", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (masterGain(), 1.5f);

    // The unit suffix is accepted, so "-2.25 dB" parses to -2.25.
    box->setText ("-2.25 dB", juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (masterGain(), -2.25f);
    // Each typed edit is wrapped in its own gesture on the master gain's index 6, which gives two
    // begin and two end events.
    EXPECT_EQ (host.count ("begin 6"), 2);
    EXPECT_EQ (host.count ("end 6"), 2);
}

TEST_F (LabelSliderTest, TooltipsGoToKnobAndCaption)
{
    knob.setTooltip ("Output: Apply a final gain before outputting");
    EXPECT_EQ (knob.slider.getTooltip(), "Output: Apply a final gain before outputting");
    EXPECT_EQ (knob.label.getTooltip(), "Output: Apply a final gain before outputting");
    // The wrapper itself keeps no tooltip; the text goes only to the two children.
    EXPECT_TRUE (knob.getTooltip().isEmpty());

    // A dynamic_cast to an ambiguous base yields nullptr, so a non-null client shows the slider
    // has a single SettableTooltipClient base.
    auto* client = dynamic_cast<juce::SettableTooltipClient*> (static_cast<juce::Component*> (&knob.slider));
    ASSERT_NE (client, nullptr);
    EXPECT_EQ (client->getTooltip(), "Output: Apply a final gain before outputting");
}

TEST_F (LabelSliderTest, ColoursSetOnTheComponentReachKnobAndCaption)
{
    knob.setColour (juce::Label::textColourId, juce::Colours::orange);
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::cyan);

    // Each child finds the colour that was set on the wrapper.
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), juce::Colours::orange);
    EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), juce::Colours::cyan);
}

TEST (LabelSliderWithoutParameter, IsAKnobBoundToNothing)
{
    VorleAudioProcessor processor;
    HostRecorder host (processor);
    // An id that names no parameter still builds a working knob rather than failing.
    ParameterLabelSlider knob ("Nothing", "nosuchparameter", processor.parameters);

    knob.slider.setValue (0.5);
    // With nothing bound, moving the knob reaches no parameter, so the host hears nothing.
    EXPECT_TRUE (host.events.empty());
}

//==============================================================================
TEST (DropShadows, AreTheSoftDefault)
{
    EXPECT_EQ (makeDefaultDropShadow().colour, juce::Colour (0x3a000000));
    EXPECT_EQ (makeDefaultDropShadow().radius, 4);
    EXPECT_EQ (makeDefaultDropShadow().offset, juce::Point<int> (0, 1));
}

TEST (DropShadowsOnScreen, FollowTheirComponentUntilTheListGoes)
{
    // A shadow shows only while its component is on screen.
    juce::Component parent;
    juce::TextButton button;
    parent.setSize (200, 100);
    parent.addAndMakeVisible (button);
    button.setBounds (50, 40, 100, 20);
    // OnScreen hosts the parent in a window, so the shadow components can actually render.
    OnScreen window (parent);
    // This baseline lets the test detect the shadow's own child component being added and removed.
    const auto childrenAlone = parent.getNumChildComponents();

    {
        DropShadowList shadows;
        // Adding a shadow inserts an extra child into the button's parent.
        shadows.add (button);
        EXPECT_EQ (shadows.size(), 1);
        EXPECT_GT (parent.getNumChildComponents(), childrenAlone);

        // The shadow shows just below the button, where the parent is otherwise empty.
        const auto image = renderComponent (parent);
        // The button ends at y 60, so y 61 falls inside the shadow's 1-pixel offset and 4-pixel
        // radius. y 90 lies beyond it, where the parent is empty.
        EXPECT_GT (image.getPixelAt (100, 61).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (100, 90).getAlpha(), 0);

        // clear removes the shadow children at once, without waiting for the list to be destroyed.
        shadows.clear();
        EXPECT_EQ (shadows.size(), 0);
        EXPECT_EQ (parent.getNumChildComponents(), childrenAlone);
        // Re-adding just before the scope ends checks that destroying the list also removes its
        // shadows.
        shadows.add (button);
    }

    EXPECT_EQ (parent.getNumChildComponents(), childrenAlone);
}

TEST (IconButtons, FitTheirImageAndKeepOneTooltipClient)
{
    // The constructor's string becomes the component name, and the image style defaults to
    // ImageFitted.
    DrawableButton button ("settings");
    EXPECT_EQ (button.getName(), "settings");
    EXPECT_EQ (button.getStyle(), juce::DrawableButton::ImageFitted);

    button.setTooltip ("Settings");
    // The same ambiguity check as the slider: a non-null cast proves there is only one tooltip
    // client base.
    auto* client = dynamic_cast<juce::SettableTooltipClient*> (static_cast<juce::Component*> (&button));
    ASSERT_NE (client, nullptr);
    EXPECT_EQ (client->getTooltip(), "Settings");
}

//==============================================================================
TEST (LabelSliderOnScreen, ADragSendsOneGesture)
{
    // The recorder attaches before the knob exists, so every event from the drag is captured.
    // tiltgain is index 0.
    VorleAudioProcessor processor;
    HostRecorder host (processor);
    ParameterLabelSlider knob ("Tilt", "tiltgain", processor.parameters);
    knob.setSize (60, 95);

    {
        OnScreen window (knob);
        // The drag goes straight up 30 pixels from the knob's centre; with vertical-drag rotary
        // control, this raises the value.
        window.dragTo ({ 30.0f, 33.0f }, { 30.0f, 3.0f });
    }

    // The whole drag forms exactly one gesture. Every value change, counted by the "0 = " prefix,
    // falls between its begin and its end.
    EXPECT_EQ (host.count ("begin 0"), 1);
    EXPECT_EQ (host.count ("end 0"), 1);
    EXPECT_GT (host.count ("0 = "), 0);
    EXPECT_EQ (host.events.front(), "begin 0");
    EXPECT_EQ (host.events.back(), "end 0");
    // The upward drag leaves tiltgain above zero.
    EXPECT_GT (processor.parameters.getRawParameterValue ("tiltgain")->load(), 0.0f);
}
