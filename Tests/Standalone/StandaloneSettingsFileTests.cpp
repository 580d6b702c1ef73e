/*
 * Runs the standalone application object inside this test process, each time on a fake audio
 * device and from freshly wiped test folders. Each test seeds the application's settings file and
 * the plug-in's settings file, either as raw text or through a JUCE PropertiesFile opened with the
 * product's own options. It then starts and ends the application and reads back what it holds or
 * what it left on disk. The order is always initialise, then look, then shutdown, because settings
 * are written as the application ends. The last test also checks, byte for byte, what survives
 * while a file size limit makes every write fail part-way.
 */
#include <gtest/gtest.h>

#include "ElementsAfterText.h"
#include "StandaloneWindowSupport.h"
#include "TestEnvironment.h"
#include "kestrune_module/editor/KestruneEditor.h"
#include "kestrune_module/services/SettingsFile.h"
#include "kestrune_module/standalone/KestruneStandaloneApp.h"

#include <csignal>
#include <sys/resource.h>

using namespace kestrune;
using namespace kestrune::test;

// The application's two settings files (its own, and the plug-in's that its
// processor opens) as the application object starts and ends with them, on a
// fake device: what JUCE wrote loads again, a refusal reaches the product's
// log, and a write that fails keeps what the files held.
namespace
{
    // Makes the only device type on offer a fake one, so no test here opens real audio hardware.
    struct ApplicationOnAFakeDevice : KestruneStandaloneApp
    {
        std::unique_ptr<juce::AudioIODeviceType> createOnlyDeviceType() override
        {
            return std::make_unique<FakeAudioDeviceType>();
        }
    };

    // One full start and end, with an empty command line; the end is where the application writes
    // its settings file.
    void runTheApplicationOnce()
    {
        ApplicationOnAFakeDevice app;
        app.initialise ({});
        app.shutdown();
    }

    juce::File pluginSettingsFile()  { return SettingsFile::getFile(); }
    // The product's log lies in the plug-in settings file's folder, under the name log.log.
    juce::File productLog()          { return pluginSettingsFile().getSiblingFile ("log.log"); }

    // Gives the file's raw bytes, embedded zeros included, so comparisons are exact rather than by
    // decoded text.
    std::string bytesIn (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return { block.begin(), block.end() };
    }

    // Writes with the product's own file options, so the file has the form the product reads. A
    // failed save is a fatal failure but returns only from this helper, not from the calling test.
    void writeWithJuce (const juce::File& file, const juce::String& key, const juce::String& value)
    {
        juce::PropertiesFile properties (file, SettingsFile::getOptions());
        properties.setValue (key, value);
        ASSERT_TRUE (properties.save());
    }

    /** While it lives, writing a file past a few bytes stops short and then
        fails, as writing to a full disk does. */
    class WritesThatStopShort
    {
    public:
        // The order matters: SIGXFSZ is ignored before the limit is lowered. A write past the
        // limit then returns an error instead of ending the test process. The soft limit drops to
        // 64 bytes and the hard limit is kept, so the destructor may raise it again.
        WritesThatStopShort()
        {
            getrlimit (RLIMIT_FSIZE, &previousLimit);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            const rlimit limit { 64, previousLimit.rlim_max };
            setrlimit (RLIMIT_FSIZE, &limit);
        }

        // Restores the limit before the signal's handler, the reverse of the order the constructor
        // set them in.
        ~WritesThatStopShort()
        {
            setrlimit (RLIMIT_FSIZE, &previousLimit);
            std::signal (SIGXFSZ, previousHandler);
        }

    private:
        rlimit previousLimit {};
        void (*previousHandler) (int) = nullptr;
    };
}

class StandaloneSettingsFilesOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Wiping both folders means no settings file or log from an earlier test can be read or
        // matched here.
        getTestHome().deleteRecursively();
        getTestCommonData().deleteRecursively();
        ASSERT_TRUE (applicationSettingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (pluginSettingsFile().getParentDirectory().createDirectory());
    }

    void TearDown() override { dismissModalComponents(); }
};

