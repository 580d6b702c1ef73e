#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace kestrune
{

class StandalonePluginHolder;

/** The "Audio/MIDI Settings" dialog's content: JUCE's device selector and, when
    the processor could feed its outputs back into its inputs, the "Mute audio
    input" toggle bound to the holder's setting. */
class StandaloneSettingsComponent : public juce::Component
{
public:
    StandaloneSettingsComponent (StandalonePluginHolder& holder, juce::AudioDeviceManager& deviceManager,
                                 int maxAudioInputChannels, int maxAudioOutputChannels);
    ~StandaloneSettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    /** Keeps the width and takes the selector's height plus the toggle's row. */
    void setToRecommendedSize();

private:
    StandalonePluginHolder& owner;
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label muteLabel { "Feedback Loop:", "Feedback Loop:" };
    juce::ToggleButton muteToggle { "Mute audio input" };
    bool isLayingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneSettingsComponent)
};

} // namespace kestrune
