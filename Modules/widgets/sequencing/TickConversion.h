#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace vesk
{

/** A tick count truncated toward zero, held within the int range.

    Times come from files and trees we did not write; a plain cast of a huge or
    non-finite double is undefined, so every tick that becomes an int goes through here. */
inline int truncateTicks (double ticks) noexcept
{
    if (std::isnan (ticks))
        return 0;

    constexpr auto lowest  = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) juce::jlimit (lowest, highest, std::trunc (ticks));
}

/** A 64-bit tick count held within the int range. */
inline int limitTicks (juce::int64 ticks) noexcept
{
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(), ticks);
}

/** A tree property as a whole tick count: a double is truncated, a missing one gives 0. */
inline int varToTicks (const juce::var& value) noexcept
{
    if (value.isInt())
        return (int) value;

    if (value.isInt64())
        return limitTicks ((juce::int64) value);

    return truncateTicks ((double) value);
}

} // namespace vesk
