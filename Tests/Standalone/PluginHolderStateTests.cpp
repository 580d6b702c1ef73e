/*
 * Tests how the standalone holder keeps its state. The processor's state goes in the settings
 * under filterState as JUCE's base64 text, the device setup under audioSetup and the mute choice
 * under shouldMuteInput. State files are written and read through saveStateToFile and
 * loadStateFromFile, and the holder remembers the file last chosen. Corrupt settings must fall
 * back to defaults without any warning. Unreadable or unwritable state files must show JUCE's
 * loading or saving warning and leave the current state alone. The fixture installs a look and
 * feel that records every alert window's title and message, and keeps files in a scratch folder it
 * removes after each test.
 */
#include <gtest/gtest.h>

#include "HiddenNesting.h"
#include "SavedFileSetUps.h"
#include "SmallDisk.h"
#include "StandaloneTestSupport.h"
#include "TestEnvironment.h"
#include "kestrune_module/processor/KestruneProcessor.h"
#include "kestrune_module/services/SafeXml.h"

#include <functional>

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    // Records every warning box instead of judging it by its pixels.
    struct RecordingLookAndFeel : juce::LookAndFeel_V4
    {
        juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                              const juce::String& button1, const juce::String& button2,
                                              const juce::String& button3, juce::MessageBoxIconType icon,
                                              int numButtons, juce::Component* associatedComponent) override
        {
            // Records the text, then still builds the normal window, so code that shows the box
            // behaves as with any look and feel.
            shown.add (title + " | " + message);
            return juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3,
                                                            icon, numButtons, associatedComponent);
        }

        juce::StringArray shown;
    };

    juce::File scratchFolder()
    {
        // Created again on every call, since TearDown removes it after each test.
        auto folder = getTestHome().getChildFile ("holder-state-tests");
        folder.createDirectory();
        return folder;
    }
}

class HolderState : public ::testing::Test
{
protected:
    // Alert windows made while this is the default go through the recording look and feel.
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    void TearDown() override
    {
        // Modal boxes are cancelled and their pending messages run before the default look and
        // feel is reset, so no window outlives the lookAndFeel member it was made with.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        dispatchPendingMessages();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        scratchFolder().deleteRecursively();
    }

    juce::StringArray warningsShown()
    {
        // Runs pending messages first, so boxes launched asynchronously exist and are recorded
        // before the list is read.
        dispatchPendingMessages();
        return lookAndFeel.shown;
    }

    juce::PropertySet settings;
    RecordingLookAndFeel lookAndFeel;
};

// Warning boxes and the file chooser are windows on the shared display.
class HolderStateOnScreen : public HolderState {};

TEST_F (HolderState, AFirstStartWithoutSettingsOpensTheDefaultDeviceWithTheProcessorsDefaults)
{
    auto holder = makeHolder (nullptr);

    auto* device = getFakeDevice (*holder);
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isPlaying());
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 2) << "the stereo processor asks for 2 inputs";
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    // On a first start, tiltgain is 0 and the input is muted.
    EXPECT_EQ (getParameter (*holder, "tiltgain"), 0.0f);
    EXPECT_TRUE ((bool) holder->muteInputValue.getValue());
    EXPECT_TRUE (holder->muteInput.load());
    EXPECT_TRUE (holder->isFeedbackLoopPossible());
    EXPECT_EQ (juce::PluginHostType::getPluginLoadedAs(), juce::AudioProcessor::wrapperType_Undefined)
        << "only the holder's own processor is made as a standalone one";
    EXPECT_EQ (holder->processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
}

