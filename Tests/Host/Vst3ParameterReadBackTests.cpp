#include <gtest/gtest.h>

#include "Vst3PluginView.h"

#include <cmath>
#include <limits>

// What a VST3 host reads back from the built plug-in's edit controller after it
// set a value that is not finite: the last good value, never the NaN or infinity,
// which a host would otherwise keep in its project and send on.

using kestrune::test::Vst3PluginView;

TEST (Vst3ParameterReadBack, ANonFiniteValueLeavesTheLastGoodValue)
{
    Vst3PluginView plugin;
    ASSERT_NE (plugin.controller, nullptr);
    ASSERT_GE (plugin.controller->getParameterCount(), 8);

    constexpr auto infinity = std::numeric_limits<double>::infinity();

    // The product's eight parameters come first; the wrapper's own follow them.
    for (Steinberg::int32 index = 0; index < 8; ++index)
    {
        Steinberg::Vst::ParameterInfo info {};
        ASSERT_EQ (plugin.controller->getParameterInfo (index, info), Steinberg::kResultOk);

        for (const auto bad : { std::numeric_limits<double>::quiet_NaN(), infinity, -infinity })
        {
            SCOPED_TRACE (juce::String (index) + " set to " + juce::String (bad));
            plugin.controller->setParamNormalized (info.id, 0.25);
            plugin.controller->setParamNormalized (info.id, bad);
            EXPECT_DOUBLE_EQ (plugin.controller->getParamNormalized (info.id), 0.25);
        }
    }
}
