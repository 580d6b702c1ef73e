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

    /** Where tick sounds, in samples from the block start: 0, or where a jump inside the
        block lands, between samples as it may be. */
    double startSample = 0;

    /** No event of this part of the block sounds before this sample (that of the jump). */
    int firstSample = 0;
};

} // namespace vesk
