#pragma once
// A disk that runs full: a tmpfs of a few pages for the tests of writes that must
// fail without losing what was saved before.

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kestrune::test
{

/** A small tmpfs that only this test sees. It is mounted in a mount namespace of
    its own, held by a child process, and reached through that process's view of
    the file system (/proc/<pid>/root), so nothing is mounted where other programs
    look, and the disk goes with the child even when the test dies. Mounting needs
    root; where it cannot be done, getProblem() says why and getFolder() is empty. */
class SmallDisk
{
public:
    explicit SmallDisk (int sizeInKiB = 64)
    {
        if (::geteuid() != 0)
        {
            problem = "mounting a tmpfs needs root";
            return;
        }

        const auto mountPoint = getTestHome().getChildFile ("small-disks").getNonexistentChildFile ("disk", {}, false);
        mountPoint.createDirectory();

        // The child dies with this thread, and the namespace and the disk with it.
        const juce::StringArray command { "/usr/bin/unshare", "-m", "--propagation", "private",
                                          "/usr/bin/setpriv", "--pdeathsig", "KILL", "/bin/sh", "-c",
                                          "mount -t tmpfs -o size=" + juce::String (sizeInKiB) + "k tmpfs \"$1\" && echo $$ && exec sleep 100000",
                                          "sh", mountPoint.getFullPathName() };

        if (! holder.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            problem = "could not start unshare";
            return;
        }

        const auto firstLine = readLine();
        const auto pid = firstLine.getIntValue();

        if (! firstLine.containsOnly ("0123456789") || pid <= 0)
        {
            problem = "could not mount a tmpfs in a namespace of its own: " + firstLine + holder.readAllProcessOutput();
            holder.kill();
            return;
        }

        folder = juce::File ("/proc/" + juce::String (pid) + "/root" + mountPoint.getFullPathName());
    }

    ~SmallDisk()
    {
        if (holder.isRunning())
        {
            holder.kill();
            holder.waitForProcessToFinish (60000);
        }
    }

    bool isMounted() const { return folder != juce::File(); }

    /** The disk's root folder; juce::File() when it could not be mounted. */
    juce::File getFolder() const { return folder; }

    juce::String getProblem() const { return problem; }

    /** Takes the free space but for the given number of bytes (a multiple of the
        page size), so that a write of more fails for want of space. */
    void fill (juce::int64 bytesLeftFree = 0) const
    {
        struct statvfs space {};

        if (::statvfs (folder.getFullPathName().toRawUTF8(), &space) != 0)
            return;

        auto toTake = (juce::int64) space.f_bavail * (juce::int64) space.f_frsize - bytesLeftFree;
        const auto filler = folder.getNonexistentChildFile ("filler", {}, false);
        const auto fd = ::open (filler.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);

        if (fd < 0)
            return;

        char block[4096] {};

        while (toTake > 0)
        {
            const auto written = ::write (fd, block, (size_t) juce::jmin (toTake, (juce::int64) sizeof (block)));

            if (written <= 0)
                break;

            toTake -= written;
        }

        ::close (fd);
    }

private:
    juce::String readLine()
    {
        juce::String line;
        char c = 0;

        while (holder.readProcessOutput (&c, 1) == 1 && c != '\n')
            line += juce::String::charToString (c);

        return line;
    }

    juce::ChildProcess holder;
    juce::File folder;
    juce::String problem;
};

} // namespace kestrune::test

