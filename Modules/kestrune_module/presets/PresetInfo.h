#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** One preset as the preset manager lists it. */
struct PresetInfo
{
    /** The file name without its extension. */
    juce::String name;

    /** The preset's number; 0 is the initial patch. */
    int index = 0;

    bool isFactory = false;

    /** Factory presets only: the sub-folder directly below the factory folder that
        holds the file (at any depth); empty for files in the factory folder itself. */
    juce::String category;

    /** Full path of the preset file; empty for the initial patch. */
    juce::String filePath;
};

} // namespace kestrune
