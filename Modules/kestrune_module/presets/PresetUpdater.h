#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kestrune
{

/** True when version text a counts as newer than b. Both must be three
    dot-separated numbers; an empty text on either side counts as newer. */
bool isNewerVersion (juce::String a, juce::String b);

/** True when a differs from b and is not newer than it. */
bool isOlderVersion (juce::String a, juce::String b);

/** Brings a saved state or preset tree written by an older version up to date.
    Edits land in the caller's tree; the result is the tree to apply. */
class PresetUpdater
{
public:
    virtual ~PresetUpdater() = default;
    virtual juce::ValueTree update (juce::ValueTree tree) = 0;
};

} // namespace kestrune
