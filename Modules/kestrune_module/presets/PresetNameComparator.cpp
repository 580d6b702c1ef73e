/*
 * Name order for presets: case-sensitive, by code point, via juce::String::compare.
 */
#include "PresetNameComparator.h"

namespace kestrune
{

int PresetNameComparator::compareElements (const PresetInfo& first, const PresetInfo& second)
{
    return first.name.compare (second.name);
}

} // namespace kestrune