TEST_F (HolderState, ThePluginStateComesBackFromTheSettingsAsJucesOwnBase64)
{
    {
        auto holder = makeHolder (&settings);
        setParameter (*holder, "tiltgain", 5.0f);
        setParameter (*holder, "frequency", 2500.0f);
        // Saved inside the scope, so the first holder is gone before the second reads the same
        // settings.
        holder->savePluginState();
    }

    const auto text = settings.getValue ("filterState");
    juce::MemoryBlock decoded;
    ASSERT_TRUE (decoded.fromBase64Encoding (text));
    // JUCE's MemoryBlock base64 text starts with the byte count and a dot, for instance "40." for
    // a 40-byte state.
    EXPECT_TRUE (text.startsWith (juce::String ((int) decoded.getSize()) + "."));

    auto holder = makeHolder (&settings);
    EXPECT_EQ (getParameter (*holder, "tiltgain"), 5.0f);
    // frequency is compared within 0.01 while tiltgain must come back exactly.
    EXPECT_NEAR (getParameter (*holder, "frequency"), 2500.0f, 0.01f);
}

namespace
{
    struct CorruptStateCase
    {
        const char* description;
        juce::String text;
        // Large values are made when their case runs: every test of this program
        // registers the tables, and making them all costs seconds under a sanitizer.
        std::function<juce::String()> make {};

        juce::String value() const { return make ? make() : text; }
        friend std::ostream& operator<< (std::ostream& os, const CorruptStateCase& c) { return os << c.description; }
    };

    juce::String base64Of (const juce::String& bytes)
    {
        // Encodes the string's UTF-8 bytes in the same count-dot form, so these cases decode
        // cleanly but hold no valid state.
        return juce::MemoryBlock (bytes.toRawUTF8(), bytes.getNumBytesAsUTF8()).toBase64Encoding();
    }
}

class CorruptFilterState : public HolderState,
                           public ::testing::WithParamInterface<CorruptStateCase> {};

TEST_P (CorruptFilterState, AppliesNoStateAndShowsNothing)
{
    settings.setValue ("filterState", GetParam().value());

    auto holder = makeHolder (&settings);
    // A holder without settings gives the defaults; comparing whole state chunks shows nothing
    // from the corrupt value was applied, not even in part.
    auto untouched = makeHolder (nullptr);

    juce::MemoryBlock state, defaults;
    holder->processor->getStateInformation (state);
    untouched->processor->getStateInformation (defaults);

    EXPECT_EQ (state, defaults);
    EXPECT_TRUE (warningsShown().isEmpty());
}

// Each value must fail to yield a usable state. "30.AAAA" claims 30 bytes, but four characters of
// six bits carry only three, and 16777217 is one byte over 16 MiB (16 × 1048576). The last two
// cases decode into bytes that are not this plug-in's state.
INSTANTIATE_TEST_SUITE_P (Values, CorruptFilterState, ::testing::Values (
    CorruptStateCase { "a negative count", "-1.A" },
    CorruptStateCase { "an absurd count", "99999999999.AAAA" },
    CorruptStateCase { "a count past the limit", "16777217.AAAA" },
    CorruptStateCase { "no dot", "12345" },
    CorruptStateCase { "nothing after the dot", "5." },
    CorruptStateCase { "nothing before the dot", ".AAAA" },
    CorruptStateCase { "letters for the count", "x1.AAAA" },
    CorruptStateCase { "characters outside the alphabet", "3.A!A/" },
    CorruptStateCase { "fewer characters than the count needs", "30.AAAA" },
    CorruptStateCase { "empty", "" },
    CorruptStateCase { "bytes that are not a state", base64Of ("hello, this is not a state block") },
    CorruptStateCase { "another product's state", base64Of ("VC2!") }));

TEST_F (HolderState, TheDeviceSetupAndTheMuteSettingAreSavedWhenTheHolderGoes)
{
    {
        auto holder = makeHolder (&settings);
        holder->muteInputValue = false;
        // The wait lets the atomic follow the value before the holder goes and saves it.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! holder->muteInput.load(); }));
    }

    // The default given is true, so the check fails if the key was never written.
    EXPECT_FALSE (settings.getBoolValue ("shouldMuteInput", true));
    auto setup = SafeXml::parse (settings.getValue ("audioSetup"));
    // An empty audioSetup is accepted; when present it must parse with a DEVICESETUP root.
    EXPECT_TRUE (settings.getValue ("audioSetup").isEmpty() || (setup != nullptr && setup->hasTagName ("DEVICESETUP")));

    auto holder = makeHolder (&settings);
    EXPECT_FALSE ((bool) holder->muteInputValue.getValue());
    // The atomic is set from the restored value only through the message loop.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! holder->muteInput.load(); }));
}

