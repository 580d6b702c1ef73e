/*
 * Checks a properties file before JUCE opens it: a missing, empty or readable properties document
 * is left in place, and anything else is renamed beside it.
 */
#include "PropertiesFileCheck.h"

#include "kestrune_module/services/SafeXml.h"

namespace kestrune
{

bool PropertiesFileCheck::setAsideIfUnreadable (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() == 0)
        return true;

    // Files over maximumBytes are never read, so an oversized, unparsable or non-PROPERTIES file
    // all fall through to the rename below.
    if (file.getSize() <= maximumBytes)
        if (auto xml = SafeXml::parse (file.loadFileAsString()))
            if (xml->hasTagName ("PROPERTIES"))
                return true;

    const auto refused = getRefusedFile (file);

    if (file.moveFileTo (refused))
        juce::Logger::writeToLog ("Unreadable settings file kept as " + refused.getFullPathName());
    else
        juce::Logger::writeToLog ("Unreadable settings file could not be moved: " + file.getFullPathName());

    return false;
}

juce::File PropertiesFileCheck::getRefusedFile (const juce::File& file)
{
    // The name is suffixed with ".refused", and getNonexistentSibling numbers it when taken, so an
    // earlier refused file is never overwritten.
    return file.getSiblingFile (file.getFileName() + ".refused").getNonexistentSibling();
}

} // namespace kestrune
