/*
 * Tests the KestruneProcessor base through RecordingProcessor, a small subclass. It builds five
 * parameters with the base's builders, calls initialiseState, and records each buffer, MIDI buffer
 * and parameter change the base hands it. The tests cover the fixed host answers and the state
 * tree's type, version and notification order. They also check that processBlock passes each
 * buffer to process, the default bus layout rule, the builders' texts and ranges, and that only
 * listening parameters reach parameterChanged.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"

#include "kestrune_module/processor/KestruneProcessor.h"

namespace
{
    // A minimal product built on the base, recording what the base hands it.
    class RecordingProcessor : public kestrune::KestruneProcessor
    {
    public:
        // listen is passed only to choice and freq; gain, whole and power always pass false.
        explicit RecordingProcessor (bool listen = true)
            : KestruneProcessor (BusesProperties()
                                     .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                     .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                                 nullptr)
        {
            // The choice has three entries and defaults to index 2.
            addChoiceParameter ("choice", "Choice", { "One", "Two", "Three" }, 2, listen);
            addFloatParameter ("gain", "Gain", -6.0f, 6.0f, 2.34f, " dB", 1, false);
            addFloatParameter ("whole", "Whole", 0.0f, 10.0f, 2.5f, " dB", 0, false);
            addSkewedFloatParameter ("freq", "Freq", 20.0f, 20000.0f, 1000.0f, 0.3f, "Hz", 0, listen);
            addToggleParameter ("power", "Power", "Off", "On", true, false);
            // Called after every builder, so the tree gets one child per parameter, five in all.
            initialiseState();
        }

        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }

        void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            // Pointers are stored so the tests can check that the very same buffer objects
            // arrived.
            processedBuffers.push_back (&buffer);
            processedMidi.push_back (&midi);
        }

        void parameterChanged (const juce::String& id, float value) override
        {
            changes.emplace_back (id, value);
        }

        // Exposes the base's listenedParameterIds for the listening test.
        const juce::StringArray& listenedIds() const { return listenedParameterIds; }

        std::vector<std::pair<juce::String, float>> changes;
        std::vector<juce::AudioBuffer<float>*> processedBuffers;
        std::vector<juce::MidiBuffer*> processedMidi;
    };

    juce::RangedAudioParameter& parameterOf (RecordingProcessor& p, const char* id)
    {
        return *p.parameters.getParameter (id);
    }

    juce::String textAt (RecordingProcessor& p, const char* id, float plain)
    {
        auto& parameter = parameterOf (p, id);
        // The plain value is converted to normalised first, because getText takes the normalised
        // value. Texts are limited to 100 characters.
        return parameter.getText (parameter.convertTo0to1 (plain), 100);
    }
}

TEST (ProcessorBase, AnswersTheHostsFixedQuestions)
{
    RecordingProcessor p;
    EXPECT_EQ (p.getName(), "Vorle");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
}

TEST (ProcessorBase, InitialiseStateTypesTheTreeAndNotifiesEveryParameterInOrder)
{
    RecordingProcessor p;
    EXPECT_EQ (p.parameters.state.getType().toString(), "vorle");
    EXPECT_EQ (p.parameters.state["version"].toString(), "1.5.1");
    EXPECT_EQ (p.parameters.state.getNumChildren(), 5);

    // Attaching the tree may already have told listeners of a snapped value; the
    // initial notification is the last pass, one call per parameter in order.
    const std::vector<std::pair<juce::String, float>> expected {
        { "choice", 2.0f }, { "gain", 2.34f }, { "whole", 2.5f }, { "freq", 1000.0f }, { "power", 1.0f } };

    auto expectNotifiedInOrder = [&]
    {
        ASSERT_GE (p.changes.size(), expected.size());
        // Only the last five entries are compared, because attaching the tree may have added
        // earlier ones.
        const auto offset = p.changes.size() - expected.size();

        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (p.changes[offset + i].first, expected[i].first);
            EXPECT_NEAR (p.changes[offset + i].second, expected[i].second, 0.01f);
        }
    };

    expectNotifiedInOrder();

    p.changes.clear();
    p.notifyAllParameters();
    // A call to notifyAllParameters on its own adds exactly one change per parameter.
    EXPECT_EQ (p.changes.size(), expected.size());
    expectNotifiedInOrder();
}

TEST (ProcessorBase, EveryBlockReachesProcessUnchanged)
{
    RecordingProcessor p;
    juce::MidiBuffer midi;

    // Includes a block of 0 samples: even an empty block must reach process.
    for (int samples : { 0, 1, 512 })
    {
        juce::AudioBuffer<float> buffer (2, samples);
        p.processBlock (buffer, midi);
        ASSERT_EQ (p.processedBuffers.back(), &buffer);
        ASSERT_EQ (p.processedMidi.back(), &midi);
    }

    EXPECT_EQ (p.processedBuffers.size(), 3u);
}

TEST (ProcessorBase, DefaultLayoutRuleNeedsEqualEnabledMainBuses)
{
    RecordingProcessor p;

    using kestrune::test::makeLayout;

    EXPECT_TRUE (p.checkBusesLayoutSupported (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (makeLayout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    // Disabled buses on both sides are rejected even though they are equal.
    EXPECT_FALSE (p.checkBusesLayoutSupported (makeLayout (juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled())));
}

TEST (ProcessorBase, BuildersMakeContinuousParametersWithTheirTexts)
{
    RecordingProcessor p;

    auto& choice = parameterOf (p, "choice");
    EXPECT_EQ (choice.getNormalisableRange().start, 0.0f);
    EXPECT_EQ (choice.getNormalisableRange().end, 2.0f);
    EXPECT_EQ (choice.getNormalisableRange().interval, 0.0f);
    // The choice is a continuous 0 to 2 range with no interval. Its text rounds to the nearest
    // index, so 1.4 gives Two and 1.6 gives Three.
    EXPECT_FALSE (choice.isDiscrete());
    EXPECT_EQ (choice.convertFrom0to1 (choice.getDefaultValue()), 2.0f);
    EXPECT_EQ (textAt (p, "choice", 1.4f), "Two");
    EXPECT_EQ (textAt (p, "choice", 1.6f), "Three");

    // One decimal place turns 2.34 into 2.3.
    EXPECT_EQ (textAt (p, "gain", 2.34f), "2.3 dB");
    EXPECT_EQ (textAt (p, "whole", 2.5f), "2 dB");    // halves to even
    EXPECT_EQ (textAt (p, "whole", 3.5f), "4 dB");
    EXPECT_EQ (textAt (p, "freq", 1000.0f), "1000Hz");
    // The skewed builder gives an interval of 0.01 even though it shows no decimals.
    EXPECT_FLOAT_EQ (parameterOf (p, "freq").getNormalisableRange().interval, 0.01f);
    EXPECT_FLOAT_EQ (parameterOf (p, "freq").getNormalisableRange().skew, 0.3f);

    EXPECT_EQ (textAt (p, "power", 0.0f), "Off");
    EXPECT_EQ (textAt (p, "power", 1.0f), "On");
    EXPECT_EQ (textAt (p, "power", 0.5f), "Off");      // roundToInt(0.5) is 0
    EXPECT_EQ (parameterOf (p, "power").getDefaultValue(), 1.0f);
}

TEST (ProcessorBase, OnlyListeningBuildersRegisterAndAreRemembered)
{
    {
        RecordingProcessor p;
        // Only the parameters built with listening on are remembered.
        EXPECT_EQ (p.listenedIds(), juce::StringArray ({ "choice", "freq" }));

        p.changes.clear();
        parameterOf (p, "choice").setValueNotifyingHost (0.0f);
        // gain was built without listening, so its change must not show up in changes.
        parameterOf (p, "gain").setValueNotifyingHost (1.0f);
        parameterOf (p, "freq").setValueNotifyingHost (1.0f);

        ASSERT_EQ (p.changes.size(), 2u);
        EXPECT_EQ (p.changes[0].first, "choice");
        EXPECT_EQ (p.changes[1].first, "freq");
    }

    RecordingProcessor quiet (false);
    EXPECT_TRUE (quiet.listenedIds().isEmpty());
    quiet.changes.clear();
    parameterOf (quiet, "choice").setValueNotifyingHost (0.0f);
    // With listening off, no change reaches parameterChanged.
    EXPECT_TRUE (quiet.changes.empty());
}
