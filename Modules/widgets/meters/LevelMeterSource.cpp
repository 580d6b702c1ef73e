#include "LevelMeterSource.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vesk
{

namespace
{
    using Float4 = float __attribute__ ((vector_size (16)));

    double floored (double value) noexcept
    {
        return value < LevelMeterSource::floorLevel ? 0.0 : value;
    }

    /** Whether any of the samples may be a NaN, sixteen at a time: x - x is 0 for
        every finite x and a NaN otherwise, and a sum keeps a NaN. An infinity answers
        yes as well, and the magnitude that passes over NaNs gives it its own. */
    bool mayHoldNaN (const float* samples, size_t numSamples) noexcept
    {
        Float4 sum {};
        size_t i = 0;

        for (; i + 16 <= numSamples; i += 16)
        {
            Float4 v[4];
            std::memcpy (v, samples + i, sizeof (v));
            sum += (v[0] - v[0]) + (v[1] - v[1]) + (v[2] - v[2]) + (v[3] - v[3]);
        }

        auto found = std::isnan (sum[0] + sum[1] + sum[2] + sum[3]);

        for (; i < numSamples; ++i)
            found = found || ! std::isfinite (samples[i]);

        return found;
    }

    /** The frames through the three followers side by side, four at a time: each
        one's step waits for its last output, and the processor overlaps the three
        waits. A frame is the larger magnitude of its channels (the left alone when
        there is no right). */
    template <typename Magnitude>
    void followFrames (LevelBallistics& peakFollower, LevelBallistics& heldPeakFollower, LevelBallistics& averageFollower,
                       const float* left, const float* right, size_t numSamples, Magnitude magnitude) noexcept
    {
        LevelBallistics::Runner fast (peakFollower), held (heldPeakFollower), mean (averageFollower);

        const auto frame = [left, right, magnitude] (size_t i) noexcept
        {
            return right == nullptr ? magnitude (left[i]) : juce::jmax (magnitude (left[i]), magnitude (right[i]));
        };

        size_t i = 0;

        // The source's followers all clip alike (nothing outside it can set them
        // otherwise): each frame is clipped once for the three. The peak followers
        // leave the magnitudes as they are; the average, which windows them, goes last.
        const auto ceiling = fast.getCeiling();
        jassert (held.getCeiling() == ceiling && mean.getCeiling() == ceiling);

        for (; i + 4 <= numSamples; i += 4)
        {
            double x[] = { juce::jmin ((double) frame (i), ceiling), juce::jmin ((double) frame (i + 1), ceiling),
                           juce::jmin ((double) frame (i + 2), ceiling), juce::jmin ((double) frame (i + 3), ceiling) };
            fast.stepFourClipped (x);
            held.stepFourClipped (x);
            mean.stepFourClipped (x);
        }

        for (; i < numSamples; ++i)
        {
            const auto x = frame (i);
            fast.step (x);
            held.step (x);
            mean.step (x);
        }

        fast.storeInto (peakFollower);
        held.storeInto (heldPeakFollower);
        mean.storeInto (averageFollower);
    }
}

void LevelMeterSource::prepare (int releaseMs, float sampleRate)
{
    peakFollower.prepare (sampleRate, 0.0, releaseMs, 0.0, LevelBallistics::peakMode);

    // The attack counts samples per millisecond times ten as milliseconds (441 ms at 44.1 kHz).
    const auto averageAttackMs = (double) (int) ((sampleRate / 1000.0) * 10.0);
    averageFollower.prepare (sampleRate, averageAttackMs, releaseMs, 0.0, LevelBallistics::meanAbsoluteMode);

    heldPeakFollower.prepare (sampleRate, 0.0, releaseMs, 350.0, LevelBallistics::peakMode);
}

void LevelMeterSource::follow (float x) noexcept
{
    peakFollower.processSample (x);
    heldPeakFollower.processSample (x);
    averageFollower.processSample (x);
}

void LevelMeterSource::publish() noexcept
{
    peak.store (floored (peakFollower.getOutput()), std::memory_order_relaxed);
    heldPeak.store (floored (heldPeakFollower.getOutput()), std::memory_order_relaxed);
    average.store (floored (averageFollower.getOutput()), std::memory_order_relaxed);
}

void LevelMeterSource::pushSample (float x) noexcept
{
    follow (x);
    publish();
}

void LevelMeterSource::pushStereo (const float* left, const float* right, size_t numSamples) noexcept
{
    if (numSamples == 0)
        return;

    // A NaN, which no comparison orders, is the silence of its channel. On the right
    // jmax passes over it already, keeping the left when the comparison fails; on the
    // left, rare as it is, a look for it once a block keeps the loop over the frames
    // of every other block as lean as it was.
    if (mayHoldNaN (left, numSamples))
        followFrames (peakFollower, heldPeakFollower, averageFollower, left, right, numSamples,
                      [] (float s) noexcept { return std::isnan (s) ? 0.0f : std::abs (s); });
    else
        followFrames (peakFollower, heldPeakFollower, averageFollower, left, right, numSamples,
                      [] (float s) noexcept { return std::abs (s); });

    publish();
}

void LevelMeterSource::pushSamples (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (block.getNumChannels() == 0)
        return;

    pushStereo (block.getChannelPointer (0),
                block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr,
                block.getNumSamples());
}

void LevelMeterSource::pushBuffer (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() == 0)
        return;

    pushStereo (buffer.getReadPointer (0),
                buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr,
                (size_t) buffer.getNumSamples());
}

void LevelMeterSource::pushChannel (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    if (! juce::isPositiveAndBelow (channel, buffer.getNumChannels()) || buffer.getNumSamples() == 0)
        return;

    const auto* samples = buffer.getReadPointer (channel);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        follow (samples[i]);

    publish();
}

void LevelMeterSource::setValues (LevelValues values) noexcept
{
    peak.store (values.peak, std::memory_order_relaxed);
    average.store (values.average, std::memory_order_relaxed);
    heldPeak.store (values.heldPeak, std::memory_order_relaxed);
}

LevelValues LevelMeterSource::getValues() const noexcept
{
    return { peak.load (std::memory_order_relaxed),
             average.load (std::memory_order_relaxed),
             heldPeak.load (std::memory_order_relaxed) };
}

} // namespace vesk
