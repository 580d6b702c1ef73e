#pragma once

#include <algorithm>
#include <chrono>

// Timing shared by the benchmark programs: the best of several runs is the figure
// that a busy machine disturbs least.
namespace benchmarktiming
{
    using Clock = std::chrono::steady_clock;

    inline double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    /** The best of runs calls of work, in milliseconds. */
    template <typename Work>
    double bestMilliseconds (int runs, Work&& work)
    {
        auto best = 1.0e300;

        for (int r = 0; r < runs; ++r)
        {
            const auto start = Clock::now();
            work();
            best = std::min (best, millisecondsSince (start));
        }

        return best;
    }
}
