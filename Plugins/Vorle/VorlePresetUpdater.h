#pragma once

#include "kestrune_module/presets/PresetUpdater.h"

/** Converts a legacy state, whose eight parameters were root attributes "p0" to
    "p7" holding normalised values, into "PARAM" children. Returns the same tree. */
juce::ValueTree migrateLegacyState (juce::ValueTree tree);

/** Appends a "PARAM" child with the given id and value text. */
void appendParameterValue (juce::ValueTree& tree, juce::String parameterId, juce::String value);

/** Sets the tree's "version" property. */
void setStateVersion (juce::ValueTree tree, juce::String version);

class VorlePresetUpdater : public kestrune::PresetUpdater
{
public:
    juce::ValueTree update (juce::ValueTree tree) override;
};
