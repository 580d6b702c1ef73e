/*
 * Checks how PresetManager scans a factory folder and a user folder into one numbered list, finds
 * presets by name and by index, loads them into the processor, and orders them by name. In each
 * fixture test, SetUp builds a fresh folder tree, and then makeManager creates the manager over
 * it, so a test can change files before that call and the first scan will see the change. Numbers
 * run from 0 for the initial patch, then through the factory presets, then on through the user
 * presets. HookCountingVorle records the hooks the manager calls, LogCapture gathers reported
 * errors, and ChangeCounter counts the change messages that dispatchPendingMessages delivers.
 */
#include "PresetTestSupport.h"

#include "kestrune_module/presets/PresetManager.h"

using namespace presettest;
using kestrune::PresetInfo;
using kestrune::PresetManager;

namespace
{
    /** A factory folder with valid presets (one in a category, one deeper in it, one
        with the old root name), a broken file, a foreign root and a file of another
        type; a user folder with one preset. The manager under test uses these folders. */
    class PresetManagerTest : public ::testing::Test
    {
    protected:
        // Only A, B, D and Upper among the factory files are valid presets. broken.vpre is not
        // XML, foreign.vpre has another root tag, and notes.txt has the wrong extension. So the
        // tests below expect four factory entries, plus C as the only user preset.
        void SetUp() override
        {
            root = makeFreshFolder ("presets");
            factory = root.getChildFile ("factory");
            user = root.getChildFile ("user");

            writeFile (factory.getChildFile ("A.vpre"), presetText ({ { "tiltgain", 3.0f }, { "frequency", 500.0f } }));
            // B sits one level down, so its category is Bass. D is two levels down and still takes
            // the top-level category Bass, not Bass/Deep.
            writeFile (factory.getChildFile ("Bass/B.vpre"), presetText ({ { "tiltgain", -4.0f } }));
            writeFile (factory.getChildFile ("Bass/Deep/D.vpre"), presetText ({ { "slope", 40.0f } }));
            // This root tag differs from the current one only in letter case. The tests expect it
            // to be listed, and once loaded the live tree carries the name vorle.
            writeFile (factory.getChildFile ("Upper.vpre"), presetText ({ { "mastergain", 2.0f } }, "vOrLeStAtE"));
            writeFile (factory.getChildFile ("broken.vpre"), "this is not XML at all <");
            writeFile (factory.getChildFile ("foreign.vpre"), presetText ({ { "tiltgain", 6.0f } }, "otherproduct"));
            writeFile (factory.getChildFile ("notes.txt"), presetText ({ { "tiltgain", 6.0f } }));
            // C turns enable off, so loading it shows a switch parameter being applied as well as
            // gains. As the only user preset it takes number 5.
            writeFile (user.getChildFile ("C.vpre"), presetText ({ { "tiltgain", -1.0f }, { "enable", 0.0f } }));
        }

        void TearDown() override
        {
            // The manager goes first so that nothing it owns still refers to the folders or the
            // processor when they are removed.
            manager.reset();
            root.deleteRecursively();
        }

        // With withToasts false the manager gets no toast manager. Lookup errors then reach the
        // log with different wording, which WithoutAToastManagerLookupErrorsGoToTheLog checks.
        PresetManager& makeManager (bool withToasts = true)
        {
            manager = std::make_unique<PresetManager> (processor, &updater, withToasts ? &processor.toastManager : nullptr,
                                                       factory.getFullPathName(), user.getFullPathName());
            return *manager;
        }

        // These are declared before manager, so the manager is destroyed before the processor, log
        // and updater it was given.
        HookCountingVorle processor;
        LogCapture log;
        VorlePresetUpdater updater;
        juce::File root, factory, user;
        std::unique_ptr<PresetManager> manager;
    };

    // One row of the expected scan. relativePath is resolved below root, so each row also checks
    // which of the two folders the entry came from.
    struct Expected
    {
        const char* name;
        int index;
        bool isFactory;
        const char* category;
        const char* relativePath;
    };
}

