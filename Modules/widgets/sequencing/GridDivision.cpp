/*
 * Truncates to whole ticks at 960 per quarter note: a dotted 1/8, 0.75 beats, gives 720.
 */
#include "GridDivision.h"

namespace vesk
{

GridDivision::GridDivision (juce::String divisionName, float lengthInBeats, int divisionId)
    : name (std::move (divisionName)),
      beats (lengthInBeats),
      ticks ((int) (lengthInBeats * 960.0f)),
      id (divisionId)
{
}

} // namespace vesk
