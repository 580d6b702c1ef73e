#include "TestDisplay.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <ftw.h>
#include <string>

namespace
{
    int removeEntry (const char* path, const struct stat*, int, struct FTW*)
    {
        return ::remove (path);
    }

    // Set up after the environments the test files register while the program
    // loads: one of them may make the process connect to X as an application does
    // (with JUCE's X error handlers), which JUCE decides when it first connects.
    struct TestDisplayEnvironment : ::testing::Environment
    {
        void SetUp() override { kestrune::test::prepareTestDisplay(); }
    };
}

int main (int argc, char** argv)
{
    // Isolate before JUCE reads any special folder: HOME is read on every call.
    char tmpl[] = "/tmp/kestrune-test-XXXXXX";
    const char* home = ::mkdtemp (tmpl);

    if (home == nullptr)
        return 2;

    const std::string common = std::string (home) + "/common";
    ::setenv ("HOME", home, 1);
    ::setenv ("KESTRUNE_COMMON_DATA_DIR", common.c_str(), 1);

    // JUCE asks gsettings for the desktop's scale when it connects to X and stops
    // waiting after 200 ms; on a loaded machine the child runs on and makes
    // HOME/.cache/dconf, parents included, while a test is emptying HOME. Its
    // memory backend answers the same default and writes nothing.
    ::setenv ("GSETTINGS_BACKEND", "memory", 1);

    // No test reaches the maker's version service: an editor left open for five
    // seconds asks a closed local port instead, unless its test names a server.
    ::setenv ("KESTRUNE_VERSION_SERVICE", "http://127.0.0.1:1", 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        ::testing::AddGlobalTestEnvironment (new TestDisplayEnvironment);
        result = RUN_ALL_TESTS();

        // An editor's update check ends on its own thread, which nobody joins. One
        // still in curl while the process exits would race the exit handlers of curl
        // and OpenSSL, so let it end first.
        kestrune::test::waitForThreadsNamed ("updatechecker", 15000);
    }

    ::nftw (home, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return result;
}
