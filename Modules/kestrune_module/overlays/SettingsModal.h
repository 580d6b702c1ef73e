#pragma once

#include "ModalWindow.h"

#include "kestrune_module/services/FileListener.h"
#include "kestrune_module/services/SharedPropertiesFile.h"
#include "kestrune_module/widgets/DropShadowList.h"

namespace kestrune
{

class ToastManager;

/** The overlay in which the user chooses the editor's size ("scale") and
    hardware-accelerated drawing ("gpu"). A choice is written into the settings
    file and saved at once; editors listening to the file apply it. The window
    also watches the file on disk, so it shows what another instance wrote and
    passes such changes on to the editors. A choice is written over what the
    file holds at that moment, so choices made in other instances stay.

    A save that fails is logged and keeps the choice in the settings held in
    memory: it stays in effect while the plug-in is loaded. */
class SettingsModal : public ModalWindow,
                      public juce::Button::Listener,
                      public juce::ChangeBroadcaster,
                      public juce::ComboBox::Listener,
                      public juce::ChangeListener
{
public:
    SettingsModal (SharedPropertiesFile& settings, ToastManager& toastManager);
    ~SettingsModal() override;

    /** Re-reads the file, re-selects the boxes without notification and tells
        the settings' listeners. A file that PropertiesFileCheck refuses is moved
        aside and logged instead, and nothing changes. */
    void reloadSettings();

    /** Re-reads the settings file from disk, unless the settings hold a change
        that could not be saved yet; or unless PropertiesFileCheck refuses the
        file, which is then moved aside and logged. True when it re-read the file. */
    static bool reloadUnlessUnsaved (SharedPropertiesFile& settings);

    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBoxThatHasChanged) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;
    void visibilityChanged() override;

    juce::ComboBox& getScaleBox() noexcept { return scaleBox; }
    juce::ComboBox& getAccelerationBox() noexcept { return accelerationBox; }
    FileListener& getFileListener() noexcept { return settingsFileListener; }

private:
    void selectFromSettings();
    void logSaveFailure() const;

    ToastManager* toastManager = nullptr;
    SharedPropertiesFile* settings = nullptr;
    juce::Label versionLabel;
    juce::ComboBox scaleBox;
    juce::Label scaleCaption;
    juce::ComboBox accelerationBox;
    juce::Label accelerationCaption;
    FileListener settingsFileListener;
    DropShadowList shadows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsModal)
};

} // namespace kestrune
