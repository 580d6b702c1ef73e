/*
 * Checks savePreset and the user folder it writes to. The tests cover creating a missing folder
 * chain, the XML written and the preset then selected, refusing names that would leave the folder,
 * keeping an earlier file when a write fails, clearing temporary files of killed saves, and saving
 * through links or onto private files. SetUp makes one factory preset and points a manager at a
 * user folder that does not exist yet, so the first save has to create it. Each test then checks
 * the hooks run, the log text, the host notices counted by HostDisplayListener, and the files left
 * below root.
 */
#include "PresetTestSupport.h"
#include "SavedFileSetUps.h"
#include "SmallDisk.h"

#include "kestrune_module/presets/PresetManager.h"
#include "kestrune_module/services/CheckedFileWriter.h"

using namespace presettest;
using kestrune::PresetManager;

namespace
{
    // Counts only change notices flagged as program changes. Parameter changes are ignored, so
    // programChanges shows whether the host was told the preset list changed.
    class HostDisplayListener : public juce::AudioProcessorListener
    {
    public:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.programChanged)
                ++programChanges;
        }

        int programChanges = 0;
    };

    /** A factory folder with one preset and a user folder that does not exist yet,
        three levels deep, as on a machine where the user never saved a preset. */
    class PresetSaveTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root = makeFreshFolder ("saving");
            factory = root.getChildFile ("factory");
            // None of the four folders from config down to Presets exists yet.
            user = root.getChildFile ("config/Kestrune/Vorle/Presets");
            writeFile (factory.getChildFile ("Factory One.vpre"), presetText ({ { "tiltgain", 1.0f } }));

            manager = std::make_unique<PresetManager> (processor, &updater, &processor.toastManager,
                                                       factory.getFullPathName(), user.getFullPathName());
            // Registered once the manager exists, and removed in TearDown before the manager and
            // the folders go.
            processor.addListener (&hostDisplay);
        }

        void TearDown() override
        {
            processor.removeListener (&hostDisplay);
            manager.reset();
            root.deleteRecursively();
        }

        HookCountingVorle processor;
        LogCapture log;
        VorlePresetUpdater updater;
        HostDisplayListener hostDisplay;
        juce::File root, factory, user;
        std::unique_ptr<PresetManager> manager;
    };
}

TEST_F (PresetSaveTest, SavingCreatesTheFolderChainWritesTheFileAndSelectsIt)
{
    setValue (processor, "tiltgain", -7.0f);
    setValue (processor, "frequency", 3000.0f);
    // A host save used to leave the preset name in the live tree; it never goes into a preset file.
    processor.parameters.state.setProperty ("PresetName", "Something", nullptr);
    // Clearing the record keeps only the hooks of the save itself.
    processor.calls.clear();

    ChangeCounter changes;

    manager->addChangeListener (&changes);
    ASSERT_TRUE (manager->savePreset ("My Preset"));
    manager->dispatchPendingMessages();
    manager->removeChangeListener (&changes);
    EXPECT_EQ (changes.count, 0) << "saving sends no change message of its own";

    EXPECT_TRUE (log.contains ("Creating user preset folder: " + user.getFullPathName())) << log.all();

    const auto file = user.getChildFile ("My Preset.vpre");
    ASSERT_TRUE (file.existsAsFile());

    const auto text = file.loadFileAsString();
    // The file begins with an XML declaration followed by CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "vorle");
    // Saves write version 1.5.1, and the PresetName property set on the live tree is left out.
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.5.1");
    EXPECT_FALSE (xml->hasAttribute ("PresetName"));

    juce::StringArray ids;

    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.add (child->getStringAttribute ("id"));
    }

    // One PARAM child is written for each of the eight parameters, ordered by id.
    EXPECT_EQ (ids.joinIntoString (","), "enable,frequency,mastergain,midsidemode,midsidetilt,slope,tiltgain,tiltmode");
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "tiltgain")->getDoubleAttribute ("value"), -7.0);

    const auto current = manager->getCurrentPreset();
    EXPECT_EQ (current.name, "My Preset");
    EXPECT_FALSE (current.isFactory);
    EXPECT_EQ (manager->getCurrentPresetIndex(), 2) << "numbered after the factory preset by the rescan";
    EXPECT_EQ (manager->getPresetList (false).numPresets, 3);

    ASSERT_EQ (processor.calls.size(), 2u);
    EXPECT_EQ (processor.calls[0].hook, "aboutToSaveState");
    EXPECT_EQ (processor.calls[1].hook, "stateSaved");
    EXPECT_TRUE (processor.calls[1].forPreset);
    EXPECT_FALSE (processor.calls[1].isInitialPatch);
    EXPECT_EQ (hostDisplay.programChanges, 1) << "the host is told to refresh its program list";

    // What was saved loads back.
    setValue (processor, "tiltgain", 4.0f);
    ASSERT_TRUE (manager->loadPreset (2));
    EXPECT_FLOAT_EQ (valueOf (processor, "tiltgain"), -7.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "frequency"), 3000.0f);
}