TEST_F (HolderState, AnExplicitDeviceSetupIsRestored)
{
    {
        auto holder = makeHolder (&settings);
        auto setup = holder->deviceManager.getAudioDeviceSetup();
        setup.bufferSize = 512;
        // 512 is among the sizes the fake device offers, so the device reopens with it.
        ASSERT_TRUE (holder->deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
    }

    // Saved when the first holder went out of scope.
    ASSERT_TRUE (settings.getValue ("audioSetup").contains ("DEVICESETUP"));

    auto holder = makeHolder (&settings);
    EXPECT_EQ (getFakeDevice (*holder)->getCurrentBufferSizeSamples(), 512);
}

class UnusableAudioSetup : public HolderState,
                           public ::testing::WithParamInterface<CorruptStateCase> {};

TEST_P (UnusableAudioSetup, OpensTheDefaultDevice)
{
    settings.setValue ("audioSetup", GetParam().value());

    auto holder = makeHolder (&settings);

    ASSERT_NE (getFakeDevice (*holder), nullptr);
    // 256 is the default settings' buffer size, so the holder opened the default device instead of
    // following the saved setup.
    EXPECT_EQ (getFakeDevice (*holder)->getCurrentBufferSizeSamples(), 256);
}

// The nested case builds 200000 unclosed <a> tags, made only when the case runs.
INSTANTIATE_TEST_SUITE_P (Values, UnusableAudioSetup, ::testing::Values (
    CorruptStateCase { "cut off", "<DEVICESETUP deviceType=" },
    CorruptStateCase { "malformed", "<<DEVICESETUP>" },
    CorruptStateCase { "another root", "<SOMETHING audioDeviceBufferSize=\"512\"/>" },
    CorruptStateCase { "nested without end", {}, [] { return juce::String::repeatedString ("<a>", 200000); } },
    CorruptStateCase { "not XML", "512" }));

namespace
{
    std::vector<CorruptStateCase> hiddenNestingSetups()
    {
        std::vector<CorruptStateCase> cases;

        for (const auto& family : HiddenNesting::families())
            cases.push_back ({ family.name, {}, [family] { return family.make ("DEVICESETUP", HiddenNesting::crashingDepth); } });

        return cases;
    }
}

INSTANTIATE_TEST_SUITE_P (HiddenNesting, UnusableAudioSetup, ::testing::ValuesIn (hiddenNestingSetups()));

//==============================================================================
TEST_F (HolderState, AStateFileBringsTheParametersBack)
{
    auto holder = makeHolder (&settings);
    const auto file = scratchFolder().getChildFile ("bright.state");

    setParameter (*holder, "tiltgain", -7.0f);
    holder->saveStateToFile (file);
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock chunk;
    holder->processor->getStateInformation (chunk);
    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    // The file holds exactly what getStateInformation returns, with nothing added.
    EXPECT_EQ (written, chunk) << "the state chunk, byte for byte";

    setParameter (*holder, "tiltgain", 3.0f);
    // Changed before loading, so the check sees the file's value and not a leftover.
    holder->loadStateFromFile (file);

    EXPECT_EQ (getParameter (*holder, "tiltgain"), -7.0f);
    EXPECT_TRUE (warningsShown().isEmpty());
}

namespace
{
    struct BadStateFileCase
    {
        const char* description;
        // Builds the bad file inside the given folder and returns the path to load.
        std::function<juce::File (const juce::File& folder)> make;
        friend std::ostream& operator<< (std::ostream& os, const BadStateFileCase& c) { return os << c.description; }
    };

    juce::File withBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        // An empty block leaves an empty file.
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    juce::MemoryBlock binaryXml (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        // Dereferences the parse result, so the text must be well-formed XML.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
        return block;
    }
}

class UnreadableStateFileOnScreen : public HolderState,
                            public ::testing::WithParamInterface<BadStateFileCase> {};

TEST_P (UnreadableStateFileOnScreen, ShowsTheLoadingWarningAndKeepsTheState)
{
    auto holder = makeHolder (&settings);
    setParameter (*holder, "tiltgain", 4.0f);

    holder->loadStateFromFile (GetParam().make (scratchFolder()));

    EXPECT_EQ (getParameter (*holder, "tiltgain"), 4.0f);
    // Exactly one box, with JUCE's loading title and message, for every kind of bad file.
    EXPECT_EQ (warningsShown(), juce::StringArray { "Error whilst loading | Couldn't read from the specified file!" });
}

INSTANTIATE_TEST_SUITE_P (Files, UnreadableStateFileOnScreen, ::testing::Values (
    BadStateFileCase { "empty", [] (const juce::File& f) { return withBytes (f.getChildFile ("empty"), {}); } },
    BadStateFileCase { "a folder", [] (const juce::File& f) { auto d = f.getChildFile ("folder"); d.createDirectory(); return d; } },
    BadStateFileCase { "vanished", [] (const juce::File& f) { return f.getChildFile ("never-there.state"); } },
    BadStateFileCase { "the empty path", [] (const juce::File&) { return juce::File(); } },
    BadStateFileCase { "random bytes", [] (const juce::File& f)
    {
        juce::MemoryBlock bytes (4096);
        // A fixed seed, so the same noise is written on every run.
        juce::Random random (42);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        return withBytes (f.getChildFile ("noise"), bytes);
    } },
    BadStateFileCase { "another program's state", [] (const juce::File& f)
    {
        return withBytes (f.getChildFile ("foreign"), binaryXml ("<otherproduct><PARAM id=\"x\" value=\"1\"/></otherproduct>"));
    } },
    BadStateFileCase { "a state block cut short", [] (const juce::File& f)
    {
        auto block = binaryXml ("<vorle version=\"1.5.1\"><PARAM id=\"tiltgain\" value=\"9\"/></vorle>");
        // Halving the block cuts the XML text in the middle.
        block.setSize (block.getSize() / 2);
        return withBytes (f.getChildFile ("cut"), block);
    } },
    // JUCE's parser reads what is left as a state without values; the plug-in
    // would ignore it, so it must not pass as loaded.
    BadStateFileCase { "a state block cut inside its root tag", [] (const juce::File& f)
    {
        auto block = binaryXml ("<vorle version=\"1.5.1\"><PARAM id=\"tiltgain\" value=\"9\"/></vorle>");
        // Skips copyXmlToBinary's 8-byte header (magic number and length) and drops the trailing
        // null to get the text.
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
        // 22 is the length of <vorle version="1.5.1", so the block ends right after that attribute
        // and the root tag never closes.
        block.setSize (8 + (size_t) text.indexOf ("<vorle version=\"1.5.1\"") + 22);
        return withBytes (f.getChildFile ("cut-in-root"), block);
    } },
    BadStateFileCase { "over sixteen MiB", [] (const juce::File& f)
    {
        auto file = f.getChildFile ("huge");
        auto block = binaryXml ("<vorle version=\"1.5.1\"><PARAM id=\"tiltgain\" value=\"9\"/></vorle>");
        // Zeros pad a valid block to 100 bytes past maximumStateBytes, so only its size makes it
        // unreadable.
        block.setSize (StandalonePluginHolder::maximumStateBytes + 100, true);
        return withBytes (file, block);
    } }));

TEST_F (HolderStateOnScreen, AStateThatCannotBeWrittenShowsTheSavingWarning)
{
    auto holder = makeHolder (&settings);
    const auto blocker = scratchFolder().getChildFile ("a-file");
    // A plain file stands where a folder would be, so the state path under it cannot be created.
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));

    holder->saveStateToFile (blocker.getChildFile ("state"));

    EXPECT_EQ (warningsShown(), juce::StringArray { "Error whilst saving | Couldn't write to the specified file!" });
}

