/*
 * Builds the path and storage options of the per-user settings file and copies the desktop file's
 * overrides into it. Keys are compared exactly as written.
 */
#include "SettingsFile.h"

#include "ProductFolders.h"

namespace kestrune
{

juce::File SettingsFile::getFile()
{
    return juce::File (ProductFolders::getProductFolder (ProductFolders::getUserDataRoot())
                       + juce::File::getSeparatorString() + "settings.settings");
}

juce::PropertiesFile::Options SettingsFile::getOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = {};
    options.filenameSuffix = {};
    options.folderName = {};
    options.osxLibrarySubFolder = {};
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Changes are written in batches, three seconds after the last one.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File SettingsFile::getDesktopFile()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getFullPathName();

    // An empty desktop path gives a default File, which importDesktopFile treats as missing.
    if (desktop.isEmpty())
        return {};

    return juce::File (desktop + juce::File::getSeparatorString() + "kestrune.txt");
}

void SettingsFile::importDesktopFile (SharedPropertiesFile& settings, const juce::File& desktopFile)
{
    if (desktopFile == juce::File() || ! desktopFile.existsAsFile())
        return;

    juce::StringArray lines;
    lines.addLines (desktopFile.loadFileAsString());

    for (const auto& line : lines)
    {
        // The key runs up to the first '=' and the value is the rest: "GPU=1=2" gives key "GPU"
        // and value "1=2", read as 1. A line without '=' is a key with an empty value.
        const auto hasEquals = line.containsChar ('=');
        const auto key = hasEquals ? line.upToFirstOccurrenceOf ("=", false, false) : line;
        const auto value = hasEquals ? line.fromFirstOccurrenceOf ("=", false, false) : juce::String();

        if (key == "SCALE_FACTOR")
        {
            // A value that is not a number reads as 0, below minimumScale, so it is ignored.
            const auto scale = (double) value.getFloatValue();

            if (std::isfinite (scale) && scale >= minimumScale && scale <= maximumScale)
                settings.setValue ("scale", scale);
        }
        else if (key == "GPU")
        {
            settings.setValue ("gpu", value.getIntValue());
        }
    }

    settings.saveChanges();
}

} // namespace kestrune
