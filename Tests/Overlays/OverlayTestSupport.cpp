/*
 * Detects root and reruns the current gtest test in a child process of this executable under
 * another user id, then turns the child's result into an assertion result. rerunAsUnprivilegedUser
 * builds a filter that selects just this test and has ProgramForAnotherUser build the command. It
 * then waits for the child and accepts only a zero exit code together with exactly one passed
 * test.
 */
#include "OverlayTestSupport.h"

#include "ProgramForAnotherUser.h"

#include <unistd.h>

namespace kestrune::test
{

namespace
{
    constexpr int throwAwayId = 64321;
    // Two minutes, after which the child is killed.
    constexpr int childTimeoutMs = 120000;
}

bool runsAsRoot()
{
    // Checks the effective user id, the one used for permission checks.
    return ::geteuid() == 0;
}

::testing::AssertionResult rerunAsUnprivilegedUser()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // "Suite.Name" as the gtest filter, so the child runs this test alone.
    const auto filter = juce::String (info->test_suite_name()) + "." + info->name();
    const ProgramForAnotherUser program (juce::File::getSpecialLocation (juce::File::currentExecutableFile));

    if (! program.getFile().existsAsFile())
        return ::testing::AssertionFailure() << program.getProblem();

    // No display for the child: it draws nothing, and the display's cookie is root's.
    const auto command = program.commandAs (throwAwayId, { "-u", "DISPLAY", "-u", "XAUTHORITY" },
                                            { "--gtest_filter=" + filter });

    juce::ChildProcess child;

    if (! child.start (command))
        return ::testing::AssertionFailure() << "could not start " << command.joinIntoString (" ");

    // The output is read before the wait and kept for the failure messages.
    const auto output = child.readAllProcessOutput();

    if (! child.waitForProcessToFinish (childTimeoutMs))
    {
        child.kill();
        return ::testing::AssertionFailure() << "the unprivileged run did not finish:\n" << output;
    }

    // Requiring the one-passed-test line also rejects a filter that matched no test, for which
    // gtest exits with 0.
    if (child.getExitCode() != 0 || ! output.contains ("[  PASSED  ] 1 test."))
        return ::testing::AssertionFailure() << "the unprivileged run failed (exit code " << (int) child.getExitCode()
                                             << "):\n" << output;

    return ::testing::AssertionSuccess();
}

} // namespace kestrune::test