TEST_F (PresetSaveTest, SavingUnderAnExistingNameReplacesThatFile)
{
    setValue (processor, "slope", 20.0f);
    ASSERT_TRUE (manager->savePreset ("Twice"));
    setValue (processor, "slope", 80.0f);
    ASSERT_TRUE (manager->savePreset ("Twice"));

    // After two saves under one name only Twice.vpre exists, and it holds the second value, 80.
    EXPECT_EQ (filesBelow (user), juce::StringArray ("Twice.vpre")) << "no temporary file is left behind";

    const auto xml = juce::parseXML (user.getChildFile ("Twice.vpre"));
    ASSERT_NE (xml, nullptr);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "slope")->getDoubleAttribute ("value"), 80.0);
    EXPECT_EQ (manager->getCurrentPreset().name, "Twice");
    EXPECT_EQ (manager->getPresetList (false).userPresets.size(), 1);
}

TEST_F (PresetSaveTest, NamesThatWouldLeaveTheUserFolderAreRefused)
{
    // Parent references, separators of either kind, an absolute path, empty and dot-only names,
    // and control characters are all refused.
    const juce::String names[] = { "../Escaped", "../../../../../../tmp/Escaped", "Sub/Name", "..\\Escaped",
                                   "/absolute", "", ".", "..", "Line\nBreak", "Tab\tName" };

    const auto before = filesBelow (root);

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.quoted());
        processor.calls.clear();
        hostDisplay.programChanges = 0;

        // Refusal comes before any hook, file, host notice or change of selection, so the current
        // preset stays the initial patch.
        EXPECT_FALSE (manager->savePreset (name));
        EXPECT_TRUE (log.contains ("ERROR: Invalid preset name for saving: " + name)) << log.all();
        EXPECT_TRUE (processor.calls.empty()) << "no hook runs for a refused name";
        EXPECT_EQ (hostDisplay.programChanges, 0);
        EXPECT_EQ (filesBelow (root), before);
        EXPECT_EQ (manager->getCurrentPreset().name, "Initial Patch");
    }

    EXPECT_FALSE (juce::File ("/tmp/Escaped.vpre").exists());
    EXPECT_FALSE (PresetManager::isSavablePresetName ("a/b"));
    // a..b is accepted, so dots are refused only as a whole name, while a '/' anywhere fails.
    EXPECT_TRUE (PresetManager::isSavablePresetName ("a..b"));
    EXPECT_TRUE (PresetManager::isSavablePresetName ("Warm & Wide (v2)"));
}

