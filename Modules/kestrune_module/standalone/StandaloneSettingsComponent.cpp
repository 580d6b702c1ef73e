/*
 * Builds the content of the Audio/MIDI settings dialog: the device selector always, and the "Mute
 * audio input" toggle with its label only when the holder reports a possible feedback loop. The
 * toggle shares its state with the holder's muteInputValue, so a click changes the holder's
 * setting directly. resized lays out the optional toggle row above the selector. When the selector
 * changes its own height, childBoundsChanged resizes this component to fit it, except while
 * resized itself is moving the selector.
 */
#include "StandaloneSettingsComponent.h"

#include "StandalonePluginHolder.h"

namespace kestrune
{

// MIDI input options are always offered, but the MIDI output selector only appears when a
// processor exists and produces MIDI.
StandaloneSettingsComponent::StandaloneSettingsComponent (StandalonePluginHolder& holder,
                                                          juce::AudioDeviceManager& deviceManager,
                                                          int maxAudioInputChannels, int maxAudioOutputChannels)
    : owner (holder),
      deviceSelector (deviceManager, 0, maxAudioInputChannels, 0, maxAudioOutputChannels, true,
                      holder.processor != nullptr && holder.processor->producesMidi(), true, false)
{
    setOpaque (true);

    muteToggle.setClickingTogglesState (true);
    muteToggle.getToggleStateValue().referTo (owner.muteInputValue);

    addAndMakeVisible (deviceSelector);

    if (owner.isFeedbackLoopPossible())
    {
        addAndMakeVisible (muteToggle);
        addAndMakeVisible (muteLabel);
        muteLabel.attachToComponent (&muteToggle, true);
    }
}

StandaloneSettingsComponent::~StandaloneSettingsComponent() = default;

void StandaloneSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void StandaloneSettingsComponent::resized()
{
    // While this is set, the selector's setBounds below does not trigger setToRecommendedSize,
    // which would call setSize and re-enter resized.
    const juce::ScopedValueSetter<bool> laying (isLayingOut, true);

    const auto w = getWidth();
    auto h = getHeight();
    auto top = 0;

    if (owner.isFeedbackLoopPossible())
    {
        const auto itemHeight = deviceSelector.getItemHeight();
        // rowHeight and gap are clamped to what is left of h, so h never goes negative. With
        // itemHeight 24 and width 500, the toggle sits at x 175, y 12, and is 300 wide; top
        // becomes 24 + 12 = 36.
        const auto rowHeight = juce::jmin (h, itemHeight);
        h -= rowHeight;
        muteToggle.setBounds ((int) ((float) w * 0.35f), itemHeight >> 1, (int) ((float) w * 0.6f), itemHeight);
        const auto gap = juce::jmin (h, itemHeight >> 1);
        h -= gap;
        top = rowHeight + gap;
    }

    deviceSelector.setBounds (0, top, w, h);
}

void StandaloneSettingsComponent::childBoundsChanged (juce::Component* child)
{
    if (! isLayingOut && child == &deviceSelector)
        setToRecommendedSize();
}

void StandaloneSettingsComponent::setToRecommendedSize()
{
    const auto itemHeight = deviceSelector.getItemHeight();
    // The 1.5 item heights match the toggle row plus the gap that resized reserves, for example 24
    // + 12 = 36.
    const auto extra = owner.isFeedbackLoopPossible() ? itemHeight + (itemHeight >> 1) : 0;
    setSize (getWidth(), deviceSelector.getHeight() + extra);
}

} // namespace kestrune
