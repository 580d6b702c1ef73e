/*
 * Checks that the Vorle processor exposes the expected parameters, display texts, bus layouts and
 * host answers. A fixed table lists each parameter in host order with its ID, name, label, range,
 * skew, plain default and default text, and one test walks processor.getParameters() against it
 * row by row. Parameterised tests turn plain values into display text and offer bus layouts to
 * checkBusesLayoutSupported. Plain tests query fixed properties, editor creation and the plug-in
 * entry point.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

namespace
{
    // One expected parameter. start, end and defaultValue are plain (unnormalised) values, and
    // skew is the range's skew factor.
    struct ParameterRow
    {
        const char* id;
        const char* name;
        const char* label;
        float start, end, skew, defaultValue;
        const char* defaultText;
    };

    // Rows must stay in the processor's parameter order, because MatchTheTableInOrder pairs row i
    // with parameter i. The two mode defaults of 1.66667 lie between whole choices on a 0 to 2
    // range, yet their default texts are the third names.
    const ParameterRow parameterTable[] = {
        { "tiltgain",    "Tilt",          "",   -12.0f,    12.0f, 1.0f,    0.0f,     "C" },
        { "frequency",   "X Frequency",   "Hz", 200.0f, 10000.0f, 0.7f, 1000.0f,     "1000Hz" },
        { "slope",       "Slope",         "",     0.0f,   100.0f, 1.0f,    0.0f,     "Flat" },
        { "midsidemode", "Mid/Side Mode", "",     0.0f,     2.0f, 1.0f,    1.66667f, "All" },
        { "tiltmode",    "Tilt Mode",     "",     0.0f,     2.0f, 1.0f,    1.66667f, "Tilt" },
        { "enable",      "Enabled",       "",     0.0f,     1.0f, 1.0f,    0.75f,    "Enabled" },
        { "mastergain",  "Master Gain",   "dB",  -6.0f,     6.0f, 1.0f,    0.0f,     "0.0 dB" },
        { "midsidetilt", "Mid/Side Tilt", "",    -3.0f,     3.0f, 1.0f,    0.0f,     "C" },
    };

    // Looks a parameter up by ID and casts it to the value-tree-state parameter type. A failed
    // lookup is reported together with the ID.
    juce::AudioProcessorValueTreeState::Parameter& parameterOf (VorleAudioProcessor& p, const char* id)
    {
        auto* parameter = dynamic_cast<juce::AudioProcessorValueTreeState::Parameter*> (p.parameters.getParameter (id));
        EXPECT_NE (parameter, nullptr) << id;
        return *parameter;
    }
}

// Each TEST_F gets a freshly constructed processor, so parameter values start at their defaults.
class VorleParameters : public ::testing::Test
{
protected:
    VorleAudioProcessor processor;
};

TEST_F (VorleParameters, MatchTheTableInOrder)
{
    const auto& list = processor.getParameters();
    // ASSERT rather than EXPECT: the loop below indexes the table by the processor's count, so a
    // size mismatch must stop the test.
    ASSERT_EQ (list.size(), (int) std::size (parameterTable));

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& row = parameterTable[i];
        auto* parameter = dynamic_cast<juce::AudioProcessorValueTreeState::Parameter*> (list[i]);
        ASSERT_NE (parameter, nullptr);
        // Tags every failure in this iteration with the row's ID.
        SCOPED_TRACE (row.id);

        EXPECT_EQ (parameter->paramID, row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getLabel(), row.label);
        EXPECT_EQ (parameter->range.start, row.start);
        EXPECT_EQ (parameter->range.end, row.end);
        // An interval of zero means the range is continuous, with no snapping.
        EXPECT_EQ (parameter->range.interval, 0.0f);
        EXPECT_FLOAT_EQ (parameter->range.skew, row.skew);
        EXPECT_FALSE (parameter->range.symmetricSkew);
        // The tolerance is relative to the default. Rows with a default of 0 therefore need an
        // exact round trip from the normalised default back to the plain value.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), row.defaultValue, row.defaultValue * 1e-6f);
        EXPECT_EQ (parameter->get(), row.defaultValue) << "the plain default is stored exactly";
        EXPECT_EQ (parameter->getCurrentValueAsText(), row.defaultText);

        // Even the mode and enable parameters are continuous floats rather than discrete or
        // boolean parameters. Their texts depend on thresholds and rounding of the plain value, as
        // the text table shows.
        EXPECT_FALSE (parameter->isDiscrete());
        EXPECT_FALSE (parameter->isBoolean());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

TEST_F (VorleParameters, ModeDefaultsAreNotWholeNumbers)
{
    // On a 0 to 2 range with skew 1, the normalised default is 1.66667 / 2 = 0.833335. On the 0 to
    // 1 enable range, plain and normalised values coincide, so 0.75 is exact.
    EXPECT_NEAR (parameterOf (processor, "midsidemode").getDefaultValue(), 0.833335f, 1e-6f);
    EXPECT_NEAR (parameterOf (processor, "tiltmode").getDefaultValue(), 0.833335f, 1e-6f);
    EXPECT_EQ (parameterOf (processor, "enable").getDefaultValue(), 0.75f);
}

struct TextCase
{
    const char* id;
    float value;
    const char* text;
    friend std::ostream& operator<< (std::ostream& os, const TextCase& c) { return os << c.id << '=' << c.value; }
};

// One processor, created on first use and kept for the rest of the program run, serves every row
// of the suite instead of one per row.
class VorleValueTexts : public ::testing::TestWithParam<TextCase>
{
protected:
    static VorleAudioProcessor& processor()
    {
        static VorleAudioProcessor instance;
        return instance;
    }
};

TEST_P (VorleValueTexts, ReadAsTabled)
{
    const auto& c = GetParam();
    auto& parameter = parameterOf (processor(), c.id);
    // The plain value is normalised first, then the text is requested through the base parameter
    // interface with a length of 100. For tiltgain, -6 on the -12 to 12 range normalises to 0.25
    // and must read "50% L".
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter&> (parameter).getText (parameter.convertTo0to1 (c.value), 100), c.text) << c.id << " at " << c.value;
}

// Rows probe boundaries. Frequency text drops the fraction (999.9 reads 999Hz). Slope names switch
// at 20, 40 and 80, and enable switches at 0.5. Master gain shows one decimal. Small tilts near
// zero read 0% on their side, while exactly 0 reads C.
INSTANTIATE_TEST_SUITE_P (Table, VorleValueTexts, ::testing::Values (
    TextCase { "tiltgain", -6.0f, "50% L" },
    TextCase { "tiltgain", 12.0f, "100% R" },
    TextCase { "tiltgain", 0.1f, "0% R" },
    TextCase { "tiltgain", -0.05f, "0% L" },
    TextCase { "tiltgain", 0.0f, "C" },
    TextCase { "frequency", 999.9f, "999Hz" },
    TextCase { "frequency", 200.0f, "200Hz" },
    TextCase { "frequency", 10000.0f, "10000Hz" },
    TextCase { "slope", 19.99f, "Flat" },
    TextCase { "slope", 20.0f, "Flatish" },
    TextCase { "slope", 40.0f, "Steep" },
    TextCase { "slope", 79.5f, "Steeper" },
    TextCase { "slope", 80.0f, "Hard" },
    TextCase { "slope", 100.0f, "Hard" },
    TextCase { "midsidemode", 0.0f, "Mid" },
    TextCase { "midsidemode", 0.5f, "Mid" },   // halves round to even
    TextCase { "midsidemode", 1.0f, "Side" },
    TextCase { "midsidemode", 1.5f, "All" },
    TextCase { "tiltmode", 0.2f, "Cut" },
    TextCase { "tiltmode", 1.4f, "Boost" },
    TextCase { "tiltmode", 2.0f, "Tilt" },
    TextCase { "enable", 0.4999f, "Bypassed" },
    TextCase { "enable", 0.5f, "Enabled" },
    TextCase { "enable", 0.75f, "Enabled" },
    TextCase { "enable", 0.0f, "Bypassed" },
    TextCase { "mastergain", -6.0f, "-6.0 dB" },
    TextCase { "mastergain", 2.34f, "2.3 dB" },
    TextCase { "mastergain", 6.0f, "6.0 dB" },
    TextCase { "midsidetilt", -3.0f, "100% S" },
    TextCase { "midsidetilt", 1.5f, "50% M" },
    TextCase { "midsidetilt", 0.0f, "C" }));

// An input and an output channel set to offer as the processor's bus pair, with the expected
// verdict.
struct LayoutCase
{
    juce::AudioChannelSet input, output;
    bool accepted;
    const char* description;
    friend std::ostream& operator<< (std::ostream& os, const LayoutCase& c) { return os << c.description; }
};

class VorleLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (VorleLayouts, FollowTheBusRule)
{
    const auto& c = GetParam();
    // A fresh processor per row, so earlier layout checks cannot affect this one.
    VorleAudioProcessor processor;

    // makeLayout pairs the two channel sets into the layout passed to checkBusesLayoutSupported.
    EXPECT_EQ (processor.checkBusesLayoutSupported (kestrune::test::makeLayout (c.input, c.output)), c.accepted) << c.description;
}

// Only matching mono or stereo pairs pass. Mismatched counts, three channels and disabled buses
// are refused.
INSTANTIATE_TEST_SUITE_P (Table, VorleLayouts, ::testing::Values (
    LayoutCase { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true, "stereo to stereo" },
    LayoutCase { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true, "mono to mono" },
    LayoutCase { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false, "mono to stereo" },
    LayoutCase { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false, "stereo to mono" },
    LayoutCase { juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false, "three channels" },
    LayoutCase { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), false, "disabled" }));

// Fixed answers the host reads: no MIDI, no tail, an editor, a default stereo Input/Output bus
// pair, the mode name lists in choice order, and a state tree of type vorle carrying a version
// property.
TEST (VorleProcessor, AnswersTheHost)
{
    VorleAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vorle");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    EXPECT_EQ (processor.midSideModeNames, juce::StringArray ({ "Mid", "Side", "All" }));
    EXPECT_EQ (processor.tiltModeNames, juce::StringArray ({ "Cut", "Boost", "Tilt" }));

    EXPECT_EQ (processor.parameters.state.getType().toString(), "vorle");
    EXPECT_EQ (processor.parameters.state["version"].toString(), "1.5.1");
}

TEST (VorleProcessor, CreatesANewEditorOnEveryCall)
{
    VorleAudioProcessor processor;
    // Each editor is owned by a unique_ptr, so both are deleted at the end of the test. Their
    // distinct addresses show that createEditor builds a new editor on each call.
    std::unique_ptr<juce::AudioProcessorEditor> first (processor.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    EXPECT_NE (first, nullptr);
    EXPECT_NE (second, nullptr);
    EXPECT_NE (first.get(), second.get());
}

TEST (VorleProcessor, PluginEntryReturnsTheProduct)
{
    // createPluginFilter is the plug-in entry point. The caller owns what it returns, and it must
    // be a VorleAudioProcessor.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    EXPECT_NE (dynamic_cast<VorleAudioProcessor*> (processor.get()), nullptr);
}
