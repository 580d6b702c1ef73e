#include "SpectrumAnalyserEngine.h"

#include <algorithm>

namespace vesk
{

SpectrumAnalyserEngine::SpectrumAnalyserEngine()
{
    window.insertMultiple (0, 0.0f, fftSize);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.getRawDataPointer(), (size_t) fftSize,
                                                             juce::dsp::WindowingFunction<float>::blackman, true, 0.0f);
}

void SpectrumAnalyserEngine::pushSample (float sample) noexcept
{
    if (fifoIndex == fftSize)
    {
        // The message thread owns fftData while the flag is set.
        if (! nextBlockReady.load (std::memory_order_acquire))
        {
            std::fill (std::copy (fifo.begin(), fifo.end(), fftData.begin()), fftData.end(), 0.0f);
            nextBlockReady.store (true, std::memory_order_release);
        }

        fifoIndex = 0;
    }

    fifo[(size_t) fifoIndex++] = sample;
}

void SpectrumAnalyserEngine::pushBuffer (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    const auto* samples = buffer.getReadPointer (0);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        pushSample (samples[i]);
}

void SpectrumAnalyserEngine::setRange (int minDb, int maxDb)
{
    if (minDb >= maxDb)
        return;

    rangeMinDb = minDb;
    rangeMaxDb = maxDb;
}

juce::Array<float> SpectrumAnalyserEngine::getSpectrum()
{
    computeSpectrum();
    return juce::Array<float> (spectrum.data(), fftSize);
}

void SpectrumAnalyserEngine::computeSpectrum()
{
    if (! nextBlockReady.load (std::memory_order_acquire))
        return;

    const auto windowed = juce::jmin (window.size(), fftSize);
    juce::FloatVectorOperations::multiply (fftData.data(), window.getRawDataPointer(), windowed);

    fft.performFrequencyOnlyForwardTransform (fftData.data());

    // A full-scale sine at a bin centre reads about 0 dB after this offset.
    const auto fullScaleDb = juce::Decibels::gainToDecibels ((double) fftSize);
    const auto range = (double) (rangeMaxDb - rangeMinDb);

    for (size_t i = 0; i < (size_t) fftSize; ++i)
    {
        const auto dB = (double) juce::Decibels::gainToDecibels (fftData[i]) - fullScaleDb;
        const auto level = (juce::jlimit ((double) rangeMinDb, (double) rangeMaxDb, dB) - rangeMinDb) / range;
        const auto previous = (double) spectrum[i];
        spectrum[i] = (float) (previous - previous / 3.0 + level / 3.0);
    }

    nextBlockReady.store (false, std::memory_order_release);
}

} // namespace vesk
