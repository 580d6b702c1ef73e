#include "ThreadProbe.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace kestrune::test
{

ThreadProbe ThreadProbe::ofCallingThread()
{
    return ThreadProbe ((pid_t) ::syscall (SYS_gettid));
}

std::uintptr_t ThreadProbe::futexWord() const
{
    // "<call number> <first argument> ...", or "running" while outside the kernel.
    std::ifstream file ("/proc/self/task/" + std::to_string (thread) + "/syscall");
    long call = -1;
    std::string firstArgument;

    if (! (file >> call >> firstArgument) || call != SYS_futex)
        return 0;

    return (std::uintptr_t) std::stoull (firstArgument, nullptr, 16);
}

bool ThreadProbe::waitForFutexWord (const std::function<bool (std::uintptr_t)>& found,
                                    const std::function<bool()>& ended) const
{
    // A thread blocks on a lock within microseconds; this bound only ends a test that would hang.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (60);

    while (std::chrono::steady_clock::now() < giveUpAt)
    {
        if (found (futexWord()))
            return true;

        if (ended())
            return false;

        std::this_thread::yield();
    }

    return false;
}

} // namespace kestrune::test
