#include "DesktopOpener.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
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
    // Async-signal-safe, as everything here that runs in a child of a process
    // with other threads.
    void closeDescriptors (unsigned int first, unsigned int last, int openMax)
    {
        if (::close_range (first, last, 0) == 0)
            return;

        // Kernels before 5.9 have no close_range: each one the process may hold, then.
        for (auto fd = (long) first; fd <= (long) last && fd < openMax; ++fd)
            ::close ((int) fd);
    }

    void keepOnlyStandardStreamsAnd (int keptFd, int openMax)
    {
        if (keptFd < 3)
        {
            closeDescriptors (3, ~0u, openMax);
            return;
        }

        if (keptFd > 3)
            closeDescriptors (3, (unsigned int) keptFd - 1, openMax);

        closeDescriptors ((unsigned int) keptFd + 1, ~0u, openMax);
    }

    char waitForOpener (pid_t opener, int boundMs)
    {
        constexpr int stepMs = 20;
        const timespec step { 0, stepMs * 1000000L };

        for (int waitedMs = 0;; waitedMs += stepMs)
        {
            int status = 0;
            const auto result = ::waitpid (opener, &status, WNOHANG);

            if (result == opener)
                return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? '1' : '0';

            if (result < 0 && errno != EINTR)
                return '0';

            if (waitedMs >= boundMs)
                return '1';

            ::nanosleep (&step, nullptr);
        }
    }
}

bool DesktopOpener::start (const juce::String& fileOrAddress, int reportFd, int boundMs)
{
    const auto opener = findOpener();

    if (opener.isEmpty() || fileOrAddress.isEmpty())
        return false;

    // Everything the children use is prepared here: after fork only
    // async-signal-safe calls are allowed in a process with other threads.
    const std::string openerPath = opener.toStdString();
    const std::string argument = fileOrAddress.toStdString();
    char* const argv[] = { const_cast<char*> (openerPath.c_str()), const_cast<char*> (argument.c_str()), nullptr };
    const auto openMax = (int) ::sysconf (_SC_OPEN_MAX);

    // A host that ignores SIGCHLD hands that on across fork and exec: the kernel
    // would reap the opener at once and the watcher could never learn its status.
    struct sigaction defaultChildSignal {};
    defaultChildSignal.sa_handler = SIG_DFL;

    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // The middle process leaves at once, so the watcher and the opener
        // belong to init and the host never has to reap them.
        ::setsid();

        const auto watcher = ::fork();

        if (watcher == 0)
        {
            // The host's devices, sockets and files stay with the host, not with a viewer.
            keepOnlyStandardStreamsAnd (reportFd, openMax);
            ::sigaction (SIGCHLD, &defaultChildSignal, nullptr);
            const auto openerProcess = ::fork();

            if (openerProcess == 0)
            {
                ::execve (argv[0], argv, environ);
                ::_exit (127);
            }

            const auto result = openerProcess < 0 ? '0' : waitForOpener (openerProcess, boundMs);

            if (reportFd >= 0)
            {
                [[maybe_unused]] const auto written = ::write (reportFd, &result, 1);
            }

            ::_exit (0);
        }

        ::_exit (watcher < 0 ? 1 : 0);
    }

    int status = 0;
    auto reaped = ::waitpid (child, &status, 0);

    while (reaped < 0 && errno == EINTR)
        reaped = ::waitpid (child, &status, 0);

    // In a host that ignores SIGCHLD the kernel has reaped the middle process and
    // its status is lost. It fails only when no watcher could be made, and the
    // report's pipe then closes without a word.
    if (reaped < 0)
        return errno == ECHILD;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

} // namespace kestrune
