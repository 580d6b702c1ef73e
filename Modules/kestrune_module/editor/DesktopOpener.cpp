#include "DesktopOpener.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <pthread.h>
#include <spawn.h>
#include <string>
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

namespace
{
    // Where the watcher finds the report; only the standard streams come before it.
    constexpr int watchersReportFd = 3;

    /** The folder of the file this code was loaded from: the plug-in's library in
        its bundle, or the program. The kernel's record of the mapping names it, so
        neither a name the host gave the library nor the program's argv[0] does. */
    std::string folderOfOurBinary()
    {
        const auto ourCode = reinterpret_cast<std::uintptr_t> (&folderOfOurBinary);
        std::ifstream maps ("/proc/self/maps");

        // "start-end perms offset device inode   path", the path alone holding blanks.
        for (std::string line; std::getline (maps, line);)
        {
            unsigned long start = 0, end = 0;
            int pathStart = 0;

            if (std::sscanf (line.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathStart) != 2
                || ourCode < start || ourCode >= end || pathStart <= 0 || line[(size_t) pathStart] != '/')
                continue;

            const auto path = line.substr ((size_t) pathStart);
            return path.substr (0, path.rfind ('/'));
        }

        return {};
    }

    std::string findWatcher()
    {
        static const auto folder = folderOfOurBinary();
        const auto watcher = folder + "/" + KESTRUNE_OPENER_WATCHER;

        return ! folder.empty() && ::access (watcher.c_str(), X_OK) == 0 ? watcher : std::string();
    }

    /** Starts the watcher in a session of its own, with the default handling of
        every signal and nothing blocked, and none of the host's files but the
        standard streams and the report, which it finds as descriptor 3. posix_spawn
        copies nothing of the host and runs none of its fork handlers. */
    pid_t startWatcher (const std::string& watcher, char* const argv[], int reportFd)
    {
        posix_spawn_file_actions_t files;
        posix_spawnattr_t attributes;

        if (::posix_spawn_file_actions_init (&files) != 0)
            return -1;

        if (::posix_spawnattr_init (&attributes) != 0)
        {
            ::posix_spawn_file_actions_destroy (&files);
            return -1;
        }

        sigset_t all, none;
        ::sigfillset (&all);
        ::sigemptyset (&none);
        pid_t pid = -1;

        // adddup2 of a descriptor onto itself clears its close-on-exec flag.
        const auto started = (reportFd < 0 || ::posix_spawn_file_actions_adddup2 (&files, reportFd, watchersReportFd) == 0)
                          && ::posix_spawn_file_actions_addclosefrom_np (&files, reportFd < 0 ? watchersReportFd : watchersReportFd + 1) == 0
                          && ::posix_spawnattr_setsigdefault (&attributes, &all) == 0
                          && ::posix_spawnattr_setsigmask (&attributes, &none) == 0
                          && ::posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID) == 0
                          && ::posix_spawn (&pid, watcher.c_str(), &files, &attributes, argv, environ) == 0;

        ::posix_spawnattr_destroy (&attributes);
        ::posix_spawn_file_actions_destroy (&files);
        return started ? pid : -1;
    }

    /** A thread of its own reaps the watcher whenever it ends, so the host is left
        no child of ours and the caller never waits for one. It starts before the
        watcher does, so no watcher is ever left without it, and with every signal
        blocked, so none of the host's handlers runs in it. The watcher may outlive
        every editor: the plug-in's library stays loaded (-z nodelete) for it. */
    bool startReaper (std::future<pid_t> watcher)
    {
        sigset_t everything {}, previousMask {};
        ::sigfillset (&everything);
        ::pthread_sigmask (SIG_SETMASK, &everything, &previousMask);
        auto started = true;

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
        }
        catch (const std::system_error&)
        {
            started = false;
        }

        ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
        return started;
    }
}

bool DesktopOpener::open (const juce::String& fileOrAddress)
{
    return start (fileOrAddress, -1, 0);
}

bool DesktopOpener::start (const juce::String& fileOrAddress, int reportFd, int boundMs)
{
    const auto opener = findOpener();
    const auto watcher = findWatcher();

    if (opener.isEmpty() || watcher.empty() || fileOrAddress.isEmpty())
        return false;

    std::string arguments[] { watcher, std::to_string (boundMs), std::to_string (reportFd < 0 ? -1 : watchersReportFd),
                              opener.toStdString(), fileOrAddress.toStdString() };
    char* const argv[] { arguments[0].data(), arguments[1].data(), arguments[2].data(),
                         arguments[3].data(), arguments[4].data(), nullptr };

    std::promise<pid_t> watcherId;

    if (! startReaper (watcherId.get_future()))
        return false;

    const auto child = startWatcher (watcher, argv, reportFd);
    watcherId.set_value (child);
    return child > 0;
}

} // namespace kestrune
