#pragma once
// A folder on a file system without file locks, for the tests of what is saved
// where no lock can be had.

#include "TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace kestrune::test
{

/** A folder whose every fcntl lock fails with the given error, as on NFS
    without its lock service: a FUSE file system (Settings/Process/
    LocklessFileSystem.cpp) over a folder of the test's home, mounted in a mount
    namespace of its own by its server, and reached through that process's view
    of the file system (/proc/<pid>/root), as SmallDisk does. The mount goes with
    the server, which dies with this thread. Mounting needs root and /dev/fuse;
    where it cannot be done, getProblem() says why and getFolder() is empty. */
class LocklessFolder
{
public:
    LocklessFolder (const juce::File& server, int lockError)
    {
        if (::geteuid() != 0)
        {
            problem = "mounting a file system needs root";
            return;
        }

        const auto place = getTestHome().getChildFile ("lockless").getNonexistentChildFile ("folder", {}, false);
        const auto backing = place.getChildFile ("backing"), mountPoint = place.getChildFile ("mounted");
        backing.createDirectory();
        mountPoint.createDirectory();

        const juce::StringArray command { "/usr/bin/unshare", "-m", "--propagation", "private",
                                          "/usr/bin/setpriv", "--pdeathsig", "KILL", server.getFullPathName(),
                                          backing.getFullPathName(), mountPoint.getFullPathName(), juce::String (lockError) };

        if (! holder.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            problem = "could not start unshare";
            return;
        }

        const auto firstLine = readLine();
        const auto pid = firstLine.getIntValue();

        if (! firstLine.containsOnly ("0123456789") || pid <= 0)
        {
            problem = "could not mount a file system without locks: " + firstLine + holder.readAllProcessOutput();
            holder.kill();
            return;
        }

        folder = juce::File ("/proc/" + juce::String (pid) + "/root" + mountPoint.getFullPathName());
    }

    ~LocklessFolder()
    {
        if (holder.isRunning())
        {
            holder.kill();
            holder.waitForProcessToFinish (60000);
        }
    }

    bool isMounted() const { return folder != juce::File(); }

    /** The mounted folder; juce::File() when it could not be mounted. */
    juce::File getFolder() const { return folder; }

    juce::String getProblem() const { return problem; }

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
