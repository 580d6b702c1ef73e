#include "PropertiesFileCheck.h"

#include "SafeXml.h"

namespace kestrune
{

namespace
{
    enum class Outcome
    {
        readable,
        movedAside,
        leftInPlace
    };

    Outcome setAsideIfRefused (const juce::File& file, juce::File& refused)
    {
        if (PropertiesFileCheck::isReadable (file))
            return Outcome::readable;

        refused = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".refused", {}, false);

        if (file.moveFileTo (refused))
            return Outcome::movedAside;

        // Another instance starting at the same moment may have moved it first.
        if (! file.exists())
            return Outcome::readable;

        return Outcome::leftInPlace;
    }

    const juce::String refusedText { "Settings file refused (not a settings file this program writes)" };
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
    juce::File refused;

    switch (setAsideIfRefused (file, refused))
    {
        case Outcome::readable:
            return file;

        case Outcome::movedAside:
            logLine = refusedText + ", moved to " + refused.getFullPathName() + "; using the default settings";
            return file;

        case Outcome::leftInPlace:
            logLine = refusedText + " and could not be moved: " + file.getFullPathName()
                      + "; using the default settings without saving them";
            return {};
    }

    return {};
}

} // namespace kestrune
