#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** Where the product keeps its files: the maker folder and the product folder
    below the user's and the all-users application-data folders. */
struct ProductFolders
{
    static constexpr const char* makerName = "Kestrune";

    /** The user's application-data folder (~/.config on Linux). */
    static juce::String getUserDataRoot();

    /** The all-users application-data folder (/opt on Linux). The environment
        variable KESTRUNE_COMMON_DATA_DIR replaces it when set, so that builds and
        tests never depend on presets installed on the machine. */
    static juce::String getCommonDataRoot();

    /** root + "Kestrune" + product name, joined with the platform separator. */
    static juce::String getProductFolder (const juce::String& root);
};

} // namespace kestrune
