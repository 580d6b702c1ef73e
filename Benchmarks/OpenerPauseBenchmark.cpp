// What opening a file through the desktop's opener costs the host's other
// threads: the longest pause of a thread that rewrites 256 MiB of the process's
// memory over and over (as a host rewrites its buffers), around one
// DesktopOpener::open, beside the same around one posix_spawn of the same
// command and around nothing at all, in the same run. The command is a stand-in
// "xdg-open" of the benchmark's own, first on PATH, that says when it has run.
// Printed, never judged.

#include "kestrune_module/editor/DesktopOpener.h"
#include "BenchmarkTiming.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
    constexpr size_t memoryBytes = (size_t) 256 << 20;
    constexpr size_t pageBytes = 4096;
    constexpr int rounds = 5;
    constexpr int passesBefore = 20;
    constexpr int passesAfter = 100;

    using benchmarktiming::Clock;

    /** A thread that writes every page of 256 MiB of its own, pass after pass, and
        notes the longest time between the ends of two passes while asked to. */
    class Rewriter
    {
    public:
        Rewriter() : memory (mapMemory()), thread ([this] { run(); }) {}

        ~Rewriter()
        {
            stopping = true;
            thread.join();
            ::munmap (memory, memoryBytes);
        }

        void waitForPasses (long count) const
        {
            const auto target = passes.load() + count;

            while (passes.load() < target)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        void startMeasuring()
        {
            waitForPasses (passesBefore);
            longestNs = 0;
            measuring = true;
        }

        double stopMeasuring()
        {
            waitForPasses (passesAfter);
            measuring = false;
            return (double) longestNs.load() / 1.0e6;
        }

    private:
        static char* mapMemory()
        {
            void* const bytes = ::mmap (nullptr, memoryBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

            if (bytes == MAP_FAILED)
            {
                std::perror ("mmap");
                std::exit (1);
            }

            return static_cast<char*> (bytes);
        }

        void run()
        {
            auto last = Clock::now();

            while (! stopping)
            {
                for (size_t i = 0; i < memoryBytes; i += pageBytes)
                    static_cast<volatile char*> (memory)[i] += 1;

                const auto now = Clock::now();
                const auto gap = (long long) std::chrono::duration_cast<std::chrono::nanoseconds> (now - last).count();
                last = now;

                if (measuring && gap > longestNs.load())
                    longestNs = gap;

                ++passes;
            }
        }

        char* const memory;
        std::atomic<bool> stopping { false }, measuring { false };
        std::atomic<long> passes { 0 };
        std::atomic<long long> longestNs { 0 };
        std::thread thread;
    };

    /** An "xdg-open" first on PATH that writes a line down a named pipe and ends. */
    class StandInOpener
    {
    public:
        StandInOpener()
        {
            char pattern[] = "/tmp/opener-benchmark-XXXXXX";
            folder = ::mkdtemp (pattern) != nullptr ? pattern : "";
            opener = folder + "/xdg-open";
            ran = folder + "/ran";

            if (folder.empty() || ::mkfifo (ran.c_str(), 0600) != 0)
                return;

            if (auto* script = std::fopen (opener.c_str(), "w"))
            {
                std::fprintf (script, "#!/bin/sh\necho ran > '%s'\n", ran.c_str());
                std::fclose (script);
                ::chmod (opener.c_str(), 0700);
            }

            reader = ::open (ran.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // A writer of our own: the pipe never reads as ended between two openers.
            writer = ::open (ran.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            const auto path = folder + ":" + (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "/usr/bin:/bin");
            ::setenv ("PATH", path.c_str(), 1);
        }

        ~StandInOpener()
        {
            for (const auto fd : { reader, writer })
                if (fd >= 0)
                    ::close (fd);

            ::unlink (ran.c_str());
            ::unlink (opener.c_str());
            ::rmdir (folder.c_str());
        }

        bool isReady() const { return reader >= 0 && writer >= 0 && kestrune::DesktopOpener::findOpener().toStdString() == opener; }

        /** Waits, a minute at most, until the opener has run once more. */
        bool waitUntilRan() const
        {
            pollfd readable { reader, POLLIN, 0 };
            char line[16];

            return ::poll (&readable, 1, 60000) == 1 && ::read (reader, line, sizeof (line)) > 0;
        }

        std::string opener;

    private:
        std::string folder, ran;
        int reader = -1, writer = -1;
    };

    const std::string argument = "/tmp/nothing.pdf";

    bool openThroughDesktopOpener (const StandInOpener&)
    {
        return kestrune::DesktopOpener::open (argument);
    }

    bool spawnTheSameCommand (const StandInOpener& standIn)
    {
        char* const argv[] = { const_cast<char*> (standIn.opener.c_str()), const_cast<char*> (argument.c_str()), nullptr };
        pid_t child = -1;

        if (::posix_spawn (&child, standIn.opener.c_str(), nullptr, nullptr, argv, environ) != 0)
            return false;

        // Reaped once it has run: the rewriter's pause is measured, not the wait.
        std::thread ([child] { while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR) {} }).detach();
        return true;
    }

    /** The longest pause around one start (none: around nothing), -1 when it failed. */
    double longestPauseAround (Rewriter& rewriter, const StandInOpener& standIn,
                               const std::function<bool (const StandInOpener&)>& start)
    {
        rewriter.startMeasuring();
        const auto started = start == nullptr || (start (standIn) && standIn.waitUntilRan());
        const auto longest = rewriter.stopMeasuring();
        return started ? longest : -1.0;
    }
}

int main()
{
    StandInOpener standIn;

    if (! standIn.isReady())
    {
        std::fprintf (stderr, "could not put a stand-in xdg-open first on PATH\n");
        return 1;
    }

    Rewriter rewriter;
    double worst[3] {};

    std::printf ("Longest pause of a thread rewriting 256 MiB, in ms, around one start of \"xdg-open %s\"\n", argument.c_str());
    std::printf ("%-8s %14s %14s %22s\n", "round", "nothing", "posix_spawn", "DesktopOpener::open");

    for (int round = 1; round <= rounds; ++round)
    {
        const double figures[3] {
            longestPauseAround (rewriter, standIn, nullptr),
            longestPauseAround (rewriter, standIn, spawnTheSameCommand),
            longestPauseAround (rewriter, standIn, openThroughDesktopOpener),
        };

        std::printf ("%-8d %14.1f %14.1f %22.1f\n", round, figures[0], figures[1], figures[2]);

        if (figures[1] < 0.0 || figures[2] < 0.0)
        {
            std::fprintf (stderr, "the stand-in opener did not run\n");
            return 1;
        }

        for (int i = 0; i < 3; ++i)
            worst[i] = std::max (worst[i], figures[i]);
    }

    std::printf ("%-8s %14.1f %14.1f %22.1f\n", "worst", worst[0], worst[1], worst[2]);
    std::printf ("3 x posix_spawn + 20 ms: %.1f\n", 3.0 * worst[1] + 20.0);
    return 0;
}
