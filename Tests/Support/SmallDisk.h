#pragma once
// A disk that runs full: a tmpfs of a few pages for the tests of writes that must
// fail without losing what was saved before.

#include "PrivateMount.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kestrune::test
{

/** A small tmpfs that only this test sees (a PrivateMount). */
class SmallDisk
{
public:
    explicit SmallDisk (int sizeInKiB = 64)
        : mountPoint (PrivateMount::makeMountPoint ("small-disks", "disk")),
          disk ({ "/bin/sh", "-c",
                  "mount -t tmpfs -o size=" + juce::String (sizeInKiB) + "k tmpfs \"$1\" && echo $$ && exec sleep 100000",
                  "sh", mountPoint.getFullPathName() },
                mountPoint, "a tmpfs")
    {
    }

    bool isMounted() const { return disk.isMounted(); }

    /** The disk's root folder; juce::File() when it could not be mounted. */
    juce::File getFolder() const { return disk.getFolder(); }

    juce::String getProblem() const { return disk.getProblem(); }

    /** Takes the free space but for the given number of bytes (a multiple of the
        page size), so that a write of more fails for want of space. */
    void fill (juce::int64 bytesLeftFree = 0) const
    {
        struct statvfs space {};

        if (::statvfs (getFolder().getFullPathName().toRawUTF8(), &space) != 0)
            return;

        auto toTake = (juce::int64) space.f_bavail * (juce::int64) space.f_frsize - bytesLeftFree;
        const auto filler = getFolder().getNonexistentChildFile ("filler", {}, false);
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
    const juce::File mountPoint;
    PrivateMount disk;
};

} // namespace kestrune::test

