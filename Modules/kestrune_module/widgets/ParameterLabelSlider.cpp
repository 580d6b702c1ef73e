/*
 * Builds a captioned knob from a label and a comma-tolerant slider, bound to the parameter only
 * when the state holds its id. Style and editability changes both go through updateTextBox, which
 * places the value box and sets the caption's justification. resized then lays out the label and
 * slider according to whether the slider is horizontal.
 */
#include "ParameterLabelSlider.h"

namespace kestrune
{

namespace
{
    // Horizontal styles give the caption the left 85 pixels; rotary styles put a 15-pixel-high
    // caption at y 68, inside the knob's full bounds.
    constexpr int captionWidth = 85;
    constexpr int captionTop = 68;
    constexpr int captionHeight = 15;
}

ParameterLabelSlider::ParameterLabelSlider (const juce::String& caption, const juce::String& parameterID,
                                            juce::AudioProcessorValueTreeState& valueTreeState)
{
    addAndMakeVisible (label);
    label.setText (caption, juce::dontSendNotification);
    label.setBufferedToImage (true);

    addAndMakeVisible (slider);

    // JUCE's attachment asserts on an unknown id; without a parameter the knob stays unbound.
    if (valueTreeState.getParameter (parameterID) != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (valueTreeState,
                                                                                             parameterID, slider);

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setNumDecimalPlacesToDisplay (3);
    // Velocity mode uses sensitivity 2, a 1-pixel threshold and an offset of 0.001, and the user
    // may press a key to swap it with plain dragging.
    slider.setVelocityModeParameters (2.0, 1, 0.001, true);
    slider.setBufferedToImage (true);

    // A click or Tab gives this knob the arrow keys, and no other knob keeps them.
    slider.setWantsKeyboardFocus (true);

    updateTextBox();
}

ParameterLabelSlider::~ParameterLabelSlider()
{
    // Unbinds the knob from the parameter before the label and slider are destroyed.
    attachment.reset();
}

void ParameterLabelSlider::setSliderStyle (juce::Slider::SliderStyle style)
{
    slider.setSliderStyle (style);
    updateTextBox();
}

void ParameterLabelSlider::setTextBoxEditable()
{
    textBoxEditable = true;
    updateTextBox();
}

void ParameterLabelSlider::updateTextBox()
{
    const auto horizontal = slider.isHorizontal();

    // The read-only flag is the inverse of textBoxEditable; horizontal styles get a 41 by 17 box
    // at the right, and the others a 20-high box below that asks for 500 pixels of width.
    if (horizontal)
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, ! textBoxEditable, 41, 17);
    else
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, ! textBoxEditable, 500, 20);

    // The label repaints itself only when its justification really changes.
    label.setJustificationType (horizontal ? juce::Justification::centredRight : juce::Justification::centred);
}

void ParameterLabelSlider::setTooltip (const juce::String& newTooltip)
{
    slider.setTooltip (newTooltip);
    label.setTooltip (newTooltip);
}

void ParameterLabelSlider::resized()
{
    if (slider.isHorizontal())
    {
        label.setBounds (0, 0, captionWidth, getHeight());
        slider.setBounds (captionWidth, 0, getWidth() - captionWidth, getHeight());
        return;
    }

    // The rotary slider takes the whole component, and the caption overlays it at a fixed height.
    slider.setBounds (getLocalBounds());
    label.setBounds (0, captionTop, getWidth(), captionHeight);
}

void ParameterLabelSlider::colourChanged()
{
    copyAllExplicitColoursTo (slider);
    copyAllExplicitColoursTo (label);
}

} // namespace kestrune
