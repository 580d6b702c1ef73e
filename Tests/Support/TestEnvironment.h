#pragma once

#include <juce_core/juce_core.h>

namespace kestrune::test
{

/** The temporary folder that stands in for the user's home in this test process. */
juce::File getTestHome();

/** The temporary folder that stands in for the all-users data folder (factory presets). */
juce::File getTestCommonData();

} // namespace kestrune::test
