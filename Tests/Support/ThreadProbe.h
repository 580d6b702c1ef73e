#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace kestrune::test
{

/** Another thread of this process as the kernel sees it (/proc/self/task): whether
    it sleeps on a futex word, as a thread blocked on a contended mutex does, and on
    which. A test sees a thread blocked on a lock this way instead of guessing how
    long blocking takes. */
class ThreadProbe
{
public:
    /** The thread that calls this; hand the probe to the thread that watches it. */
    static ThreadProbe ofCallingThread();

    /** The address of the futex word the thread sleeps on now; 0 while it runs or
        sleeps in any other call. */
    std::uintptr_t futexWord() const;

    /** Watches until `found` holds for the word the thread sleeps on (0 while it
        sleeps on none) or `ended` holds, whichever comes first; true for the word.
        False also after a bound that only proves that nothing hangs. */
    bool waitForFutexWord (const std::function<bool (std::uintptr_t)>& found,
                           const std::function<bool()>& ended) const;

private:
    explicit ThreadProbe (pid_t id) : thread (id) {}

    pid_t thread;
};

} // namespace kestrune::test
