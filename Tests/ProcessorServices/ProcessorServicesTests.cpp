/*
 * Tests what the processor sets up when it is constructed and torn down: factory presets become
 * programs, or an error toast and log line appear when there are none, a desktop file is imported
 * into settings shared by all instances, settings are saved on destruction, one logger is shared
 * by all live instances, program changes are held off right after a restore, and an unreadable
 * settings file is refused. SetUp wipes both test roots, so each test writes its fixtures first
 * and then constructs the processor, which reads them in its constructor.
 */
#include <gtest/gtest.h>

#include <map>

#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

namespace
{
    // The processor prefixes this text with "ERROR: " in both the toast and the log.
    const juce::String missingFactoryError { "No factory presets found! Please reinstall the plugin." };

    // User and factory folders share the same two-level product path under different roots.
    juce::File productFolder (const juce::File& root)
    {
        return root.getChildFile ("Kestrune").getChildFile ("Vorle");
    }

    // Settings and log live in the user folder under the test home, and factory presets under the
    // common-data root, so SetUp can clear both.
    juce::File userFolder()    { return productFolder (kestrune::test::getTestHome().getChildFile (".config")); }
    juce::File factoryFolder() { return productFolder (kestrune::test::getTestCommonData()).getChildFile ("Presets"); }
    juce::File logFile()       { return userFolder().getChildFile ("log.log"); }
    juce::File settingsFile()  { return userFolder().getChildFile ("settings.settings"); }
    juce::File desktopFile()   { return kestrune::test::getTestHome().getChildFile ("Desktop").getChildFile ("kestrune.txt"); }

    // Writes a preset that sets only tiltgain; the file name without its extension is what the
    // tests expect as the program name.
    void writeFactoryPreset (const juce::String& name, float tilt)
    {
        const auto file = factoryFolder().getChildFile (name + ".vpre");
        // An ASSERT in this void helper ends only the helper, not the calling test.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<vorle version=\"1.5.1\"><PARAM id=\"tiltgain\" value=\""
                                           + juce::String (tilt) + "\"/></vorle>\n"));
    }

    // Every test starts from an empty home and an empty factory folder.
    class ProcessorServices : public ::testing::Test
    {
    protected:
        // Common data is deleted but not recreated, so the factory folder is absent until
        // writeFactoryPreset makes it.
        void SetUp() override
        {
            kestrune::test::getTestHome().deleteRecursively();
            kestrune::test::getTestHome().createDirectory();
            kestrune::test::getTestCommonData().deleteRecursively();
        }
    };
}

