#pragma once

#include <juce_core/juce_core.h>

namespace vesk
{

/** One named musical division of the grid: a length in quarter notes and in ticks. */
struct GridDivision
{
    GridDivision (juce::String divisionName, float lengthInBeats, int divisionId);

    juce::String name;
    float beats = 0;
    int ticks = 0;   // beats times 960, in float, truncated
    int id = 0;      // 3 times the base index, plus 0 plain, 1 dotted, 2 triplet
};

} // namespace vesk
