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

} // namespace kestrune::test
