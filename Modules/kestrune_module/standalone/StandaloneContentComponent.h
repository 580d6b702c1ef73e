#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune
{

class StandaloneWindow;

/** What the standalone window shows: a 100-pixel strip with the Options menu, a
    read-out of the play head's position and a caption, and below it the
    processor's editor, at the editor's own size and scale. Message thread only. */
class StandaloneContentComponent : public juce::Component,
                                   public juce::Button::Listener,
                                   public juce::ComponentListener,
                                   public juce::Timer
{
public:
    explicit StandaloneContentComponent (StandaloneWindow& ownerWindow);
    ~StandaloneContentComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void timerCallback() override;

    /** The editor's area in this component's coordinates: a scaled editor counts
        with its scaled size. Empty without an editor. */
    juce::Rectangle<int> getSizeToContainEditor() const;

    void handleMenuResult (int itemId);
    static void menuCallback (int result, StandaloneContentComponent* component);

    /** The Options menu: audio settings, state files, reset. */
    static juce::PopupMenu createOptionsMenu();

    /** The read-out's texts for a play head position. */
    struct TransportTexts
    {
        juce::String timeSignature, tempo, bar, beat, tick;
    };

    static TransportTexts describePosition (const juce::AudioPlayHead::PositionInfo& position);

    StandaloneWindow& getOwner() const noexcept { return owner; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    enum MenuItemIds
    {
        audioSettingsItem = 1,
        saveStateItem,
        loadStateItem,
        resetItem
    };

private:
    /** Puts the editor right below the strip, wherever its transform would take it. */
    juce::Point<float> getEditorTopLeft() const;

    StandaloneWindow& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool keepEditorSize = false;
    int stripHeight = 100;
    juce::Colour stripBackground;   // the theme's colour at the last check

    juce::TextButton optionsButton { "Options" };
    juce::Label timeSignatureLabel, tempoLabel, beatLabel, barLabel, tickLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneContentComponent)
};

} // namespace kestrune