TEST_F (PresetSaveTest, AFailedWriteLeavesNoFileAndKeepsWhatWasThere)
{
    ASSERT_TRUE (manager->savePreset ("Kept"));
    const auto keptText = user.getChildFile ("Kept.vpre").loadFileAsString();

    // Running as root, nothing can be made read-only; make the target impossible instead.
    ASSERT_TRUE (user.getChildFile ("Empty Folder.vpre").createDirectory().wasOk());
    writeFile (user.getChildFile ("Full Folder.vpre/inside.txt"), "mine");

    // 300 characters is longer than the name limit of the usual file systems.
    const juce::String failing[] = { "Empty Folder", "Full Folder", juce::String::repeatedString ("x", 300) };

    for (const auto& name : failing)
    {
        SCOPED_TRACE (name.substring (0, 20));
        const auto before = filesBelow (root);
        processor.calls.clear();
        hostDisplay.programChanges = 0;

        log.clear();
        EXPECT_FALSE (manager->savePreset (name));
        // Each failure is logged with the name, then a reason after the colon.
        EXPECT_TRUE (log.contains ("ERROR: Unable to save preset " + name + ": ")) << "the user is told: " << log.all();
        EXPECT_EQ (filesBelow (root), before) << "neither a partial file nor a temporary one remains";
        EXPECT_EQ (manager->getCurrentPreset().name, "Kept");
        // aboutToSaveState runs once and stateSaved never does: the hook before saving runs even
        // when the write fails.
        EXPECT_EQ (processor.countOf ("aboutToSaveState"), 1);
        EXPECT_EQ (processor.countOf ("stateSaved"), 0);
        EXPECT_EQ (hostDisplay.programChanges, 0);
    }

    EXPECT_TRUE (user.getChildFile ("Empty Folder.vpre").isDirectory()) << "a folder of the user's is never removed";
    EXPECT_EQ (user.getChildFile ("Full Folder.vpre/inside.txt").loadFileAsString(), "mine");
    EXPECT_EQ (user.getChildFile ("Kept.vpre").loadFileAsString(), keptText);
}

TEST_F (PresetSaveTest, AUserFolderThatIsAFileFailsWithoutTouchingIt)
{
    // user itself is a regular file here, so no preset can be written into it.
    writeFile (user, "a file where the folder should be");

    EXPECT_FALSE (manager->savePreset ("Anything"));
    EXPECT_EQ (user.loadFileAsString(), "a file where the folder should be");
    // Nothing was created beside that file in its parent folder.
    EXPECT_EQ (filesBelow (user.getParentDirectory()), juce::StringArray ("Presets"));
}

TEST_F (PresetSaveTest, AFolderThatCannotBeCreatedIsReported)
{
    // The product folder is a regular file, so the preset folder cannot be created below it.
    writeFile (user.getParentDirectory(), "blocking");

    processor.calls.clear();
    // ensureUserPresetFolder reports the failure itself, and savePreset fails after it without
    // running any hook.
    EXPECT_FALSE (manager->ensureUserPresetFolder());
    EXPECT_TRUE (log.contains ("ERROR: Unable to create user preset folder: ")) << log.all();

    EXPECT_FALSE (manager->savePreset ("Anything"));
    EXPECT_TRUE (processor.calls.empty()) << "no hook runs when the folder is missing";
    EXPECT_EQ (user.getParentDirectory().loadFileAsString(), "blocking");
}

TEST_F (PresetSaveTest, AnExistingFolderIsReadyWithoutLogging)
{
    // An existing folder counts as ready, so nothing about creating it is logged.
    ASSERT_TRUE (user.createDirectory().wasOk());
    EXPECT_TRUE (manager->ensureUserPresetFolder());
    EXPECT_FALSE (log.contains ("Creating user preset folder"));
}

TEST_F (PresetSaveTest, SavingUnderAFactoryNameSelectsTheLastMatch)
{
    // The save window refuses factory names; the manager itself makes the last
    // match current, the factory preset after the user one.
    ASSERT_TRUE (manager->savePreset ("factory one"));
    const auto current = manager->getCurrentPreset();
    EXPECT_EQ (current.name, "Factory One");
    EXPECT_TRUE (current.isFactory);
    // The file is still written to the user folder and is found there in any letter case.
    EXPECT_TRUE (manager->userPresetExists ("FACTORY ONE"));
}

