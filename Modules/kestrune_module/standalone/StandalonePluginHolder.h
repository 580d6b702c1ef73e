#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <vector>

#include "dsp/TripleBuffer.h"
#include "ChannelConfig.h"
#include "StandalonePlayhead.h"

namespace kestrune
{

/** The standalone application's engine room: creates and deletes the product
    processor, owns the audio devices and the processor player, plays the demo
    loop into the processor, keeps the device setup and the processor state in
    the application's properties file, and saves and loads state files.

    Everything here runs on the message thread except the audio callbacks, which
    the device thread enters only through sizeEnforcer. */
class StandalonePluginHolder : public juce::AudioIODeviceCallback,
                               private juce::Timer,
                               private juce::Value::Listener
{
public:
    /** settings may be null (then nothing is persisted) and is deleted with the
        holder only when owned. onlyDeviceType, when given, is the one device type
        offered instead of the system's, so tests can run a device of their own. */
    StandalonePluginHolder (juce::PropertySet* settings,
                            bool takeOwnershipOfSettings,
                            const juce::String& preferredDefaultDeviceName,
                            const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                            const juce::Array<ChannelConfig>& channels,
                            std::unique_ptr<juce::AudioIODeviceType> onlyDeviceType = {});

    ~StandalonePluginHolder() override;

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    virtual void createPlugin();
    virtual void deletePlugin();

    //==============================================================================
    void initAudioAndState (bool enableInput, const juce::String& preferredDefaultDeviceName);
    void setupAudioDevices (bool enableInput, const juce::String& preferredDefaultDeviceName,
                            const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);
    void shutDownAudioDevices();
    void reloadAudioDeviceState (bool enableInput, const juce::String& preferredDefaultDeviceName,
                                 const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);
    void saveAudioDeviceState();

    int getNumInputChannels() const;
    int getNumOutputChannels() const;
    bool isFeedbackLoopPossible() const noexcept { return feedbackLoopPossible; }

    void startPlaying();
    void stopPlaying();

    void savePluginState();
    void reloadPluginState();

    //==============================================================================
    static juce::String getFilePatterns (const juce::String& fileSuffix);
    juce::File getLastFile() const;
    void setLastFile (const juce::FileChooser& chooser);

    void askUserToLoadState (const juce::String& fileSuffix = {});
    void askUserToSaveState (const juce::String& fileSuffix = {});
    void loadStateFromChosenFile (const juce::FileChooser& chooser);
    void saveStateToChosenFile (const juce::FileChooser& chooser);

    /** The chooser completions once a file is chosen: each shows its warning box
        when the file cannot be read as a state or cannot be written. */
    void loadStateFromFile (const juce::File& file);
    void saveStateToFile (const juce::File& file);

    /** Opens the "Audio/MIDI Settings" dialog with the device selector and the
        "Mute audio input" toggle. */
    void showAudioSettingsDialog();

    //==============================================================================
    void prepareLoopPlayback();

    /** Longer state texts and state files are refused rather than read whole. */
    static constexpr size_t maximumStateBytes = 16 * 1024 * 1024;

    //==============================================================================
    /** Splits device blocks that are longer than the buffer size the device
        announced at start, so the player and the processor never see more. */
    class CallbackMaxSizeEnforcer : public juce::AudioIODeviceCallback
    {
    public:
        explicit CallbackMaxSizeEnforcer (juce::AudioIODeviceCallback& ownerToCall) : owner (ownerToCall) {}
        ~CallbackMaxSizeEnforcer() override;

        void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                               float* const* outputChannelData, int numOutputChannels,
                                               int numSamples, const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
        void audioDeviceStopped() override;

    private:
        juce::AudioIODeviceCallback& owner;
        int maximumSize = 0;
        std::vector<const float*> inputPointers;
        std::vector<float*> outputPointers;

        JUCE_DECLARE_NON_COPYABLE (CallbackMaxSizeEnforcer)
    };

    //==============================================================================
    juce::OptionalScopedPointer<juce::PropertySet> settingsFile;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    juce::Array<ChannelConfig> channelConfiguration;
    bool feedbackLoopPossible = true;
    std::atomic<bool> muteInput { true };
    juce::Value muteInputValue;
    bool autoOpenMidiInputs = false;
    std::unique_ptr<juce::AudioDeviceManager::AudioDeviceSetup> preferredSetup;
    juce::Array<juce::MidiDeviceInfo> knownMidiInputs;
    std::unique_ptr<juce::FileChooser> stateFileChooser;
    // The open settings dialog shows the device manager and this holder's setting:
    // it must not outlive them.
    juce::Component::SafePointer<juce::DialogWindow> settingsDialog;
    StandalonePlayhead playhead;
    CallbackMaxSizeEnforcer sizeEnforcer { *this };

    // The demo loop. loopBuffer and the rates belong to the message thread; the
    // resampled loop is handed to the audio thread through a triple buffer, so a
    // rebuild never touches the copy a block is reading; loopReadPosition belongs
    // to the audio thread.
    juce::AudioBuffer<float> loopBuffer;
    TripleBuffer<juce::AudioBuffer<float>> resampledLoop;
    int loopReadPosition = 0;
    double loopFileSampleRate = 44100.0;
    double deviceSampleRate = 44100.0;
    std::atomic<bool> loopReady { false };

    // What the audio thread needs to know of the processor, without touching it:
    // whether the player holds it, and whether it makes MIDI instead of audio.
    std::atomic<bool> playerHasProcessor { false };
    std::atomic<bool> processorProducesMidi { false };

private:
    void timerCallback() override;
    void valueChanged (juce::Value& value) override;

    bool isLoadableState (const juce::MemoryBlock& data) const;
    void loadDemoLoop();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginHolder)
};

} // namespace kestrune
