#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune
{

/** A slider whose typed values may use a decimal comma: "1,5" reads as 1.5.
    (juce::Slider is already a tooltip client.) */
class CommaValueSlider : public juce::Slider
{
public:
    CommaValueSlider() = default;

    double getValueFromText (const juce::String& text) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommaValueSlider)
};

} // namespace kestrune
