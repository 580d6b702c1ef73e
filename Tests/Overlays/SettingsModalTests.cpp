/*
 * Tests the settings window's GUI scale and hardware acceleration boxes over a shared properties
 * file. Scale ids 1 to 6 stand for 0.5, 0.75, 1.0, 1.25, 1.5 and 2.0, and acceleration ids 1 and 2
 * for off and on. The tests check how stored values select ids, that a choice is written to disk
 * at once, and that another instance's write is picked up through the window's file listener. They
 * also check that an unparseable file is renamed aside and that failed saves are logged while the
 * choice stays in memory. Most tests use a fresh folder, so no test sees another's file.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "LogCapture.h"
#include "OverlayTestSupport.h"
#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

#include "kestrune_module/overlays/SettingsModal.h"
#include "kestrune_module/services/SettingsFile.h"
#include "kestrune_module/services/ToastManager.h"

#include <sys/stat.h>

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    /** A fresh folder below the test's home for each test. */
    juce::File makeFolder()
    {
        // getNonexistentChildFile picks an unused name beginning with "case", so each call yields
        // a new, empty folder.
        auto folder = getTestHome().getChildFile ("settings").getNonexistentChildFile ("case", {}, false);
        folder.createDirectory();
        return folder;
    }

    using Values = std::vector<std::pair<juce::String, juce::String>>;

    /** Writes the settings file as another instance would. */
    void writeSettings (const juce::File& file, const Values& values)
    {
        // A separate PropertiesFile with the same options writes the file independently of the
        // shared settings object under test.
        juce::PropertiesFile other (file, SettingsFile::getOptions());

        for (const auto& [key, value] : values)
            other.setValue (key, value);

        ASSERT_TRUE (other.save());
    }

    double savedScale (const juce::File& file)
    {
        juce::PropertiesFile reader (file, SettingsFile::getOptions());
        // -1 stands for a missing key or unreadable file and is distinct from every real scale.
        return reader.getDoubleValue ("scale", -1.0);
    }

    struct SettingsModalTest : ::testing::Test
    {
        SettingsModalTest() { lookAndFeel->setTheme ("Default"); }

        SharedKestruneLookAndFeel lookAndFeel;
        ToastManager toasts;
        juce::File file = makeFolder().getChildFile ("settings.settings");
    };

    struct SelectionCase
    {
        const char* scale;   // null: no key
        const char* gpu;     // null: no key
        int scaleId, accelerationId;
    };
}

TEST_F (SettingsModalTest, ShowsTheSavedChoicesWithoutNotifying)
{
    // Traced: no keys select 3 and 1. "1.00000001" still matches 1.0 but "1.000001" does not, so
    // scale matching has a small tolerance. Unlisted scales and "nonsense" select 0. For gpu, "2"
    // counts as on while "true" counts as off.
    const SelectionCase cases[] = {
        { nullptr, nullptr, 3, 1 },
        { "0.5", "0", 1, 1 },
        { "0.75", "1", 2, 2 },
        { "1.25", nullptr, 4, 1 },
        { "1.5", "2", 5, 2 },
        { "1.5", "true", 5, 1 },
        { "2.0", nullptr, 6, 1 },
        { "0.8", nullptr, 0, 1 },
        { "1.00000001", nullptr, 3, 1 },
        { "1.000001", nullptr, 0, 1 },
        { "nonsense", nullptr, 0, 1 },
    };

    for (const auto& c : cases)
    {
        file.deleteFile();
        Values values;

        if (c.scale != nullptr) values.push_back ({ "scale", c.scale });
        if (c.gpu != nullptr)   values.push_back ({ "gpu", c.gpu });

        writeSettings (file, values);

        // Constructing the window must neither broadcast nor leave unsaved changes.
        SharedPropertiesFile settings (file, SettingsFile::getOptions());
        ChangeCounter changes (settings);
        SettingsModal window (settings, toasts);
        // Delivers any pending asynchronous messages so that a stray broadcast would be counted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        const auto what = juce::String (c.scale ? c.scale : "no scale") + ", " + (c.gpu ? c.gpu : "no gpu");
        EXPECT_EQ (window.getScaleBox().getSelectedId(), c.scaleId) << what;
        EXPECT_EQ (window.getAccelerationBox().getSelectedId(), c.accelerationId) << what;
        EXPECT_EQ (changes.count, 0);
        EXPECT_FALSE (settings.needsToBeSaved());
    }
}

