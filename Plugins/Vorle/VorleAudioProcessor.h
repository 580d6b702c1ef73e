#pragma once

#include "KestruneProcessor.h"
#include "VorlePresetUpdater.h"

/** The tilt equaliser: two low and two high shelves around one corner frequency. */
class VorleAudioProcessor : public kestrune::KestruneProcessor
{
public:
    VorleAudioProcessor();
    ~VorleAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    double getTailLengthSeconds() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    juce::StringArray midSideModeNames;
    juce::StringArray tiltModeNames;

private:
    void addProductParameter (const juce::String& id, const juce::String& name, const juce::String& label,
                              juce::NormalisableRange<float> range, float defaultValue,
                              std::function<juce::String (float)> valueToText);

    VorlePresetUpdater productPresetUpdater;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorleAudioProcessor)
};
