/*
 * Derives the tempo-dependent conversion factors for one audio block from the host position and
 * the sample rate, checks that they can be used, and nudges sample positions lying just beside a
 * beat.
 */
#include "BlockTiming.h"

#include <cmath>

namespace vesk
{

BlockTiming BlockTiming::compute (const PlaybackSettings& settings, int numSamples,
                                  const juce::AudioPlayHead::CurrentPositionInfo& hostPosition)
{
    BlockTiming t;
    const auto ticksPerQuarterNote = (double) settings.ticksPerQuarterNote;

    t.ticksPerQuarterNote = settings.ticksPerQuarterNote;
    // Example: 120 bpm at 48000 Hz and 960 ticks gives 0.5 s per quarter note, 24000 samples per
    // quarter note, 1920 ticks per second and 25 samples per tick. A bpm of 0 makes these
    // infinite, which isUsable rejects.
    t.secondsPerQuarterNote = 60.0 / hostPosition.bpm;
    t.samplesPerQuarterNote = settings.sampleRate * t.secondsPerQuarterNote;
    t.quarterNotesPerSample = 1.0 / t.samplesPerQuarterNote;

    t.startPpq = hostPosition.ppqPosition;
    t.endPpq = numSamples * t.quarterNotesPerSample + t.startPpq;

    t.startTick = ticksPerQuarterNote * t.startPpq;
    t.endTick = ticksPerQuarterNote * t.endPpq;

    t.ticksPerSecond = (1.0 / t.secondsPerQuarterNote) * ticksPerQuarterNote;
    t.samplesPerTick = settings.sampleRate / t.ticksPerSecond;
    t.ticksPerSample = 1.0 / t.samplesPerTick;

    t.loopStartTick = ticksPerQuarterNote * hostPosition.ppqLoopStart;
    t.loopEndTick = ticksPerQuarterNote * hostPosition.ppqLoopEnd;
    t.loopEndInBlock = hostPosition.isLooping && t.endTick > t.loopEndTick;
    return t;
}

bool BlockTiming::isUsable() const noexcept
{
    return ticksPerSample > 0 && std::isfinite (ticksPerSample) && std::isfinite (samplesPerTick)
        && std::isfinite (startTick) && std::isfinite (endTick)
        && std::isfinite (loopStartTick) && std::isfinite (loopEndTick);
}

int BlockTiming::snapSampleToBeat (int sample, int numSamples) const noexcept
{
    const auto a = quarterNotesPerSample;
    const auto b = startPpq;
    const auto beatPosition = sample * a + b;
    const auto beat = std::floor (beatPosition);

    // Within 0.01 quarter notes after a beat (240 samples at 24000 per quarter note), step back
    // one sample at a time while the position stays at or after the beat, never onto sample 0 or
    // earlier.
    if (beatPosition - beat < 0.01)
    {
        auto candidate = sample;

        for (int i = 0; i <= 4; ++i)
        {
            const auto m = sample - i;

            if (m <= 0)
                continue;

            if (m * a + b < beat)
                break;

            candidate = m;
        }

        return candidate;
    }

    // Within 0.01 quarter notes before the next beat, return the first of the next four samples
    // past it, or else the last of them still inside the block.
    if (beat + 1 - beatPosition < 0.01)
    {
        auto candidate = sample;

        for (int j = sample; j <= sample + 4; ++j)
        {
            if (j >= numSamples)
                continue;

            if (j * a + b > beat + 1)
                return j;

            candidate = j;
        }

        return candidate;
    }

    return sample;
}

bool BlockTiming::approximatelyEqual (double a, double b) noexcept
{
    // An absolute difference under 0.0001, whatever the size of the values.
    return std::abs (a - b) < 0.0001;
}

} // namespace vesk
