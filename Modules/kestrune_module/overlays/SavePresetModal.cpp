/*
 * Runs the save dialog in two modes, kept in the right button's text: "Save" and "Cancel"
 * normally, "Yes" and "No" while asking to overwrite nameToOverwrite. A right-button click rescans
 * the preset folders, then refuses an empty or factory name, asks about an existing user name, or
 * saves. Saving writes through the PresetManager, removes a replaced file that lived elsewhere,
 * shows a toast, broadcasts a change and hides the window.
 */
#include "SavePresetModal.h"

#include "kestrune_module/presets/PresetManager.h"
#include "kestrune_module/services/ToastManager.h"

namespace kestrune
{

namespace
{
    const juce::String saveText = "Save";
    const juce::String cancelText = "Cancel";
    const juce::String yesText = "Yes";
    const juce::String noText = "No";

    constexpr int buttonWidth = 150;
}

SavePresetModal::SavePresetModal (PresetManager& presets, ToastManager* toasts)
    : presetManager (&presets), toastManager (toasts)
{
    setOpaque (false);

    rightButton.setButtonText (saveText);
    leftButton.setButtonText (cancelText);
    addAndMakeVisible (rightButton);
    addAndMakeVisible (leftButton);
    rightButton.addListener (this);
    leftButton.addListener (this);

    addAndMakeVisible (nameEditor);
    nameEditor.setMultiLine (false);
    nameEditor.clear();
    nameEditor.setInputRestrictions (maximumNameLength, allowedCharacters);
    nameEditor.onTextChange = [this] { nameChanged(); };

    addAndMakeVisible (messageLabel);
    messageLabel.setJustificationType (juce::Justification::centred);

    setTitle ("Save Preset");

    shadows.add (rightButton);
    shadows.add (leftButton);
}

SavePresetModal::~SavePresetModal()
{
    // The shadows are cleared and the text callback dropped before the members go, so no late edit
    // reaches nameChanged.
    shadows.clear();
    nameEditor.onTextChange = nullptr;
    rightButton.removeListener (this);
    leftButton.removeListener (this);
}

bool SavePresetModal::isAskingToOverwrite() const
{
    // The mode lives only in the button text, so askToOverwrite and showNormalMode must set both
    // buttons for this test to hold.
    return rightButton.getButtonText() == yesText;
}

void SavePresetModal::askToOverwrite (const juce::String& name)
{
    nameToOverwrite = name;
    messageLabel.setText ("That name already exists. Would you like to overwrite?", juce::dontSendNotification);
    rightButton.setButtonText (yesText);
    leftButton.setButtonText (noText);
}

void SavePresetModal::showNormalMode()
{
    nameToOverwrite.clear();
    messageLabel.setText ({}, juce::dontSendNotification);
    leftButton.setButtonText (cancelText);
    rightButton.setButtonText (saveText);
}

void SavePresetModal::nameChanged()
{
    // The question was about one name; a different one must pass the checks again.
    if (isAskingToOverwrite() && nameEditor.getText() != nameToOverwrite)
        showNormalMode();
}

void SavePresetModal::visibilityChanged()
{
    if (! isVisible())
        return;

    // Each opening starts from an empty field, then offers the current user preset's name, but
    // never a factory name or the initial patch.
    nameEditor.clear();
    const auto current = presetManager->getCurrentPreset();

    if (! current.isFactory && current.name != PresetManager::initialPatchName)
        nameEditor.setText (current.name, true);

    showNormalMode();
    rightButton.toFront (false);
    leftButton.toFront (false);
}

void SavePresetModal::buttonClicked (juce::Button* button)
{
    const auto name = nameEditor.getText();

    if (button == &leftButton)
    {
        // "No" returns to normal mode with the dialog still open; "Cancel" hides it.
        if (isAskingToOverwrite())
            showNormalMode();
        else
            setVisible (false);

        return;
    }

    if (button != &rightButton)
        return;

    if (isAskingToOverwrite() && name != nameToOverwrite)
    {
        showNormalMode();
        return;
    }

    if (name.isEmpty())
    {
        messageLabel.setText ("Preset name can't be empty", juce::dontSendNotification);
        return;
    }

    // Another instance may have saved since the window opened: the checks, and
    // the overwrite after the question, go by the folder as it is now.
    presetManager->getPresetList (true);

    // Checked before the overwrite question, so a name shared with a factory preset or the initial
    // patch is refused rather than offered for overwriting.
    if (presetManager->isFactoryPreset (name))
    {
        showNormalMode();
        messageLabel.setText ("That preset already exists as a factory preset and can't be overwritten.",
                              juce::dontSendNotification);
        return;
    }

    // After "Yes" for this same name, the question is not asked again and the save goes ahead.
    if (! isAskingToOverwrite() && presetManager->presetExists (name))
    {
        askToOverwrite (name);
        return;
    }

    save (name);
}

void SavePresetModal::save (const juce::String& name)
{
    // Names compare ignoring case but file names do not: an overwrite keeps the
    // existing preset's own name, so its file is the one replaced.
    const auto existing = presetManager->userPresetExists (name) ? presetManager->getPresetByName (name) : PresetInfo();
    // For example, typing "bass" over a user preset named "Bass" saves as "Bass".
    const auto savedName = existing.name.isNotEmpty() ? existing.name : name;
    const auto saved = presetManager->savePreset (savedName);

    if (saved && existing.filePath.isNotEmpty())
    {
        const auto savedFile = juce::File (presetManager->getUserPresetFolder())
                                   .getChildFile (savedName + PresetManager::fileExtension);

        // A preset kept in a sub-folder was written anew in the user folder: its old file goes.
        if (juce::File (existing.filePath) != savedFile && juce::File (existing.filePath).deleteFile())
        {
            // The deletion changed the folder, so the list is rescanned and the current preset
            // looked up again by name, since the numbering may have shifted.
            presetManager->getPresetList (true);
            presetManager->setCurrentPresetByName (savedName);
        }
    }

    if (saved && toastManager != nullptr)
        toastManager->showMessage ("Saved preset " + savedName, Toast::success, true);

    // Sent after a failed save too, so listeners refresh either way.
    sendChangeMessage();
    setVisible (false);
}

void SavePresetModal::resized()
{
    // A content height of 55 holds the name row, the button row at 30 and the message row at 50;
    // the right button starts at x 190 and its 150 pixels end at the 340-pixel inner width.
    layoutPanel (55);

    placeRow (nameEditor, 0, 0, -1);
    placeRow (leftButton, 0, 30, buttonWidth);
    placeRow (rightButton, 190, 30, buttonWidth);
    placeRow (messageLabel, 0, 50, -1);
}

} // namespace kestrune
