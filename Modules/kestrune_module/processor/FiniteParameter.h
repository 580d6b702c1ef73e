#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune
{

/** A continuous parameter of the processor's parameter state that a NaN never
    reaches: it keeps the last value it had.

    Every way in ends in setValue: a VST3 host's automation in process() and its edit
    controller, an LV2 host's patch:Set, a restored tree, the editor. A host's bug or a
    broken automation lane that sends NaN would otherwise reach the filters' design and
    every sample after them, and the saved state. Values beyond the range, infinities
    included, are clamped to its ends as before.

    Everything else is the parameter state's own parameter type, which JUCE declares
    final (and whose base hides its setter): one of those, never added to a processor,
    holds the value and gives the texts, and this passes the host's calls on to it. */
class FiniteParameter : public juce::RangedAudioParameter
{
public:
    FiniteParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                     juce::NormalisableRange<float> valueRange, float defaultValue,
                     const juce::AudioProcessorValueTreeStateParameterAttributes& attributes = {});

    /** The plain value. */
    float get() const noexcept { return held.get(); }

    const juce::NormalisableRange<float>& getNormalisableRange() const override;
    float getValue() const override;
    /** Called on the host's audio thread too: it neither allocates nor locks. */
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    juce::AudioProcessorValueTreeState::Parameter held;
    // Its overrides are private to it; JUCE's base interface reaches them.
    juce::AudioProcessorParameter& base = held;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteParameter)
};

} // namespace kestrune
