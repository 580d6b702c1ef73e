#include <gtest/gtest.h>

#include "kestrune_module/services/SettingsFile.h"
#include "TestEnvironment.h"

using kestrune::SettingsFile;

namespace
{
    struct DesktopCase
    {
        const char* description;
        const char* text;
        juce::var expectedScale;   // void: "scale" stays unset
        juce::var expectedGpu;     // void: "gpu" stays unset
        friend std::ostream& operator<< (std::ostream& os, const DesktopCase& c) { return os << c.description; }
    };
}

class DesktopFileLines : public ::testing::TestWithParam<DesktopCase>
{
protected:
    juce::File folder = juce::File::createTempFile ("settings");
    juce::File settingsFile = folder.getChildFile ("settings.settings");
    juce::File desktopFile = folder.getChildFile ("kestrune.txt");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_P (DesktopFileLines, AreCopiedIntoTheSettings)
{
    const auto& c = GetParam();
    ASSERT_TRUE (desktopFile.replaceWithText (c.text));

    {
        juce::PropertiesFile settings (settingsFile, SettingsFile::getOptions());
        SettingsFile::importDesktopFile (settings, desktopFile);

        if (c.expectedScale.isVoid())
            EXPECT_FALSE (settings.containsKey ("scale"));
        else
            EXPECT_EQ (settings.getDoubleValue ("scale"), (double) c.expectedScale);

        if (c.expectedGpu.isVoid())
            EXPECT_FALSE (settings.containsKey ("gpu"));
        else
            EXPECT_EQ (settings.getIntValue ("gpu"), (int) c.expectedGpu);

        EXPECT_FALSE (settings.needsToBeSaved()) << "a change is saved at once";
    }

    const auto changed = ! c.expectedScale.isVoid() || ! c.expectedGpu.isVoid();
    EXPECT_EQ (settingsFile.existsAsFile(), changed);

    if (changed)
    {
        juce::PropertiesFile reread (settingsFile, SettingsFile::getOptions());
        EXPECT_EQ (reread.containsKey ("scale"), ! c.expectedScale.isVoid());
        EXPECT_EQ (reread.containsKey ("gpu"), ! c.expectedGpu.isVoid());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, DesktopFileLines, ::testing::Values (
    DesktopCase { "both with LF", "SCALE_FACTOR=1.5\nGPU=1\n", 1.5, 1 },
    DesktopCase { "both with CR LF", "SCALE_FACTOR=1.5\r\nGPU=1\r\n", 1.5, 1 },
    DesktopCase { "single precision kept", "SCALE_FACTOR=1.1", (double) 1.1f, juce::var() },
    DesktopCase { "lower-case keys", "scale=2\ngpu=1", juce::var(), juce::var() },
    DesktopCase { "space before equals", "SCALE_FACTOR =2\nGPU =1", juce::var(), juce::var() },
    DesktopCase { "bare GPU reads 0", "GPU", juce::var(), 0 },
    DesktopCase { "GPU letters read 0", "GPU=yes", juce::var(), 0 },
    DesktopCase { "GPU 2 kept", "GPU=2", juce::var(), 2 },
    DesktopCase { "later line wins", "GPU=1\nGPU=0", juce::var(), 0 },
    DesktopCase { "bare scale ignored", "SCALE_FACTOR", juce::var(), juce::var() },
    DesktopCase { "zero scale ignored", "SCALE_FACTOR=0", juce::var(), juce::var() },
    DesktopCase { "negative scale ignored", "SCALE_FACTOR=-1.5", juce::var(), juce::var() },
    DesktopCase { "text scale ignored", "SCALE_FACTOR=big", juce::var(), juce::var() },
    DesktopCase { "huge scale ignored", "SCALE_FACTOR=1e30", juce::var(), juce::var() },
    DesktopCase { "bad scale keeps earlier", "SCALE_FACTOR=2\nSCALE_FACTOR=500", 2.0, juce::var() },
    DesktopCase { "range ends accepted", "SCALE_FACTOR=0.25\nGPU=1", 0.25, 1 },
    DesktopCase { "empty file", "", juce::var(), juce::var() }));

TEST (DesktopFile, MissingFileOrFolderChangesAndSavesNothing)
{
    auto folder = juce::File::createTempFile ("settings");
    ASSERT_TRUE (folder.createDirectory());
    const auto settingsFile = folder.getChildFile ("settings.settings");

    juce::PropertiesFile settings (settingsFile, SettingsFile::getOptions());
    SettingsFile::importDesktopFile (settings, folder.getChildFile ("kestrune.txt"));
    SettingsFile::importDesktopFile (settings, folder);   // a folder, not a file
    SettingsFile::importDesktopFile (settings, {});

    EXPECT_TRUE (settings.getAllProperties().size() == 0);
    EXPECT_FALSE (settingsFile.exists());
    folder.deleteRecursively();
}

TEST (SettingsFileLocation, LivesInTheProductFolderOfTheUsersData)
{
    const auto expected = kestrune::test::getTestHome().getChildFile (".config/Kestrune/Vorle/settings.settings");
    EXPECT_EQ (SettingsFile::getFile().getFullPathName(), expected.getFullPathName());
    EXPECT_EQ (SettingsFile::getDesktopFile().getFileName(), "kestrune.txt");

    const auto options = SettingsFile::getOptions();
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.commonToAllUsers);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
}
