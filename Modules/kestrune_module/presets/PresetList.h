#pragma once

#include "PresetInfo.h"

namespace kestrune
{

/** The presets found by one scan, numbered without gaps: the initial patch is 0,
    factory presets come first, then user presets. */
struct PresetList
{
    juce::Array<PresetInfo> factoryPresets;
    juce::Array<PresetInfo> userPresets;
    PresetInfo initialPatch { "Initial Patch", 0, false, {}, {} };

    /** The initial patch plus every valid preset found. */
    int numPresets = 1;
};

} // namespace kestrune