TEST_F (HolderStateOnScreen, AStateFileOnAFullDiskKeepsItsEarlierContentAndWarns)
{
    SmallDisk disk;

    // Skipped, with the reason, where the small disk cannot be mounted.
    if (! disk.isMounted())
        GTEST_SKIP() << "NOT RUN: " << disk.getProblem();

    auto holder = makeHolder (&settings);
    const auto file = disk.getFolder().getChildFile ("bright.state");

    setParameter (*holder, "tiltgain", -7.0f);
    holder->saveStateToFile (file);
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    // The first save must succeed before the disk is filled.
    ASSERT_GT (saved.getSize(), 0u);

    disk.fill();
    setParameter (*holder, "tiltgain", 3.0f);
    holder->saveStateToFile (file);

    EXPECT_EQ (warningsShown(), juce::StringArray { "Error whilst saving | Couldn't write to the specified file!" });

    juce::MemoryBlock kept;
    ASSERT_TRUE (file.loadFileAsData (kept));
    EXPECT_EQ (kept, saved);
    // Only the state file itself matches, so a failed save leaves no temporary file beside it.
    EXPECT_EQ (disk.getFolder().findChildFiles (juce::File::findFiles, false, "*bright*").size(), 1)
        << "no temporary file is left behind";

    // Loading the kept file brings back −7, the first save's value.
    holder->loadStateFromFile (file);
    EXPECT_EQ (getParameter (*holder, "tiltgain"), -7.0f);
}

