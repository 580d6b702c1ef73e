#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune::test
{

/** The temporary folder that stands in for the user's home in this test process. */
juce::File getTestHome();

/** The temporary folder that stands in for the all-users data folder (factory presets). */
juce::File getTestCommonData();

/** A file named by a path the build wrote into the program: it is kept as UTF-8, as the
    file system holds it, where juce::String would read a plain char pointer as ASCII
    and miss a checkout in a folder named with other letters. */
juce::File fileAt (const char* utf8Path);

/** A layout of one main input and one main output bus. */
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

} // namespace kestrune::test
