#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "TestEnvironment.h"

#include <cmath>
#include <limits>
#include <random>

// One NaN or infinity from upstream, fed to the built VST3 and LV2 through JUCE's
// hosting classes: every output sample stays finite. Up to the bad sample the output
// is that of an instance that never saw it; the bad sample comes out as silence, and
// the rest of that block is what a newly loaded instance makes of it (in the "All"
// mode only in the bad sample's own channel: the other one plays on untouched).
// Half a second later the output is that of the instance that never saw it.

using kestrune::test::HostedPlugin;
using Format = HostedPlugin::Format;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int badBlock = 2;
    constexpr int settleBlocks = (int) rate / 2 / blockSize + 1;
    constexpr int totalBlocks = badBlock + 1 + settleBlocks + 4;
    constexpr int badFrame = 300;

    struct Layout { const char* name; int channels; };

    class HostedNonFiniteInput : public ::testing::TestWithParam<Format>
    {
    protected:
        std::unique_ptr<juce::AudioPluginInstance> load (int channels, float midSideMode)
        {
            juce::String error;
            auto plugin = HostedPlugin::load (GetParam(), error, rate, blockSize);
            EXPECT_NE (plugin, nullptr) << error;

            if (plugin == nullptr)
                return {};

            if (channels == 1)
            {
                EXPECT_TRUE (plugin->setBusesLayout (kestrune::test::makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
            }

            // Plain values over linear ranges, the same for both formats.
            setPlain (*plugin, "Tilt", -12.0f, 12.0f, 9.0f);
            setPlain (*plugin, "Slope", 0.0f, 100.0f, 0.0f);
            setPlain (*plugin, "Mid/Side Mode", 0.0f, 2.0f, midSideMode);
            plugin->prepareToPlay (rate, blockSize);
            return plugin;
        }

        static void setPlain (juce::AudioPluginInstance& plugin, const char* name, float start, float end, float plain)
        {
            auto* parameter = HostedPlugin::findParameter (plugin, name);
            ASSERT_NE (parameter, nullptr) << name;
            parameter->setValueNotifyingHost ((plain - start) / (end - start));
        }
    };
}

TEST_P (HostedNonFiniteInput, OutputStaysFiniteAndOnlyTheBadSampleIsLost)
{
    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    // An LV2 bundle declares stereo ports only.
    std::vector<Layout> layouts { { "stereo", 2 } };
    if (GetParam() == Format::vst3)
        layouts.push_back ({ "mono", 1 });

    for (const auto& layout : layouts)
        for (const auto midSideMode : { 0.0f, 1.0f, 2.0f })
            for (const auto badValue : { notANumber, infinity, -infinity })
            {
                SCOPED_TRACE (juce::String (layout.name) + ", mid/side mode " + juce::String (midSideMode) + ", bad value " + juce::String (badValue));

                auto poisoned = load (layout.channels, midSideMode);
                auto clean = load (layout.channels, midSideMode);
                auto fresh = load (layout.channels, midSideMode);
                ASSERT_TRUE (poisoned != nullptr && clean != nullptr && fresh != nullptr);

                const auto badChannel = layout.channels - 1;
                // Mid and side each carry both channels.
                const auto wholeFrame = layout.channels == 2 && midSideMode != 2.0f;

                std::mt19937 random (23);
                std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
                juce::AudioBuffer<float> a (layout.channels, blockSize), b (layout.channels, blockSize);
                juce::MidiBuffer midi;
                auto worstSettledError = 0.0f;

                for (int block = 0; block < totalBlocks; ++block)
                {
                    for (int ch = 0; ch < layout.channels; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            a.setSample (ch, i, noise (random));

                    b.makeCopyOf (a);

                    if (block == badBlock)
                        a.setSample (badChannel, badFrame, badValue);

                    auto rest = b;
                    poisoned->processBlock (a, midi);
                    clean->processBlock (b, midi);

                    if (block < badBlock)
                        continue;

                    if (block == badBlock)
                    {
                        for (int ch = 0; ch < layout.channels; ++ch)
                            rest.clear (ch, 0, badFrame + 1);

                        fresh->processBlock (rest, midi);

                        for (int ch = 0; ch < layout.channels; ++ch)
                            for (int i = 0; i < blockSize; ++i)
                            {
                                const auto restarted = i >= badFrame && (wholeFrame || ch == badChannel);
                                ASSERT_TRUE (std::isfinite (a.getSample (ch, i))) << "channel " << ch << ", sample " << i;
                                ASSERT_NEAR (a.getSample (ch, i), (restarted ? rest : b).getSample (ch, i), 1e-6f)
                                    << "channel " << ch << ", sample " << i;
                            }

                        EXPECT_EQ (a.getSample (badChannel, badFrame), 0.0f);
                        continue;
                    }

                    for (int ch = 0; ch < layout.channels; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                        {
                            ASSERT_TRUE (std::isfinite (a.getSample (ch, i))) << "block " << block << ", channel " << ch << ", sample " << i;

                            if (block > badBlock + settleBlocks)
                                worstSettledError = std::max (worstSettledError, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
                        }
                }

                EXPECT_LE (worstSettledError, 1e-4f);
                poisoned->releaseResources();
                clean->releaseResources();
                fresh->releaseResources();
            }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedNonFiniteInput, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& test) { return std::string (HostedPlugin::nameOf (test.param)); });
