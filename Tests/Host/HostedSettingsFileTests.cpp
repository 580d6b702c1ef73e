/*
 * For every shape in ElementsAfterText and both ways of storing it, as an element or escaped as
 * text, these tests start from an empty home and write the settings file. They arrange for the
 * first instance to save, then load and run the VST3 or LV2 twice. The file must not be refused,
 * must still hold the value and must carry the setting copied from the desktop file.
 */
#include <gtest/gtest.h>

#include "ElementsAfterText.h"
#include "HostedPlugin.h"
#include "TestEnvironment.h"

// Settings files holding values JUCE's own properties file writes as elements,
// loaded by the built VST3 and LV2 as a workstation loads them: each loads, and
// keeps loading after the plug-in saved its settings.

using kestrune::test::ElementsAfterText;
using kestrune::test::HostedPlugin;
using kestrune::test::productFolder;
using Format = HostedPlugin::Format;

class HostedSettingsFile : public ::testing::TestWithParam<Format>
{
protected:
    static void startFromAnEmptyHome()
    {
        // Deleting both roots removes presets, settings and any desktop file left by an earlier
        // case.
        kestrune::test::getTestHome().deleteRecursively();
        kestrune::test::getTestCommonData().deleteRecursively();
        ASSERT_TRUE (productFolder().createDirectory());
    }

    // The first instance saves its settings: it copies the desktop file in.
    static void makeTheNextInstanceSave()
    {
        // GPU=1 here becomes gpu 1 in the settings file only if the instance saves, and the check
        // at the end relies on that.
        const auto desktopFile = kestrune::test::getTestHome().getChildFile ("Desktop/kestrune.txt");
        ASSERT_TRUE (desktopFile.getParentDirectory().createDirectory());
        ASSERT_TRUE (desktopFile.replaceWithText ("GPU=1\n"));
    }

    // Runs one silent stereo block of 64 samples. A failed ASSERT returns only from this helper.
    void loadAndProcess()
    {
        juce::String error;
        auto plugin = HostedPlugin::load (GetParam(), error);
        ASSERT_NE (plugin, nullptr) << error;

        plugin->prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        plugin->releaseResources();
    }
};

TEST_P (HostedSettingsFile, ValuesKeptAsElementsAfterTextLoadBeforeAndAfterASave)
{
    const auto settingsFile = productFolder().getChildFile ("settings.settings");

    for (const auto& shape : ElementsAfterText::shapes())
    {
        for (const auto asText : { false, true })
        {
            SCOPED_TRACE (juce::String (shape.label) + (asText ? ", escaped as text" : ", as an element"));
            startFromAnEmptyHome();
            ASSERT_TRUE (settingsFile.replaceWithText (asText ? kestrune::test::HiddenNesting::asEscapedValue ("theme", shape.element)
                                                              : ElementsAfterText::asElement ("theme", shape.element)));
            makeTheNextInstanceSave();

            // The first load reads the hand-written file and saves it. The second load reads what
            // the plug-in itself wrote.
            loadAndProcess();
            loadAndProcess();

            // A ".refused" sibling would mean the plug-in set the file aside instead of loading
            // it.
            EXPECT_FALSE (settingsFile.getSiblingFile ("settings.settings.refused").exists());
            // Rereading with default options parses the file as JUCE's properties file does.
            juce::PropertiesFile reread (settingsFile, {});
            EXPECT_TRUE (ElementsAfterText::holds (reread.getValue ("theme"), shape.element)) << reread.getValue ("theme");
            EXPECT_EQ (reread.getIntValue ("gpu"), 1);
        }
    }
}

// Test names end in "VST3" or "LV2" via nameOf.
INSTANTIATE_TEST_SUITE_P (Formats, HostedSettingsFile, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& test) { return std::string (HostedPlugin::nameOf (test.param)); });
