#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "DesktopOpening.h"
#include "kestrune_module/network/UpdateCheck.h"
#include "kestrune_module/network/VersionService.h"
#include "kestrune_module/presets/PresetList.h"
#include "kestrune_module/widgets/DrawableButton.h"
#include "kestrune_module/widgets/DropShadowList.h"
#include "widgets/panels/Panel.h"

#include <atomic>

namespace kestrune
{

class KestruneEditor;
class KestruneProcessor;
class SavePresetModal;
class SettingsModal;
class ToastManager;

/** The strip across the top of every editor: the product name, the preset box
    with previous, next and save buttons, the manual, update and settings
    buttons, and the bypass button. It follows the preset manager, opens the
    editor's two windows, opens the manual and the product page with the
    desktop, and once per bar asks the maker's version service, on its own
    "updatechecker" thread, whether a newer version exists. Neither closing the
    bar nor the check's deadline waits for that thread. */
class TopBar : public juce::Component,
               public juce::Button::Listener,
               public juce::ComboBox::Listener,
               public juce::ChangeListener,
               private UpdateCheck::Client,
               public juce::ChangeBroadcaster,
               public juce::Timer
{
public:
    explicit TopBar (KestruneEditor& editor);
    ~TopBar() override;

    void lookAndFeelChanged() override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** Starts the update check the first time, gives up on it the second. */
    void timerCallback() override;

    /** Enables the step buttons for the current preset and rebuilds the menu,
        from the preset folders as they are on disk now. */
    void refreshPresetControls();

    /** Rebuilds the preset menu from the preset folders as they are on disk now:
        the initial patch, the factory presets without category, one sub-menu per
        factory category, then "User". Item ids are preset index + 1. */
    void updatePresetMenu();

    /** Gives an icon button five recoloured copies of an icon drawn in opaque
        black: text colour (or the override colour) for normal, over and down,
        highlighted text while on, disabled text while disabled. The button acts on
        mouse-down and never takes the keyboard focus. */
    static void setButtonIcon (DrawableButton& button, const char* svgData, int svgSize,
                               const juce::String& tooltip, bool clickingTogglesState,
                               juce::Colour overrideColour = {});

    /** "<product> Manual <version>.pdf" in the product's all-users data folder. */
    static juce::File getManualFile();

    /** The product's web page, with the running version. */
    static juce::String getProductPageAddress();

    /** The maker's web site, ending in a slash. */
    static constexpr const char* makerSiteRoot = "https://kestrune.com/";

    DrawableButton previousButton { "previousbutton" };
    DrawableButton nextButton { "nextbutton" };
    DrawableButton saveButton { "savebutton" };
    juce::ComboBox presetBox;
    DrawableButton manualButton { "manualbutton" };
    DrawableButton updateButton { "updatebutton" };
    DrawableButton settingsButton { "settingsbutton" };
    DrawableButton bypassButton { "bypassbutton" };
    juce::Label nameLabel;
    vesk::Panel backgroundPanel;

    bool isUpdateAvailable() const noexcept { return updateAvailable.load(); }

private:
    void refreshPresetControls (const PresetList& list);
    void updatePresetMenu (PresetList list);
    void loadPresetAndRefresh (int index);
    void openManual();
    void updateCheckFinished (bool updateOffered) override;

    KestruneProcessor& kestruneProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    DropShadowList dropShadows;
    ToastManager* toastManager = nullptr;
    SavePresetModal* savePresetModal = nullptr;
    SettingsModal* settingsModal = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> bypassAttachment;
    // Written on the "updatechecker" thread, read on the message thread.
    std::atomic<bool> updateAvailable { false };
    const VersionService::CheckTimes updateCheckTimes = VersionService::getCheckTimes();
    // A load from the bar has refreshed the controls from a fresh scan already;
    // the preset manager's change message for that load then reuses the scan.
    bool refreshedForOwnLoad = false;
    std::shared_ptr<UpdateCheck> updateCheck;
    std::unique_ptr<DesktopOpening> manualOpening;   // the last click's, until its answer

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};

} // namespace kestrune
