#include "DesktopOpener.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <future>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kestrune
{

juce::String DesktopOpener::findOpener()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        // Relative PATH entries would depend on the host's working folder.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile ("xdg-open");

        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate.getFullPathName();
    }

    return {};
}

bool DesktopOpener::open (const juce::String& fileOrAddress)
{
    return start (fileOrAddress, -1, 0);
}

namespace
{
    /** Everything the children need, prepared before the fork: after it they only
        read this. */
    struct ChildPlan
    {
        char* const* argv;
        char* const* environment;
        int reportFd;
        int boundMs;
        long openMax;
    };

    // The kernel's own layout of a signal action, for the raw call.
    struct KernelSignalAction
    {
        void (*handler) (int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    };

    // The C library's fork runs every fork handler the host's libraries registered,
    // in the host's thread and in the child, and its copy of the process holds
    // whatever locks the host's other threads held at that moment: a handler, a
    // library wrapper or a sanitizer's interceptor may wait on one of them for
    // ever. So the forks are raw clone calls, the children make nothing but system
    // calls, and the code they run is built without the thread sanitizer's hooks.
    #define KESTRUNE_CHILD_CODE __attribute__ ((no_sanitize ("thread"), always_inline)) inline

    KESTRUNE_CHILD_CODE long rawFork()
    {
        return ::syscall (SYS_clone, (long) SIGCHLD, 0L, 0L, 0L, 0L);
    }

    [[noreturn]] KESTRUNE_CHILD_CODE void leave (int status)
    {
        for (;;)
            ::syscall (SYS_exit_group, (long) status);
    }

    KESTRUNE_CHILD_CODE void closeDescriptors (long first, long last, long openMax)
    {
        if (first > last || ::syscall (SYS_close_range, first, last, 0L) == 0)
            return;

        // Kernels before 5.9 have no close_range: each one the process may hold, then.
        for (auto fd = first; fd <= last && fd < openMax; ++fd)
            ::syscall (SYS_close, fd);
    }

    // The host's devices, sockets and files stay with the host, not with a viewer.
    KESTRUNE_CHILD_CODE void keepOnlyStandardStreamsAnd (long keptFd, long openMax)
    {
        constexpr long lastDescriptor = 0x7fffffffL;

        if (keptFd < 3)
        {
            closeDescriptors (3, lastDescriptor, openMax);
            return;
        }

        closeDescriptors (3, keptFd - 1, openMax);
        closeDescriptors (keptFd + 1, lastDescriptor, openMax);
    }

    KESTRUNE_CHILD_CODE void setSignalAction (long signal, void (*handler) (int))
    {
        const KernelSignalAction action { handler, 0, nullptr, 0 };
        ::syscall (SYS_rt_sigaction, signal, &action, nullptr, (long) sizeof (unsigned long));
    }

    // A copy of the host keeps the host's handlers, which would run the host's code
    // without its other threads, and what the host ignores or blocks, which would
    // reach the opener across the exec. An ignored SIGCHLD, above all, has the
    // kernel reap the opener at once, so the watcher could never learn its status.
    KESTRUNE_CHILD_CODE void takeDefaultSignalHandling()
    {
        // SIGKILL and SIGSTOP refuse, and keep their default anyway.
        for (long signal = 1; signal < _NSIG; ++signal)
            setSignalAction (signal, SIG_DFL);

        const unsigned long nothing = 0;
        ::syscall (SYS_rt_sigprocmask, (long) SIG_SETMASK, &nothing, nullptr, (long) sizeof (unsigned long));
    }

    // Reaps every child, the opener and whatever it left running, until none is left.
    KESTRUNE_CHILD_CODE void reapAll()
    {
        while (::syscall (SYS_wait4, -1L, nullptr, (long) __WALL, nullptr) >= 0 || errno == EINTR)
        {
        }
    }

    KESTRUNE_CHILD_CODE char waitForOpener (long opener, long boundMs)
    {
        constexpr long stepMs = 20;
        const timespec step { 0, stepMs * 1000000L };

        for (long waitedMs = 0;; waitedMs += stepMs)
        {
            int status = 0;
            const auto reaped = ::syscall (SYS_wait4, opener, &status, (long) WNOHANG, nullptr);

            if (reaped == opener)
                return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? '1' : '0';

            if (reaped < 0 && errno != EINTR)
                return '0';

            if (waitedMs >= boundMs)
                return '1';

            ::syscall (SYS_nanosleep, &step, nullptr);
        }
    }

    /** In the caller: the watcher's id, or -1. The children never return. */
    __attribute__ ((no_sanitize ("thread"), noinline))
    long startChildren (const ChildPlan& plan)
    {
        const auto watcher = rawFork();

        if (watcher != 0)
            return watcher;

        takeDefaultSignalHandling();
        ::syscall (SYS_setsid);
        keepOnlyStandardStreamsAnd (plan.reportFd, plan.openMax);

        // The watcher outlives everything the opener starts and reaps it, so no
        // orphan reaches the host, which may adopt orphans and never reap them.
        ::syscall (SYS_prctl, (long) PR_SET_CHILD_SUBREAPER, 1L, 0L, 0L, 0L);

        const auto opener = rawFork();

        if (opener == 0)
        {
            ::syscall (SYS_execve, plan.argv[0], plan.argv, plan.environment);
            leave (127);
        }

        // A report nobody reads any more must not end the watcher before the rest.
        setSignalAction (SIGPIPE, SIG_IGN);

        const auto result = opener < 0 ? '0' : waitForOpener (opener, plan.boundMs);

        if (plan.reportFd >= 0)
        {
            ::syscall (SYS_write, (long) plan.reportFd, &result, 1L);
            ::syscall (SYS_close, (long) plan.reportFd);
        }

        reapAll();
        leave (0);
    }

    #undef KESTRUNE_CHILD_CODE

    /** A thread of its own reaps the watcher whenever it ends, so the host is left
        no child of ours and the caller never waits for one. The watcher may outlive
        every editor: the plug-in's library stays loaded (-z nodelete) for it. */
    bool startReaper (std::future<pid_t> watcher)
    {
        try
        {
            std::thread ([watcher = std::move (watcher)]() mutable
            {
                const auto pid = watcher.get();

                // ECHILD: a host that ignores SIGCHLD, or waits for any child, reaped it.
                while (pid > 0 && ::waitpid (pid, nullptr, __WALL) < 0 && errno == EINTR)
                {
                }
            }).detach();

            return true;
        }
        catch (const std::system_error&)
        {
            return false;
        }
    }
}

bool DesktopOpener::start (const juce::String& fileOrAddress, int reportFd, int boundMs)
{
    const auto opener = findOpener();

    if (opener.isEmpty() || fileOrAddress.isEmpty())
        return false;

    const std::string openerPath = opener.toStdString();
    const std::string argument = fileOrAddress.toStdString();
    char* const argv[] = { const_cast<char*> (openerPath.c_str()), const_cast<char*> (argument.c_str()), nullptr };
    const ChildPlan plan { argv, environ, reportFd, boundMs, ::sysconf (_SC_OPEN_MAX) };

    // From here to the end of the clone nothing of the host's can run in a child
    // before it takes the default handling, nor in the reaper at all.
    sigset_t everything {}, previousMask {};
    ::sigfillset (&everything);
    ::pthread_sigmask (SIG_SETMASK, &everything, &previousMask);

    std::promise<pid_t> watcher;
    const auto reaping = startReaper (watcher.get_future());
    const auto child = reaping ? (pid_t) startChildren (plan) : (pid_t) -1;
    watcher.set_value (child);

    ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    return child > 0;
}

} // namespace kestrune
