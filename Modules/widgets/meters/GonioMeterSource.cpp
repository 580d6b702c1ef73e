/*
 * Keeps one second of rotated stereo points in a ring, together with a copy divided by a following
 * peak. processBlock, under the lock, first moves the peak from the per-chunk maxima of earlier
 * blocks. It then writes the block's points at that scale and rescans the chunks it touched, so a
 * block's own points are scaled by a peak that does not yet include them. getPoints hands the
 * scaled ring to the display.
 */
#include "GonioMeterSource.h"

#include <algorithm>
#include <cmath>

namespace vesk
{

void GonioMeterSource::prepare (double newSampleRate)
{
    const juce::ScopedLock sl (lock);

    sampleRate = newSampleRate;
    rotatedPoints.clearQuick();
    rotatedPoints.insertMultiple (0, {}, (int) sampleRate);
    normalisedPoints = rotatedPoints;
    writeIndex = 0;
    holdSamples = 0;

    chunkPeaks.clearQuick();
    // Rounded-up chunk count: at 44100 Hz, (44100 + 127) / 128 gives 345 chunks, the last holding
    // 68 points.
    chunkPeaks.insertMultiple (0, 0.0f, (rotatedPoints.size() + pointsPerChunk - 1) / pointsPerChunk);
}

void GonioMeterSource::processBlock (const juce::AudioBuffer<float>& buffer)
{
    const auto channels = buffer.getNumChannels();

    if (channels == 0)
        return;

    const juce::ScopedLock sl (lock);

    // An unprepared source has an empty ring; returning here also keeps writePoints away from a
    // zero-size ring.
    if (rotatedPoints.isEmpty())
        return;

    const auto numSamples = buffer.getNumSamples();
    updatePeakLocked (numSamples);

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (channels > 1 ? 1 : 0);
    // No peak leaves the points as they are, as does one too small to divide by.
    const auto inverse = 1.0f / peakLevel;
    // A peak of 0 gives an infinite inverse, so the scale falls back to 1.
    const auto scale = std::isfinite (inverse) ? inverse : 1.0f;
    // Kept before writePoints advances writeIndex, so the touched chunks can be found afterwards.
    const auto firstIndex = writeIndex;

    writePoints (left, right, numSamples, scale);
    refreshChunkPeaks (firstIndex, numSamples);

    // Saturates: after about 12 hours without a new peak an int would wrap.
    samplesSincePeak = (int) std::min ((juce::int64) samplesSincePeak + juce::jmax (0, numSamples),
                                       (juce::int64) std::numeric_limits<int>::max());
}

// In runs that do not wrap, so that the loop is a plain walk over both arrays.
void GonioMeterSource::writePoints (const float* left, const float* right, int numSamples, float scale) noexcept
{
    const auto ringSize = rotatedPoints.size();
    auto* rotated = rotatedPoints.getRawDataPointer();
    auto* normalised = normalisedPoints.getRawDataPointer();

    for (int done = 0; done < numSamples;)
    {
        // With a ring of 44100, writeIndex 44000 and 256 samples, the first run is 100 points and
        // the second, after the wrap, 156.
        const auto run = juce::jmin (numSamples - done, ringSize - writeIndex);

        for (int i = 0; i < run; ++i)
        {
            const auto p = plottedPoint (left[done + i], right[done + i]);
            rotated[writeIndex + i] = p;
            normalised[writeIndex + i] = p * scale;
        }

        done += run;
        writeIndex += run;

        if (writeIndex >= ringSize)
            writeIndex = 0;
    }
}

void GonioMeterSource::refreshChunkPeaks (int firstIndex, int numPoints) noexcept
{
    const auto ringSize = rotatedPoints.size();

    // A block at least the ring's size overwrites every point, so every chunk is rescanned once.
    if (numPoints >= ringSize)
    {
        refreshChunks (0, ringSize);
        return;
    }

    // The written points, in at most two stretches: up to the ring's end, then from its start.
    const auto end = firstIndex + numPoints;
    refreshChunks (firstIndex, juce::jmin (end, ringSize));

    if (end > ringSize)
        refreshChunks (0, end - ringSize);
}

void GonioMeterSource::refreshChunks (int begin, int end) noexcept
{
    if (begin >= end)
        return;

    const auto* points = rotatedPoints.getRawDataPointer();

    // Every chunk overlapping [begin, end) is rescanned in full, untouched points included, so its
    // peak stays the maximum of all its points; the last chunk stops at the ring's end.
    for (auto chunk = begin / pointsPerChunk; chunk <= (end - 1) / pointsPerChunk; ++chunk)
    {
        const auto last = juce::jmin ((chunk + 1) * pointsPerChunk, rotatedPoints.size());
        auto loudest = 0.0f;

        for (auto i = chunk * pointsPerChunk; i < last; ++i)
        {
            const auto x = std::abs (points[i].x), y = std::abs (points[i].y);
            loudest = x > loudest ? x : loudest;
            loudest = y > loudest ? y : loudest;
        }

        chunkPeaks.getReference (chunk) = loudest;
    }
}

void GonioMeterSource::updatePeak (int numSamples)
{
    const juce::ScopedLock sl (lock);
    updatePeakLocked (numSamples);
}

void GonioMeterSource::updatePeakLocked (int numSamples)
{
    auto loudest = 0.0f;

    for (auto chunkPeak : chunkPeaks)
        loudest = chunkPeak > loudest ? chunkPeak : loudest;

    // A louder ring lifts the peak at once and restarts the count. Otherwise, after the hold, the
    // peak falls by decayPerSecond times the block's length in seconds: 512 samples at 48 kHz take
    // off about 0.0107.
    if (loudest >= peakLevel)
    {
        peakLevel = loudest;
        samplesSincePeak = 0;
    }
    else if (peakLevel > 0.0f)
    {
        if (samplesSincePeak > holdSamples)
            peakLevel -= ((float) numSamples / (float) sampleRate) * decayPerSecond;

        if (peakLevel > 2.0f)
            peakLevel = 0.0f;
    }

    // Decay can overshoot below zero, so the peak is held at 0.
    if (peakLevel < 0.0f)
        peakLevel = 0.0f;
}

int GonioMeterSource::getPoints (juce::Array<juce::Point<float>>& copy) const
{
    // Grown before locking, so the audio thread never waits for an allocation.
    copy.ensureStorageAllocated (getRingSize());

    const juce::ScopedLock sl (lock);
    // clearQuick keeps the storage, so addArray copies into the space reserved above.
    copy.clearQuick();
    copy.addArray (normalisedPoints);
    return writeIndex;
}

float GonioMeterSource::getPeakLevel() const
{
    // The getters lock because the audio thread changes these fields under the same lock.
    const juce::ScopedLock sl (lock);
    return peakLevel;
}

int GonioMeterSource::getSamplesSincePeak() const
{
    const juce::ScopedLock sl (lock);
    return samplesSincePeak;
}

int GonioMeterSource::getRingSize() const
{
    const juce::ScopedLock sl (lock);
    return rotatedPoints.size();
}

} // namespace vesk
