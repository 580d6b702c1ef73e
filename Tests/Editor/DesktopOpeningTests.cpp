#include "EditorTestSupport.h"
#include "NetworkConditions.h"

#include "kestrune_module/editor/DesktopOpener.h"
#include "kestrune_module/editor/DesktopOpening.h"

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <pthread.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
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

namespace
{
    /** This thread, and every process it starts, finds no close_range in the
        kernel, as on Linux before 5.9. */
    bool hideCloseRangeFromThisThread()
    {
       #if defined (__x86_64__)
        constexpr auto architecture = AUDIT_ARCH_X86_64;
       #elif defined (__aarch64__)
        constexpr auto architecture = AUDIT_ARCH_AARCH64;
       #endif

        sock_filter program[] {
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };

        const sock_fprog filter { (unsigned short) std::size (program), program };

        return ::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
            && ::prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0
            && ::close_range (~0u, ~0u, 0) < 0 && errno == ENOSYS;
    }

    /** Opens the file with DesktopOpener from a thread of its own, prepared first
        as a host's thread might be, and waits for the opener's report. */
    std::optional<char> openFromAThread (const juce::String& file, int boundMs = hangBoundMs,
                                         const std::function<bool()>& prepareThread = {})
    {
        int ends[2] {};

        if (::pipe2 (ends, O_CLOEXEC) != 0)
            return {};

        auto started = false;

        std::thread ([&]
        {
            if (prepareThread != nullptr && ! prepareThread())
                return;

            started = DesktopOpener::start (file, ends[1], boundMs);
        }).join();

        ::close (ends[1]);
        std::optional<char> report;
        pollfd readable { ends[0], POLLIN, 0 };
        char byte = 0;

        if (started && ::poll (&readable, 1, hangBoundMs) == 1 && ::read (ends[0], &byte, 1) == 1)
            report = byte;

        ::close (ends[0]);
        return report;
    }
}

TEST (DesktopOpening, TheOpenerGetsNoneOfTheHostsFiles)
{
    const auto record = getTestHome().getChildFile ("opener-fds.txt");
    OpenerOnPath opener ("exec /bin/ls /proc/self/fd > '" + record.getFullPathName() + "'");

    // Files the host holds open without close-on-exec, as audio devices and sockets
    // may be: one low, one at the top of the range a process may use.
    const auto highest = (int) ::sysconf (_SC_OPEN_MAX) - 1;
    const auto devNull = ::open ("/dev/null", O_RDONLY);
    ASSERT_EQ (::dup2 (devNull, 100), 100);
    ASSERT_EQ (::dup2 (devNull, highest), highest);
    ::close (devNull);

    for (const auto withoutCloseRange : { false, true })
    {
        const auto kernel = withoutCloseRange ? "a kernel without close_range" : "a kernel with close_range";
        record.deleteFile();

        EXPECT_EQ (openFromAThread ("/tmp/nothing.pdf", hangBoundMs, withoutCloseRange ? hideCloseRangeFromThisThread : nullptr),
                   std::optional<char> ('1')) << kernel;

        juce::StringArray fds;
        fds.addTokens (record.loadFileAsString(), true);
        fds.removeEmptyStrings();
        EXPECT_TRUE (fds.contains ("2")) << kernel << ": " << fds.joinIntoString (" ");
        EXPECT_FALSE (fds.contains ("100")) << kernel << ": " << fds.joinIntoString (" ");
        EXPECT_FALSE (fds.contains (juce::String (highest))) << kernel << ": " << fds.joinIntoString (" ");
    }

    ::close (100);
    ::close (highest);
}

