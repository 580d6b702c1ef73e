#include "PropertiesFileLock.h"

#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrune
{

namespace
{
    juce::String describe (const juce::File& lockFile, const char* what, int error)
    {
        return juce::String ("could not ") + what + " its lock file " + lockFile.getFullPathName()
               + " (" + juce::String (std::strerror (error)) + ")";
    }

    // The lock file stays in the user's folder: a link there is never followed,
    // and a file made wider than 0600 is narrowed again.
    int openLockFile (const juce::File& lockFile, juce::String& problem)
    {
        const auto descriptor = ::open (lockFile.getFullPathName().toRawUTF8(),
                                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, S_IRUSR | S_IWUSR);

        if (descriptor < 0)
        {
            problem = describe (lockFile, "open", errno);
            return -1;
        }

        struct stat status {};

        if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
        {
            ::close (descriptor);
            problem = "its lock file " + lockFile.getFullPathName() + " is not a regular file";
            return -1;
        }

        if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            ::fchmod (descriptor, S_IRUSR | S_IWUSR);

        return descriptor;
    }

    // The lock is the file's first byte; instances waiting for it hold shared
    // locks on the second.
    constexpr off_t heldByte = 0, waitingByte = 1;

    int setLock (int descriptor, short type, off_t byte)
    {
        struct flock range {};
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = byte;
        range.l_len = 1;
        return ::fcntl (descriptor, F_OFD_SETLK, &range) == 0 ? 0 : errno;
    }

    bool othersAreWaiting (int descriptor)
    {
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = waitingByte;
        range.l_len = 1;
        return ::fcntl (descriptor, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    }

    bool isBusy (int error)
    {
        return error == EAGAIN || error == EACCES || error == EINTR;
    }
}

PropertiesFileLock::PropertiesFileLock (const juce::File& propertiesFile)
{
    const auto lockFile = getLockFile (propertiesFile);
    const auto opened = openLockFile (lockFile, problem);

    if (opened < 0)
        return;

    // Waiting instances go first: one that comes back for the lock it has just
    // given up, as a save after a save does, would otherwise take it again
    // before a waiter looks.
    auto error = othersAreWaiting (opened) ? EAGAIN : setLock (opened, F_WRLCK, heldByte);

    if (isBusy (error))
    {
        setLock (opened, F_RDLCK, waitingByte);

        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds (maximumWaitMs);

        for (auto now = Clock::now(); isBusy (error) && now < deadline; now = Clock::now())
        {
            std::this_thread::sleep_for (std::min<Clock::duration> (std::chrono::microseconds (500), deadline - now));
            error = setLock (opened, F_WRLCK, heldByte);
        }

        setLock (opened, F_UNLCK, waitingByte);
    }

    if (error == 0)
    {
        descriptor = opened;
        return;
    }

    problem = isBusy (error) ? "another instance held its lock for over " + juce::String (maximumWaitMs) + " ms"
                             : describe (lockFile, "lock", error);
    ::close (opened);
}

PropertiesFileLock::~PropertiesFileLock()
{
    // Closing the only descriptor of its open file description ends the lock.
    if (descriptor >= 0)
        ::close (descriptor);
}

juce::File PropertiesFileLock::getLockFile (const juce::File& propertiesFile)
{
    return propertiesFile.getSiblingFile ("." + propertiesFile.getFileName() + ".lock");
}

} // namespace kestrune