//==============================================================================
TEST_F (PresetManagerTest, ScanNumbersValidPresetsFactoryFirstInNameOrder)
{
    auto& presets = makeManager();
    const auto list = presets.getPresetList (true);

    // Factory presets come in scan order: top-level files and sub-folders are sorted together by
    // name, so Bass comes between A and Upper. The user presets follow and continue the numbering.
    const Expected expected[] = {
        { "A",     1, true,  "",     "factory/A.vpre" },
        { "B",     2, true,  "Bass", "factory/Bass/B.vpre" },
        { "D",     3, true,  "Bass", "factory/Bass/Deep/D.vpre" },
        { "Upper", 4, true,  "",     "factory/Upper.vpre" },
        { "C",     5, false, "",     "user/C.vpre" },
    };

    ASSERT_EQ (list.factoryPresets.size(), 4);
    ASSERT_EQ (list.userPresets.size(), 1);
    // Six counts the initial patch at index 0 plus the five valid presets at 1 to 5.
    EXPECT_EQ (list.numPresets, 6) << "the broken, foreign and non-preset files take no number";

    // Joining both lists lets one loop check that the numbering runs straight across from the
    // factory presets into the user presets.
    juce::Array<PresetInfo> all (list.factoryPresets);
    all.addArray (list.userPresets);

    for (int i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (all[i].name, expected[i].name);
        EXPECT_EQ (all[i].index, expected[i].index);
        EXPECT_EQ (all[i].isFactory, expected[i].isFactory);
        EXPECT_EQ (all[i].category, expected[i].category);
        EXPECT_EQ (juce::File (all[i].filePath), root.getChildFile (expected[i].relativePath));
    }

    // The initial patch is its own record, with index 0 and no file behind it.
    EXPECT_EQ (list.initialPatch.name, "Initial Patch");
    EXPECT_EQ (list.initialPatch.index, 0);
    EXPECT_TRUE (list.initialPatch.filePath.isEmpty());
}

TEST_F (PresetManagerTest, NumberingDoesNotDependOnTheOrderFilesWereWritten)
{
    // Removing C leaves only the ten P files. They are written from P9 down to P0, so any
    // dependence on creation order would show in the numbers.
    user.deleteRecursively();

    for (int i = 9; i >= 0; --i)
        writeFile (user.getChildFile ("P" + juce::String (i) + ".vpre"), presetText ({ { "slope", (float) i } }));

    const auto list = makeManager().getPresetList (true);
    ASSERT_EQ (list.userPresets.size(), 10);

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (list.userPresets[i].name, "P" + juce::String (i));
        // The four factory presets take 1 to 4, so the user presets start at 5: P0 gets 5 and P9
        // gets 14.
        EXPECT_EQ (list.userPresets[i].index, 5 + i);
    }

    // A second scan gives the same numbers.
    const auto again = manager->getPresetList (true);

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (again.userPresets[i].name, list.userPresets[i].name);
}

TEST_F (PresetManagerTest, LinkedFoldersAreFollowedButACycleIsWalkedOnce)
{
    // outside lies beside factory and user, so its preset can be reached only through the link
    // named Shared inside the factory folder.
    auto outside = root.getChildFile ("outside");
    writeFile (outside.getChildFile ("Linked.vpre"), presetText ({ { "slope", 10.0f } }));

    ASSERT_TRUE (outside.createSymbolicLink (factory.getChildFile ("Shared"), true));
    // user/Loop points back at user itself, and user/Sub/Back does the same from one level down.
    // These are two cycles the scan must not follow forever.
    ASSERT_TRUE (user.createSymbolicLink (user.getChildFile ("Loop"), true));
    ASSERT_TRUE (user.getChildFile ("Sub").createDirectory().wasOk());
    ASSERT_TRUE (user.createSymbolicLink (user.getChildFile ("Sub/Back"), true));

    const auto list = makeManager().getPresetList (true);

    const auto linked = std::find_if (list.factoryPresets.begin(), list.factoryPresets.end(),
                                      [] (const PresetInfo& p) { return p.name == "Linked"; });
    ASSERT_NE (linked, list.factoryPresets.end());
    // The category is the link's name as it appears in the factory folder, not the name of the
    // folder it points to.
    EXPECT_EQ (linked->category, "Shared");

    ASSERT_EQ (list.userPresets.size(), 1) << "the user folder's cycles must not list C again";
    EXPECT_EQ (list.userPresets[0].name, "C");
}

