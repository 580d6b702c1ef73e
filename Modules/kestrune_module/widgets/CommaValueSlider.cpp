/*
 * Swaps a typed decimal comma for a point before JUCE parses it.
 */
#include "CommaValueSlider.h"

namespace kestrune
{

double CommaValueSlider::getValueFromText (const juce::String& text)
{
    return juce::Slider::getValueFromText (text.replaceCharacter (',', '.'));
}

} // namespace kestrune
