#include <gtest/gtest.h>

#include "StandaloneWindowSupport.h"
#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"
#include "kestrune_module/lookandfeel/SharedKestruneLookAndFeel.h"
#include "kestrune_module/overlays/SettingsModal.h"
#include "kestrune_module/services/SettingsFile.h"

#include <csignal>

using namespace kestrune;
using namespace kestrune::test;

// The built application in its own process, on this test's virtual display and
// temporary home, with the settings it keeps: ended by the signals a desktop
// and a terminal send, reading a settings file it cannot move aside, and
// writing the plug-in's settings beside an instance in this process.
namespace
{
    juce::String applicationPath() { return fileAt (VORLE_STANDALONE_APP).getFullPathName(); }

    bool showsItsWindow (pid_t app) { return windowManager ("wait", app) == 0; }

    int endWith (pid_t app, int signal)
    {
        kill (app, signal);
        const auto status = waitForExit (app, 30000);

        if (status < 0)
            kill (app, SIGKILL);

        return status;
    }

    // As the system keeps it for the process (/proc/<pid>/status).
    bool ignoresSignal (pid_t process, int signal)
    {
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/" + juce::String ((int) process) + "/status").loadFileAsString());

        for (const auto& line : lines)
            if (line.startsWith ("SigIgn:"))
                return (line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64() >> (signal - 1) & 1) != 0;

        return false;
    }

    /** Runs the application with the folder read-only, in a mount namespace of
        its own; empty when no namespace can be made here (it needs root). */
    juce::StringArray withReadOnlyFolder (const juce::File& folder)
    {
        const juce::String script = "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\"";
        juce::ChildProcess probe;

        if (! probe.start (juce::StringArray { "/usr/bin/unshare", "-m", "/bin/sh", "-c", script, "sh",
                                               folder.getFullPathName(), "/bin/true" })
            || ! probe.waitForProcessToFinish (10000) || probe.getExitCode() != 0)
            return {};

        return { "/usr/bin/unshare", "-m", "/bin/sh", "-c", script, "sh", folder.getFullPathName(), applicationPath() };
    }
}

class StandaloneSettingsProcessOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        getTestHome().deleteRecursively();
        ASSERT_TRUE (applicationSettingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (SettingsFile::getFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (findStuckJackLock().isEmpty()) << findStuckJackLock();
    }

    juce::File runLog() const { return getTestHome().getChildFile ("run.log"); }
};

class StandaloneEndingSignalOnScreen : public StandaloneSettingsProcessOnScreen,
                                       public ::testing::WithParamInterface<int> {};

TEST_P (StandaloneEndingSignalOnScreen, EndsTheProgramAsAnInterruptDoesSavingItsStateAndPlace)
{
    {
        juce::PropertiesFile settings (applicationSettingsFile(), {});
        settings.setValue ("filterState", stateWithTilt (5.0f));
        ASSERT_TRUE (settings.save());
    }

    const auto app = spawn ({ applicationPath() }, runLog());
    ASSERT_GT (app, 0);
    ASSERT_TRUE (showsItsWindow (app));

    ASSERT_EQ (endWith (app, GetParam()), 0) << runLog().loadFileAsString();

    juce::PropertiesFile settings (applicationSettingsFile(), {});

    for (const auto* key : { "windowX", "windowY", "audioSetup", "shouldMuteInput", "filterState" })
        EXPECT_TRUE (settings.containsKey (key)) << key;

    EXPECT_EQ (tiltOfState (settings.getValue ("filterState")), 5.0f);
}

INSTANTIATE_TEST_SUITE_P (Signals, StandaloneEndingSignalOnScreen, ::testing::Values (SIGTERM, SIGHUP),
                          [] (const ::testing::TestParamInfo<int>& signal) { return std::string (signal.param == SIGTERM ? "Terminate" : "HangUp"); });

// Started as nohup starts it, the program must outlive the terminal it came from.
TEST_F (StandaloneSettingsProcessOnScreen, StartedWithHangUpIgnoredItKeepsRunningWhenTheTerminalCloses)
{
    const auto app = spawn ({ "/usr/bin/nohup", applicationPath() }, runLog());
    ASSERT_GT (app, 0);
    ASSERT_TRUE (showsItsWindow (app));

    // An ignored signal is dropped when it is sent, so the hang-up below cannot end it.
    if (! ignoresSignal (app, SIGHUP))
    {
        endWith (app, SIGKILL);
        FAIL() << "the program took back what nohup set";
    }

    kill (app, SIGHUP);

    EXPECT_TRUE (showsItsWindow (app));
    EXPECT_EQ (waitForExit (app, 0), -1) << "still running";
    EXPECT_EQ (endWith (app, SIGINT), 0) << runLog().loadFileAsString();
}

TEST_F (StandaloneSettingsProcessOnScreen, ARefusedSettingsFileThatCannotBeMovedAsideIsNeitherReadNorWritten)
{
    const auto nested = "<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", 300000);
    ASSERT_TRUE (applicationSettingsFile().replaceWithText (nested));

    const auto command = withReadOnlyFolder (applicationSettingsFile().getParentDirectory());

    if (command.isEmpty())
        GTEST_SKIP() << "NOT RUN: no private mount namespace can be made here (unshare -m needs root)";

    const auto app = spawn (command, runLog());
    ASSERT_GT (app, 0);
    EXPECT_TRUE (showsItsWindow (app)) << runLog().loadFileAsString();
    EXPECT_EQ (endWith (app, SIGINT), 0) << runLog().loadFileAsString();

    EXPECT_EQ (applicationSettingsFile().loadFileAsString(), nested);
    const auto log = SettingsFile::getFile().getSiblingFile ("log.log").loadFileAsString();
    EXPECT_TRUE (log.contains ("Settings file refused") && log.contains ("could not be moved")) << log;
}

TEST_F (StandaloneSettingsProcessOnScreen, AChoiceMadeHereKeepsWhatAnotherProcessWroteMeanwhile)
{
    // Open before the other process writes, as a second plug-in window is.
    SharedKestruneLookAndFeel lookAndFeel;
    lookAndFeel->setTheme ("Default");
    VorleAudioProcessor here;
    SettingsModal window (here.settings, here.toastManager);

    // The application copies the desktop file's GPU line into the settings and
    // saves them as it starts (off: drawing through OpenGL is not what is tested).
    const auto desktopFile = getTestHome().getChildFile ("Desktop/kestrune.txt");
    ASSERT_TRUE (desktopFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (desktopFile.replaceWithText ("GPU=0\n"));
    const auto app = spawn ({ applicationPath() }, runLog());
    ASSERT_GT (app, 0);
    ASSERT_TRUE (showsItsWindow (app));

    window.getScaleBox().setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (endWith (app, SIGINT), 0) << runLog().loadFileAsString();

    juce::PropertiesFile onDisk (SettingsFile::getFile(), SettingsFile::getOptions());
    EXPECT_EQ (onDisk.getDoubleValue ("scale"), 2.0);
    EXPECT_EQ (onDisk.getValue ("gpu"), "0");
}
