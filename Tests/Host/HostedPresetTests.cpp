/*
 * Tests how the hosted VST3 turns preset files into the host's program list and how program
 * changes reach its state. The fixture writes factory and user presets before each instance is
 * created and deletes them afterwards. Changes are checked in two places: the plug-in's own state
 * tree, read through HostedPlugin, and the host's parameter view. The last two tests cover
 * restoring a project: a program change arriving right after setStateInformation is ignored, and
 * one arriving about a second later is honoured.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"
#include "TestEnvironment.h"

using kestrune::test::HostedPlugin;

// The built VST3 plug-in, loaded through JUCE's hosting classes as a workstation
// would, with preset files installed before the instance is created: the plug-in
// library in this process reads the same environment as the test.

namespace
{
    // Factory presets live under the test's common-data folder.
    juce::File factoryFolder()
    {
        return kestrune::test::getTestCommonData().getChildFile ("Kestrune/Vorle/Presets");
    }

    // User presets live in the plug-in's settings folder under the test's home.
    juce::File userFolder()
    {
        return kestrune::test::productFolder().getChildFile ("Presets");
    }

    // Writes the same XML shape the plug-in saves: a vorle root with PARAM children. An ASSERT
    // inside this void helper returns only from the helper, so SetUp carries on after a failed
    // write.
    void writePreset (const juce::File& file, std::initializer_list<std::pair<const char*, double>> values)
    {
        juce::XmlElement xml ("vorle");
        xml.setAttribute ("version", "1.5.1");

        for (const auto& [id, value] : values)
        {
            auto* child = xml.createNewChildElement ("PARAM");
            child->setAttribute ("id", id);
            child->setAttribute ("value", value);
        }

        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (xml.writeTo (file));
    }

    /** The plug-in's own state tree inside what the host saves for its project.
        JUCE's host refreshes its parameter cache only on a restore, so this is where
        a change made inside the plug-in shows. */
    juce::ValueTree pluginState (juce::AudioPluginInstance& instance)
    {
        const auto xml = HostedPlugin::getPluginState (instance, HostedPlugin::Format::vst3);
        // An invalid tree means the state could not be parsed, and tests check this with
        // isValid().
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    double pluginValue (const juce::ValueTree& state, const juce::String& id)
    {
        const auto child = state.getChildWithProperty ("id", id);
        // A missing id or value gives NaN rather than 0, so EXPECT_NEAR and EXPECT_DOUBLE_EQ fail
        // instead of matching a default.
        return child.isValid() && child.hasProperty ("value") ? (double) child["value"] : std::nan ("");
    }

    class HostedPresetTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // "Tilt" runs from -12 to 12, "Slope" from 0 to 100, "Master Gain" from -6 to 6.
            writePreset (factoryFolder().getChildFile ("Alpha.vpre"), { { "tiltgain", 9.0 } });
            // Beta sits in a subfolder, yet the program list test expects it listed third, so
            // presets in subfolders are picked up.
            writePreset (factoryFolder().getChildFile ("Keys/Beta.vpre"), { { "tiltgain", -9.0 }, { "slope", 60.0 } });
            writePreset (factoryFolder().getChildFile ("broken.vpre"), {});
            // The file is created through writePreset and then overwritten with non-XML text, so
            // the list must skip it. That is why there are four programs and not five.
            factoryFolder().getChildFile ("broken.vpre").replaceWithText ("not a preset");
            writePreset (userFolder().getChildFile ("Gamma.vpre"), { { "mastergain", 3.0 } });

        }

        void TearDown() override
        {
            // Deleting both folders keeps these presets from leaking into the next test's program
            // list.
            factoryFolder().deleteRecursively();
            userFolder().deleteRecursively();
        }

        std::unique_ptr<juce::AudioPluginInstance> createInstance()
        {
            juce::String error;
            // Any load error text is dropped; callers only see null and assert on it.
            auto instance = HostedPlugin::load (HostedPlugin::Format::vst3, error, 48000.0, 256);

            if (instance != nullptr)
            {
                // Buses are enabled before prepareToPlay so the instance is prepared with its full
                // layout.
                instance->enableAllBuses();
                instance->prepareToPlay (48000.0, 256);
            }

            return instance;
        }
    };
}

