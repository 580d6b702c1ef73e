/*
 * Wraps a value-tree-state parameter that holds the value and gives the texts, passing the host's
 * calls on to it, but drops any NaN handed to setValue so the previous value stays.
 */
#include "FiniteParameter.h"

#include <cmath>

namespace kestrune
{

// The attributes serve twice: their ID-level part sets up this wrapper's host-facing base, and the
// full set, with the range and default, goes to the held parameter, which shares the same id and
// name.
FiniteParameter::FiniteParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                  juce::NormalisableRange<float> valueRange, float defaultValue,
                                  const juce::AudioProcessorValueTreeStateParameterAttributes& attributes)
    : juce::RangedAudioParameter (parameterID, parameterName,
                                  attributes.getAudioParameterFloatAttributes().getAudioProcessorParameterWithIDAttributes()),
      held (parameterID, parameterName, valueRange, defaultValue, attributes)
{
}

void FiniteParameter::setValue (float newValue)
{
    // A NaN returns before reaching the held parameter; infinities are passed on.
    if (std::isnan (newValue))
        return;

    base.setValue (newValue);
}

// The range is read from the held parameter directly; the other reads go through base, because its
// overrides are private.
const juce::NormalisableRange<float>& FiniteParameter::getNormalisableRange() const { return held.getNormalisableRange(); }
float FiniteParameter::getValue() const                                              { return base.getValue(); }
float FiniteParameter::getDefaultValue() const                                       { return base.getDefaultValue(); }
int FiniteParameter::getNumSteps() const                                             { return base.getNumSteps(); }
bool FiniteParameter::isDiscrete() const                                             { return base.isDiscrete(); }
bool FiniteParameter::isBoolean() const                                              { return base.isBoolean(); }
juce::String FiniteParameter::getText (float v, int maximumLength) const            { return base.getText (v, maximumLength); }
float FiniteParameter::getValueForText (const juce::String& text) const              { return base.getValueForText (text); }

} // namespace kestrune
