/*
 * Binds two combo boxes to the "scale" and "gpu" keys of a shared properties file. A change in a
 * box writes its key and saves at once. A FileListener on the same file triggers a reload that
 * re-selects the boxes and notifies the settings' own listeners. Selections made by code never
 * send notifications, so only the user's choices reach comboBoxChanged.
 */
#include "SettingsModal.h"

namespace kestrune
{

namespace
{
    struct ScaleChoice
    {
        int id;
        const char* text;
        double scale;
    };

    // Ids start at 1 because a ComboBox reserves id 0 for no selection.
    const ScaleChoice scaleChoices[] = {
        { 1, "Tiny",    0.5 },
        { 2, "Small",   0.75 },
        { 3, "Normal",  1.0 },
        { 4, "Big",     1.25 },
        { 5, "Bigger",  1.5 },
        { 6, "Massive", 2.0 },
    };

    constexpr double defaultScale = 1.0;
    constexpr int captionWidth = 150;

    int findScaleId (double scale)
    {
        // Compared as the 32-bit floats the editor scales by.
        for (const auto& choice : scaleChoices)
            if ((float) scale == (float) choice.scale)
                return choice.id;

        // An unlisted scale such as 1.1 gives 0, which leaves the box with nothing selected and
        // the stored value untouched.
        return 0;
    }

    double findScale (int id)
    {
        for (const auto& choice : scaleChoices)
            if (choice.id == id)
                return choice.scale;

        // Id 0 or any unknown id falls back to the normal size.
        return defaultScale;
    }
}

SettingsModal::SettingsModal (SharedPropertiesFile& settingsToUse, ToastManager& toasts)
    : toastManager (&toasts),
      settings (&settingsToUse),
      settingsFileListener (settingsToUse.getFile())
{
    setOpaque (false);
    settingsFileListener.addChangeListener (this);

    setTitle ("Settings");

    versionLabel.setText (juce::String ("v") + JucePlugin_VersionString, juce::dontSendNotification);
    versionLabel.setJustificationType (juce::Justification::centredRight);
    scaleCaption.setText ("GUI Scale", juce::dontSendNotification);
    scaleCaption.setJustificationType (juce::Justification::centredLeft);
    accelerationCaption.setText ("Hardware Acceleration", juce::dontSendNotification);
    accelerationCaption.setJustificationType (juce::Justification::centredLeft);

    addAndMakeVisible (versionLabel);
    addAndMakeVisible (scaleBox);
    addAndMakeVisible (scaleCaption);
    addAndMakeVisible (accelerationBox);
    addAndMakeVisible (accelerationCaption);

    for (const auto& choice : scaleChoices)
        scaleBox.addItem (choice.text, choice.id);

    accelerationBox.addItem ("Disabled", 1);
    accelerationBox.addItem ("Enabled", 2);

    // Selected before the listeners are added, so the initial selection writes nothing back.
    selectFromSettings();
    scaleBox.addListener (this);
    accelerationBox.addListener (this);

    shadows.add (accelerationBox);
    shadows.add (scaleBox);
}

SettingsModal::~SettingsModal()
{
    shadows.clear();
    scaleBox.removeListener (this);
    accelerationBox.removeListener (this);
    settingsFileListener.removeChangeListener (this);
}

void SettingsModal::selectFromSettings()
{
    scaleBox.setSelectedId (findScaleId (settings->getDoubleValue ("scale", defaultScale)), juce::dontSendNotification);
    // Ids 1 and 2 stand for off and on; comboBoxChanged stores them back as 0 and 1.
    accelerationBox.setSelectedId (settings->getBoolValue ("gpu", false) ? 2 : 1, juce::dontSendNotification);
}

void SettingsModal::reloadSettings()
{
    // When the reload reports failure, the boxes keep their selection and no listener is told.
    if (! settings->reloadKeepingChanges())
        return;

    selectFromSettings();
    settings->sendChangeMessage();
}

bool SettingsModal::reloadUnlessUnsaved (SharedPropertiesFile& settingsToReload)
{
    // An unsaved change, such as one whose save failed, would be lost by re-reading, so it wins
    // over the disk copy until a save succeeds.
    if (settingsToReload.needsToBeSaved())
        return false;

    return settingsToReload.reloadKeepingChanges();
}

void SettingsModal::buttonClicked (juce::Button*)
{
}

void SettingsModal::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &scaleBox)
        settings->setValue ("scale", findScale (scaleBox.getSelectedId()));
    else if (box == &accelerationBox)
        settings->setValue ("gpu", accelerationBox.getSelectedId() - 1);

    // A failed save keeps the value in memory; the log records whether the file and its folder
    // exist and are writable.
    if (! settings->saveChanges())
        logSaveFailure();
}

void SettingsModal::logSaveFailure() const
{
    const auto file = settings->getFile();
    const auto folder = file.getParentDirectory();

    juce::Logger::writeToLog ("Unable to save the custom settings...");

    if (! file.existsAsFile())
        juce::Logger::writeToLog ("   ...Settings file doesn't exist");
    else if (file.hasWriteAccess())
        juce::Logger::writeToLog ("   ...Settings file has write access");
    else
        juce::Logger::writeToLog ("   ...Settings file has no write access");

    const auto folderExists = folder.exists();
    const auto folderWritable = folder.hasWriteAccess();

    if (! folderExists && ! folderWritable)
        juce::Logger::writeToLog ("   ...Parent folder doesn't exist, and cannot be created as we have no write access");
    else if (folderExists && folderWritable)
        juce::Logger::writeToLog ("   ...Parent folder has write access");
    else if (folderExists)
        juce::Logger::writeToLog ("   ...Parent folder has no write access");
}

void SettingsModal::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Other broadcasters are ignored, so only a change on disk triggers a reload.
    if (source == &settingsFileListener)
        reloadSettings();
}

void SettingsModal::resized()
{
    // The same 55-pixel content as the save dialog: captions at the left of rows 0 and 30, and
    // boxes at x 190 ending at the 340-pixel inner width.
    layoutPanel (55);

    // The version sits in the panel's header, beside the title.
    versionLabel.setBounds (panelBounds.getX() + margin, panelBounds.getY() + 16, 340, 20);
    placeRow (scaleCaption, 0, 0, captionWidth);
    placeRow (scaleBox, 190, 0, captionWidth);
    placeRow (accelerationCaption, 0, 30, captionWidth);
    placeRow (accelerationBox, 190, 30, captionWidth);
}

void SettingsModal::visibilityChanged()
{
    // Runs on both showing and hiding, and raises the boxes above the other children each time.
    accelerationBox.toFront (false);
    scaleBox.toFront (false);
}

} // namespace kestrune
