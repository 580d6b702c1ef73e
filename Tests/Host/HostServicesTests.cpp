#include <gtest/gtest.h>

#include <regex>

#include "HostedPlugin.h"
#include "TestEnvironment.h"
#include "kestrune_module/services/SettingsFile.h"

using kestrune::test::HostedPlugin;
using Format = HostedPlugin::Format;

using kestrune::test::productFolder;

// What a workstation's loading of the plug-in leaves in the user's folders.
class HostedServices : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        kestrune::test::getTestHome().deleteRecursively();
        kestrune::test::getTestCommonData().deleteRecursively();
        desktopFile = kestrune::test::getTestHome().getChildFile ("Desktop").getChildFile ("kestrune.txt");
        ASSERT_TRUE (desktopFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (desktopFile.replaceWithText ("SCALE_FACTOR=1.25\nGPU=1\n"));

        juce::String error;
        plugin = HostedPlugin::load (GetParam(), error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    // Every later instance of the program would take its settings from the desktop file.
    void TearDown() override
    {
        plugin.reset();
        desktopFile.deleteFile();
        kestrune::SettingsFile::getFile().deleteFile();
    }

    juce::File desktopFile;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HostedServices, WritesTheSettingsWithTheDesktopOverride)
{
    const auto settingsFile = productFolder().getChildFile ("settings.settings");
    ASSERT_TRUE (settingsFile.existsAsFile());

    juce::PropertiesFile settings (settingsFile, juce::PropertiesFile::Options());
    EXPECT_EQ (settings.getDoubleValue ("scale"), 1.25);
    EXPECT_EQ (settings.getIntValue ("gpu"), 1);
}

TEST_P (HostedServices, LogsTheMissingFactoryPresets)
{
    const auto log = productFolder().getChildFile ("log.log").loadFileAsString();
    const std::regex line (R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d ERROR: No factory presets found! Please reinstall the plugin\.\r\n)");
    EXPECT_TRUE (std::regex_search (log.toStdString(), line)) << log;
}

TEST_P (HostedServices, OffersTheProgramsItsFormatKnows)
{
    if (GetParam() == Format::vst3)
    {
        // The programs come from the installed presets, and this test installs none;
        // JUCE's VST3 wrapper publishes a program list only for more than one program.
        EXPECT_EQ (plugin->getNumPrograms(), 0);
        return;
    }

    // An LV2 bundle's presets are written when it is built, from the factory set
    // in the repository (the same files set-up installs). The host lists them in
    // an order of its own.
    juce::StringArray expected { "Initial Patch", "Dark Tape", "Crisp Overheads", "Thump", "Air Lift",
                                 "Warm Glue", "De-Mud", "Presence", "Wide Sparkle" };
    juce::StringArray listed;

    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        listed.add (plugin->getProgramName (i));

    expected.sort (false);
    listed.sort (false);
    EXPECT_EQ (listed.joinIntoString (", "), expected.joinIntoString (", "));
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedServices, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& test) { return std::string (HostedPlugin::nameOf (test.param)); });