// Each shape is written once as a nested element and once as escaped text, four runs in all per
// shape. The first run rewrites the file, and the second reads that rewritten form back.
TEST_F (StandaloneSettingsFilesOnScreen, ValuesKeptAsElementsAfterTextLoadOverTwoStarts)
{
    for (const auto& shape : ElementsAfterText::shapes())
    {
        for (const auto asText : { false, true })
        {
            SCOPED_TRACE (juce::String (shape.label) + (asText ? ", escaped as text" : ", as an element"));
            applicationSettingsFile().deleteFile();
            ASSERT_TRUE (applicationSettingsFile().replaceWithText (asText ? HiddenNesting::asEscapedValue ("scale", shape.element)
                                                                           : ElementsAfterText::asElement ("scale", shape.element)));

            // The first end saves the file, with the escaped value as an element.
            runTheApplicationOnce();
            runTheApplicationOnce();

            // A file the application refuses is moved aside under this name, so its absence means
            // both starts accepted the file.
            EXPECT_FALSE (applicationSettingsFile().getSiblingFile ("Vorle.settings.refused").exists());
            // Empty options read it as a plain properties file, independent of what the
            // application itself would accept.
            juce::PropertiesFile reread (applicationSettingsFile(), {});
            EXPECT_TRUE (ElementsAfterText::holds (reread.getValue ("scale"), shape.element)) << reread.getValue ("scale");
            // This key is expected to have been added by the application's end, beside the value
            // it kept.
            EXPECT_TRUE (reread.containsKey ("filterState"));
        }
    }
}

TEST_F (StandaloneSettingsFilesOnScreen, ValuesJuceWroteForWhatTheProductStoresLoadAgain)
{
    juce::XmlElement deviceSetup ("DEVICESETUP");
    // A control character inside an XML attribute, as stored in the device setup value.
    deviceSetup.setAttribute ("audioOutputDeviceName", juce::String ("Card ") + juce::String::charToString (1) + " out");
    const auto escape = juce::String::charToString (0x1b);

    const struct
    {
        juce::File file;
        juce::String key, value;
    } values[] {
        { applicationSettingsFile(), "lastStateFile", "/home/user/Saved " + escape + "[1m.state" },
        { applicationSettingsFile(), "audioSetup", deviceSetup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) },
        { pluginSettingsFile(), "theme", "<3 bass" },
        { pluginSettingsFile(), "scale", juce::String::charToString (0xfffe) + juce::String::charToString (0xd800) },
    };

    // Everything is written before the application starts, so each value must come from its first
    // read of the files.
    for (const auto& v : values)
        writeWithJuce (v.file, v.key, v.value);

    ApplicationOnAFakeDevice app;
    app.initialise ({});
    auto* editor = dynamic_cast<KestruneEditor*> (contentOf (*app.mainWindow).getEditor());
    ASSERT_NE (editor, nullptr);

    for (const auto& v : values)
    {
        SCOPED_TRACE (v.key);
        // Values from the application's file are looked up in its user settings, and the rest in
        // the processor's settings.
        const juce::PropertySet& held = v.file == applicationSettingsFile()
                                            ? static_cast<juce::PropertySet&> (*app.appProperties.getUserSettings())
                                            : static_cast<juce::PropertySet&> (editor->kestruneProcessor.getSettings());
        EXPECT_EQ (held.getValue (v.key), v.value);
        EXPECT_FALSE (v.file.getSiblingFile (v.file.getFileName() + ".refused").exists());
    }

    app.shutdown();
}

TEST_F (StandaloneSettingsFilesOnScreen, ARefusedSettingsFileReachesTheProductsLog)
{
    // A line that is not in the form the application reads, so it refuses the file at its start.
    ASSERT_TRUE (applicationSettingsFile().replaceWithText ("windowX=10\n"));

    runTheApplicationOnce();

    const auto log = productLog().loadFileAsString();
    EXPECT_TRUE (log.contains ("Settings file refused")) << log;
    // The log names where the refused file was moved: its own path with ".refused" appended.
    EXPECT_TRUE (log.contains (applicationSettingsFile().getFullPathName() + ".refused")) << log;
}

TEST_F (StandaloneSettingsFilesOnScreen, WritesThatFailKeepWhatBothSettingsFilesHeld)
{
    writeWithJuce (applicationSettingsFile(), "windowX", "120");
    writeWithJuce (pluginSettingsFile(), "scale", "1.25");
    // Snapshots of what JUCE wrote, compared byte for byte once the failed writes are over.
    const auto applicationSettings = bytesIn (applicationSettingsFile());
    const auto pluginSettings = bytesIn (pluginSettingsFile());

    ApplicationOnAFakeDevice app;
    app.initialise ({});
    auto* editor = dynamic_cast<KestruneEditor*> (contentOf (*app.mainWindow).getEditor());
    ASSERT_NE (editor, nullptr);

    {
        // Both saves happen inside this scope: the scale choice saves the plug-in file, and
        // shutdown saves the application file. Each save stops at 64 bytes and fails. The limit is
        // lifted again at the closing brace, before the files are read.
        const WritesThatStopShort fullDisk;
        // Massive: the settings window saves at once; the end saves the application's settings.
        editor->settingsModal.getScaleBox().setSelectedId (6, juce::sendNotificationSync);
        app.shutdown();
    }

    EXPECT_EQ (bytesIn (pluginSettingsFile()), pluginSettings);
    EXPECT_EQ (bytesIn (applicationSettingsFile()), applicationSettings);
}
