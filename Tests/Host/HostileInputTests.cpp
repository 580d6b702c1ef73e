/*
 * Each parameterised test runs once for the built VST3 and once for the LV2, and loads a fresh
 * instance through load(). It then either restores a crafted or randomly damaged state block into
 * that instance, or writes crafted files into the product folder before loading. Afterwards it
 * compares the parameter values with the values from before, checks that any refused settings file
 * was moved aside and logged, and finishes with expectItStillProcesses. SetUp empties the test
 * home before every test, so files written by one test never reach the next.
 */
#include <gtest/gtest.h>

#include "HiddenNesting.h"
#include "HostedPlugin.h"
#include "Mutator.h"
#include "TestEnvironment.h"

// Hostile files a user may be sent and state a host hands back, fed to the built
// VST3 and LV2 through JUCE's hosting classes: nothing crashes the host, refused
// input changes nothing, and the plug-in goes on working.

using kestrune::test::HiddenNesting;
using kestrune::test::HostedPlugin;
using kestrune::test::Mutator;
using Format = HostedPlugin::Format;

namespace
{
    using kestrune::test::productFolder;

    // Copies the bytes into a MemoryBlock so the same std::string blocks serve both formats'
    // restore paths.
    void restoreBlock (juce::AudioPluginInstance& instance, Format format, const std::string& bytes)
    {
        HostedPlugin::restorePluginBlock (instance, format, juce::MemoryBlock (bytes.data(), bytes.size()));
    }

    // Runs one stereo block of 256 samples at 48 kHz, with a sine of amplitude 0.25 on both
    // channels, and requires every output sample to be finite. A processor left with non-finite
    // internal values after a refused restore would fail here even when its parameters look
    // unchanged.
    void expectItStillProcesses (juce::AudioPluginInstance& instance)
    {
        instance.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));

        instance.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

        instance.releaseResources();
    }

    // The entity a expands to "X" followed by itself, so a parser that expands entities never
    // reaches an end.
    const char* const entityBomb = R"(<!DOCTYPE vorle [<!ENTITY a "X&a;">]><vorle version="&a;"><PARAM id="slope" value="5"/></vorle>)";

    class HostileInput : public ::testing::TestWithParam<Format>
    {
    protected:
        // The user's home and the common data folder are both removed, so presets, settings and
        // logs from earlier tests cannot satisfy this test's checks.
        void SetUp() override { startFromAnEmptyHome(); }

        static void startFromAnEmptyHome()
        {
            kestrune::test::getTestHome().deleteRecursively();
            kestrune::test::getTestCommonData().deleteRecursively();
            ASSERT_TRUE (kestrune::test::getTestHome().createDirectory());
        }

        /** The user's preset folder holding one readable preset, "Mine". */
        static juce::File readablePresetFolder()
        {
            const auto presets = productFolder().getChildFile ("Presets");
            EXPECT_TRUE (presets.createDirectory());
            EXPECT_TRUE (presets.getChildFile ("Mine.vpre").replaceWithText (R"(<vorle version="1.5.1"><PARAM id="slope" value="20"/></vorle>)"));
            return presets;
        }

        // The count of exactly two means that none of the hostile files written beside "Mine"
        // became a program.
        void expectOnlyTheReadablePresetIsListed (juce::AudioPluginInstance& plugin)
        {
            // The initial patch and "Mine"; LV2 lists what its bundle was built with.
            if (GetParam() != Format::vst3)
                return;

            ASSERT_EQ (plugin.getNumPrograms(), 2);
            EXPECT_EQ (plugin.getProgramName (1), "Mine");
        }

        // The check here does not stop the test, so each caller asserts on the result before using
        // it.
        std::unique_ptr<juce::AudioPluginInstance> load()
        {
            juce::String error;
            auto plugin = HostedPlugin::load (GetParam(), error);
            EXPECT_NE (plugin, nullptr) << error;
            return plugin;
        }
    };
}