TEST_F (PresetManagerTest, MissingFactoryPresetsRescanOnEveryRequest)
{
    // With no factory folder, the list holds the initial patch and C only.
    factory.deleteRecursively();
    auto& presets = makeManager();

    auto list = presets.getPresetList (false);
    EXPECT_EQ (list.factoryPresets.size(), 0);
    ASSERT_EQ (list.userPresets.size(), 1);
    EXPECT_EQ (list.userPresets[0].index, 1) << "user presets are numbered from 1 without factory presets";
    // 2 is the initial patch plus C.
    EXPECT_EQ (list.numPresets, 2);

    writeFile (factory.getChildFile ("Late.vpre"), presetText ({ { "slope", 5.0f } }));

    // Late is now at index 1 and C moves to 2, so numPresets becomes 3.
    EXPECT_EQ (presets.getPresetByIndex (1).name, "Late") << "a lookup rescans while no factory preset is listed";
    list = presets.getPresetList (false);
    EXPECT_EQ (list.numPresets, 3);

    // With a factory preset listed, an unforced request leaves the disk alone.
    writeFile (factory.getChildFile ("Later.vpre"), presetText ({ { "slope", 6.0f } }));
    EXPECT_EQ (presets.getPresetList (false).numPresets, 3);
    // A forced scan does read the disk and adds Later, giving the initial patch, Late, Later and
    // C.
    EXPECT_EQ (presets.getPresetList (true).numPresets, 4);
}

TEST_F (PresetManagerTest, MissingFoldersGiveOnlyTheInitialPatch)
{
    // Deleting root removes both folders, so only index 0 is left.
    root.deleteRecursively();
    const auto list = makeManager().getPresetList (true);

    EXPECT_EQ (list.numPresets, 1);
    EXPECT_TRUE (list.factoryPresets.isEmpty());
    EXPECT_TRUE (list.userPresets.isEmpty());
}

TEST (PresetFolders, DefaultsLieBelowTheAllUsersAndTheUserDataFolders)
{
    using kestrune::test::getTestCommonData;
    using kestrune::test::getTestHome;

    // Both defaults are compared with folders below getTestCommonData and getTestHome, which are
    // the common-data and home folders as the test set-up defines them.
    EXPECT_EQ (juce::File (PresetManager::getDefaultFactoryPresetFolder()),
               getTestCommonData().getChildFile ("Kestrune/Vorle/Presets"));
    EXPECT_EQ (juce::File (PresetManager::getDefaultUserPresetFolder()),
               getTestHome().getChildFile (".config/Kestrune/Vorle/Presets"));
}

//==============================================================================
TEST_F (PresetManagerTest, NameLookupsIgnoreCase)
{
    auto& presets = makeManager();

    // Category names are not preset names. "bass" matches no preset and gives a record with an
    // empty name.
    EXPECT_EQ (presets.getPresetByName ("bass").name, "");
    EXPECT_EQ (presets.getPresetByName ("b").index, 2);
    EXPECT_EQ (presets.getPresetByName ("UPPER").name, "Upper");
    // The initial patch is found by name in any case, and the record comes back with index 0 and
    // the spelling Initial Patch.
    EXPECT_EQ (presets.getPresetByName ("initial patch").index, 0);
    EXPECT_EQ (presets.getPresetByName ("initial patch").name, "Initial Patch");

    EXPECT_TRUE (presets.isFactoryPreset ("a"));
    // isFactoryPreset counts the initial patch as a factory preset, in any letter case.
    EXPECT_TRUE (presets.isFactoryPreset ("INITIAL PATCH"));
    EXPECT_FALSE (presets.isFactoryPreset ("c"));

    EXPECT_TRUE (presets.presetExists ("c"));
    EXPECT_TRUE (presets.presetExists ("Initial Patch"));
    EXPECT_FALSE (presets.presetExists ("A ")) << "blanks count";

    // userPresetExists looks only at user presets, so the factory A is not found by it.
    EXPECT_TRUE (presets.userPresetExists ("C"));
    EXPECT_FALSE (presets.userPresetExists ("A"));
}

