/*
 * Builds 24 grid divisions, a plain, dotted and triplet length for each of eight halving bases,
 * keeps one as current by index, and turns the current length into sample offsets of grid lines
 * within a block described by a BlockTiming.
 */
#include "GridDivisionSet.h"

#include <cmath>

namespace vesk
{

GridDivisionSet::GridDivisionSet()
{
    struct Base { const char* name; float beats; };

    // Each base halves the one before it.
    constexpr Base bases[] { { "1/1", 4.0f }, { "1/2", 2.0f }, { "1/4", 1.0f }, { "1/8", 0.5f },
                             { "1/16", 0.25f }, { "1/32", 0.125f }, { "1/64", 0.0625f }, { "1/128", 0.03125f } };

    // Ids run in table order, so base i gets 3i plain, 3i + 1 dotted and 3i + 2 triplet.
    int id = 0;

    for (const auto& base : bases)
    {
        const juce::String name (base.name);
        divisions.add ({ name, base.beats, id++ });
        divisions.add ({ name + "d", base.beats * 1.5f, id++ });
        divisions.add ({ name + "t", (base.beats + base.beats) / 3.0f, id++ });
    }

    for (const auto& division : divisions)
        divisionNames.add (division.name);

    // Id 6 is the plain 1/4.
    selectById (6);
}

juce::StringArray GridDivisionSet::getDivisionNames() const
{
    return divisionNames;
}

void GridDivisionSet::selectById (int id)
{
    for (int i = 0; i < divisions.size(); ++i)
    {
        if (divisions.getReference (i).id == id)
        {
            current = i;
            return;
        }
    }
}

GridDivision GridDivisionSet::getCurrentDivision() const
{
    return divisions.getReference (current);
}

bool GridDivisionSet::getGridLines (const BlockTiming& timing, juce::Array<int>& lineOffsets) const
{
    const auto length = (double) divisions.getReference (current).ticks;

    if (length <= 0 || ! timing.isUsable() || timing.endTick <= timing.startTick)
        return false;

    // The block length in samples, recovered from its tick span; at least 1 so the clamp below has
    // a valid range.
    const auto numSamples = juce::jmax (1, juce::roundToInt ((timing.endTick - timing.startTick) * timing.samplesPerTick));

    // Lines at whole multiples of the length, floor-divided so that positions before 0 work too.
    auto line = std::ceil (timing.startTick / length) * length;

    if (line >= timing.endTick)
        return false;

    int previous = 0;

    for (; line < timing.endTick; line += length)
    {
        // The first sample at or after the line, never past the block's last sample.
        const auto sample = juce::jlimit (0, numSamples - 1, (int) std::ceil ((line - timing.startTick) * timing.samplesPerTick));
        // Offsets are differences: lines at samples 100 and 2500 append 100 and 2400.
        lineOffsets.add (sample - previous);
        previous = sample;
    }

    return true;
}

} // namespace vesk
