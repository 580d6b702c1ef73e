#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "kestrune_module/presets/PresetManager.h"
#include "kestrune_module/presets/PresetUpdater.h"
#include "kestrune_module/services/SharedKestruneLogger.h"
#include "kestrune_module/services/SharedPropertiesFile.h"
#include "kestrune_module/services/ToastManager.h"

namespace kestrune
{

/** Base of every product processor: owns the parameter state, routes the host's
    audio callback to process() and offers hooks around every state copy and
    replacement. */
class KestruneProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorValueTreeState::Listener
{
public:
    ~KestruneProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // Double precision stays JUCE's unsupported default.
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    virtual void aboutToSaveState (bool forPreset, bool isInitialPatch);
    virtual void aboutToLoadState (bool forPreset, bool isInitialPatch);
    virtual void stateSaved (bool forPreset, bool isInitialPatch);
    virtual void stateLoaded (bool forPreset, bool isInitialPatch);
    virtual void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;

    /** Calls parameterChanged() for every parameter with its current plain value. */
    void notifyAllParameters();

    //==============================================================================
    /** The state type: the product name lower-cased without spaces. */
    static juce::String getStateType();

    /** Reads a state block as copyXmlToBinary writes it (magic "VC2!", the text
        length, the text, a zero byte) through SafeXml, or gives nothing. Unlike
        getXmlFromBinary it refuses a length field that claims more text than the
        block holds (a truncated block, whose shorter text could parse as a state
        without values and reset everything) and text that is not UTF-8. */
    static std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);

    /** Lower-cases the root tag and renames the old "<product>state" root; true when
        the root then names this product's state. */
    static bool normaliseStateRoot (juce::XmlElement& xml);

    /** Gives every "PARAM" child of a tree about to replace the state whose "value"
        is not a finite number the parameter's present value instead, so a damaged
        state or preset can never put NaN or infinity into a parameter. */
    void replaceInvalidParameterValues (juce::ValueTree& tree);

    /** The user's interface settings, shared through the file by every instance. */
    SharedPropertiesFile& getSettings() noexcept { return settings; }

    juce::AudioProcessorValueTreeState parameters;
    PresetManager presetManager;
    ToastManager toastManager;

protected:
    KestruneProcessor (const BusesProperties& buses, PresetUpdater* updater);

    /** The product's last constructor step, once all parameters exist. */
    void initialiseState();

    //==============================================================================
    using ValueToText = std::function<juce::String (float)>;
    using TextToValue = std::function<float (const juce::String&)>;

    /** Creates a continuous, automatable, generic parameter and adds it to the
        parameter state; either function may be empty. */
    void createParameter (const juce::String& id, const juce::String& name, const juce::String& label,
                          juce::NormalisableRange<float> range, float defaultValue,
                          ValueToText valueToText, TextToValue textToValue = nullptr);

    void addParameterWithListener (const juce::String& id, const juce::String& name,
                                   juce::NormalisableRange<float> range, float defaultValue,
                                   ValueToText valueToText, TextToValue textToValue, bool listen);
    void addChoiceParameter (const juce::String& id, const juce::String& name,
                             const juce::StringArray& choices, int defaultIndex, bool listen);
    void addSkewedFloatParameter (const juce::String& id, const juce::String& name,
                                  float minimum, float maximum, float defaultValue, float skew,
                                  const juce::String& suffix, int decimalPlaces, bool listen);
    void addFloatParameter (const juce::String& id, const juce::String& name,
                            float minimum, float maximum, float defaultValue,
                            const juce::String& suffix, int decimalPlaces, bool listen);
    void addToggleParameter (const juce::String& id, const juce::String& name,
                             const juce::String& offText, const juce::String& onText,
                             bool defaultValue, bool listen);

    juce::CriticalSection stateLock;

private:
    // What the check of the settings file found; logged once the logger exists.
    juce::String settingsFileLogLine;

public:
    SharedPropertiesFile settings;

protected:
    PresetUpdater* presetUpdater = nullptr;
    // Written by a state restore on the host's thread, read by program changes on another.
    std::atomic<juce::uint32> lastStateRestoreTime { 0 };
    // One logger for the whole process, installed while any instance lives.
    SharedKestruneLogger logger;
    juce::StringArray listenedParameterIds;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneProcessor)
};

} // namespace kestrune