namespace
{
    /** While armed, notes each call of fork handlers that a library of the host
        registered: in the forking process a count, in a child a byte down a pipe,
        since a child counts in a copy of its own. */
    struct HostForkHandlers
    {
        HostForkHandlers()
        {
            static const auto registered = ::pthread_atfork ([] { if (armed) ++calls; },
                                                             [] { if (armed) ++calls; },
                                                             [] { if (armed) [[maybe_unused]] auto n = ::write (fromChildren[1], "c", 1); }) == 0;
            EXPECT_TRUE (registered);
            EXPECT_EQ (::pipe2 (fromChildren, O_CLOEXEC | O_NONBLOCK), 0);
            calls = 0;
            armed = true;
        }

        ~HostForkHandlers()
        {
            armed = false;
            ::close (fromChildren[0]);
            ::close (fromChildren[1]);
        }

        bool anyChildCalled() const
        {
            char byte = 0;
            return ::read (fromChildren[0], &byte, 1) == 1;
        }

        inline static std::atomic<bool> armed { false };
        inline static std::atomic<int> calls { 0 };
        inline static int fromChildren[2] { -1, -1 };
    };
}

// Such a handler may wait for a lock that another thread of the host holds while
// the opener starts, and would then hold the host's thread, or the opener, for ever.
TEST (DesktopOpening, RunsNoneOfTheHostsForkHandlers)
{
    OpenerOnPath opener ("exit 0");
    int ends[2] {};
    ASSERT_EQ (::pipe2 (ends, O_CLOEXEC), 0);

    {
        HostForkHandlers handlers;
        ASSERT_TRUE (DesktopOpener::start ("/tmp/nothing.pdf", ends[1], hangBoundMs));
        ::close (ends[1]);

        pollfd readable { ends[0], POLLIN, 0 };
        char byte = 0;
        ASSERT_EQ (::poll (&readable, 1, hangBoundMs), 1);
        ASSERT_EQ (::read (ends[0], &byte, 1), 1);
        EXPECT_EQ (byte, '1');
        EXPECT_EQ (HostForkHandlers::calls.load(), 0) << "in the host";
        EXPECT_FALSE (handlers.anyChildCalled()) << "in the opener's processes";
    }

    ::close (ends[0]);
}

namespace
{
    /** While it lives, this process ignores some signals, as hosts do, and handles
        SIGWINCH with a handler that leaves a mark when it runs in any other process:
        a copy of the host running the host's code. */
    struct HostSignalHandling
    {
        HostSignalHandling()
        {
            hostId = ::getpid();
            mark.deleteFile();
            const auto path = mark.getFullPathName();
            path.copyToUTF8 (markPath, sizeof (markPath));

            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;

            for (auto i = 0; i < numIgnored; ++i)
                ::sigaction (ignored[i], &ignore, &previousIgnored[i]);

            struct sigaction handle {};
            handle.sa_handler = markWhereRun;
            ::sigaction (SIGWINCH, &handle, &previousHandled);
        }

        ~HostSignalHandling()
        {
            ::sigaction (SIGWINCH, &previousHandled, nullptr);

            for (auto i = 0; i < numIgnored; ++i)
                ::sigaction (ignored[i], &previousIgnored[i], nullptr);
        }

        /** Blocks SIGUSR1 and SIGTERM in the calling thread, as a host's thread may. */
        static bool blockSomeInThisThread()
        {
            sigset_t blocked;
            sigemptyset (&blocked);
            sigaddset (&blocked, SIGUSR1);
            sigaddset (&blocked, SIGTERM);
            return ::pthread_sigmask (SIG_BLOCK, &blocked, nullptr) == 0;
        }

        // Only system calls: in a copy of the process the library's wrappers may wait for ever.
        static void markWhereRun (int)
        {
            if (::syscall (SYS_getpid) != hostId)
                ::syscall (SYS_close, ::syscall (SYS_openat, (long) AT_FDCWD, markPath, (long) (O_CREAT | O_WRONLY), 0600L));
        }

        static constexpr int numIgnored = 3;
        static constexpr int ignored[numIgnored] { SIGHUP, SIGPIPE, SIGUSR2 };
        struct sigaction previousIgnored[numIgnored] {};
        struct sigaction previousHandled {};
        const juce::File mark = getTestHome().getChildFile ("host-handler-ran-in-a-child");
        inline static long hostId = 0;
        inline static char markPath[4096] {};
    };