TEST_F (HostedPresetTest, TheHostsProgramListComesFromThePresets)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // The count includes the built-in initial patch as program 0, followed by factory presets and
    // then the user preset.
    ASSERT_EQ (instance->getNumPrograms(), 4) << "the initial patch, two factory presets and one user preset";
    EXPECT_EQ (instance->getProgramName (0), "Initial Patch");
    EXPECT_EQ (instance->getProgramName (1), "Alpha");
    EXPECT_EQ (instance->getProgramName (2), "Beta");
    EXPECT_EQ (instance->getProgramName (3), "Gamma");

    instance->releaseResources();
}

TEST_F (HostedPresetTest, AProgramChangeLoadsThatPreset)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    auto before = pluginState (*instance);
    ASSERT_TRUE (before.isValid());
    EXPECT_EQ (before["PresetName"].toString(), "Initial Patch");
    // The initial patch has Tilt at 0.
    EXPECT_DOUBLE_EQ (pluginValue (before, "tiltgain"), 0.0);

    // No state has been restored into this instance, so program changes are open.
    instance->setCurrentProgram (2);

    auto after = pluginState (*instance);
    EXPECT_EQ (after["PresetName"].toString(), "Beta");
    // Tolerances allow for values passing through normalised form.
    EXPECT_NEAR (pluginValue (after, "tiltgain"), -9.0, 1.0e-4);
    EXPECT_NEAR (pluginValue (after, "slope"), 60.0, 1.0e-4);
    EXPECT_EQ (instance->getCurrentProgram(), 2);

    // A second change proves that each program change loads afresh rather than only the first one.
    instance->setCurrentProgram (1);
    after = pluginState (*instance);
    EXPECT_EQ (after["PresetName"].toString(), "Alpha");
    EXPECT_NEAR (pluginValue (after, "tiltgain"), 9.0, 1.0e-4);

    instance->releaseResources();
}

//==============================================================================
namespace
{
    // The host's cached normalised values in 0..1 and the Tilt text, which JUCE's host refreshes
    // after program changes.
    struct HostView
    {
        float tilt, slope;
        juce::String tiltText;
    };

    HostView hostView (juce::AudioPluginInstance& instance)
    {
        return { HostedPlugin::findParameter (instance, "Tilt")->getValue(), HostedPlugin::findParameter (instance, "Slope")->getValue(),
                 HostedPlugin::findParameter (instance, "Tilt")->getCurrentValueAsText() };
    }

    // "Beta": Tilt -9 of -12..12, Slope 60 of 0..100.
    bool showsBeta (juce::AudioPluginInstance& instance)
    {
        const auto view = hostView (instance);
        // Tilt -9 in -12..12 normalises to (-9 + 12) / 24 = 0.125, and Slope 60 in 0..100 to 0.6.
        // "75% L" is the text the plug-in shows for -9.
        return std::abs (view.tilt - 0.125f) < 1.0e-4f && std::abs (view.slope - 0.6f) < 1.0e-4f && view.tiltText == "75% L";
    }
}

TEST_F (HostedPresetTest, TheHostsViewFollowsAProgramChange)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    // "C" is the text for Tilt at 0 in the initial patch.
    EXPECT_EQ (hostView (*instance).tiltText, "C");

    instance->setCurrentProgram (2);
    EXPECT_TRUE (showsBeta (*instance)) << "the host shows Tilt " << hostView (*instance).tiltText;

    // And back to the initial patch.
    instance->setCurrentProgram (0);
    EXPECT_EQ (hostView (*instance).tiltText, "C");
    // The initial patch's Slope of 0 normalises to exactly 0.
    EXPECT_EQ (hostView (*instance).slope, 0.0f);

    instance->releaseResources();
}

