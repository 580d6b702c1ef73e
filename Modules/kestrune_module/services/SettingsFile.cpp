#include "SettingsFile.h"

#include "ProductFolders.h"
#include "SafeXml.h"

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
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File SettingsFile::checkBeforeOpening (const juce::File& file, juce::String& logLine)
{
    if (! file.existsAsFile() || SafeXml::isSafeFile (file))
        return file;

    const auto refused = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".refused", {}, false);

    if (file.moveFileTo (refused))
    {
        logLine = "Settings file refused (not a settings file this program writes), moved to "
                  + refused.getFullPathName() + "; using the default settings";
        return file;
    }

    // Another instance starting at the same moment may have moved it first.
    if (! file.exists())
        return file;

    logLine = "Settings file refused (not a settings file this program writes) and could not be moved: "
              + file.getFullPathName() + "; using the default settings without saving them";
    return {};
}

juce::File SettingsFile::getDesktopFile()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getFullPathName();

    if (desktop.isEmpty())
        return {};

    return juce::File (desktop + juce::File::getSeparatorString() + "kestrune.txt");
}

void SettingsFile::importDesktopFile (juce::PropertiesFile& settings, const juce::File& desktopFile)
{
    if (desktopFile == juce::File() || ! desktopFile.existsAsFile())
        return;

    juce::StringArray lines;
    lines.addLines (desktopFile.loadFileAsString());

    for (const auto& line : lines)
    {
        const auto hasEquals = line.containsChar ('=');
        const auto key = hasEquals ? line.upToFirstOccurrenceOf ("=", false, false) : line;
        const auto value = hasEquals ? line.fromFirstOccurrenceOf ("=", false, false) : juce::String();

        if (key == "SCALE_FACTOR")
        {
            const auto scale = (double) value.getFloatValue();

            if (std::isfinite (scale) && scale >= minimumScale && scale <= maximumScale)
                settings.setValue ("scale", scale);
        }
        else if (key == "GPU")
        {
            settings.setValue ("gpu", value.getIntValue());
        }
    }

    settings.saveIfNeeded();
}

} // namespace kestrune