TEST_F (SettingsModalTest, AChoiceIsWrittenAndSavedAtOnceAndTheWindowStaysOpen)
{
    writeSettings (file, {});
    SharedPropertiesFile settings (file, SettingsFile::getOptions());
    SettingsModal window (settings, toasts);
    window.setVisible (true);

    struct Case
    {
        int id;
        double scale;
    };

    // Each choice updates the shared settings and the file on disk immediately, and the window
    // stays open.
    for (const auto& c : { Case { 4, 1.25 }, Case { 1, 0.5 }, Case { 6, 2.0 }, Case { 3, 1.0 } })
    {
        window.getScaleBox().setSelectedId (c.id, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (settings.getDoubleValue ("scale"), c.scale);
        EXPECT_DOUBLE_EQ (savedScale (file), c.scale) << c.id;
        EXPECT_TRUE (window.isVisible());
    }

    window.getAccelerationBox().setSelectedId (2, juce::sendNotificationSync);
    // A separate reader shows what is on disk; gpu is stored as "1" for on and "0" for off.
    juce::PropertiesFile reader (file, SettingsFile::getOptions());
    EXPECT_EQ (reader.getValue ("gpu"), "1");
    EXPECT_EQ (settings.getValue ("gpu"), "1");

    window.getAccelerationBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (juce::PropertiesFile (file, SettingsFile::getOptions()).getValue ("gpu"), "0");
}

TEST_F (SettingsModalTest, AnUnlistedScaleShowsNothingAndAChoiceReplacesIt)
{
    // 0.8 is not in the list, so no item is selected until a choice replaces it.
    writeSettings (file, { { "scale", "0.8" } });
    SharedPropertiesFile settings (file, SettingsFile::getOptions());
    SettingsModal window (settings, toasts);
    EXPECT_EQ (window.getScaleBox().getSelectedId(), 0);

    window.getScaleBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (savedScale (file), 1.0);

    // No selection at all writes the normal size.
    window.getScaleBox().setSelectedId (4, juce::sendNotificationSync);
    window.getScaleBox().setSelectedId (0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (savedScale (file), 1.0);
}

TEST_F (SettingsModalTest, AnotherInstancesChoiceIsShownAndPassedOnWithinAPoll)
{
    writeSettings (file, {});
    // Two shared objects on one path stand for two plug-in instances.
    SharedPropertiesFile first (file, SettingsFile::getOptions());
    SharedPropertiesFile second (file, SettingsFile::getOptions());
    SettingsModal firstWindow (first, toasts);
    SettingsModal secondWindow (second, toasts);
    ChangeCounter secondEditor (second);

    EXPECT_EQ (secondWindow.getFileListener().getFile(), file);
    EXPECT_EQ (FileListener::pollIntervalMs, 1000);

    firstWindow.getScaleBox().setSelectedId (5, juce::sendNotificationSync);
    firstWindow.getAccelerationBox().setSelectedId (2, juce::sendNotificationSync);

    // tickTimer runs one poll directly instead of waiting the 1000 ms interval; the second object
    // then reloads and its broadcast is awaited.
    tickTimer (secondWindow.getFileListener());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return secondEditor.count > 0; }));

    EXPECT_DOUBLE_EQ (second.getDoubleValue ("scale"), 1.5);
    EXPECT_TRUE (second.getBoolValue ("gpu"));
    EXPECT_EQ (secondWindow.getScaleBox().getSelectedId(), 5);
    EXPECT_EQ (secondWindow.getAccelerationBox().getSelectedId(), 2);
    // After the reload, nothing in the second instance remains to be saved.
    EXPECT_FALSE (second.needsToBeSaved());
}

TEST_F (SettingsModalTest, AFileWithoutGpuShowsDisabledAlsoAfterAReload)
{
    writeSettings (file, { { "scale", "1.0" } });
    SharedPropertiesFile settings (file, SettingsFile::getOptions());
    SettingsModal window (settings, toasts);
    EXPECT_EQ (window.getAccelerationBox().getSelectedId(), 1);

    // The rewritten file again lacks gpu, and after the reload the box still shows off.
    writeSettings (file, { { "scale", "0.75" } });
    tickTimer (window.getFileListener());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.getScaleBox().getSelectedId() == 2; }));
    EXPECT_EQ (window.getAccelerationBox().getSelectedId(), 1);
}

