#include "PropertiesFileLock.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kestrune
{

namespace
{
    using Clock = std::chrono::steady_clock;

    juce::String describe (const juce::File& lockFile, const char* what, int error)
    {
        return juce::String ("could not ") + what + " its lock file " + lockFile.getFullPathName()
               + " (" + juce::String (std::strerror (error)) + ")";
    }

    bool isSameFile (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // What this user's instances make: one that failed to open such a file
    // lost a race with another that had just put it there.
    bool isOwnLockFile (const struct stat& status)
    {
        return S_ISREG (status.st_mode) && status.st_uid == ::geteuid()
               && (status.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR);
    }

    juce::String kindOf (const struct stat& status)
    {
        if (S_ISLNK (status.st_mode))  return "a link";
        if (S_ISDIR (status.st_mode))  return "a folder";
        if (S_ISFIFO (status.st_mode)) return "a named pipe";
        if (S_ISSOCK (status.st_mode)) return "a socket";

        if (S_ISREG (status.st_mode))
            return "a file of user " + juce::String ((int) status.st_uid) + " with mode "
                   + juce::String::formatted ("%04o", (unsigned int) (status.st_mode & 07777));

        return "a device";
    }

    struct Found
    {
        enum class What { lockFile, inTheWay, nothingToOpen };

        What what = What::nothingToOpen;
        int descriptor = -1;
        struct stat status {};
        int error = 0;   // why it could not be opened; 0 when it is no regular file
    };

    // The lock file stays in the user's folder: a link there is never followed,
    // nothing but a regular file is opened (or kept open, should something else
    // take its place meanwhile: opening it does not wait), and a file made wider
    // than 0600 is narrowed again.
    Found openLockFile (int folder, const char* name)
    {
        Found found;

        if (::fstatat (folder, name, &found.status, AT_SYMLINK_NOFOLLOW) == 0 && ! S_ISREG (found.status.st_mode))
        {
            found.what = Found::What::inTheWay;
            return found;
        }

        const auto descriptor = ::openat (folder, name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                                          S_IRUSR | S_IWUSR);

        if (descriptor < 0)
        {
            found.error = errno;

            // Nothing there (the folder refuses a new file), or a file as this
            // user's instances make it, which another has just put in place.
            if (::fstatat (folder, name, &found.status, AT_SYMLINK_NOFOLLOW) == 0 && ! isOwnLockFile (found.status))
                found.what = Found::What::inTheWay;

            return found;
        }

        if (::fstat (descriptor, &found.status) != 0)
        {
            found.error = errno;
            ::close (descriptor);
            return found;
        }

        if (! S_ISREG (found.status.st_mode))
        {
            found.what = Found::What::inTheWay;
            ::close (descriptor);
            return found;
        }

        if ((found.status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            ::fchmod (descriptor, S_IRUSR | S_IWUSR);

        found.what = Found::What::lockFile;
        found.descriptor = descriptor;
        return found;
    }

    /** A new lock file under a name no one else uses, in the same folder; its
        name, or an empty string with errno set. */
    std::string makeNewLockFile (int folder, const std::string& name)
    {
        static std::atomic<unsigned int> made { 0 };

        for (int tries = 0; tries < 100; ++tries)
        {
            const auto newName = name + "." + std::to_string (::getpid()) + "." + std::to_string (made++);
            const auto descriptor = ::openat (folder, newName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                              S_IRUSR | S_IWUSR);

            if (descriptor >= 0)
            {
                // The umask may have taken more than the group's and others' rights.
                ::fchmod (descriptor, S_IRUSR | S_IWUSR);
                ::close (descriptor);
                return newName;
            }

            if (errno != EEXIST)
                return {};
        }

        return {};
    }

    bool isInThisUsersFolder (int folder)
    {
        struct stat status {};
        return ::fstat (folder, &status) == 0 && status.st_uid == ::geteuid();
    }

    /** Instances that replace the lock file take turns, each looking again at
        what stands there once it has its turn: between a look and a rename,
        another could have put its own new lock file there and locked it, and a
        rename over that would leave two instances each holding a lock. Only a
        replacement takes the turn, so it is never held for long. Where the file
        system has no such locks, the second look alone is left. */
    class ReplacersTurn
    {
    public:
        ReplacersTurn (int folder, Clock::time_point deadline)
            : descriptor (::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
        {
            while (descriptor >= 0 && ::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
            {
                if (errno != EWOULDBLOCK && errno != EINTR)
                    return;

                if (Clock::now() >= deadline)
                {
                    busy = true;
                    return;
                }

                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        }

        ~ReplacersTurn()
        {
            if (descriptor >= 0)
                ::close (descriptor);
        }

        /** Another instance took its turn for longer than the wait. */
        bool isBusy() const noexcept { return busy; }

    private:
        const int descriptor;
        bool busy = false;
    };

    /** Puts a new lock file where something else stands, never opening or
        following what stood there. True when the name is free or names a new
        lock file now (maybe another instance's; note then says what was
        replaced when this one did it); problem says why not. */
    bool putNewLockFile (int folder, const juce::File& lockFile, const Found& found, Clock::time_point deadline,
                         juce::String& note, juce::String& problem)
    {
        const auto name = lockFile.getFileName().toStdString();
        const auto what = kindOf (found.status);
        const auto replaced = [&]
        {
            const auto why = found.error != 0 ? " (" + juce::String (std::strerror (found.error)) + ")" : juce::String();
            note = "Replaced the lock file " + lockFile.getFullPathName() + ", which was " + what + why + ", by a new one";
            return true;
        };

        if (! isInThisUsersFolder (folder))
        {
            problem = "its lock file " + lockFile.getFullPathName() + " is " + what + " in a folder of another user";
            return false;
        }

        const ReplacersTurn turn (folder, deadline);
        struct stat now {};

        // Another instance replaced it meanwhile, and may hold that lock; or
        // another took its turn too long, and the lock is tried again.
        if (turn.isBusy() || ::fstatat (folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || ! isSameFile (now, found.status))
            return true;

        // A file cannot be renamed over a folder; an empty one goes, never
        // anything the user keeps in it.
        if (S_ISDIR (found.status.st_mode))
        {
            if (::unlinkat (folder, name.c_str(), AT_REMOVEDIR) == 0)
                return replaced();

            const auto error = errno;

            if (error == ENOENT)
                return true;

            problem = "its lock file " + lockFile.getFullPathName() + " is a folder that could not be removed ("
                      + juce::String (std::strerror (error)) + ")";
            return false;
        }

        const auto newName = makeNewLockFile (folder, name);

        if (newName.empty())
        {
            const auto error = errno;
            problem = "its lock file " + lockFile.getFullPathName() + " is " + what + ", and no new one could be made ("
                      + juce::String (std::strerror (error)) + ")";
            return false;
        }

        if (::renameat (folder, newName.c_str(), folder, name.c_str()) == 0)
            return replaced();

        const auto error = errno;
        ::unlinkat (folder, newName.c_str(), 0);
        problem = "its lock file " + lockFile.getFullPathName() + " is " + what + ", and it could not be replaced ("
                  + juce::String (std::strerror (error)) + ")";
        return false;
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

    /** 0 when locked before the deadline, else why not. */
    int lockBefore (int descriptor, Clock::time_point deadline)
    {
        // Waiting instances go first: one that comes back for the lock it has just
        // given up, as a save after a save does, would otherwise take it again
        // before a waiter looks.
        auto error = othersAreWaiting (descriptor) ? EAGAIN : setLock (descriptor, F_WRLCK, heldByte);

        if (! isBusy (error))
            return error;

        setLock (descriptor, F_RDLCK, waitingByte);

        for (auto now = Clock::now(); isBusy (error) && now < deadline; now = Clock::now())
        {
            std::this_thread::sleep_for (std::min<Clock::duration> (std::chrono::microseconds (500), deadline - now));
            error = setLock (descriptor, F_WRLCK, heldByte);
        }

        setLock (descriptor, F_UNLCK, waitingByte);
        return error;
    }

    bool isStillNamed (int folder, const char* name, int descriptor)
    {
        struct stat locked {}, named {};
        return ::fstat (descriptor, &locked) == 0 && ::fstatat (folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0
               && isSameFile (locked, named);
    }

    struct TakenLock
    {
        int descriptor = -1;
        bool unavailable = false;
        juce::String problem, note;
    };

    // Opening, replacing and locking are tried again when another instance
    // replaced the lock file in between, a few times within one wait.
    constexpr int maximumTries = 4;

    TakenLock lockIn (int folder, const juce::File& lockFile)
    {
        const auto name = lockFile.getFileName().toStdString();
        const auto deadline = Clock::now() + std::chrono::milliseconds (PropertiesFileLock::maximumWaitMs);
        const auto keptBeingReplaced = "its lock file " + lockFile.getFullPathName() + " kept being replaced";
        TakenLock taken;

        for (int tries = 0; tries < maximumTries; ++tries)
        {
            const auto found = openLockFile (folder, name.c_str());

            if (found.what == Found::What::nothingToOpen)
            {
                taken.problem = describe (lockFile, "open", found.error);
                continue;
            }

            if (found.what == Found::What::inTheWay)
            {
                taken.unavailable = ! putNewLockFile (folder, lockFile, found, deadline, taken.note, taken.problem);

                if (taken.unavailable)
                    return taken;

                taken.problem = keptBeingReplaced;
                continue;
            }

            const auto error = lockBefore (found.descriptor, deadline);

            if (error == 0 && isStillNamed (folder, name.c_str(), found.descriptor))
            {
                taken.descriptor = found.descriptor;
                taken.problem.clear();
                return taken;
            }

            ::close (found.descriptor);

            if (error == 0)
            {
                taken.problem = keptBeingReplaced;
                continue;
            }

            taken.unavailable = ! isBusy (error);
            taken.problem = taken.unavailable ? describe (lockFile, "lock", error)
                                              : "another instance held its lock for over "
                                                    + juce::String (PropertiesFileLock::maximumWaitMs) + " ms";
            return taken;
        }

        return taken;
    }
}

PropertiesFileLock::PropertiesFileLock (const juce::File& propertiesFile)
{
    const auto lockFile = getLockFile (propertiesFile);

    // Everything below happens in this folder, whatever its path comes to name meanwhile.
    const auto folder = ::open (lockFile.getParentDirectory().getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);

    if (folder < 0)
    {
        problem = describe (lockFile, "open the folder of", errno);
        return;
    }

    const auto taken = lockIn (folder, lockFile);
    ::close (folder);
    descriptor = taken.descriptor;
    unavailable = taken.unavailable;
    problem = taken.problem;
    note = taken.note;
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