TEST_F (HolderState, StateFilesWithNamesAsLongAsTheFileSystemAllowsAreSaved)
{
    auto holder = makeHolder (&settings);

    for (const auto& name : longFileNames (".state"))
    {
        // The trace names each case by its byte length.
        SCOPED_TRACE (name.getNumBytesAsUTF8());
        const auto file = scratchFolder().getChildFile (name);
        setParameter (*holder, "tiltgain", 3.0f);
        holder->saveStateToFile (file);

        setParameter (*holder, "tiltgain", 0.0f);
        holder->loadStateFromFile (file);
        EXPECT_EQ (getParameter (*holder, "tiltgain"), 3.0f);
    }

    EXPECT_TRUE (warningsShown().isEmpty()) << warningsShown().joinIntoString ("\n");
}

TEST_F (HolderState, AStateFileBehindLinksOrPrivateToItsOwnerStaysSo)
{
    auto holder = makeHolder (&settings);

    for (const auto& setUp : savedFileSetUps)
    {
        SCOPED_TRACE (setUp.what);
        const auto folder = scratchFolder().getChildFile (setUp.what);
        const auto savedTo = folder.getChildFile ("mine.state");
        setParameter (*holder, "tiltgain", -4.0f);

        // saveOver runs the save for this set-up and returns the file that is then read back.
        const auto written = saveOver (setUp, savedTo, folder.getChildFile ("synced"), [&] { holder->saveStateToFile (savedTo); });

        setParameter (*holder, "tiltgain", 0.0f);
        holder->loadStateFromFile (written);
        EXPECT_EQ (getParameter (*holder, "tiltgain"), -4.0f);
    }

    EXPECT_TRUE (warningsShown().isEmpty()) << warningsShown().joinIntoString ("\n");
}

TEST_F (HolderState, WhatAKilledSaveLeftGoesAtTheNextSaveOfThatFile)
{
    auto holder = makeHolder (&settings);
    const auto file = scratchFolder().getChildFile ("song.state");
    // Leftovers for two different files; only the one for the file being saved must go.
    const auto killed = leftByAKilledSave (file, 1);
    const auto killedOfOther = leftByAKilledSave (scratchFolder().getChildFile ("other song.state"), 2);

    holder->saveStateToFile (file);

    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (killed.exists());
    EXPECT_TRUE (killedOfOther.exists()) << "another file's is left alone";
}