TEST_F (ProcessorServices, MissingFactoryPresetsRaiseOneErrorToastAndLogLine)
{
    // Constructed with no factory folder at all.
    VorleAudioProcessor processor;

    ASSERT_EQ (processor.toastManager.getNumToasts(), 1);
    EXPECT_EQ (processor.toastManager.getToast (0)->getText(), "ERROR: " + missingFactoryError);
    EXPECT_EQ (processor.toastManager.getToast (0)->getLevel(), kestrune::Toast::error);
    EXPECT_TRUE (logFile().loadFileAsString().contains ("ERROR: " + missingFactoryError + "\r\n"));

    // The processor still works with the initial patch alone.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Program 0 is the initial patch even when no factory presets exist.
    EXPECT_EQ (processor.getProgramName (0), "Initial Patch");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST_F (ProcessorServices, FactoryPresetsSilenceTheErrorAndBecomePrograms)
{
    writeFactoryPreset ("Bright", -6.0f);
    writeFactoryPreset ("Warm", 6.0f);

    VorleAudioProcessor processor;
    EXPECT_EQ (processor.toastManager.getNumToasts(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 3);
    EXPECT_EQ (processor.getProgramName (1), "Bright");
    EXPECT_EQ (processor.getProgramName (2), "Warm");

    // Selecting a program loads that preset, so tiltgain takes the value 6 written for "Warm".
    processor.setCurrentProgram (2);
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("tiltgain")->load(), 6.0f);
}

TEST_F (ProcessorServices, InitialPatchHoldsTheDefaultsWhateverCameLater)
{
    writeFactoryPreset ("Warm", 6.0f);
    VorleAudioProcessor processor;

    processor.setCurrentProgram (1);
    ASSERT_FLOAT_EQ (processor.parameters.getRawParameterValue ("tiltgain")->load(), 6.0f);

    // Going back to program 0 must reset tiltgain to its default of 0 rather than keep the 6
    // loaded before.
    processor.setCurrentProgram (0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("tiltgain")->load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("midsidemode")->load(), 1.66667f);
}

TEST_F (ProcessorServices, DesktopFileIsAppliedAtConstruction)
{
    ASSERT_TRUE (desktopFile().getParentDirectory().createDirectory());
    // Lines are KEY=VALUE; SCALE_FACTOR arrives as the double "scale" and GPU=1 as the bool "gpu".
    ASSERT_TRUE (desktopFile().replaceWithText ("SCALE_FACTOR=1.5\r\nGPU=1\r\n"));

    VorleAudioProcessor processor;
    EXPECT_EQ (processor.getSettings().getDoubleValue ("scale"), 1.5);
    EXPECT_TRUE (processor.getSettings().getBoolValue ("gpu"));
    ASSERT_TRUE (settingsFile().existsAsFile()) << "the import saves at once";

    // A separate PropertiesFile reads the disk copy, proving the value was saved and is not only
    // in memory.
    juce::PropertiesFile reread (settingsFile(), juce::PropertiesFile::Options());
    EXPECT_EQ (reread.getDoubleValue ("scale"), 1.5);
    EXPECT_EQ (desktopFile().loadFileAsString(), "SCALE_FACTOR=1.5\r\nGPU=1\r\n") << "the desktop file is never changed";
}

TEST_F (ProcessorServices, NoDesktopFileLeavesTheSettingsFileUnwritten)
{
    {
        VorleAudioProcessor processor;
        EXPECT_FALSE (processor.getSettings().containsKey ("scale"));
    }

    // Destroying a processor whose settings never changed writes no file.
    EXPECT_FALSE (settingsFile().exists());
}

TEST_F (ProcessorServices, SettingsChangedJustBeforeDestructionAreSaved)
{
    {
        VorleAudioProcessor processor;
        // Nothing here saves explicitly, so these values can only reach disk through the
        // destructor.
        processor.settings.setValue ("theme", "Neon");
        processor.settings.setValue ("scale", 1.25);
    }

    // JUCE's XML properties form: a "PROPERTIES" root with one "VALUE" per key.
    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    std::map<juce::String, juce::String> values;

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        values[value->getStringAttribute ("name")] = value->getStringAttribute ("val");

    EXPECT_EQ (values["theme"], "Neon");
    EXPECT_EQ (values["scale"].getDoubleValue(), 1.25);
}

TEST_F (ProcessorServices, EveryConstructionCopiesTheDesktopValuesAgain)
{
    ASSERT_TRUE (desktopFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (desktopFile().replaceWithText ("SCALE_FACTOR=1.5\n"));

    {
        VorleAudioProcessor first;
        // This 0.75 is saved on destruction, yet the next construction imports the desktop file
        // again and overwrites it with 1.5.
        first.settings.setValue ("scale", 0.75);   // as the settings window would
    }

    VorleAudioProcessor second;
    EXPECT_EQ (second.settings.getDoubleValue ("scale"), 1.5);
}

TEST_F (ProcessorServices, InstancesShareTheSettingsFile)
{
    {
        VorleAudioProcessor first;
        first.settings.setValue ("theme", "Light");
    }

    VorleAudioProcessor second;
    // The "Default" fallback tells a missing key apart from the saved one.
    EXPECT_EQ (second.settings.getValue ("theme", "Default"), "Light");
}

TEST_F (ProcessorServices, LoggingSurvivesTheDestructionOfOneOfTwoInstances)
{
    auto first = std::make_unique<VorleAudioProcessor>();
    auto second = std::make_unique<VorleAudioProcessor>();

    // With one instance left, the log must keep working.
    first.reset();
    juce::Logger::writeToLog ("still here");
    EXPECT_TRUE (logFile().loadFileAsString().contains ("still here\r\n"));

    second.reset();
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr) << "no logger outlives the last instance";
}

TEST_F (ProcessorServices, ProgramChangesWaitOneSecondAfterARestore)
{
    writeFactoryPreset ("Warm", 6.0f);
    VorleAudioProcessor processor;

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // Restoring state stamps the restore time that the program-change guard checks.
    processor.setStateInformation (state.getData(), (int) state.getSize());

    processor.setCurrentProgram (1);
    EXPECT_EQ (processor.getCurrentProgram(), 0) << "a program change right after a restore is ignored";

    // 1010 ms leaves a small margin over the one-second window.
    juce::Thread::sleep (1010);
    processor.setCurrentProgram (1);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
}

TEST_F (ProcessorServices, AHostileSettingsFileIsMovedAsideAndTheDefaultsUsed)
{
    // The DOCTYPE declares an entity that refers to itself; the whole file is refused, so even the
    // plain scale="2" is not read.
    const juce::String hostile { R"(<!DOCTYPE PROPERTIES [<!ENTITY a "X&a;">]>)"
                                 R"(<PROPERTIES><VALUE name="theme" val="&a;"/><VALUE name="scale" val="2"/></PROPERTIES>)" };
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (settingsFile().replaceWithText (hostile));

    {
        VorleAudioProcessor processor;
        // No property is taken from the refused file.
        EXPECT_EQ (processor.getSettings().getAllProperties().size(), 0);
        EXPECT_EQ (processor.getSettings().getValue ("theme", "Default"), "Default");
        // This value is saved to a new settings file on destruction, which the next instance
        // reads.
        processor.settings.setValue ("scale", 1.25);
    }

    const auto refused = userFolder().getChildFile ("settings.settings.refused");
    EXPECT_EQ (refused.loadFileAsString(), hostile) << "kept, not deleted";
    EXPECT_TRUE (logFile().loadFileAsString().contains ("Settings file refused")) << logFile().loadFileAsString();

    // The next instance finds the settings it saved itself.
    VorleAudioProcessor next;
    EXPECT_EQ (next.getSettings().getDoubleValue ("scale"), 1.25);
}
