/*
 * Loads the built plug-in in each format through HostedPlugin and checks it as a host sees it: its
 * description, its eight parameters with their defaults and value texts, its bus layouts, and a
 * run of audio blocks. The HostedVorle fixture loads a fresh instance for every test. The table of
 * expected parameters is the reference for every check. VST3 checks follow the table's order and
 * normalised values, while LV2 checks look each parameter up by name and compare plain values.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"

#include "HostedPlugin.h"

using kestrune::test::HostedPlugin;
using Format = HostedPlugin::Format;

namespace
{
    // Range, skew and default are in plain units, and defaultText is what the host shows at the
    // default.
    struct HostedParameter
    {
        const char* name;
        float start, end, skew, defaultValue;
        const char* defaultText;
    };

    // The VST3 tests index this table by parameter position, so its order has to match the
    // plug-in's order.
    const HostedParameter expectedParameters[] = {
        { "Tilt",          -12.0f,    12.0f, 1.0f,    0.0f,     "C" },
        { "X Frequency",   200.0f, 10000.0f, 0.7f, 1000.0f,     "1000Hz" },
        { "Slope",           0.0f,   100.0f, 1.0f,    0.0f,     "Flat" },
        { "Mid/Side Mode",   0.0f,     2.0f, 1.0f,    1.66667f, "All" },
        { "Tilt Mode",       0.0f,     2.0f, 1.0f,    1.66667f, "Tilt" },
        { "Enabled",         0.0f,     1.0f, 1.0f,    0.75f,    "Enabled" },
        { "Master Gain",    -6.0f,     6.0f, 1.0f,    0.0f,     "0.0 dB" },
        { "Mid/Side Tilt",  -3.0f,     3.0f, 1.0f,    0.0f,     "C" },
    };

    // Maps a plain value to 0..1 through the parameter's skewed range; for Tilt (-12..12, skew 1),
    // -6 gives (-6 + 12) / 24 = 0.25.
    float normalised (const HostedParameter& p, float plain)
    {
        return juce::NormalisableRange<float> (p.start, p.end, 0.0f, p.skew).convertTo0to1 (plain);
    }
}

class HostedVorle : public ::testing::TestWithParam<Format>
{
protected:
    // A failed load stops the test here and reports the loader's error text.
    void SetUp() override
    {
        juce::String error;
        plugin = HostedPlugin::load (GetParam(), error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    // Owned by the fixture, so each test gets its own instance, which is deleted after that test.
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HostedVorle, DescribesTheProduct)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Vorle");
    EXPECT_EQ (description.manufacturerName, "Kestrune");
    if (GetParam() == Format::vst3)
    {
        EXPECT_EQ (description.version, "1.5.1");   // LV2 descriptions carry no version
    }
    EXPECT_FALSE (description.isInstrument);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST_P (HostedVorle, ShowsTheEightParametersWithTheirDefaultsAndTexts)
{
    const auto& parameters = plugin->getParameters();

    if (GetParam() == Format::lv2)
    {
        // LV2 control ports carry plain values over a linear range and no value
        // texts; the host orders them by symbol and adds its own bypass port.
        for (const auto& expected : expectedParameters)
        {
            SCOPED_TRACE (expected.name);
            const auto found = std::find_if (parameters.begin(), parameters.end(),
                                             [&] (auto* p) { return p->getName (100) == expected.name; });
            ASSERT_NE (found, parameters.end());
            // The plain value comes back through a linear range with no skew; X Frequency's
            // default of 1000 in 200..10000 reads as about 0.0816.
            const auto plain = expected.start + (*found)->getValue() * (expected.end - expected.start);
            EXPECT_NEAR (plain, expected.defaultValue, 1e-3f);
        }

        EXPECT_EQ (parameters.size(), 9);
        return;
    }

    ASSERT_GE (parameters.size(), 8);

    // Only the first eight parameters are matched by position against the table.
    for (int i = 0; i < 8; ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* parameter = parameters[i];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_NEAR (parameter->getDefaultValue(), normalised (expected, expected.defaultValue), 1e-5f);
        // A freshly loaded instance sits at its defaults, so the current value equals the default
        // value.
        EXPECT_NEAR (parameter->getValue(), normalised (expected, expected.defaultValue), 1e-5f);
        EXPECT_EQ (parameter->getText (parameter->getValue(), 100), expected.defaultText);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isDiscrete());
    }

    // Whatever the wrapper adds of its own (bypass, program) follows the product's eight.
    for (int i = 8; i < parameters.size(); ++i)
        EXPECT_TRUE (parameters[i]->getName (100) == "Bypass" || parameters[i]->getName (100) == "Program")
            << parameters[i]->getName (100);
}

struct HostedTextCase
{
    int index;
    float plain;
    const char* text;
    // Failure messages name a case as index@plain, for example 0@-6.
    friend std::ostream& operator<< (std::ostream& os, const HostedTextCase& c) { return os << c.index << '@' << c.plain; }
};

TEST_P (HostedVorle, ValueTextsReachTheHost)
{
    if (GetParam() == Format::lv2)
        GTEST_SKIP() << "LV2 control ports carry no value texts";

    const HostedTextCase cases[] = {
        { 0, -6.0f, "50% L" }, { 0, 12.0f, "100% R" }, { 1, 200.0f, "200Hz" }, { 2, 80.0f, "Hard" },
        { 3, 0.0f, "Mid" }, { 3, 1.0f, "Side" }, { 4, 0.0f, "Cut" }, { 4, 1.0f, "Boost" },
        { 5, 0.0f, "Bypassed" }, { 6, -6.0f, "-6.0 dB" }, { 7, 1.5f, "50% M" }, { 7, -3.0f, "100% S" },
    };

    for (const auto& c : cases)
    {
        auto* parameter = plugin->getParameters()[c.index];
        // Tilt at -6 normalises to 0.25, which the plug-in shows as "50% L".
        const auto value = normalised (expectedParameters[c.index], c.plain);
        EXPECT_EQ (parameter->getText (value, 100), c.text) << c;

        // Setting the value and reading it back checks that the host's change round-trips through
        // the wrapper.
        parameter->setValueNotifyingHost (value);
        EXPECT_NEAR (parameter->getValue(), value, 1e-5f) << c;
    }
}

TEST_P (HostedVorle, AcceptsStereoAndMonoButNotMonoToStereo)
{
    using kestrune::test::makeLayout;

    // Each mismatched pair of mono and stereo is refused, in both directions.
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono())));

    // An LV2 bundle declares the stereo ports only, so mono exists for VST3 hosts alone.
    if (GetParam() == Format::vst3)
    {
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    }
}

TEST_P (HostedVorle, ProcessesBlocksInRealTimeOrder)
{
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 8; ++block)
    {
        // The argument runs on across blocks (block * 512 + i), so the sine has no jump at block
        // edges; block 1 starts at 25.6.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (block * 512 + i)));

        plugin->processBlock (buffer, midi);

        // ASSERT stops at the first non-finite sample rather than reporting every one.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    plugin->releaseResources();
}

// Test names carry the format's name, so each format's failures can be told apart.
INSTANTIATE_TEST_SUITE_P (Formats, HostedVorle, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& test) { return std::string (HostedPlugin::nameOf (test.param)); });