    /** The value of a line of /proc/<pid>/status, "SigBlk:\t0000000000010000", as a number. */
    unsigned long long statusMask (const juce::StringArray& status, const juce::String& name)
    {
        for (const auto& line : status)
            if (line.startsWith (name + ":"))
                return (unsigned long long) line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64();

        return ~0ull;
    }
}

// A handler of the host run in a copy of the host runs the host's code where its
// other threads do not exist; what the host ignores or blocks reaches the program
// too, across the exec, and a viewer started by it would never hear a SIGTERM.
TEST (DesktopOpening, TheOpenersProcessesTakeNoneOfTheHostsSignalHandling)
{
    const auto record = getTestHome().getChildFile ("opener-signals.txt");
    record.deleteFile();
    HostSignalHandling host;

    // The watcher is the opener's parent: the opener sends it a signal the host handles.
    OpenerOnPath opener ("kill -WINCH $PPID\n"
                         "exec /bin/grep -E '^Sig(Blk|Ign):' /proc/self/status > " + record.getFullPathName().quoted ('\''));

    ASSERT_EQ (openFromAThread ("/tmp/nothing.pdf", hangBoundMs, HostSignalHandling::blockSomeInThisThread),
               std::optional<char> ('1'));

    juce::StringArray status;
    status.addLines (record.loadFileAsString());
    EXPECT_EQ (statusMask (status, "SigBlk"), 0u) << status.joinIntoString (" ");
    EXPECT_EQ (statusMask (status, "SigIgn"), 0u) << status.joinIntoString (" ");
    EXPECT_FALSE (host.mark.exists()) << "the host's handler ran in the watcher";
}

namespace
{
    /** While it lives, this process adopts the orphans of all its descendants, as a
        host that is a child subreaper does, and, as such a host may, reaps none of
        them: any it is handed stays a zombie. */
    struct HostAdoptingOrphans
    {
        HostAdoptingOrphans()
        {
            ::prctl (PR_GET_CHILD_SUBREAPER, &previous);
            EXPECT_EQ (::prctl (PR_SET_CHILD_SUBREAPER, 1L), 0);
        }

        ~HostAdoptingOrphans() { ::prctl (PR_SET_CHILD_SUBREAPER, (long) previous); }

        /** The children this process has now and had not at the start, each with
            its name and state ("Z": a zombie). A child it had, such as a helper the
            toolkit started and left unreaped on a slow machine, is none of the opener's. */
        juce::StringArray newChildren() const
        {
            juce::StringArray found;

            for (const auto& [id, description] : children())
                if (earlier.count (id) == 0)
                    found.add (description);

            return found;
        }

        bool waitUntilNoNewChild (int timeoutMs) const
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (! newChildren().isEmpty())
            {
                if (juce::Time::getMillisecondCounter() >= end)
                    return false;

                juce::Thread::sleep (10);
            }

            return true;
        }

        static std::map<int, juce::String> children()
        {
            std::map<int, juce::String> found;
            const auto self = (int) ::getpid();

            for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
            {
                // "pid (name) state parent ...": the name may hold blanks and brackets.
                const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
                const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

                if (fields.size() > 1 && fields[1].getIntValue() == self)
                    found[entry.getFile().getFileName().getIntValue()]
                        = stat.fromFirstOccurrenceOf ("(", true, false).upToLastOccurrenceOf (")", true, false) + " " + fields[0];
            }

            return found;
        }

        int previous = 0;
        const std::map<int, juce::String> earlier = children();
    };
}