// A self-referencing entity would overflow JUCE's parser on the message thread.
TEST_F (SettingsModalTest, AHostileFileAppearingOnDiskIsMovedAsideAndTheSettingsStay)
{
    const juce::String hostile { R"(<!DOCTYPE PROPERTIES [<!ENTITY a "X&a;">]>)"
                                 R"(<PROPERTIES><VALUE name="theme" val="&a;"/><VALUE name="scale" val="0.5"/></PROPERTIES>)" };
    // The first refusal renames the file to "settings.settings.refused"; the second finds that
    // name taken and uses "refused2".
    writeSettings (file, { { "scale", "1.5" }, { "gpu", "1" } });
    SharedPropertiesFile settings (file, SettingsFile::getOptions());
    SettingsModal window (settings, toasts);
    ChangeCounter editor (settings);
    LogCapture log;

    // After a refusal the file is moved aside unchanged, the settings in memory and both boxes
    // keep their earlier values, the refused file's keys are not merged in, editors see no
    // broadcast, and the log names the refused path.
    const auto expectSettingsKept = [&] (const juce::File& refused)
    {
        EXPECT_EQ (refused.loadFileAsString(), hostile) << "kept, not deleted";
        EXPECT_FALSE (file.exists());
        EXPECT_DOUBLE_EQ (settings.getDoubleValue ("scale"), 1.5);
        EXPECT_TRUE (settings.getBoolValue ("gpu"));
        EXPECT_FALSE (settings.containsKey ("theme"));
        EXPECT_EQ (window.getScaleBox().getSelectedId(), 5);
        EXPECT_EQ (window.getAccelerationBox().getSelectedId(), 2);
        EXPECT_EQ (editor.count, 0) << "nothing changed for the editors";

        const auto lines = log.getLines().joinIntoString ("\n");
        EXPECT_TRUE (lines.contains ("Settings file refused") && lines.contains (refused.getFullPathName())) << lines;
        log.clear();
    };

    // Through the window's file listener.
    ASSERT_TRUE (file.replaceWithText (hostile));
    tickTimer (window.getFileListener());
    const auto refused = file.getSiblingFile ("settings.settings.refused");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return refused.existsAsFile(); }));
    expectSettingsKept (refused);

    // Through the editor's re-read on a settings broadcast.
    ASSERT_TRUE (file.replaceWithText (hostile));
    // The guarded reload reports false because the file was refused and nothing was reloaded.
    EXPECT_FALSE (SettingsModal::reloadUnlessUnsaved (settings));
    expectSettingsKept (file.getSiblingFile ("settings.settings.refused2"));
}

