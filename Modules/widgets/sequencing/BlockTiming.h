#pragma once

#include "PlaybackSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vesk
{

/** One audio block in quarter notes, ticks, seconds and samples at the host's tempo. */
struct BlockTiming
{
    int ticksPerQuarterNote = 960;
    double startTick = 0;
    double endTick = 0;
    double ticksPerSecond = 0;
    double ticksPerSample = 0;
    double samplesPerTick = 0;
    double loopEndTick = 0;
    double loopStartTick = 0;
    bool loopEndInBlock = false;   // the host loops and the block ends after its loop end
    double secondsPerQuarterNote = 0;
    double samplesPerQuarterNote = 0;
    double quarterNotesPerSample = 0;
    double startPpq = 0;
    double endPpq = 0;

    /** The timing of a block of the given length that starts at the host's position. */
    static BlockTiming compute (const PlaybackSettings& settings, int numSamples,
                                const juce::AudioPlayHead::CurrentPositionInfo& hostPosition);

    /** True when a player can place events with it: a positive, finite tempo and rate. */
    bool isUsable() const noexcept;

    /** A sample just after a beat moves back onto the beat, one just before it moves
        forward past it, by at most four samples and never out of the block. */
    int snapSampleToBeat (int sample, int numSamples) const noexcept;

    static bool approximatelyEqual (double a, double b) noexcept;
};

} // namespace vesk
