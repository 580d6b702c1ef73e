#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune::test
{

/** The temporary folder that stands in for the user's home in this test process. */
juce::File getTestHome();

/** The temporary folder that stands in for the all-users data folder (factory presets). */
juce::File getTestCommonData();

/** A layout of one main input and one main output bus. */
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

} // namespace kestrune::test
