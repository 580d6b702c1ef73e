#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include "kestrune_module/lookandfeel/SharedKestruneLookAndFeel.h"
#include "kestrune_module/overlays/SavePresetModal.h"
#include "kestrune_module/overlays/SettingsModal.h"
#include "kestrune_module/processor/KestruneProcessor.h"
#include "kestrune_module/widgets/DropShadowList.h"
#include "widgets/panels/TooltipPanel.h"

#include "TopBar.h"

namespace kestrune
{

/** Base of every product editor: the top bar across the top, the tooltip strip
    across the bottom, the settings and save-preset windows and the processor's
    toasts as full-size overlays, and the user's settings from the settings file
    (scale, hardware-accelerated drawing, colour theme), applied again whenever
    the file broadcasts a change. A product sets the size, lays out its controls
    in resizeContent and draws in paintContent. Message thread only. */
class KestruneEditor : public juce::AudioProcessorEditor,
                       public juce::ChangeListener
{
public:
    explicit KestruneEditor (KestruneProcessor& owner);
    ~KestruneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A positive host scale is kept; anything else (the editor itself passes -1)
        keeps the last one. The editor is scaled by the user's scale times it. */
    void setScaleFactor (float newScale) override;

    /** A change from a broadcaster other than the settings file. */
    virtual void otherChangeReceived (juce::ChangeBroadcaster* source);

    /** Lays out the product's own controls. */
    virtual void resizeContent() = 0;

    /** Draws the product's own picture over the background. */
    virtual void paintContent (juce::Graphics& g);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Re-reads the settings and applies scale, hardware acceleration and theme. */
    void applySettings();
    void applyHardwareAcceleration();
    void applyTheme();
    void refreshScaleFactor();

    /** The area between the top bar and the tooltip strip. */
    juce::Rectangle<int> getContentBounds() const;

    /** The scale the editor is drawn at: the user's scale times the host's. */
    float getTotalScale() const noexcept { return totalScale; }

    /** The user's scale for a stored "scale" value: 1 when it is not a positive
        number, otherwise kept inside the range an editor can be drawn at. */
    static float sanitiseUserScale (double storedScale);

    /** The product of user and host scale, kept out of absurd sizes. */
    static float boundTotalScale (float total);

    static constexpr int topBarHeight = 38;
    static constexpr int tooltipHeight = 30;

    // The parts every editor shows, in construction order.
    KestruneProcessor& kestruneProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    SharedKestruneLookAndFeel sharedLookAndFeel;
    SavePresetModal savePresetModal;
    SettingsModal settingsModal;
    ToastManager* toastManager = nullptr;     // the processor's: toasts outlive the editor
    TopBar topBar;
    DropShadowList dropShadows;               // shadows the product adds for its controls
    float hostScaleFactor = 1.0f;
    vesk::TooltipPanel tooltipPanel;
    juce::OpenGLContext openGLContext;        // attached while "gpu" is on

private:
    float totalScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneEditor)
};

} // namespace kestrune