TEST (DesktopOpening, LeavesNoProcessForAHostThatAdoptsOrphans)
{
    HostAdoptingOrphans host;
    OpenerGate gate;

    // The opener does what its argument names: end at once, run a viewer, or end
    // and leave a viewer of its own running.
    OpenerOnPath opener ("case \"$1\" in\n"
                         "ends) exit 0 ;;\n"
                         "viewer) " + gate.viewerThatRunsUntilReleased() + " ;;\n"
                         "leaves-a-viewer) ( " + gate.viewerThatRunsUntilReleased() + " ) & exit 0 ;;\n"
                         "esac\nexit 1");

    // Nobody hears how this one went.
    ASSERT_TRUE (DesktopOpener::open ("ends"));

    for (const auto* what : { "ends", "viewer", "leaves-a-viewer" })
        EXPECT_EQ (openFromAThread (what, 100), std::optional<char> ('1')) << what;

    // The report finds its reader gone, with a viewer left to wait for.
    int ends[2] {};
    ASSERT_EQ (::pipe2 (ends, O_CLOEXEC), 0);
    ::close (ends[0]);
    ASSERT_TRUE (DesktopOpener::start ("leaves-a-viewer", ends[1], hangBoundMs));
    ::close (ends[1]);

    gate.release.create();
    EXPECT_TRUE (host.waitUntilNoNewChild (hangBoundMs)) << "left: " << host.newChildren().joinIntoString ("; ");
    EXPECT_FALSE (gate.gaveUp.exists());
}

namespace
{
    /** Memory of this process, every page of it written: a copy of the process
        comes to hold it alone once this process writes it again. */
    struct WrittenMemory
    {
        explicit WrittenMemory (size_t sizeToUse)
            : size (sizeToUse),
              bytes (static_cast<char*> (::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)))
        {
        }

        ~WrittenMemory()
        {
            if (bytes != MAP_FAILED)
                ::munmap (bytes, size);
        }

        bool isValid() const { return bytes != MAP_FAILED; }

        void rewrite()
        {
            for (size_t i = 0; i < size; i += 4096)
                static_cast<volatile char*> (bytes)[i] += 1;
        }

        const size_t size;
        char* const bytes;
    };

    /** The fields of /proc/<pid>/stat after the name: state, parent, group, session, ... */
    juce::StringArray statFields (int pid)
    {
        const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
        return juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});
    }

    /** Every process that descends from this one or is in this session, with its
        name, but those listed in earlier: a helper the toolkit started and left
        running on a slow machine is none of the opening's. */
    std::map<int, juce::String> descendantsAndSession (int session, const std::map<int, juce::String>& earlier = {})
    {
        std::map<int, int> parents;
        std::map<int, juce::String> found;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            const auto pid = entry.getFile().getFileName().getIntValue();
            const auto fields = statFields (pid);

            if (pid <= 0 || fields.size() < 4)
                continue;

            parents[pid] = fields[1].getIntValue();

            if (fields[3].getIntValue() == session)
                found[pid] = {};
        }

        const auto self = (int) ::getpid();

        const auto descends = [&parents, self] (int pid)
        {
            for (auto ancestor = parents[pid]; ancestor > 1; ancestor = parents.count (ancestor) != 0 ? parents[ancestor] : 0)
                if (ancestor == self)
                    return true;

            return false;
        };

        for (const auto& entry : parents)
            if (descends (entry.first))
                found[entry.first] = {};

        for (const auto& entry : earlier)
            found.erase (entry.first);

        for (auto& [pid, name] : found)
            name = juce::File ("/proc/" + juce::String (pid) + "/comm").loadFileAsString().trim() + " " + juce::String (pid);

        return found;
    }

    /** What a process holds that no other process shares, in MiB (-1 when it is gone). */
    double privateMiB (int pid)
    {
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/" + juce::String (pid) + "/smaps_rollup").loadFileAsString());
        auto kiB = -1.0;

        for (const auto& line : lines)
            if (line.startsWith ("Private_Clean:") || line.startsWith ("Private_Dirty:"))
                kiB = std::max (kiB, 0.0) + line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();

        return kiB / 1024.0;
    }
}

