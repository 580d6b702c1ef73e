#pragma once

#include "ModalWindow.h"

#include "kestrune_module/widgets/DropShadowList.h"

namespace kestrune
{

class PresetManager;
class ToastManager;

/** The overlay in which the user names the current state and saves it as a user
    preset. A name that is empty or names a factory preset is refused; the name
    of a user preset asks whether to overwrite it, and "Yes" replaces that
    preset's own file. Each click on the right button checks the name against
    the preset folders as they are at that moment, so a preset that another
    instance saved meanwhile is asked about too. A change message follows every
    save attempt, and a successful save shows a toast.

    The overwrite question is about one name: any change of the text, and a
    "Yes" for a text that is no longer that name, go back to "Cancel" and "Save". */
class SavePresetModal : public ModalWindow,
                        public juce::Button::Listener,
                        public juce::ChangeBroadcaster
{
public:
    SavePresetModal (PresetManager& presetManager, ToastManager* toastManager);
    ~SavePresetModal() override;

    void buttonClicked (juce::Button* button) override;
    void resized() override;
    void visibilityChanged() override;

    /** Characters a preset name may hold, and its length. */
    static constexpr const char* allowedCharacters =
        "QWERTYUIOPASDFGHJKLZXCVBNM qwertyuiopasdfghjklzxcvbnm1234567890()_";
    static constexpr int maximumNameLength = 40;

    juce::TextButton& getLeftButton() noexcept { return leftButton; }
    juce::TextButton& getRightButton() noexcept { return rightButton; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::String getMessage() const { return messageLabel.getText(); }

private:
    bool isAskingToOverwrite() const;
    void askToOverwrite (const juce::String& name);
    void showNormalMode();
    void nameChanged();
    void save (const juce::String& name);

    juce::TextButton leftButton;
    juce::TextButton rightButton;
    juce::TextEditor nameEditor;
    PresetManager* presetManager = nullptr;
    juce::Label messageLabel;
    ToastManager* toastManager = nullptr;
    DropShadowList shadows;

    // The name the overwrite question is about.
    juce::String nameToOverwrite;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetModal)
};

} // namespace kestrune
