#pragma once

#include "PresetInfo.h"

namespace kestrune
{

/** Orders presets by name in code-point order, case-sensitive (for juce::Array::sort). */
struct PresetNameComparator
{
    static int compareElements (const PresetInfo& first, const PresetInfo& second);
};

} // namespace kestrune
