#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

#include <limits>
#include <vector>

// Every value a host sets, and every value the parameter tree sets, comes through
// setValueNotifyingHost. A NaN or an infinity leaves the parameter, and whoever
// listens to it, at the last good value; a finite value past the range is clamped.

namespace
{
    struct HeardValues : juce::AudioProcessorParameter::Listener,
                         juce::AudioProcessorValueTreeState::Listener
    {
        void parameterValueChanged (int, float newValue) override               { normalised.push_back (newValue); }
        void parameterGestureChanged (int, bool) override                       {}
        void parameterChanged (const juce::String&, float newValue) override    { plain.push_back (newValue); }

        std::vector<float> normalised, plain;
    };
}

TEST (NonFiniteParameterValue, LeavesTheParameterAndItsListenersAtTheLastGoodValue)
{
    VorleAudioProcessor processor;
    auto* tilt = processor.parameters.getParameter ("tiltgain");
    const auto* tiltValue = processor.parameters.getRawParameterValue ("tiltgain");
    ASSERT_NE (tilt, nullptr);

    HeardValues heard;
    tilt->addListener (&heard);
    processor.parameters.addParameterListener ("tiltgain", &heard);

    tilt->setValueNotifyingHost (0.25f);
    heard.normalised.clear();
    heard.plain.clear();

    constexpr auto infinity = std::numeric_limits<float>::infinity();

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), infinity, -infinity })
    {
        SCOPED_TRACE (bad);
        tilt->setValueNotifyingHost (bad);
        EXPECT_FLOAT_EQ (tilt->getValue(), 0.25f);
        EXPECT_FLOAT_EQ (tiltValue->load(), -6.0f);
    }

    EXPECT_TRUE (heard.normalised.empty());
    EXPECT_TRUE (heard.plain.empty());

    heard.plain.clear();
    tilt->setValueNotifyingHost (1.5f);
    EXPECT_FLOAT_EQ (tilt->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (tiltValue->load(), 12.0f);
    EXPECT_EQ (heard.plain, std::vector<float> { 12.0f });

    processor.parameters.removeParameterListener ("tiltgain", &heard);
    tilt->removeListener (&heard);
}
