#pragma once

#include "BlockTiming.h"

namespace vesk
{

/** Where the part of a block that a player walks lies inside its sequence. */
struct SequencePosition
{
    double tick = 0;      // sequence tick that sounds at startSample
    double endTick = 0;   // sequence tick at the end of the block
    BlockTiming timing;
    juce::AudioPlayHead::CurrentPositionInfo hostPosition;

    /** The block's sample at which tick sounds: 0, or the sample of a jump inside the block. */
    int startSample = 0;
};

} // namespace vesk
