#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kestrune
{

/** A row (or column) of toggle buttons, one per choice of a choice-like
    parameter: exactly the button of the present value is on. A click on another
    choice sets the parameter inside one change gesture; a click on the present
    choice changes nothing. Changes from anywhere (automation on the audio
    thread, presets, the host) reach the buttons through an asynchronous update
    on the message thread.

    An id the state does not hold shows the first choice and ignores clicks. */
class ParameterChoiceButtons : public juce::Component,
                               public juce::Button::Listener,
                               public juce::AudioProcessorValueTreeState::Listener,
                               public juce::AsyncUpdater
{
public:
    /** One choice. (juce::TextButton is already a tooltip client.) */
    class PCButton : public juce::TextButton
    {
    public:
        PCButton();

        int index = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PCButton)
    };

    ParameterChoiceButtons (const juce::String& parameterID, juce::AudioProcessorValueTreeState& valueTreeState,
                            const juce::StringArray& choices);
    ~ParameterChoiceButtons() override;

    /** Tooltip i for button i; tooltips beyond the last button are ignored. */
    void setButtonTooltips (juce::StringArray tooltips);

    int getNumButtons() const noexcept { return buttons.size(); }
    PCButton* getButton (int index) const noexcept { return buttons[index]; }

    /** The choice shown as selected. */
    int getCurrentIndex() const noexcept { return currentIndex.load(); }

    void resized() override;
    void colourChanged() override;
    void buttonClicked (juce::Button* button) override;
    void parameterChanged (const juce::String& changedParameterID, float newValue) override;
    void handleAsyncUpdate() override;

    /** 0: a row when wider than high, else a column; 1: column; 2: row. */
    int layoutMode = 0;

    /** Pixels left free at both ends of each cell. */
    int buttonGap = 0;

private:
    void showCurrentIndex();

    juce::OwnedArray<PCButton> buttons;
    const juce::String parameterID;
    juce::AudioProcessorValueTreeState& valueTreeState;
    // Written by whichever thread changed the parameter, read on the message thread.
    std::atomic<int> currentIndex { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterChoiceButtons)
};

} // namespace kestrune
