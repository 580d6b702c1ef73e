#pragma once

#include "BlockTiming.h"
#include "GridDivision.h"

namespace vesk
{

/** The table of grid divisions ("1/1" to "1/128", each plain, dotted and triplet)
    with one current division, which it turns into grid lines inside audio blocks. */
class GridDivisionSet
{
public:
    GridDivisionSet();

    juce::StringArray getDivisionNames() const;

    /** An id that no division has leaves the current one. */
    void selectById (int id);
    GridDivision getCurrentDivision() const;

    /** Appends the sample offsets of the current division's lines in [startTick,
        endTick) of the block: the first from the block start, each later one from the
        line before it. False, with nothing appended, when no line falls in the block. */
    bool getGridLines (const BlockTiming& timing, juce::Array<int>& lineOffsets) const;

private:
    juce::Array<GridDivision> divisions;
    juce::StringArray divisionNames;
    int current = 0;   // index into divisions
};

} // namespace vesk