TEST_F (HolderState, ACancelledChooserChangesNothing)
{
    auto holder = makeHolder (&settings);
    settings.setValue ("lastStateFile", "/somewhere/else.state");
    setParameter (*holder, "tiltgain", 2.0f);

    // Never launched, so it holds no chosen file, and both calls must then do nothing.
    const juce::FileChooser cancelled ("nothing chosen");
    holder->loadStateFromChosenFile (cancelled);
    holder->saveStateToChosenFile (cancelled);

    EXPECT_EQ (settings.getValue ("lastStateFile"), "/somewhere/else.state");
    EXPECT_EQ (getParameter (*holder, "tiltgain"), 2.0f);
    EXPECT_TRUE (warningsShown().isEmpty());
}

TEST_F (HolderState, TheLastFileFallsBackToTheDocumentsFolder)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    // Without settings, the result is the documents folder.
    EXPECT_EQ (makeHolder (nullptr)->getLastFile(), documents);

    auto holder = makeHolder (&settings);
    EXPECT_EQ (holder->getLastFile(), documents);

    // A relative value is not used.
    settings.setValue ("lastStateFile", "relative/name.state");
    EXPECT_EQ (holder->getLastFile(), documents) << "a value that names no absolute path";

    settings.setValue ("lastStateFile", "/tmp/some.state");
    // An absolute path is returned as it stands, whether or not the file exists.
    EXPECT_EQ (holder->getLastFile(), juce::File ("/tmp/some.state"));
}

TEST (HolderFilePatterns, FollowTheSuffix)
{
    // No suffix gives no pattern, and a leading dot is optional: "xml" becomes "*.xml" just as
    // ".vstate" becomes "*.vstate".
    EXPECT_EQ (StandalonePluginHolder::getFilePatterns (""), "");
    EXPECT_EQ (StandalonePluginHolder::getFilePatterns (".vstate"), "*.vstate");
    EXPECT_EQ (StandalonePluginHolder::getFilePatterns ("xml"), "*.xml");
}

// Through the real chooser: JUCE's own dialog when the desktop offers no native one.
TEST_F (HolderStateOnScreen, TheChooserRemembersTheFileAndTheNextChooserStartsThere)
{
    auto holder = makeHolder (&settings);
    const auto file = scratchFolder().getChildFile ("chosen.state");
    setParameter (*holder, "tiltgain", 6.0f);

    holder->askUserToSaveState();
    // The chooser opens asynchronously, so messages run before the modal dialog is looked for.
    dispatchPendingMessages();

    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());

    if (dialog == nullptr)
        GTEST_SKIP() << "the desktop's own file dialog is in use";

    // Searches the dialog's children depth-first for the browser component.
    std::function<juce::FileBrowserComponent* (juce::Component&)> findBrowser = [&] (juce::Component& c) -> juce::FileBrowserComponent*
    {
        if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (&c))
            return b;

        for (auto* child : c.getChildren())
            if (auto* b = findBrowser (*child))
                return b;

        return nullptr;
    };

    auto* fileBrowser = findBrowser (*dialog);
    ASSERT_NE (fileBrowser, nullptr);
    fileBrowser->setFileName (file.getFullPathName());
    // Exiting with 1 confirms the dialog; the test then waits for the holder to write the file.
    dialog->exitModalState (1);

    ASSERT_TRUE (runMessageLoopUntil ([&] { return file.existsAsFile(); }));
    // The chosen path is remembered, and getLastFile returns it.
    EXPECT_EQ (settings.getValue ("lastStateFile"), file.getFullPathName());
    EXPECT_EQ (holder->getLastFile(), file);

    setParameter (*holder, "tiltgain", 0.0f);
    holder->loadStateFromFile (holder->getLastFile());
    EXPECT_EQ (getParameter (*holder, "tiltgain"), 6.0f);
}
