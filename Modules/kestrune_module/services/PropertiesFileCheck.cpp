#include "PropertiesFileCheck.h"

#include "SafeXml.h"

namespace kestrune
{

namespace
{
    struct Refusal
    {
        bool refused = false;
        bool leftInPlace = false;
        juce::String whatHappened;
    };

    Refusal setAsideIfRefused (const juce::File& file)
    {
        if (PropertiesFileCheck::isReadable (file))
            return {};

        const juce::String refusedText { "Settings file refused (not a settings file this program writes)" };
        const auto refused = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".refused", {}, false);

        if (file.moveFileTo (refused))
            return { true, false, refusedText + ", moved to " + refused.getFullPathName() };

        // Another instance starting at the same moment may have moved it first.
        if (! file.exists())
            return {};

        return { true, true, refusedText + " and could not be moved: " + file.getFullPathName() };
    }
}

bool PropertiesFileCheck::isReadable (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    const auto xml = SafeXml::parseFile (file);
    return xml != nullptr && xml->hasTagName ("PROPERTIES");
}

juce::File PropertiesFileCheck::checkBeforeOpening (const juce::File& file, juce::String& logLine)
{
    const auto refusal = setAsideIfRefused (file);

    if (! refusal.refused)
        return file;

    if (refusal.leftInPlace)
    {
        logLine = refusal.whatHappened + "; using the default settings without saving them";
        return {};
    }

    logLine = refusal.whatHappened + "; using the default settings";
    return file;
}

bool PropertiesFileCheck::checkBeforeReloading (const juce::File& file, juce::String& logLine)
{
    const auto refusal = setAsideIfRefused (file);

    if (refusal.refused)
        logLine = refusal.whatHappened + "; keeping the settings in use";

    return ! refusal.refused;
}

} // namespace kestrune
