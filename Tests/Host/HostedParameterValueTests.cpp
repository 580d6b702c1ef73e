#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "TestEnvironment.h"

#include <cmath>
#include <limits>
#include <random>

// Whatever a host sends as a parameter value, or hands back as saved state, the
// built VST3 and LV2 (loaded through JUCE's hosting classes) play on with finite
// samples and keep finite values: a NaN or an infinity leaves the parameter where
// it was, a value beyond the range lands on the range's end, and "nan" or "inf" in
// a state block or a preset keeps the parameter as it is.

using kestrune::test::HostedPlugin;
using Format = HostedPlugin::Format;

namespace hostedParameterValues
{
    constexpr int blockSize = 256;

    const std::pair<const char*, const char*> parameters[] = {
        { "tiltgain", "Tilt" }, { "frequency", "X Frequency" }, { "slope", "Slope" }, { "midsidemode", "Mid/Side Mode" },
        { "tiltmode", "Tilt Mode" }, { "enable", "Enabled" }, { "mastergain", "Master Gain" }, { "midsidetilt", "Mid/Side Tilt" },
    };

    void expectEightFiniteValues (const std::map<juce::String, double>& values)
    {
        for (const auto& [id, name] : parameters)
        {
            ASSERT_EQ (values.count (id), 1u) << id;
            EXPECT_TRUE (std::isfinite (values.at (id))) << id << ": " << values.at (id);
        }
    }

    class HostedParameterValues : public ::testing::TestWithParam<Format>
    {
    protected:
        std::unique_ptr<juce::AudioPluginInstance> load()
        {
            juce::String error;
            auto plugin = HostedPlugin::load (GetParam(), error, 48000.0, blockSize);
            EXPECT_NE (plugin, nullptr) << error;

            if (plugin != nullptr)
                plugin->prepareToPlay (48000.0, blockSize);

            return plugin;
        }

        /** Blocks of noise through the instance; the number of output samples that are not finite. */
        int countNonFiniteOutput (juce::AudioPluginInstance& plugin, int blocks)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
            int count = 0;

            for (int block = 0; block < blocks; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, noise (random));

                plugin.processBlock (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        count += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
            }

            return count;
        }

        /** What the plug-in keeps for this parameter once a host has sent it this normalised value. */
        double sendAndRead (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& parameter,
                            const char* id, float value)
        {
            parameter.setValue (value);
            countNonFiniteOutput (plugin, 1);
            return HostedPlugin::getPluginValues (plugin, GetParam())[id];
        }

        std::mt19937 random { 41 };
    };
}

using hostedParameterValues::HostedParameterValues;
using hostedParameterValues::parameters;
using hostedParameterValues::expectEightFiniteValues;

TEST_P (HostedParameterValues, NoValueAHostSendsMakesTheOutputOrTheStateNonFinite)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& [id, name] : parameters)
    {
        auto* parameter = HostedPlugin::findParameter (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        const auto defaultValue = parameter->getDefaultValue();

        const auto top = sendAndRead (*plugin, *parameter, id, 1.0f);
        const auto bottom = sendAndRead (*plugin, *parameter, id, 0.0f);
        const auto good = sendAndRead (*plugin, *parameter, id, 0.6f);

        // JUCE's LV2 host clamps all but the NaN itself before it sends the plain value.
        constexpr auto infinity = std::numeric_limits<float>::infinity();
        const auto hostClamps = GetParam() == Format::lv2;
        const std::pair<float, double> cases[] = { { std::numeric_limits<float>::quiet_NaN(), good },
                                                   { infinity, hostClamps ? top : good }, { 2.0f, top },
                                                   { -infinity, hostClamps ? bottom : good }, { -1.0f, bottom } };

        for (const auto& [value, expected] : cases)
        {
            SCOPED_TRACE (juce::String (name) + " set to " + juce::String (value));
            sendAndRead (*plugin, *parameter, id, 0.6f);

            parameter->setValue (value);
            EXPECT_EQ (countNonFiniteOutput (*plugin, 4), 0);

            const auto values = HostedPlugin::getPluginValues (*plugin, GetParam());
            expectEightFiniteValues (values);
            EXPECT_NEAR (values.at (id), expected, 1.0e-3);
        }

        parameter->setValue (defaultValue);
    }

    plugin->releaseResources();
}

TEST_P (HostedParameterValues, StateBlocksAndPresetsHoldingNonFiniteValuesLeaveTheParameters)
{
    const char* const badTexts[] = { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999", "-1e400" };
    const auto presetFolder = kestrune::test::productFolder().getChildFile ("Presets");
    ASSERT_TRUE (presetFolder.createDirectory());

    // One preset with a bad value for every parameter, as a program the host selects.
    juce::XmlElement preset ("vorle");
    preset.setAttribute ("version", "1.5.1");

    for (size_t i = 0; i < std::size (parameters); ++i)
    {
        auto* param = preset.createNewChildElement ("PARAM");
        param->setAttribute ("id", parameters[i].first);
        param->setAttribute ("value", badTexts[i % std::size (badTexts)]);
    }

    ASSERT_TRUE (preset.writeTo (presetFolder.getChildFile ("Damaged.vpre")));

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto& [id, name] : parameters)
        HostedPlugin::findParameter (*plugin, name)->setValue (0.6f);

    countNonFiniteOutput (*plugin, 1);
    const auto kept = HostedPlugin::getPluginValues (*plugin, GetParam());
    const auto goodBlock = HostedPlugin::getPluginBlock (*plugin, GetParam());

    for (const auto* bad : badTexts)
    {
        SCOPED_TRACE (bad);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (goodBlock.getData(), (int) goodBlock.getSize());
        ASSERT_NE (xml, nullptr);

        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            param->setAttribute ("value", bad);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        HostedPlugin::restorePluginBlock (*plugin, GetParam(), block);

        EXPECT_EQ (HostedPlugin::getPluginValues (*plugin, GetParam()), kept);
        EXPECT_EQ (countNonFiniteOutput (*plugin, 2), 0);

        for (const auto& [id, name] : parameters)
            EXPECT_TRUE (std::isfinite (HostedPlugin::findParameter (*plugin, name)->getValue())) << name;
    }

    // The host's program list holds the user's presets only for a VST3.
    if (GetParam() == Format::vst3)
    {
        auto fresh = load();
        ASSERT_NE (fresh, nullptr);
        const auto before = HostedPlugin::getPluginValues (*fresh, GetParam());
        ASSERT_EQ (fresh->getProgramName (fresh->getNumPrograms() - 1), "Damaged");

        fresh->setCurrentProgram (fresh->getNumPrograms() - 1);
        EXPECT_EQ (HostedPlugin::getPluginValues (*fresh, GetParam()), before);
        EXPECT_EQ (countNonFiniteOutput (*fresh, 2), 0);
        fresh->releaseResources();
    }

    presetFolder.getChildFile ("Damaged.vpre").deleteFile();
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedParameterValues, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& test) { return std::string (HostedPlugin::nameOf (test.param)); });
