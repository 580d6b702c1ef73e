// The watcher of one opening through the desktop's opener (DesktopOpener.h):
//
//     kestrune_opener_watcher BOUND_MS REPORT_FD OPENER ARGUMENT
//
// A program of its own, not a copy of the host: the opener may run as long as
// the viewer it starts, and a copy of the host kept for that long would stall
// the host while it was made and come to hold all the memory the host rewrites.
// The host starts it in a session of its own, with the default signal handling,
// nothing blocked and only the standard streams and the report (REPORT_FD, or
// -1 when nobody listens).
//
// It runs OPENER with ARGUMENT as its one argument and, once it is known
// whether a program took the file, writes one byte to the report: '1' when the
// opener ended with status 0 or still runs after BOUND_MS (a viewer it waits
// for), '0' when it ended otherwise or could not start. It adopts whatever the
// opener leaves running and ends only once it has reaped all of it, so nothing
// is left for the host, even a host that adopts orphans and never reaps them.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    // The kernel's own layout of a signal action, for the raw call.
    struct KernelSignalAction
    {
        void (*handler) (int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    };

    // glibc's posix_spawn, which started us, leaves the C library's own signals
    // (those between the kernel's and the library's first real-time signal)
    // ignored across the exec, and the library's sigaction refuses to touch
    // them: the raw call gives them back their default, for us and the opener.
    void takeDefaultHandlingOfTheLibrarysSignals()
    {
        const KernelSignalAction byDefault { SIG_DFL, 0, nullptr, 0 };

        for (long signal = __SIGRTMIN; signal < SIGRTMIN; ++signal)
            ::syscall (SYS_rt_sigaction, signal, &byDefault, nullptr, (long) sizeof (unsigned long));
    }

    // The opener takes the watcher's default handling of every signal, with
    // nothing blocked. Not posix_spawn, for the reason above: the watcher is small
    // and has one thread, so a fork of it copies next to nothing.
    pid_t startOpener (char* opener, char* argument)
    {
        char* const argv[] = { opener, argument, nullptr };
        const auto pid = ::fork();

        if (pid == 0)
        {
            sigset_t none;
            ::sigemptyset (&none);
            ::sigprocmask (SIG_SETMASK, &none, nullptr);
            ::execve (opener, argv, environ);
            ::_exit (127);
        }

        return pid;
    }

    long millisecondsUntil (const timespec& deadline)
    {
        timespec now {};
        ::clock_gettime (CLOCK_MONOTONIC, &now);
        return (deadline.tv_sec - now.tv_sec) * 1000L + (deadline.tv_nsec - now.tv_nsec) / 1000000L;
    }

    // SIGCHLD is blocked, so each child's end waits as a pending signal until taken here.
    char waitForOpener (pid_t opener, long boundMs, const sigset_t& childEnded)
    {
        timespec deadline {};
        ::clock_gettime (CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += boundMs / 1000;
        deadline.tv_nsec += (boundMs % 1000) * 1000000L;

        for (;;)
        {
            int status = 0;
            const auto reaped = ::waitpid (opener, &status, WNOHANG);

            if (reaped == opener)
                return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? '1' : '0';

            if (reaped < 0 && errno != EINTR)
                return '0';

            const auto leftMs = millisecondsUntil (deadline);

            if (leftMs <= 0)
                return '1';

            const timespec wait { leftMs / 1000, (leftMs % 1000) * 1000000L };
            ::sigtimedwait (&childEnded, nullptr, &wait);
        }
    }
}

int main (int argc, char** argv)
{
    if (argc != 5)
        return 2;

    const auto boundMs = std::max (0L, std::strtol (argv[1], nullptr, 10));
    const auto reportFd = (int) std::strtol (argv[2], nullptr, 10);

    // The report is for the host alone, not for the opener or a viewer.
    if (reportFd >= 0)
        ::fcntl (reportFd, F_SETFD, FD_CLOEXEC);

    takeDefaultHandlingOfTheLibrarysSignals();

    // Whatever the opener leaves running becomes ours, not the host's.
    ::prctl (PR_SET_CHILD_SUBREAPER, 1L, 0L, 0L, 0L);

    sigset_t childEnded;
    ::sigemptyset (&childEnded);
    ::sigaddset (&childEnded, SIGCHLD);
    ::sigprocmask (SIG_BLOCK, &childEnded, nullptr);

    const auto opener = startOpener (argv[3], argv[4]);
    const auto result = opener > 0 ? waitForOpener (opener, boundMs, childEnded) : '0';

    if (reportFd >= 0)
    {
        // A report nobody reads any more must not end the watcher before the rest.
        ::signal (SIGPIPE, SIG_IGN);
        [[maybe_unused]] const auto written = ::write (reportFd, &result, 1);
        ::close (reportFd);
    }

    // __WALL: also what ends with another signal than SIGCHLD (threads' clones, say).
    while (::waitpid (-1, nullptr, __WALL) > 0 || errno == EINTR)
    {
    }

    return 0;
}
