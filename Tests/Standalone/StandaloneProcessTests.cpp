/*
 * Runs the built application as a child process, on this test's display and home, and checks what
 * it leaves behind when it ends. The first suite seeds the settings with a known state, ends the
 * application by closing its window or by SIGINT, and expects exit status 0 with its state and
 * window place saved. The second suite points the update check at a version server that never
 * answers, optionally from a private network namespace where name lookups go unanswered. It then
 * sends SIGINT and times how long the process takes to exit. Environment variables set just before
 * spawning reach the child and are restored right after.
 */
#include <gtest/gtest.h>

#include "NetworkConditions.h"
#include "StandaloneWindowSupport.h"
#include "TestEnvironment.h"

#include <csignal>

using namespace kestrune;
using namespace kestrune::test;

// The built application in its own process, on this test's virtual display and
// temporary home, ended the ways a user ends it.
class StandaloneProcessOnScreen : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The folder starts empty except for a filterState with tilt 5, so the final check shows
        // the application loaded that state and saved it back.
        applicationSettingsFile().getParentDirectory().deleteRecursively();
        applicationSettingsFile().getParentDirectory().createDirectory();

        juce::PropertiesFile settings (applicationSettingsFile(), {});
        settings.setValue ("filterState", stateWithTilt (5.0f));
        ASSERT_TRUE (settings.save());
    }
};

TEST_P (StandaloneProcessOnScreen, SavesItsStateAndPlaceWhenItIsEnded)
{
    const juce::String way = GetParam();
    // The application opens the system's devices, JACK's among them.
    const auto stuckJack = findStuckJackLock();
    // A non-empty result becomes the failure message, and nothing is launched.
    ASSERT_TRUE (stuckJack.isEmpty()) << stuckJack;

    const auto log = applicationSettingsFile().getSiblingFile ("run.log");
    const auto app = spawn ({ kestrune::test::fileAt (VORLE_STANDALONE_APP).getFullPathName() }, log);
    ASSERT_GT (app, 0);

    if (way == "close")
    {
        // With "wait", the interrupt is sent only after the helper returns, so both ways end an
        // application that has come up.
        EXPECT_EQ (windowManager ("close", app), 0);
    }
    else
    {
        EXPECT_EQ (windowManager ("wait", app), 0);
        kill (app, SIGINT);
    }

    // A negative status means the process did not exit within 30 s. It is killed so it does not
    // outlive the test, and the assertion then prints its log.
    const auto status = waitForExit (app, 30000);

    if (status < 0)
        kill (app, SIGKILL);

    ASSERT_EQ (status, 0) << log.loadFileAsString();

    juce::PropertiesFile settings (applicationSettingsFile(), {});

    for (const auto* key : { "windowX", "windowY", "audioSetup", "shouldMuteInput", "filterState" })
        EXPECT_TRUE (settings.containsKey (key)) << key;

    EXPECT_EQ (tiltOfState (settings.getValue ("filterState")), 5.0f);
}

// Each parameter string becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P (Ways, StandaloneProcessOnScreen, ::testing::Values ("close", "interrupt"),
                          [] (const ::testing::TestParamInfo<const char*>& way) { return std::string (way.param); });

//==============================================================================
// Ctrl+C while the update check hangs: the application quits at once, whether
// the service's server or the name server is silent.
namespace
{
    // A user expects the application gone within a second; five seconds leave
    // room for a loaded two-core machine.
    constexpr double quitBoundMs = 5 * 1000.0;

    // The application runs as a child of the name-server script.
    pid_t findApplicationUnder (pid_t parent)
    {
        const auto app = kestrune::test::fileAt (VORLE_STANDALONE_APP).getFullPathName();

        // Up to 500 scans, 10 ms apart, give the child at least five seconds to appear; -1 means
        // it never did.
        for (int attempt = 0; attempt < 500; ++attempt)
        {
            for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
            {
                const auto stat = entry.getChildFile ("stat").loadFileAsString();
                // Fields are taken after the last ')', since a command name may hold spaces or
                // parentheses. The text starts with a space, which gives an empty first token: " S
                // 1234 …" splits into "", "S", "1234", so fields[2] is the parent id.
                const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

                if (fields.size() > 2 && fields[2].getIntValue() == (int) parent
                    && entry.getChildFile ("exe").getLinkedTarget().getFullPathName() == app)
                    return (pid_t) entry.getFileName().getIntValue();
            }

            juce::Thread::sleep (10);
        }

        return -1;
    }
}

class StandaloneQuitOnScreen : public ::testing::TestWithParam<const char*> {};

TEST_P (StandaloneQuitOnScreen, QuitsAtOnceOnInterruptWhileTheUpdateCheckHangs)
{
    const juce::String condition = GetParam();
    const auto inNamespace = condition == "SilentNameServer";

    // Only the silent-name-server case needs a namespace; without one it is skipped and reported
    // as not run.
    if (inNamespace && ! canMakeNetworkNamespaces())
        GTEST_SKIP() << "NOT RUN: no private network namespace can be made here (unshare -mn needs root)";

    VersionServer server;
    ASSERT_TRUE (server.isRunning());
    server.serve ({}, 200, true);
    // Inside the namespace the service goes by a name that is never resolved; otherwise it is the
    // local server's own address.
    const auto service = inNamespace ? juce::String (silentlyResolvedService) : server.getAddress();

    // The previous value is kept so it can be set back once the child has inherited the test's
    // values.
    const auto previousTimes = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_UPDATE_CHECK_TIMES", {});
    ::setenv ("KESTRUNE_VERSION_SERVICE", service.toRawUTF8(), 1);
    ::setenv ("KESTRUNE_UPDATE_CHECK_TIMES", "200,30000", 1);

    const auto log = applicationSettingsFile().getSiblingFile ("quit.log");
    auto command = inNamespace ? silentNameServerPrefix() : juce::StringArray();
    command.add (kestrune::test::fileAt (VORLE_STANDALONE_APP).getFullPathName());
    const auto launched = spawn (command, log);
    ::unsetenv ("KESTRUNE_VERSION_SERVICE");
    ::setenv ("KESTRUNE_UPDATE_CHECK_TIMES", previousTimes.toRawUTF8(), 1);
    ASSERT_GT (launched, 0);

    // In the namespace the spawned process is the script, so the signal goes to the application
    // under it. The wait is still on the script, which must exit as well.
    const auto app = inNamespace ? findApplicationUnder (launched) : launched;
    ASSERT_GT (app, 0) << log.loadFileAsString();
    EXPECT_EQ (windowManager ("wait", app), 0);

    // Well into the request: its start came 200 ms after the editor opened.
    juce::Thread::sleep (1000);
    // The clock starts just before the signal, so the measured time covers only the shutdown.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    kill (app, SIGINT);
    const auto status = waitForExit (launched, 30000);
    const auto quitMs = juce::Time::getMillisecondCounterHiRes() - before;

    if (status < 0)
        kill (app, SIGKILL);

    // The figure is printed on every run, so slow quits show up even when under the bound.
    std::cout << "[ figures  ] " << condition << ": quit " << juce::String (quitMs, 1) << " ms after the interrupt" << std::endl;
    EXPECT_EQ (status, 0) << log.loadFileAsString();
    EXPECT_LT (quitMs, quitBoundMs);
}

INSTANTIATE_TEST_SUITE_P (Conditions, StandaloneQuitOnScreen, ::testing::Values ("SilentServer", "SilentNameServer"),
                          [] (const ::testing::TestParamInfo<const char*>& c) { return std::string (c.param); });
