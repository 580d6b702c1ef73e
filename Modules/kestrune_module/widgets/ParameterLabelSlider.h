#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CommaValueSlider.h"

namespace kestrune
{

/** A captioned knob bound to one parameter of the parameter state. Rotary styles
    put the value under the knob and the caption at y 68; horizontal styles put the
    caption in the left 85 pixels and the value at the right. The value box is
    read-only until setTextBoxEditable. An id the state does not hold leaves the
    slider bound to nothing. */
class ParameterLabelSlider : public juce::Component,
                             public juce::SettableTooltipClient
{
public:
    ParameterLabelSlider (const juce::String& caption, const juce::String& parameterID,
                          juce::AudioProcessorValueTreeState& valueTreeState);
    ~ParameterLabelSlider() override;

    void setSliderStyle (juce::Slider::SliderStyle style);

    /** Lets the user type values; there is no way back. */
    void setTextBoxEditable();

    /** Places the value box for the slider's style; called after every style or editability change. */
    void updateTextBox();

    /** The tooltip goes to the knob and the caption, so whichever is under the mouse shows it. */
    void setTooltip (const juce::String& newTooltip) override;

    void resized() override;
    void colourChanged() override;

    juce::Label label;
    CommaValueSlider slider;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    bool textBoxEditable = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterLabelSlider)
};

} // namespace kestrune
