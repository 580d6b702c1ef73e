#include "EditorTestSupport.h"

#include "kestrune_module/editor/DesktopOpening.h"

#include <fcntl.h>
#include <optional>
#include <unistd.h>

using namespace kestrune;
using namespace kestrune::test;
using namespace editortest;

namespace
{
    struct OpenerCase
    {
        const char* what;
        const char* body;
        bool opened;
    };

    // xdg-open exits 3 when it finds no program for the file type, 4 when the one
    // it found failed; a viewer it starts in the foreground keeps it running.
    const OpenerCase openerCases[] {
        { "no opener on PATH", "", false },
        { "no program for the file type", "exit 3", false },
        { "the program failed", "exit 4", false },
        { "a program took the file", "exit 0", true },
        { "a viewer still runs after the bound", "exec /bin/sleep 10", true },
    };
}

TEST (DesktopOpening, TellsWhetherAProgramTookTheFileWithoutWaitingForIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto file = getTestHome().getChildFile ("Manual.pdf");
    file.replaceWithText ("%PDF-1.4\n");

    for (const auto& c : openerCases)
    {
        OpenerOnPath opener (c.body);
        std::optional<bool> answer;

        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Long enough for a failing opener to end even on a busy machine.
        DesktopOpening opening (file.getFullPathName(), 2000, [&answer] (bool opened) { answer = opened; });
        const auto constructionMs = juce::Time::getMillisecondCounterHiRes() - started;

        EXPECT_FALSE (answer.has_value()) << c.what << ": the answer comes through the message loop";
        EXPECT_LT (constructionMs, 250.0) << c.what << ": starting must not wait for the opener";
        ASSERT_TRUE (runMessageLoopUntil ([&answer] { return answer.has_value(); }, 8000)) << c.what;
        EXPECT_EQ (*answer, c.opened) << c.what;
    }
}

TEST (DesktopOpening, GoingAwayBeforeTheAnswerCallsNothing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    OpenerOnPath opener ("exit 3");
    auto called = false;

    {
        DesktopOpening opening ("/tmp/nothing.pdf", 300, [&called] (bool) { called = true; });
    }

    runMessageLoopUntil ([] { return false; }, 500);
    EXPECT_FALSE (called);
}

TEST (DesktopOpening, TheOpenerGetsNoneOfTheHostsFiles)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto record = getTestHome().getChildFile ("opener-fds.txt");
    record.deleteFile();

    // A file the host holds open without close-on-exec, as audio devices and sockets may be.
    const auto held = ::dup2 (::open ("/dev/null", O_RDONLY), 100);
    ASSERT_EQ (held, 100);

    OpenerOnPath opener ("exec /bin/ls /proc/self/fd > '" + record.getFullPathName() + "'");
    std::optional<bool> answer;
    DesktopOpening opening ("/tmp/nothing.pdf", 3000, [&answer] (bool opened) { answer = opened; });
    ASSERT_TRUE (runMessageLoopUntil ([&answer] { return answer.has_value(); }, 5000));
    ::close (held);

    juce::StringArray fds;
    fds.addTokens (record.loadFileAsString(), true);
    fds.removeEmptyStrings();
    EXPECT_TRUE (*answer);
    EXPECT_FALSE (fds.isEmpty());
    EXPECT_FALSE (fds.contains ("100")) << fds.joinIntoString (" ");
}