TEST_F (HostedPresetTest, TheHostsViewFollowsAProgramChangeOnceTheRestoreGuardHasPassed)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    juce::MemoryBlock project;
    instance->getStateInformation (project);
    instance->setStateInformation (project.getData(), (int) project.getSize());
    // The time is taken right after the restore, and the wait below is measured from it.
    const auto restoredAt = juce::Time::getMillisecondCounter();

    instance->setCurrentProgram (2);

    // The plug-in's guard runs on its own clock: let its second pass with the host's loop running.
    while (juce::Time::getMillisecondCounter() - restoredAt < 1000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    // The change to program 2 made during the guard did nothing: Tilt still reads as the initial
    // patch.
    EXPECT_EQ (hostView (*instance).tiltText, "C") << "a program change right after a restore is ignored";
    EXPECT_EQ (instance->getCurrentProgram(), 0) << "and the host's program shows what is loaded";

    // Once the guard has passed, the same program change takes effect.
    instance->setCurrentProgram (2);
    EXPECT_TRUE (showsBeta (*instance)) << "the host shows Tilt " << hostView (*instance).tiltText;

    instance->releaseResources();
}

TEST_F (HostedPresetTest, AReopenedProjectHasEveryValueAndIgnoresAnEarlyProgramChange)
{
    juce::MemoryBlock project;
    juce::ValueTree saved;

    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);

        instance->setCurrentProgram (3);

        // Then the user turns "Tilt" to a quarter (-6) from the host's own controls.
        auto* tilt = HostedPlugin::findParameter (*instance, "Tilt");
        ASSERT_NE (tilt, nullptr);
        // A normalised value of 0.25 in -12..12 gives -12 + 0.25 × 24 = -6.
        tilt->setValueNotifyingHost (0.25f);

        instance->getStateInformation (project);
        saved = pluginState (*instance);
        instance->releaseResources();
    }

    // The saved tree is captured here, before the instance goes away, so it can be compared after
    // the reopen.
    ASSERT_GT (project.getSize(), 0u);
    ASSERT_TRUE (saved.isValid());
    EXPECT_EQ (saved["PresetName"].toString(), "Gamma");
    EXPECT_NEAR (pluginValue (saved, "mastergain"), 3.0, 1.0e-4);
    EXPECT_NEAR (pluginValue (saved, "tiltgain"), -6.0, 1.0e-4);

    auto reopened = createInstance();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (project.getData(), (int) project.getSize());

    // The host's own view, refreshed by the restore.
    EXPECT_NEAR (HostedPlugin::findParameter (*reopened, "Tilt")->getValue(), 0.25f, 1.0e-5f);
    // Master Gain 3 in -6..6 normalises to (3 + 6) / 12 = 0.75.
    EXPECT_NEAR (HostedPlugin::findParameter (*reopened, "Master Gain")->getValue(), 0.75f, 1.0e-5f);
    // The restore also brings back Gamma as program 3.
    EXPECT_EQ (reopened->getCurrentProgram(), 3);

    // Hosts often send a program change right after the restore; it must not win.
    reopened->setCurrentProgram (1);

    // This state is read after the early program change, which should have been ignored.
    const auto restored = pluginState (*reopened);
    EXPECT_EQ (restored["PresetName"].toString(), "Gamma");

    // Every saved PARAM must come back exactly. Children without a value are skipped.
    for (const auto& child : saved)
    {
        const auto id = child["id"].toString();
        SCOPED_TRACE (id);

        if (child.hasProperty ("value"))
        {
            EXPECT_DOUBLE_EQ (pluginValue (restored, id), (double) child["value"]);
        }
    }

    reopened->releaseResources();
}
