#include "GonioMeterSource.h"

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

    candidates.clearQuick();
    candidates.insertMultiple (0, {}, rotatedPoints.size());
    firstCandidate = 0;
    numCandidates = 0;
}

void GonioMeterSource::processBlock (const juce::AudioBuffer<float>& buffer)
{
    const auto channels = buffer.getNumChannels();

    if (channels == 0)
        return;

    const juce::ScopedLock sl (lock);

    if (rotatedPoints.isEmpty())
        return;

    const auto numSamples = buffer.getNumSamples();
    updatePeakLocked (numSamples);

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (channels > 1 ? 1 : 0);
    const auto scale = peakLevel == 0.0f ? 1.0f : 1.0f / peakLevel;

    for (int i = 0; i < numSamples; ++i)
    {
        writePoint (rotateSample (left[i], right[i]), scale);

        // Saturates: after about 12 hours without a new peak an int would wrap.
        if (samplesSincePeak < std::numeric_limits<int>::max())
            ++samplesSincePeak;

        if (++writeIndex >= rotatedPoints.size())
            writeIndex = 0;
    }
}

void GonioMeterSource::writePoint (juce::Point<float> p, float scale)
{
    rotatedPoints.getReference (writeIndex) = p;
    normalisedPoints.getReference (writeIndex) = p * scale;

    const auto ringSize = rotatedPoints.size();

    // The point overwritten here is the ring's oldest, so only the first candidate can be it.
    if (numCandidates > 0 && candidates.getReference (firstCandidate).ringIndex == writeIndex)
    {
        firstCandidate = (firstCandidate + 1) % ringSize;
        --numCandidates;
    }

    // NaN compares false, so it counts as silence, as it does for jmax.
    auto magnitude = 0.0f;
    if (std::abs (p.x) > magnitude)  magnitude = std::abs (p.x);
    if (std::abs (p.y) > magnitude)  magnitude = std::abs (p.y);

    if (! (magnitude > 0.0f))
        return;

    while (numCandidates > 0
           && candidates.getReference ((firstCandidate + numCandidates - 1) % ringSize).magnitude <= magnitude)
        --numCandidates;

    candidates.getReference ((firstCandidate + numCandidates) % ringSize) = { writeIndex, magnitude };
    ++numCandidates;
}

void GonioMeterSource::updatePeak (int numSamples)
{
    const juce::ScopedLock sl (lock);
    updatePeakLocked (numSamples);
}

void GonioMeterSource::updatePeakLocked (int numSamples)
{
    const auto loudest = numCandidates > 0 ? candidates.getReference (firstCandidate).magnitude : 0.0f;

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

    if (peakLevel < 0.0f)
        peakLevel = 0.0f;
}

int GonioMeterSource::getPoints (juce::Array<juce::Point<float>>& copy) const
{
    // Grown before locking, so the audio thread never waits for an allocation.
    copy.ensureStorageAllocated (getRingSize());

    const juce::ScopedLock sl (lock);
    copy.clearQuick();
    copy.addArray (normalisedPoints);
    return writeIndex;
}

float GonioMeterSource::getPeakLevel() const
{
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

juce::Point<float> GonioMeterSource::rotateSample (float left, float right)
{
    constexpr auto pi = juce::MathConstants<float>::pi;
    const auto radius = std::sqrt (left * left + right * right);
    float angle;

    if (left == 0.0f)
        angle = right > 0.0f ? pi * 0.5f : pi * 1.5f;
    else if (right == 0.0f)
        angle = left > 0.0f ? 0.0f : pi;
    else
    {
        angle = std::atan (right / left);

        if (left < 0.0f)
            angle += pi;
        else if (right < 0.0f)
            angle += 2.0f * pi;
    }

    const auto turned = (double) angle + 3.9269908169872414;
    return { (float) (radius * std::cos (turned)), (float) (radius * std::sin (turned)) };
}

} // namespace vesk
