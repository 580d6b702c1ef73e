#include "EditorTestSupport.h"

#include "kestrune_module/editor/DesktopOpening.h"

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

using namespace kestrune;
using namespace kestrune::test;
using namespace editortest;

namespace
{
    /** Files through which the test holds the opener back: it starts its work only
        once the test lets it, and a viewer it starts runs until the test releases
        it. Each gives up after a minute, leaving a mark, so nothing is left behind. */
    struct OpenerGate
    {
        OpenerGate() { folder.createDirectory(); }
        ~OpenerGate() { release.create(); }

        juce::String script (const juce::String& body) const
        {
            return body.isEmpty() ? body : waitFor (go) + "\n" + body;
        }

        juce::String viewerThatRunsUntilReleased() const
        {
            return waitFor (release) + "\nexit 0";
        }

        juce::String waitFor (const juce::File& file) const
        {
            return "i=0; while [ ! -e " + file.getFullPathName().quoted ('\'') + " ]; do i=$((i+1)); "
                   "[ $i -gt 6000 ] && { : > " + gaveUp.getFullPathName().quoted ('\'') + "; exit 99; }; /bin/sleep 0.01; done";
        }

        // A folder of its own: a viewer of an earlier gate may still be ending.
        const juce::File folder = getTestHome().getChildFile ("opener-gates").getNonexistentChildFile ("gate", {}, false);
        const juce::File go = folder.getChildFile ("opener-go");
        const juce::File release = folder.getChildFile ("opener-release");
        const juce::File gaveUp = folder.getChildFile ("opener-gave-up");
    };

    struct OpenerCase
    {
        const char* what;
        const char* body;   // empty: no opener; null: a viewer that runs until released
        bool opened;
    };

    // xdg-open exits 3 when it finds no program for the file type, 4 when the one
    // it found failed; a viewer it starts in the foreground keeps it running.
    const OpenerCase openerCases[] {
        { "no opener on PATH", "", false },
        { "no program for the file type", "exit 3", false },
        { "the program failed", "exit 4", false },
        { "a program took the file", "exit 0", true },
        { "a viewer still runs after the bound", nullptr, true },
    };

    /** While it lives, this process ignores SIGCHLD, as some hosts do. */
    struct ChildSignalIgnored
    {
        ChildSignalIgnored() { previous = std::signal (SIGCHLD, SIG_IGN); }
        ~ChildSignalIgnored() { std::signal (SIGCHLD, previous); }
        void (*previous) (int) = SIG_DFL;
    };
}

TEST (DesktopOpening, TellsWhetherAProgramTookTheFileWithoutWaitingForIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto file = getTestHome().getChildFile ("Manual.pdf");
    file.replaceWithText ("%PDF-1.4\n");

    for (const auto hostIgnoresChildren : { false, true })
    {
        std::optional<ChildSignalIgnored> ignored;

        if (hostIgnoresChildren)
            ignored.emplace();

        for (const auto& c : openerCases)
        {
            const auto what = juce::String (c.what) + (hostIgnoresChildren ? ", SIGCHLD ignored" : "");
            OpenerGate gate;
            OpenerOnPath opener (c.body != nullptr ? gate.script (c.body) : gate.script (gate.viewerThatRunsUntilReleased()));

            // An opener that ends is followed to its end; a viewer, held until the
            // answer is in, outlasts a short bound however slow the machine.
            const auto boundMs = c.body != nullptr ? hangBoundMs : 200;
            std::optional<bool> answer;
            DesktopOpening opening (file.getFullPathName(), boundMs, [&answer] (bool opened) { answer = opened; });

            // The opener is held back until now: had starting waited for it, it would have given up.
            gate.go.create();
            EXPECT_FALSE (answer.has_value()) << what << ": the answer comes through the message loop";

            ASSERT_TRUE (runMessageLoopUntil ([&answer] { return answer.has_value(); }, hangBoundMs)) << what;
            EXPECT_EQ (*answer, c.opened) << what;
            EXPECT_FALSE (gate.gaveUp.exists()) << what << ": starting must not wait for the opener";
        }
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
