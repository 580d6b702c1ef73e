#pragma once
// A folder on a file system without file locks, for the tests of what is saved
// where no lock can be had.

#include "PrivateMount.h"

#include <juce_core/juce_core.h>

namespace kestrune::test
{

/** A folder whose every fcntl lock fails with the given error, as on NFS
    without its lock service: a FUSE file system (Settings/Process/
    LocklessFileSystem.cpp) over a folder of the test's home, mounted in a mount
    namespace of its own by its server, and reached through that process's view
    of the file system (/proc/<pid>/root): a PrivateMount. The server prints its
    process id once it has mounted. Mounting needs root and /dev/fuse; where it
    cannot be done, getProblem() says why and getFolder() is empty. */
class LocklessFolder
{
public:
    LocklessFolder (const juce::File& server, int lockError)
        : place (makePlace()),
          lockless ({ server.getFullPathName(), place.getChildFile ("backing").getFullPathName(),
                      place.getChildFile ("mounted").getFullPathName(), juce::String (lockError) },
                    place.getChildFile ("mounted"), "a file system without locks")
    {
    }

    bool isMounted() const { return lockless.isMounted(); }

    /** The mounted folder; juce::File() when it could not be mounted. */
    juce::File getFolder() const { return lockless.getFolder(); }

    juce::String getProblem() const { return lockless.getProblem(); }

private:
    // The folder the server passes everything through to, and the one it mounts on.
    static juce::File makePlace()
    {
        const auto place = PrivateMount::makeMountPoint ("lockless", "folder");
        place.getChildFile ("backing").createDirectory();
        place.getChildFile ("mounted").createDirectory();
        return place;
    }

    const juce::File place;
    PrivateMount lockless;
};

} // namespace kestrune::test