TEST_F (PresetManagerTest, AUserPresetWinsOverAFactoryPresetOfTheSameName)
{
    // a matches factory A apart from case, and INITIAL PATCH matches the initial patch's name.
    // Both are written before the manager's first scan.
    writeFile (user.getChildFile ("a.vpre"), presetText ({ { "slope", 1.0f } }));
    writeFile (user.getChildFile ("INITIAL PATCH.vpre"), presetText ({ { "slope", 2.0f } }));
    auto& presets = makeManager();

    const auto a = presets.getPresetByName ("A");
    EXPECT_FALSE (a.isFactory);
    // The user preset is returned with its own lowercase spelling, not the looked-up A.
    EXPECT_EQ (a.name, "a");

    EXPECT_FALSE (presets.getPresetByName ("initial patch").isFactory);
    // The user file also shadows the initial patch, so the lookup returns that file's number
    // instead of 0.
    EXPECT_NE (presets.getPresetByName ("initial patch").index, 0);
}

TEST_F (PresetManagerTest, UnknownNamesAndIndicesReportAndGiveAnEmptyRecord)
{
    auto& presets = makeManager();

    // An unknown name gives a record with an empty name, index 0 and isFactory false. With a toast
    // manager present, the error is reported with the wording checked below.
    const auto byName = presets.getPresetByName ("Nope");
    EXPECT_TRUE (byName.name.isEmpty());
    EXPECT_EQ (byName.index, 0);
    EXPECT_FALSE (byName.isFactory);
    EXPECT_TRUE (log.contains ("ERROR: Invalid preset name: Nope")) << log.all();

    // 42 is far past the last index, 5.
    const auto byIndex = presets.getPresetByIndex (42);
    EXPECT_TRUE (byIndex.name.isEmpty());
    EXPECT_TRUE (log.contains ("ERROR: Invalid preset index: 42")) << log.all();

    // 0 and 5, the two ends of the range, still resolve.
    EXPECT_EQ (presets.getPresetByIndex (0).name, "Initial Patch");
    EXPECT_EQ (presets.getPresetByIndex (5).name, "C");
}

TEST_F (PresetManagerTest, WithoutAToastManagerLookupErrorsGoToTheLog)
{
    auto& presets = makeManager (false);

    presets.getPresetByName ("Nope");
    // -3 shows that negative indices are reported in the same way as ones past the end.
    presets.getPresetByIndex (-3);

    EXPECT_TRUE (log.contains ("ERROR: Invalid preset to get by name: Nope")) << log.all();
    EXPECT_TRUE (log.contains ("ERROR: Invalid preset to get by index: -3")) << log.all();
}

TEST_F (PresetManagerTest, SetCurrentPresetByNameSelectsWithoutLoading)
{
    auto& presets = makeManager();
    const auto before = valuesOf (processor);
    ChangeCounter changes;
    presets.addChangeListener (&changes);

    // Selecting by name sets the current preset and its index, 2 for B. As checked at the end, it
    // neither changes parameter values nor sends a change message.
    presets.setCurrentPresetByName ("b");
    EXPECT_EQ (presets.getCurrentPreset().name, "B");
    EXPECT_EQ (presets.getCurrentPresetIndex(), 2);

    presets.setCurrentPresetByName ({});
    EXPECT_EQ (presets.getCurrentPreset().name, "B") << "an empty name changes nothing";

    // An unknown name clears the current preset instead of keeping B, and it logs the error.
    presets.setCurrentPresetByName ("Nope");
    EXPECT_TRUE (presets.getCurrentPreset().name.isEmpty());
    EXPECT_TRUE (log.contains ("Invalid preset name: Nope"));

    // Delivering pending messages here proves that none of the calls above queued one.
    presets.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (valuesOf (processor), before);
    presets.removeChangeListener (&changes);
}

