#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** Keeps every other instance, in this process and in others, from reading or
    writing a properties file while it lives.

    The lock is a hidden file beside the properties file (".<name>.lock", mode
    0600), in the user's own folder where no other user can take or replace it,
    locked as an open file description (F_OFD_SETLK): each lock opens the file
    anew, so two instances in one process exclude each other as two processes
    do, and closing some other descriptor of the file keeps the lock. The file
    stays when unlocked; removing it would let two instances lock two files.

    Something else in the lock file's place (a link, a named pipe, a socket, an
    empty folder, a file this user cannot open, as "sudo -E" leaves one) is
    never followed nor opened for good: in a folder of this user it is replaced
    by a new lock file, which getNote() tells. A lock counts only while
    the name still names the file locked, so two instances replacing it at once
    end up on the same file.

    Saves, reloads and openings run on the message thread, in constructors and
    destructors, so the wait is bounded: the lock is tried every half
    millisecond, instances already waiting first, and when another instance
    holds it for longer, or the lock file cannot be opened, nothing is locked
    and getProblem() says why. Nothing may then read or write the file as
    though it were locked. Where no lock can be had at all (the file system
    has no such locks, or what stands in the lock file's place cannot be
    replaced), isUnavailable() says so: waiting would not help. */
class PropertiesFileLock
{
public:
    /** Locks, waiting at most maximumWaitMs for another holder. */
    explicit PropertiesFileLock (const juce::File& propertiesFile);
    ~PropertiesFileLock();

    bool isLocked() const noexcept { return descriptor >= 0; }

    /** True when nothing is locked and no later try would lock either. */
    bool isUnavailable() const noexcept { return unavailable; }

    /** Why nothing was locked (empty when locked), as the end of a log line. */
    const juce::String& getProblem() const noexcept { return problem; }

    /** A line for the log when something in the lock file's place was
        replaced (empty otherwise). */
    const juce::String& getNote() const noexcept { return note; }

    static juce::File getLockFile (const juce::File& propertiesFile);

    /** A save holds the lock for a read and a write of a few kilobytes. */
    static constexpr int maximumWaitMs = 300;

private:
    int descriptor = -1;
    bool unavailable = false;
    juce::String problem, note;

    JUCE_DECLARE_NON_COPYABLE (PropertiesFileLock)
};

} // namespace kestrune
