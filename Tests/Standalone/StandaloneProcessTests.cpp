#include <gtest/gtest.h>

#include "StandaloneWindowSupport.h"
#include "TestEnvironment.h"

#include <csignal>

using namespace kestrune;
using namespace kestrune::test;

// The built application in its own process, on this test's virtual display and
// temporary home, ended the ways a user ends it.
namespace
{
    // Other tests open windows titled "Vorle" on the same display: the
    // application's is the one its process id owns.
    int windowManager (const juce::String& action, pid_t app)
    {
        const auto script = fileAt (KESTRUNE_SOURCE_DIR).getChildFile ("Tests/Standalone/window_manager.py");
        const auto pid = spawn ({ "/usr/bin/python3", script.getFullPathName(), action, juce::String ((int) app), "Vorle", "60" });
        return pid > 0 ? waitForExit (pid, 70000) : -1;
    }

    // A state with a tilt of 5 dB, so a test can see it was kept.
    juce::String tiltedState()
    {
        auto holder = makeHolder (nullptr);
        setParameter (*holder, "tiltgain", 5.0f);
        juce::MemoryBlock block;
        holder->processor->getStateInformation (block);
        return block.toBase64Encoding();
    }

    float tiltIn (const juce::String& stateText)
    {
        juce::MemoryBlock block;

        if (! block.fromBase64Encoding (stateText))
            return -100.0f;

        auto holder = makeHolder (nullptr);
        holder->processor->setStateInformation (block.getData(), (int) block.getSize());
        return getParameter (*holder, "tiltgain");
    }
}

class StandaloneProcessOnScreen : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        applicationSettingsFile().getParentDirectory().deleteRecursively();
        applicationSettingsFile().getParentDirectory().createDirectory();

        juce::PropertiesFile settings (applicationSettingsFile(), {});
        settings.setValue ("filterState", tiltedState());
        ASSERT_TRUE (settings.save());
    }
};

TEST_P (StandaloneProcessOnScreen, SavesItsStateAndPlaceWhenItIsEnded)
{
    const juce::String way = GetParam();
    // The application opens the system's devices, JACK's among them.
    const auto stuckJack = findStuckJackLock();
    ASSERT_TRUE (stuckJack.isEmpty()) << stuckJack;

    const auto log = applicationSettingsFile().getSiblingFile ("run.log");
    const auto app = spawn ({ fileAt (VORLE_STANDALONE_APP).getFullPathName() }, log);
    ASSERT_GT (app, 0);

    if (way == "close")
    {
        EXPECT_EQ (windowManager ("close", app), 0);
    }
    else
    {
        EXPECT_EQ (windowManager ("wait", app), 0);
        kill (app, SIGINT);
    }

    const auto status = waitForExit (app, 30000);

    if (status < 0)
        kill (app, SIGKILL);

    ASSERT_EQ (status, 0) << log.loadFileAsString();

    juce::PropertiesFile settings (applicationSettingsFile(), {});

    for (const auto* key : { "windowX", "windowY", "audioSetup", "shouldMuteInput", "filterState" })
        EXPECT_TRUE (settings.containsKey (key)) << key;

    EXPECT_EQ (tiltIn (settings.getValue ("filterState")), 5.0f);
}

INSTANTIATE_TEST_SUITE_P (Ways, StandaloneProcessOnScreen, ::testing::Values ("close", "interrupt"),
                          [] (const ::testing::TestParamInfo<const char*>& way) { return std::string (way.param); });