//==============================================================================
TEST_F (PresetManagerTest, LoadingAPresetAppliesItsValuesAndMakesItCurrent)
{
    auto& presets = makeManager();
    ChangeCounter changes;
    presets.addChangeListener (&changes);
    // Clearing the record means only the hooks of the loads below are counted.
    processor.calls.clear();

    ASSERT_TRUE (presets.loadPreset (1));
    EXPECT_FLOAT_EQ (valueOf (processor, "tiltgain"), 3.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "frequency"), 500.0f);
    EXPECT_EQ (presets.getCurrentPreset().name, "A");
    EXPECT_EQ (processor.parameters.state.getType().toString(), "vorle");

    // A successful load runs aboutToLoadState and then stateLoaded, and the latter is flagged as
    // being for a preset and not for the initial patch.
    ASSERT_EQ (processor.calls.size(), 2u);
    EXPECT_EQ (processor.calls[0].hook, "aboutToLoadState");
    EXPECT_EQ (processor.calls[1].hook, "stateLoaded");
    EXPECT_TRUE (processor.calls[1].forPreset);
    EXPECT_FALSE (processor.calls[1].isInitialPatch);

    // The old root name loads too, and the tree takes the current one.
    ASSERT_TRUE (presets.loadPreset (4));
    EXPECT_FLOAT_EQ (valueOf (processor, "mastergain"), 2.0f);
    EXPECT_EQ (processor.parameters.state.getType().toString(), "vorle");

    // Index 5 comes from the user folder, showing that loading by number crosses from the factory
    // presets to the user presets.
    ASSERT_TRUE (presets.loadPreset (5));
    EXPECT_FLOAT_EQ (valueOf (processor, "tiltgain"), -1.0f);
    EXPECT_EQ (presets.getCurrentPresetIndex(), 5);

    presets.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 1) << "several loads before delivery give one callback";
    presets.removeChangeListener (&changes);
}

TEST_F (PresetManagerTest, StepsThroughPresetsAndStopsAtBothEnds)
{
    auto& presets = makeManager();
    // The current preset starts as the initial patch at 0. Storing it makes index 0 loadable, so
    // the step back can fail only because nothing lies before 0.
    presets.storeInitialPatch();

    EXPECT_FALSE (presets.loadPreviousPreset()) << "nothing before the initial patch";
    EXPECT_EQ (presets.getCurrentPresetIndex(), 0);

    for (int expected = 1; expected <= 5; ++expected)
    {
        ASSERT_TRUE (presets.loadNextPreset());
        EXPECT_EQ (presets.getCurrentPresetIndex(), expected);
    }

    const auto atEnd = valuesOf (processor);
    processor.calls.clear();
    // From index 5 the next load fails. It still runs aboutToLoadState, but stateLoaded does not
    // run and the values stay as they were.
    EXPECT_FALSE (presets.loadNextPreset());
    EXPECT_EQ (presets.getCurrentPresetIndex(), 5);
    EXPECT_EQ (valuesOf (processor), atEnd);
    EXPECT_EQ (processor.countOf ("aboutToLoadState"), 1) << "the hook before a load runs even when it fails";
    EXPECT_EQ (processor.countOf ("stateLoaded"), 0);

    ASSERT_TRUE (presets.loadPreviousPreset());
    EXPECT_EQ (presets.getCurrentPresetIndex(), 4);
}

TEST_F (PresetManagerTest, OutOfRangeIndicesChangeNothing)
{
    auto& presets = makeManager();
    ASSERT_TRUE (presets.loadPreset (2));
    const auto before = valuesOf (processor);
    ChangeCounter changes;
    presets.addChangeListener (&changes);
    // Delivering the change from loading B and then zeroing the counter leaves only changes caused
    // by the bad indices to be counted.
    presets.dispatchPendingMessages();
    changes.count = 0;

    // 6 is one past the last index, -1 is one before the initial patch, and the int limits show
    // that extreme values are refused like any other.
    for (int index : { 6, -1, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (index);
        EXPECT_FALSE (presets.loadPreset (index));
        EXPECT_EQ (presets.getCurrentPreset().name, "B");
        EXPECT_EQ (valuesOf (processor), before);
    }

    presets.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 0);
    presets.removeChangeListener (&changes);
}

