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
        const auto p = rotateSample (left[i], right[i]);
        rotatedPoints.getReference (writeIndex) = p;
        normalisedPoints.getReference (writeIndex) = p * scale;

        // Saturates: after about 12 hours without a new peak an int would wrap.
        if (samplesSincePeak < std::numeric_limits<int>::max())
            ++samplesSincePeak;

        if (++writeIndex >= rotatedPoints.size())
            writeIndex = 0;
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

    for (const auto& p : rotatedPoints)
        loudest = juce::jmax (loudest, std::abs (p.x), std::abs (p.y));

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