TEST_P (HostileInput, StateBlocksThatWouldHangOrCrashTheParserChangeNothing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // The fourth block opens 300000 elements and never closes them.
    const std::pair<const char*, std::string> blocks[] = {
        { "self-referencing entity", Mutator::wrapInBlock (entityBomb) },
        { "document type", Mutator::wrapInBlock (R"(<!DOCTYPE vorle><vorle version="1.5.1"><PARAM id="slope" value="5"/></vorle>)") },
        { "instruction before text", Mutator::wrapInBlock (R"(<vorle version="1.5.1"><?pi?>text<PARAM id="slope" value="5"/></vorle>)") },
        { "nested beyond reason", Mutator::wrapInBlock (juce::String::repeatedString ("<vorle>", 300000).toStdString()) },
        { "length beyond the data", [] { auto b = Mutator::wrapInBlock (R"(<vorle version="1.5.1"><PARAM id="slope" value="5"/>)");
                                          // Per the label, these four bytes of the wrapped block
                                          // now give a length larger than the data that follows
                                          // it.
                                          b[4] = b[5] = b[6] = '\xff'; b[7] = '\x7f'; return b; }() },
    };

    const auto before = HostedPlugin::getPluginValues (*plugin, GetParam());
    // The eight parameters checked by name in DamagedStateBlocksNeverCrashAndLeaveFiniteValues.
    ASSERT_EQ (before.size(), 8u);

    for (const auto& [label, block] : blocks)
    {
        SCOPED_TRACE (label);
        restoreBlock (*plugin, GetParam(), block);
        // The whole map must match, so a refused block may not change even one parameter partway.
        EXPECT_EQ (HostedPlugin::getPluginValues (*plugin, GetParam()), before);
    }

    expectItStillProcesses (*plugin);
}

TEST_P (HostileInput, StateThatHidesItsNestingChangesNothing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto before = HostedPlugin::getPluginValues (*plugin, GetParam());
    ASSERT_EQ (before.size(), 8u);

    for (const auto& family : HiddenNesting::families())
    {
        SCOPED_TRACE (family.name);
        // Each family's document is built at HiddenNesting::crashingDepth and wrapped as a state
        // block.
        restoreBlock (*plugin, GetParam(), Mutator::wrapInBlock (family.make ("vorle", HiddenNesting::crashingDepth).toStdString()));
        EXPECT_EQ (HostedPlugin::getPluginValues (*plugin, GetParam()), before);
    }

    expectItStillProcesses (*plugin);
}

// The hidden files must neither appear as programs nor be changed or deleted on disk.
TEST_P (HostileInput, PresetFilesThatHideTheirNestingAreSkippedAndKept)
{
    const auto presets = readablePresetFolder();
    std::map<juce::String, juce::String> written;

    for (const auto& family : HiddenNesting::families())
    {
        const auto file = presets.getChildFile (juce::String ("Hidden ") + family.name + ".vpre");
        // The text is kept by full path so that it can be compared with the file after the plug-in
        // is gone.
        written[file.getFullPathName()] = family.make ("vorle", HiddenNesting::crashingDepth);
        ASSERT_TRUE (file.replaceWithText (written[file.getFullPathName()]));
    }

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    expectOnlyTheReadablePresetIsListed (*plugin);
    expectItStillProcesses (*plugin);
    // The instance is destroyed first, so any writing it does at unload has happened before the
    // files are read back.
    plugin.reset();

    for (const auto& [path, text] : written)
        EXPECT_EQ (juce::File (path).loadFileAsString(), text) << path;
}

TEST_P (HostileInput, SettingsFilesThatHideTheirNestingAreMovedAside)
{
    std::vector<std::pair<juce::String, juce::String>> documents;

    for (const auto& family : HiddenNesting::families())
    {
        // Each family yields two settings documents: one nests the PROPERTIES root itself, and one
        // hides the nesting inside the escaped text of the theme value.
        documents.emplace_back (family.name, family.make ("PROPERTIES", HiddenNesting::crashingDepth));
        documents.emplace_back (juce::String ("escaped value, ") + family.name,
                                HiddenNesting::asEscapedValue ("theme", family.make ("b", HiddenNesting::crashingDepth)));
    }

    for (const auto& [label, text] : documents)
    {
        SCOPED_TRACE (label);
        // The home is reset for every document; otherwise the .refused copy and the log line left
        // by the previous document would let this one pass.
        startFromAnEmptyHome();
        const auto settings = productFolder().getChildFile ("settings.settings");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText (text));

        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        expectItStillProcesses (*plugin);
        plugin.reset();

        // The moved file must hold the exact text that was written, byte for byte.
        EXPECT_EQ (productFolder().getChildFile ("settings.settings.refused").loadFileAsString(), text);
        EXPECT_TRUE (productFolder().getChildFile ("log.log").loadFileAsString().contains ("Settings file refused"));
    }
}