TEST_F (PresetManagerTest, InitialPatchLoadsOnlyOnceStored)
{
    auto& presets = makeManager();
    ASSERT_TRUE (presets.loadPreset (1));

    EXPECT_FALSE (presets.loadPreset (0)) << "nothing stored yet";
    EXPECT_EQ (presets.getCurrentPreset().name, "A") << "a failed load keeps the current preset";

    // slope 77 marks the state that storeInitialPatch captures next.
    setValue (processor, "slope", 77.0f);
    processor.calls.clear();
    // Storing runs the save hooks with forPreset and isInitialPatch both set, and nothing else.
    presets.storeInitialPatch();
    ASSERT_EQ (processor.calls.size(), 2u);
    EXPECT_EQ (processor.calls[0].hook, "aboutToSaveState");
    EXPECT_TRUE (processor.calls[0].forPreset && processor.calls[0].isInitialPatch);
    EXPECT_EQ (processor.calls[1].hook, "stateSaved");

    // Loading B moves slope away from 77, so the next load can show that index 0 brings it back.
    ASSERT_TRUE (presets.loadPreset (2));
    EXPECT_NE (valueOf (processor, "slope"), 77.0f);

    processor.calls.clear();
    ASSERT_TRUE (presets.loadPreset (0));
    EXPECT_NEAR (valueOf (processor, "slope"), 77.0f, 1.0e-4f);
    // tiltgain 3 comes from A, which was loaded before storing. This shows the stored patch holds
    // the whole state, not just the value changed afterwards.
    EXPECT_FLOAT_EQ (valueOf (processor, "tiltgain"), 3.0f);
    EXPECT_EQ (presets.getCurrentPreset().name, "Initial Patch");
    ASSERT_EQ (processor.calls.size(), 2u);
    EXPECT_TRUE (processor.calls[1].isInitialPatch);
}

