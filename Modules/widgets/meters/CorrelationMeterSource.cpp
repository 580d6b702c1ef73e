#include "CorrelationMeterSource.h"

#include <cmath>

namespace vesk
{

namespace
{
    float withoutNoise (float sample) noexcept
    {
        return std::abs (sample) < CorrelationMeterSource::silenceThreshold ? 0.0f : sample;
    }
}

void CorrelationMeterSource::prepare (double newSampleRate)
{
    const juce::ScopedLock sl (lock);

    sampleRate = newSampleRate;
    smoother.reset (sampleRate, 0.5);
    smoother.setCurrentAndTargetValue (1.0f);
    value.store (1.0f, std::memory_order_relaxed);

    window.clearQuick();
    window.insertMultiple (0, { 0.0f, 0.0f }, (int) (sampleRate * 0.01f));

    // A write position beyond a shorter new window would never wrap again.
    writeIndex = 0;
}

void CorrelationMeterSource::processBlock (const juce::AudioBuffer<float>& buffer)
{
    const auto channels = buffer.getNumChannels();

    if (channels == 0)
        return;

    const juce::ScopedLock sl (lock);

    if (window.isEmpty())
        return;

    const auto numSamples = buffer.getNumSamples();

    if (numSamples == 0)
        return;

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (channels > 1 ? 1 : 0);
    auto shown = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        addPair (withoutNoise (left[i]), withoutNoise (right[i]));
        shown = smoother.getNextValue();
    }

    // The smoother steps every sample; the display only ever sees the block's last step.
    value.store (shown, std::memory_order_relaxed);
}

void CorrelationMeterSource::addPair (float left, float right)
{
    window.getReference (writeIndex) = { left, right };

    if (++writeIndex < window.size())
        return;

    writeIndex = 0;

    if (const auto correlation = correlateWindow())
        smoother.setTargetValue (*correlation);
}

std::optional<float> CorrelationMeterSource::correlateWindow() const
{
    double products = 0.0, leftSquares = 0.0, rightSquares = 0.0;

    for (const auto& [l, r] : window)
    {
        products += (double) l * r;
        leftSquares += (double) l * l;
        rightSquares += (double) r * r;
    }

    // Infinite or NaN samples say nothing of the signal: no result, and the reading
    // glides on towards the last one.
    if (! std::isfinite (leftSquares) || ! std::isfinite (rightSquares))
        return std::nullopt;

    const auto energy = leftSquares * rightSquares;

    // A silent channel has no phase relation: show it as in phase.
    if (! (energy > 0.0))
        return 1.0f;

    return (float) (products / std::sqrt (energy));
}

int CorrelationMeterSource::getWindowLength() const
{
    const juce::ScopedLock sl (lock);
    return window.size();
}

double CorrelationMeterSource::getSampleRate() const
{
    const juce::ScopedLock sl (lock);
    return sampleRate;
}

} // namespace vesk