// A host rewrites its memory all the time (audio buffers, caches): a copy of the
// host made to follow the opener would come to hold all of it, for as long as a
// viewer runs.
TEST (DesktopOpening, NoOtherProcessHoldsACopyOfTheHostsMemory)
{
    constexpr size_t hostMiB = 256;
    constexpr double mostAnotherMayHoldMiB = 16;
    WrittenMemory memory (hostMiB << 20);
    ASSERT_TRUE (memory.isValid());
    memory.rewrite();

    const auto earlier = descendantsAndSession (-1);

    // The opener says it runs through a named pipe, then runs until released.
    OpenerGate gate;
    const auto running = gate.folder.getChildFile ("opener-runs");
    ASSERT_EQ (::mkfifo (running.getFullPathName().toRawUTF8(), 0600), 0);
    const auto reader = ::open (running.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE (reader, 0);
    OpenerOnPath opener ("echo $$ > " + running.getFullPathName().quoted ('\'') + "\n" + gate.viewerThatRunsUntilReleased());

    ASSERT_TRUE (DesktopOpener::open ("/tmp/nothing.pdf"));

    pollfd readable { reader, POLLIN, 0 };
    char text[32] {};
    ASSERT_EQ (::poll (&readable, 1, hangBoundMs), 1);
    ASSERT_GT (::read (reader, text, sizeof (text) - 1), 0);
    ::close (reader);
    const auto openerId = juce::String (text).trim().getIntValue();
    const auto session = statFields (openerId)[3].getIntValue();

    memory.rewrite();
    const auto others = descendantsAndSession (session, earlier);
    EXPECT_GE (others.size(), 2u) << "the opener and what follows it";

    for (const auto& [pid, name] : others)
        EXPECT_LT (privateMiB (pid), mostAnotherMayHoldMiB) << name;

    // Released, they all end: nothing of them outlives the test.
    gate.release.create();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) hangBoundMs;

    while (! descendantsAndSession (session, earlier).empty() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);

    juce::StringArray left;

    for (const auto& entry : descendantsAndSession (session, earlier))
        left.add (entry.second);

    EXPECT_TRUE (left.isEmpty()) << left.joinIntoString (", ");
}

// A library copied without the rest of its bundle finds no watcher beside it:
// nothing starts, and the caller hears that no program took the file, so the
// editor shows where the file lies.
TEST (DesktopOpening, WithoutItsWatcherNothingStartsAndNoProgramTookTheFile)
{
    const auto self = juce::File ("/proc/self/exe").getLinkedTarget();

    if (self.getSiblingFile (KESTRUNE_OPENER_WATCHER).existsAsFile())
    {
        // The build puts the watcher beside this program: the test runs again from
        // a link to the program in a folder without one.
        const auto alone = getTestHome().getChildFile ("without-watcher").getChildFile (self.getFileName());
        ASSERT_TRUE (alone.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (::link (self.getFullPathName().toRawUTF8(), alone.getFullPathName().toRawUTF8()) == 0
                     || (self.copyFileTo (alone) && alone.setExecutePermission (true)));

        const auto [status, output] = runToEnd ({ alone.getFullPathName(),
                                                  "--gtest_filter=DesktopOpening.WithoutItsWatcherNothingStartsAndNoProgramTookTheFile" });
        EXPECT_EQ (status, 0) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        return;
    }

    const auto ran = getTestHome().getChildFile ("opener-ran");
    OpenerOnPath opener (": > " + ran.getFullPathName().quoted ('\'') + "\nexit 0");

    EXPECT_FALSE (DesktopOpener::open ("/tmp/nothing.pdf"));

    std::optional<bool> answer;
    DesktopOpening opening ("/tmp/nothing.pdf", hangBoundMs, [&answer] (bool opened) { answer = opened; });
    ASSERT_TRUE (runMessageLoopUntil ([&answer] { return answer.has_value(); }, hangBoundMs));
    EXPECT_FALSE (*answer);
    EXPECT_FALSE (ran.exists());
}