TEST_F (PresetManagerTest, AFileThatChangedIntoSomethingElseIsNotLoaded)
{
    auto& presets = makeManager();
    // C is current, and its values are the reference that each damaged case must leave untouched.
    ASSERT_TRUE (presets.loadPreset (5));
    const auto before = valuesOf (processor);

    struct Case { const char* label; std::function<void()> damage; int index; };
    // Each case damages the file behind one listed preset after the manager was made and C loaded:
    // a foreign root, text that is not XML, an empty file, a deleted file, and a recursive entity
    // definition.
    const Case cases[] = {
        { "foreign root", [&] { writeFile (factory.getChildFile ("A.vpre"), presetText ({ { "tiltgain", 9.0f } }, "PROPERTIES")); }, 1 },
        { "not XML",      [&] { writeFile (factory.getChildFile ("Bass/B.vpre"), "garbage"); }, 2 },
        { "empty",        [&] { writeFile (factory.getChildFile ("Bass/Deep/D.vpre"), {}); }, 3 },
        { "vanished",     [&] { factory.getChildFile ("Upper.vpre").deleteFile(); }, 4 },
        { "entities",     [&] { writeFile (user.getChildFile ("C.vpre"),
                                           R"(<!DOCTYPE vorle [<!ENTITY a "X&a;">]><vorle version="&a;"/>)"); }, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        c.damage();
        processor.calls.clear();

        // Every failed load keeps C current, keeps the values and the vorle root tag unchanged,
        // and never reaches stateLoaded.
        EXPECT_FALSE (presets.loadPreset (c.index));
        EXPECT_EQ (presets.getCurrentPreset().name, "C");
        EXPECT_EQ (valuesOf (processor), before);
        EXPECT_EQ (processor.parameters.state.getType().toString(), "vorle");
        EXPECT_EQ (processor.countOf ("stateLoaded"), 0);
    }
}

TEST_F (PresetManagerTest, ALegacyPresetIsMigratedOnLoading)
{
    // An upper-case root with positional p attributes instead of PARAM children. The expected
    // values below are what loading must produce from them.
    writeFile (user.getChildFile ("Old.vpre"),
               R"(<?xml version="1.0"?><VORLESTATE p0="0.75" p1="1" p2="0.5" p3="0" p4="1" p5="1" p6="0.5" p7="0.5"/>)");
    auto& presets = makeManager();
    const auto old = presets.getPresetByName ("old");
    // Old.vpre is listed, so the scan accepts this legacy form as well.
    ASSERT_GT (old.index, 0);

    ASSERT_TRUE (presets.loadPreset (old.index));

    const Values expected { { "tiltgain", 6.0f }, { "frequency", 10000.0f }, { "slope", 50.0f }, { "midsidemode", 0.0f },
                            { "tiltmode", 2.0f }, { "enable", 1.0f }, { "mastergain", 0.0f }, { "midsidetilt", 0.0f } };

    for (const auto& [id, value] : expected)
        EXPECT_NEAR (valueOf (processor, id), value, 1.0e-3f) << id;

    // After migration the live tree holds version 1.4.0, not the 1.5.1 that saves write.
    EXPECT_EQ (processor.parameters.state["version"].toString(), "1.4.0");
}

TEST_F (PresetManagerTest, APresetOfAnyVersionLoadsItsOwnValues)
{
    const Values stored { { "tiltgain", 5.0f }, { "frequency", 2500.0f }, { "slope", 40.0f }, { "midsidemode", 1.0f },
                          { "tiltmode", 2.0f }, { "enable", 1.0f }, { "mastergain", 2.5f }, { "midsidetilt", 1.0f } };

    // Written by builds that numbered their versions otherwise, and one with no version at all.
    const juce::String versions[] = { "2.0", "1.6", "1.5.1.1", {} };

    for (const auto& version : versions)
        writeFile (user.getChildFile ("Version " + (version.isEmpty() ? juce::String ("none") : version) + ".vpre"),
                   presetText (stored, "vorle", version));

    auto& presets = makeManager();

    for (const auto& version : versions)
    {
        const auto name = "Version " + (version.isEmpty() ? juce::String ("none") : version);
        SCOPED_TRACE (name);

        // Zeroing every parameter first makes each load show that it set all eight values itself,
        // rather than leaving them from the previous version's load.
        for (const auto& id : parameterIds)
            setValue (processor, id, 0.0f);

        ASSERT_TRUE (presets.loadPreset (presets.getPresetByName (name).index));

        for (const auto& [id, value] : stored)
            EXPECT_NEAR (valueOf (processor, id), value, 1.0e-3f) << id;
    }
}

TEST_F (PresetManagerTest, NonFiniteOrNonNumericValuesKeepTheParameter)
{
    // nan, inf, a non-number, the overflowing -1e999 and an empty string are all invalid. "0" and
    // the padded " 2 " are valid.
    writeFile (user.getChildFile ("Damaged.vpre"),
               R"(<vorle version="1.5.1"><PARAM id="tiltgain" value="nan"/><PARAM id="frequency" value="inf"/>)"
               R"(<PARAM id="slope" value="abc"/><PARAM id="mastergain" value="-1e999"/><PARAM id="midsidetilt" value=""/>)"
               R"(<PARAM id="enable" value="0"/><PARAM id="tiltmode" value=" 2 "/></vorle>)");
    auto& presets = makeManager();
    // Non-default values set before loading make it visible that each invalid entry leaves its
    // parameter as it was.
    setValue (processor, "tiltgain", 5.0f);
    setValue (processor, "frequency", 2000.0f);
    setValue (processor, "slope", 30.0f);
    setValue (processor, "mastergain", -2.0f);
    setValue (processor, "midsidetilt", 1.0f);
    const auto before = valuesOf (processor);

    ASSERT_TRUE (presets.loadPreset (presets.getPresetByName ("Damaged").index));

    for (const auto& id : parameterIds)
        EXPECT_TRUE (std::isfinite (valueOf (processor, id))) << id;

    for (const auto* id : { "tiltgain", "frequency", "slope", "mastergain", "midsidetilt" })
        EXPECT_FLOAT_EQ (valueOf (processor, id), before.at (id)) << id;

    EXPECT_FLOAT_EQ (valueOf (processor, "enable"), 0.0f);
    // The blanks around 2 are accepted, so tiltmode becomes 2 and enable takes its valid 0.
    EXPECT_FLOAT_EQ (valueOf (processor, "tiltmode"), 2.0f);
}

TEST_F (PresetManagerTest, HostileFilesAreSkipped)
{
    // 200000 opening tags that never close test nesting with no end. Below, 5000 balanced levels
    // test deep nesting in a well-formed file.
    writeFile (user.getChildFile ("Deep.vpre"), juce::String::repeatedString ("<vorle>", 200000));
    writeFile (user.getChildFile ("Deep Closed.vpre"), juce::String::repeatedString ("<vorle>", 5000)
                                                        + juce::String::repeatedString ("</vorle>", 5000));
    // One such shared file used to crash every instance at its first scan.
    writeFile (user.getChildFile ("Entities.vpre"),
               R"(<?xml version="1.0"?><!DOCTYPE vorle [<!ENTITY a "X&a;">]><vorle version="&a;"/>)");
    // Even a DOCTYPE that declares no entities keeps the file out of the list.
    writeFile (user.getChildFile ("Declared.vpre"), R"(<!DOCTYPE vorle><vorle version="1.5.1"/>)");
    // 600000 PARAM elements make a file far larger than a real preset.
    writeFile (user.getChildFile ("Huge.vpre"), "<vorle version=\"1.5.1\">"
                                                + juce::String::repeatedString ("<PARAM id=\"x\"/>", 600000) + "</vorle>");

    const auto list = makeManager().getPresetList (true);
    // Only C is listed. Every hostile file is left out rather than stopping the scan of the rest.
    ASSERT_EQ (list.userPresets.size(), 1);
    EXPECT_EQ (list.userPresets[0].name, "C");
}

TEST_F (PresetManagerTest, ExtraContentOfAValidFileDoesNotStopItLoading)
{
    // An XML declaration with CRLF, a comment containing a tag, attributes with slashes and '>' in
    // both quote styles, unknown nested elements, and a PARAM with an unknown id must not stop
    // slope being read.
    writeFile (user.getChildFile ("Rich.vpre"),
               R"(<?xml version="1.0" encoding="UTF-8"?>)" "\r\n"
               R"(<!-- written by hand <b> -->)"
               R"(<vorle version="1.5.1" note="a/b > c" other='x/'>)"
               R"(<EXTRA><DEEPER><DEEPEST a="1"/></DEEPER></EXTRA>)"
               R"(<PARAM id="slope" value="65"/><PARAM id="unknown" value="nan"/></vorle>)");
    auto& presets = makeManager();

    ASSERT_TRUE (presets.loadPreset (presets.getPresetByName ("rich").index));
    EXPECT_FLOAT_EQ (valueOf (processor, "slope"), 65.0f);
    // Root attributes other than version reach the live tree unchanged.
    EXPECT_EQ (processor.parameters.state["note"].toString(), "a/b > c");
}

//==============================================================================
TEST (PresetNameComparator, OrdersByCodePointWithCapitalsFirst)
{
    const auto named = [] (const char* name) { PresetInfo info; info.name = name; return info; };
    juce::Array<PresetInfo> presets;

    // The names mix cases and include Bass and bass, which differ only in case.
    for (const auto* name : { "bright", "Bass", "apple", "Zed", "Air", "bass" })
        presets.add (PresetInfo { name, 0, false, {}, {} });

    kestrune::PresetNameComparator comparator;
    presets.sort (comparator);

    juce::StringArray names;

    for (const auto& p : presets)
        names.add (p.name);

    // Code-point order puts every capital before every lowercase letter, so Zed comes before apple
    // and Bass before bass.
    EXPECT_EQ (names.joinIntoString (","), "Air,Bass,Zed,apple,bass,bright");

    EXPECT_LT (comparator.compareElements (named ("Zed"), named ("apple")), 0);
    EXPECT_EQ (comparator.compareElements (named ("same"), named ("same")), 0);
    EXPECT_GT (comparator.compareElements (named ("b"), named ("a")), 0);
}