TEST_P (HostileInput, DamagedStateBlocksNeverCrashAndLeaveFiniteValues)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto good = Mutator::bytesOf (HostedPlugin::getPluginBlock (*plugin, GetParam()));
    ASSERT_GT (good.size(), 9u);
    Mutator mutator (GetParam() == Format::vst3 ? 0x5eed0013 : 0x5eed0023);

    for (int i = 0; i < 150; ++i)
    {
        const auto block = mutator.mutateBlock (good);
        SCOPED_TRACE (juce::String (i) + ": " + mutator.describe());
        // Damaged blocks may be accepted, so this test does not compare values with the ones from
        // before. It only requires that all eight parameters still exist and are finite.
        restoreBlock (*plugin, GetParam(), block);

        // A restored tree keeps children it does not know; the eight parameters are what count.
        const auto values = HostedPlugin::getPluginValues (*plugin, GetParam());

        for (const auto* id : { "tiltgain", "frequency", "slope", "midsidemode", "tiltmode", "enable", "mastergain", "midsidetilt" })
        {
            // Checking the count first means at() cannot throw on a missing id.
            ASSERT_EQ (values.count (id), 1u) << id;
            EXPECT_TRUE (std::isfinite (values.at (id))) << id;
        }
    }

    expectItStillProcesses (*plugin);
}

// The entity expansion is placed in a settings file this time, which the plug-in reads while it
// loads.
TEST_P (HostileInput, AHostileSettingsFileIsMovedAsideAtLoading)
{
    const juce::String hostile { R"(<!DOCTYPE PROPERTIES [<!ENTITY a "X&a;">]><PROPERTIES><VALUE name="theme" val="&a;"/></PROPERTIES>)" };
    const auto settings = productFolder().getChildFile ("settings.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText (hostile));

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (productFolder().getChildFile ("settings.settings.refused").loadFileAsString(), hostile);
    EXPECT_TRUE (productFolder().getChildFile ("log.log").loadFileAsString().contains ("Settings file refused"));
    expectItStillProcesses (*plugin);
}

TEST_P (HostileInput, AHostilePresetFileInTheUserFolderIsSkipped)
{
    const auto presets = readablePresetFolder();
    ASSERT_TRUE (presets.getChildFile ("Shared.vpre").replaceWithText (entityBomb));
    // A processing instruction followed by text, inside an otherwise valid preset.
    ASSERT_TRUE (presets.getChildFile ("Hangs.vpre").replaceWithText (R"(<vorle version="1.5.1"><?pi?>text</vorle>)"));

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    expectOnlyTheReadablePresetIsListed (*plugin);
    expectItStillProcesses (*plugin);
}

TEST_P (HostileInput, DamagedPresetAndSettingsFilesNeverCrashTheLoading)
{
    // A valid settings document with CRLF line ends, used as the starting point for each round of
    // damage.
    const std::string goodSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PROPERTIES>\r\n"
                                     "  <VALUE name=\"scale\" val=\"1.25\"/>\r\n  <VALUE name=\"theme\" val=\"Neon\"/>\r\n"
                                     "</PROPERTIES>\r\n";
    juce::MemoryBlock shipped;
    // A preset that ships with the plug-in is the starting point for the preset damage.
    ASSERT_TRUE (kestrune::test::fileAt (KESTRUNE_SOURCE_DIR "/Plugins/Vorle/Presets/Dark Tape.vpre").loadFileAsData (shipped));
    const auto goodPreset = Mutator::bytesOf (shipped);

    Mutator mutator (GetParam() == Format::vst3 ? 0x5eed0014 : 0x5eed0024);

    for (int i = 0; i < 20; ++i)
    {
        startFromAnEmptyHome();
        const auto settings = mutator.mutateDocument (goodSettings);
        // The settings damage is described before the preset is mutated, because the trace's
        // second describe() call describes the preset mutation.
        const auto settingsDamage = mutator.describe();
        const auto preset = mutator.mutateDocument (goodPreset);
        SCOPED_TRACE (juce::String (i) + ": settings " + settingsDamage + ", preset " + mutator.describe());

        ASSERT_TRUE (productFolder().getChildFile ("Presets").createDirectory());
        ASSERT_TRUE (productFolder().getChildFile ("settings.settings").replaceWithData (settings.data(), settings.size()));
        // Both damaged files are in place before load(), so they are read while the plug-in
        // starts.
        ASSERT_TRUE (productFolder().getChildFile ("Presets/Fuzz.vpre").replaceWithData (preset.data(), preset.size()));

        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        expectItStillProcesses (*plugin);
    }
}

// Each instance is named by its format, so a failure report says whether the VST3 or the LV2
// failed.
INSTANTIATE_TEST_SUITE_P (Formats, HostileInput, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const auto& test) { return std::string (HostedPlugin::nameOf (test.param)); });
