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

    Saves, reloads and openings run on the message thread, in constructors and
    destructors, so the wait is bounded: the lock is tried every half
    millisecond, instances already waiting first, and when another instance
    holds it for longer, or the lock file cannot be opened, nothing is locked
    and getProblem() says why. Nothing may then read or write the file as
    though it were locked. */
class PropertiesFileLock
{
public:
    /** Locks, waiting at most maximumWaitMs for another holder. */
    explicit PropertiesFileLock (const juce::File& propertiesFile);
    ~PropertiesFileLock();

    bool isLocked() const noexcept { return descriptor >= 0; }

    /** Why nothing was locked (empty when locked), as the end of a log line. */
    const juce::String& getProblem() const noexcept { return problem; }

    static juce::File getLockFile (const juce::File& propertiesFile);

    /** A save holds the lock for a read and a write of a few kilobytes. */
    static constexpr int maximumWaitMs = 300;

private:
    int descriptor = -1;
    juce::String problem;

    JUCE_DECLARE_NON_COPYABLE (PropertiesFileLock)
};

} // namespace kestrune
