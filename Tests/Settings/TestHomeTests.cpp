#include <gtest/gtest.h>

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>

// Tests empty the home folder they were given and make it again. JUCE asks the
// desktop's settings tool for the scale and the theme when it connects to X and
// stops waiting for it after 200 ms; on a loaded machine the tool runs on, and
// whatever it made in the home (with the home itself, when a test had just
// removed it) made that test's own set-up fail.

TEST (TestHome, TheDesktopSettingsToolJuceAsksWritesNothingIntoIt)
{
    const juce::File tool ("/usr/bin/gsettings");

    if (! tool.existsAsFile())
        GTEST_SKIP() << "no " << tool.getFullPathName() << " here";

    const auto home = kestrune::test::getTestHome();
    home.getChildFile (".cache").deleteRecursively();

    juce::ChildProcess asked;
    ASSERT_TRUE (asked.start ("/usr/bin/gsettings get org.gnome.desktop.interface gtk-theme", juce::ChildProcess::wantStdOut));
    asked.readAllProcessOutput();
    ASSERT_TRUE (asked.waitForProcessToFinish (60000));

    EXPECT_FALSE (home.getChildFile (".cache").exists());
}