TEST_F (PresetSaveTest, AFullDiskKeepsTheEarlierPresetAndSaysSo)
{
    // SmallDisk offers a small file system that fill() can use up. The test is skipped when it
    // cannot be mounted.
    kestrune::test::SmallDisk disk;

    if (! disk.isMounted())
        GTEST_SKIP() << "NOT RUN: " << disk.getProblem();

    const auto folder = disk.getFolder().getChildFile ("Presets");
    PresetManager onDisk (processor, &updater, &processor.toastManager, factory.getFullPathName(), folder.getFullPathName());

    setValue (processor, "tiltgain", 5.0f);
    ASSERT_TRUE (onDisk.savePreset ("Lead"));
    const auto saved = folder.getChildFile ("Lead.vpre").loadFileAsString();

    disk.fill();
    setValue (processor, "tiltgain", -5.0f);
    log.clear();

    // On a full disk the second save fails, the first file keeps its text, no temporary file
    // remains, and the system's error text reaches the log.
    EXPECT_FALSE (onDisk.savePreset ("Lead"));
    EXPECT_EQ (folder.getChildFile ("Lead.vpre").loadFileAsString(), saved);
    EXPECT_EQ (filesBelow (folder), juce::StringArray ("Lead.vpre")) << "no temporary file is left behind";
    EXPECT_TRUE (log.contains ("ERROR: Unable to save preset Lead: No space left on device")) << log.all();

    // The newest toast is the error shown to the user.
    const auto* toast = processor.toastManager.getToast (processor.toastManager.getNumToasts() - 1);
    ASSERT_NE (toast, nullptr);
    EXPECT_EQ (toast->getLevel(), kestrune::Toast::error);
}

TEST_F (PresetSaveTest, TemporaryFilesOfAKilledSaveGoAtTheNextScan)
{
    ASSERT_TRUE (manager->savePreset ("Kept"));

    // What saves killed before moving their file into place left behind, an hour ago.
    for (int i = 0; i < 17; ++i)
        kestrune::test::leftByAKilledSave (user.getChildFile ("Lost " + juce::String (i) + ".vpre"), 0x5eed0000u + (juce::uint32) i);

    // A save of another instance that is writing just now, and files of the user's.
    const auto inProgress = kestrune::CheckedFileWriter::getTemporaryFile (user.getChildFile ("Busy.vpre"), 1);
    writeFile (inProgress, "<?xml");
    writeFile (user.getChildFile ("notes.tmp"), "mine");
    writeFile (user.getChildFile (".kestrune-notes.tmp"), "mine");

    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    // The user's two .tmp files are made an hour old too, so only the kind of file, not its age,
    // can spare them.
    for (const auto& name : { "notes.tmp", ".kestrune-notes.tmp" })
        ASSERT_TRUE (user.getChildFile (name).setLastModificationTime (anHourAgo));

    // The forced scan removes the seventeen old temporary files and keeps everything else listed
    // below.
    manager->getPresetList (true);

    EXPECT_EQ (filesBelow (user), juce::StringArray (inProgress.getFileName(), ".kestrune-notes.tmp", "Kept.vpre", "notes.tmp"));
    EXPECT_EQ (manager->getPresetList (false).userPresets.size(), 1);
}

TEST_F (PresetSaveTest, NamesAsLongAsTheFileSystemAllowsAreSaved)
{
    for (const auto& fileName : kestrune::test::longFileNames (".vpre"))
    {
        SCOPED_TRACE (fileName.getNumBytesAsUTF8());
        // The preset name is the file name without its five-character .vpre extension.
        const auto name = fileName.dropLastCharacters (5);

        ASSERT_TRUE (manager->savePreset (name));
        EXPECT_TRUE (user.getChildFile (fileName).existsAsFile());
        EXPECT_EQ (manager->getCurrentPreset().name, name);
    }
}

TEST_F (PresetSaveTest, APresetBehindLinksOrPrivateToItsOwnerStaysSo)
{
    // Each set-up from SavedFileSetUps.h is passed to saveOver together with the save under test.
    // The text it returns must hold slope 35, and that preset must then be current.
    for (const auto& setUp : kestrune::test::savedFileSetUps)
    {
        SCOPED_TRACE (setUp.what);
        const juce::String name (setUp.what);
        setValue (processor, "slope", 35.0f);

        const auto written = kestrune::test::saveOver (setUp, user.getChildFile (name + ".vpre"),
                                                       root.getChildFile ("synced").getChildFile (name),
                                                       [&] { EXPECT_TRUE (manager->savePreset (name)); });

        const auto xml = juce::parseXML (written);
        ASSERT_NE (xml, nullptr);
        EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "slope")->getDoubleAttribute ("value"), 35.0);
        EXPECT_EQ (manager->getCurrentPreset().name, name);
    }
}
