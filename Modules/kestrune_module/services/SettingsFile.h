#pragma once

#include "SharedPropertiesFile.h"

namespace kestrune
{

/** The user's interface settings ("scale", "gpu", "theme"), shared by every
    instance, and the optional desktop file "kestrune.txt" whose "SCALE_FACTOR"
    and "GPU" lines override them at every start. */
struct SettingsFile
{
    /** <user data>/Kestrune/Vorle/settings.settings */
    static juce::File getFile();

    static juce::PropertiesFile::Options getOptions();

    /** "kestrune.txt" on the user's desktop. */
    static juce::File getDesktopFile();

    /** Copies the desktop file's settings into the properties, then saves them
        if anything changed. A missing desktop file changes and saves nothing. */
    static void importDesktopFile (SharedPropertiesFile& settings, const juce::File& desktopFile);

    /** The scale factors an editor can be drawn at; a desktop value outside this
        range (or not a number) would leave no usable editor, so it is ignored. */
    static constexpr double minimumScale = 0.25;
    static constexpr double maximumScale = 4.0;
};

} // namespace kestrune
