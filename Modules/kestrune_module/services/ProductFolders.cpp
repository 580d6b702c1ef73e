/*
 * Builds the product's folder paths below the user's or the all-users application-data folder,
 * where a non-empty KESTRUNE_COMMON_DATA_DIR replaces the all-users one.
 */
#include "ProductFolders.h"

namespace kestrune
{

juce::String ProductFolders::getUserDataRoot()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName();
}

juce::String ProductFolders::getCommonDataRoot()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_COMMON_DATA_DIR", {});

    if (overridden.isNotEmpty())
        return overridden;

    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getFullPathName();
}

juce::String ProductFolders::getProductFolder (const juce::String& root)
{
    const auto separator = juce::File::getSeparatorString();
    // No trailing separator is added, so callers join their own names with one, as the logger does
    // for "log.log".
    return root + separator + makerName + separator + JucePlugin_Name;
}

} // namespace kestrune
