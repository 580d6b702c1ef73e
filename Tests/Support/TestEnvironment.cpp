#include "TestEnvironment.h"

#include <cstdlib>

namespace kestrune::test
{

juce::File getTestHome()
{
    return juce::File (juce::String (std::getenv ("HOME")));
}

juce::File getTestCommonData()
{
    return juce::File (juce::String (std::getenv ("KESTRUNE_COMMON_DATA_DIR")));
}

juce::File fileAt (const char* utf8Path)
{
    return juce::File (juce::String (juce::CharPointer_UTF8 (utf8Path)));
}

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

} // namespace kestrune::test