TEST_F (SettingsModalTest, LaysOutItsRowsInThePanelAndBringsTheBoxesToTheFront)
{
    writeSettings (file, {});
    SharedPropertiesFile settings (file, SettingsFile::getOptions());
    EditorStandIn editor;
    SettingsModal window (settings, toasts);
    editor.addChildComponent (window);
    window.setBounds (editor.getLocalBounds());
    window.setVisible (true);

    EXPECT_EQ (window.getTitle(), "Settings");
    // Coordinates are relative to the editor component, because the window fills its bounds.
    EXPECT_EQ (window.getPanelBounds(), juce::Rectangle<int> (165, 100, 380, 145));
    EXPECT_EQ (window.getScaleBox().getBounds(), juce::Rectangle<int> (375, 170, 150, 20));
    EXPECT_EQ (window.getAccelerationBox().getBounds(), juce::Rectangle<int> (375, 200, 150, 20));

    // Both boxes are the last children, so their drop-downs sit above the labels; the scale box is
    // topmost.
    const auto count = window.getNumChildComponents();
    EXPECT_EQ (window.getChildComponent (count - 1), &window.getScaleBox());
    EXPECT_EQ (window.getChildComponent (count - 2), &window.getAccelerationBox());

    juce::StringArray texts;

    // Labels are found by type and recorded as "text@bounds" so that text and position are checked
    // together.
    for (auto* child : window.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.add (label->getText() + "@" + label->getBounds().toString());

    EXPECT_TRUE (texts.contains ("v1.5.1@185 116 340 20")) << texts.joinIntoString (", ");
    EXPECT_TRUE (texts.contains ("GUI Scale@185 170 150 20")) << texts.joinIntoString (", ");
    EXPECT_TRUE (texts.contains ("Hardware Acceleration@185 200 150 20")) << texts.joinIntoString (", ");

    const auto image = renderAndSave (editor);
    EXPECT_EQ (image.getPixelAt (530, 160), juce::Colour (0xff32363a));   // the panel's body
    EXPECT_EQ (image.getPixelAt (380, 180), juce::Colour (0xff2f3337));   // the scale box's element
    EXPECT_EQ (image.getPixelAt (165, 130), juce::Colour (0xff171b1f));   // the panel's frame
}

//==============================================================================
namespace
{
    // prepare builds a situation in the given folder and returns the settings path; log lists the
    // expected lines after an optional lock-file line; written says whether the choice reaches the
    // disk.
    struct FailureCase
    {
        const char* what;
        std::function<juce::File (const juce::File& folder)> prepare;   // gives the settings file
        std::vector<juce::String> log;
        bool written;
        bool lockFileUnmade = false;   // a read-only folder takes no lock file either
    };

    // First expected log line of every failed save.
    const juce::String unable = "Unable to save the custom settings...";

    /** Chooses "Big" in a window on the settings file the case prepares and checks the log and the outcome. */
    void checkFailureCase (const FailureCase& c)
    {
        ToastManager toasts;
        const auto folder = makeFolder();
        const auto file = c.prepare (folder);

        SharedPropertiesFile settings (file, SettingsFile::getOptions());
        SettingsModal window (settings, toasts);

        LogCapture capture;
        // Id 4 is the scale 1.25, chosen with synchronous notification so that the save and its
        // logging happen before the checks.
        window.getScaleBox().setSelectedId (4, juce::sendNotificationSync);

        juce::StringArray expected;

        // When the lock file can't be made, its message comes first and names the hidden
        // ".settings.settings.lock" beside the file.
        if (c.lockFileUnmade)
            expected.add ("Settings file not saved: could not open its lock file "
                          + file.getSiblingFile (".settings.settings.lock").getFullPathName()
                          + " (Permission denied); keeping the settings in use and their changes to be saved");

        for (const auto& line : c.log)
            expected.add (line);

        EXPECT_EQ (capture.getLines(), expected) << c.what;
        // In every case the choice is in effect in memory, whether or not it was saved.
        EXPECT_DOUBLE_EQ (settings.getDoubleValue ("scale"), 1.25) << c.what;

        if (c.written)
        {
            EXPECT_DOUBLE_EQ (savedScale (file), 1.25) << c.what;
            return;
        }

        // The choice stays in effect: an editor re-reading the file through the
        // guard keeps it, while a plain reload would put the file's value back.
        EXPECT_TRUE (settings.needsToBeSaved()) << c.what;
        EXPECT_FALSE (SettingsModal::reloadUnlessUnsaved (settings)) << c.what;
        EXPECT_DOUBLE_EQ (settings.getDoubleValue ("scale"), 1.25) << c.what;

        if (file.existsAsFile())
        {
            // A plain reload drops the unsaved choice and brings back the 1.0 that
            // writtenWithScaleOne put in the file.
            settings.reload();
            EXPECT_DOUBLE_EQ (settings.getDoubleValue ("scale"), 1.0) << c.what << ": the file's older value";
        }

        // Chmod back, so the test's home can be removed.
        for (auto f = file; f != folder.getParentDirectory(); f = f.getParentDirectory())
            if (f.exists())
                ::chmod (f.getFullPathName().toRawUTF8(), f.isDirectory() ? 0755 : 0644);
    }

    juce::File writtenWithScaleOne (const juce::File& folder, const char* name)
    {
        auto file = folder.getChildFile (name);
        // Writing 1.0 gives the plain reload a value that differs from the chosen 1.25.
        writeSettings (file, { { "scale", "1.0" } });
        return file;
    }
}

TEST (SettingsSaveFailure, AnImpossibleFolderIsLoggedAndTheChoiceStaysInEffect)
{
    // When the regular file is two levels up, the expected log has no line about the parent
    // folder.
    const FailureCase cases[] = {
        { "a regular file where the folder must be",
          [] (const juce::File& folder)
          {
              folder.getChildFile ("blocker").replaceWithText ("not a folder");
              return folder.getChildFile ("blocker").getChildFile ("settings.settings");
          },
          { unable, "   ...Settings file doesn't exist", "   ...Parent folder has write access" }, false },
        { "a regular file two folders up",
          [] (const juce::File& folder)
          {
              folder.getChildFile ("blocker").replaceWithText ("not a folder");
              return folder.getChildFile ("blocker").getChildFile ("Vorle").getChildFile ("settings.settings");
          },
          { unable, "   ...Settings file doesn't exist" }, false },
        { "a folder where the file must be",
          [] (const juce::File& folder)
          {
              folder.getChildFile ("settings.settings").createDirectory();
              return folder.getChildFile ("settings.settings");
          },
          { unable, "   ...Settings file doesn't exist", "   ...Parent folder has write access" }, false },
    };

    for (const auto& c : cases)
        checkFailureCase (c);
}

TEST (SettingsSaveFailureAsUser, UnwritableFoldersAreLoggedAndTheChoiceStaysInEffect)
{
    // Root ignores permission bits, so these cases only mean something for an unprivileged user;
    // the test reruns that way and reports the rerun's result.
    if (runsAsRoot())
    {
        EXPECT_TRUE (rerunAsUnprivilegedUser());
        return;
    }

    // 0555 for folders and 0444 for files remove write access but keep read and traversal.
    const auto readOnly = [] (const juce::File& f)
    {
        ::chmod (f.getFullPathName().toRawUTF8(), f.isDirectory() ? 0555 : 0444);
    };

    const FailureCase cases[] = {
        { "a writable file in a read-only folder",
          [&] (const juce::File& folder)
          {
              auto file = writtenWithScaleOne (folder, "settings.settings");
              readOnly (folder);
              return file;
          },
          { unable, "   ...Settings file has write access", "   ...Parent folder has no write access" }, false, true },
        { "a read-only file in a read-only folder",
          [&] (const juce::File& folder)
          {
              auto file = writtenWithScaleOne (folder, "settings.settings");
              readOnly (file);
              readOnly (folder);
              return file;
          },
          { unable, "   ...Settings file has no write access", "   ...Parent folder has no write access" }, false, true },
        { "a missing folder below a read-only folder",
          [&] (const juce::File& folder)
          {
              readOnly (folder);
              return folder.getChildFile ("Vorle").getChildFile ("settings.settings");
          },
          { unable, "   ...Settings file doesn't exist",
            "   ...Parent folder doesn't exist, and cannot be created as we have no write access" }, false },
        // The file is replaced through a new file in its folder, so only the
        // folder's permission counts: a read-only file there is saved.
        { "a read-only file in a writable folder",
          [&] (const juce::File& folder)
          {
              auto file = writtenWithScaleOne (folder, "settings.settings");
              readOnly (file);
              return file;
          },
          {}, true },
    };

    for (const auto& c : cases)
        checkFailureCase (c);
}

// Two plug-in windows open at once: a choice in one is written over what the
// other wrote meanwhile, and once they read the file again both show it.
TEST (SettingsWindowsOfTwoInstances, KeepEachOthersChoicesAndShowWhatTheFileHolds)
{
    SharedKestruneLookAndFeel lookAndFeel;
    lookAndFeel->setTheme ("Default");
    // Uses the real settings file path, deleted first so that both instances start from the
    // defaults.
    SettingsFile::getFile().deleteFile();

    VorleAudioProcessor first, second;
    SettingsModal firstWindow (first.settings, first.toastManager);
    SettingsModal secondWindow (second.settings, second.toastManager);

    // The second instance's gpu choice is written over the first's scale without losing it, so the
    // file ends up holding both choices.
    firstWindow.getScaleBox().setSelectedId (6, juce::sendNotificationSync);
    secondWindow.getAccelerationBox().setSelectedId (2, juce::sendNotificationSync);

    const auto expectBothShow = [&] (int scaleId, int accelerationId)
    {
        for (auto* window : { &firstWindow, &secondWindow })
        {
            // Each window reads the file again before its boxes are checked.
            window->reloadSettings();
            EXPECT_EQ (window->getScaleBox().getSelectedId(), scaleId);
            EXPECT_EQ (window->getAccelerationBox().getSelectedId(), accelerationId);
        }
    };

    EXPECT_DOUBLE_EQ (savedScale (SettingsFile::getFile()), 2.0);
    EXPECT_EQ (juce::PropertiesFile (SettingsFile::getFile(), SettingsFile::getOptions()).getIntValue ("gpu"), 1);
    expectBothShow (6, 2);

    // Edited by hand: without "gpu", both show it off.
    ASSERT_TRUE (SettingsFile::getFile().replaceWithText (R"(<PROPERTIES><VALUE name="scale" val="0.5"/></PROPERTIES>)"));
    expectBothShow (1, 1);
}
