#include "SpectrumAnalyserEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vesk
{

namespace
{
    using Float4 = float __attribute__ ((vector_size (16)));
    using Int4 = std::int32_t __attribute__ ((vector_size (16)));

    // log2 of four positive floats without a library call: the exponent, plus the
    // mantissa's log2 from the series 2 atanh (t), t = (f - 1) / (f + 1) with f the
    // mantissa in [1, 2). Good to a few parts in 10^7; a zero, a subnormal or a NaN
    // gives some finite value that the caller replaces.
    Float4 log2OfPositive (Float4 v) noexcept
    {
        Int4 bits;
        std::memcpy (&bits, &v, sizeof (bits));
        const auto exponent = __builtin_convertvector (((bits >> 23) & 0xff) - 127, Float4);
        const Int4 mantissaBits = (bits & 0x007fffff) | 0x3f800000;
        Float4 f;
        std::memcpy (&f, &mantissaBits, sizeof (f));

        const auto t = (f - 1.0f) / (f + 1.0f);
        const auto t2 = t * t;
        const auto series = t * (2.0f + t2 * (2.0f / 3.0f + t2 * (2.0f / 5.0f + t2 * (2.0f / 7.0f + t2 * (2.0f / 9.0f + t2 * (2.0f / 11.0f))))));
        return exponent + series * 1.4426950408889634f;
    }

    Float4 broadcast (float x) noexcept { return Float4 { x, x, x, x }; }
}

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
    const auto fullScaleDb = broadcast (juce::Decibels::gainToDecibels ((float) fftSize));
    const auto minusInfinityDb = broadcast (-100.0f);
    const auto decibelsPerOctave = 6.0205999132796239f;   // 20 log10 (2)
    const auto low = broadcast ((float) rangeMinDb), high = broadcast ((float) rangeMaxDb);
    // The span of two ints can exceed an int.
    const auto perDb = 1.0f / (float) ((juce::int64) rangeMaxDb - rangeMinDb);
    const auto third = 1.0f / 3.0f;

    // Four bins at a time, with selects instead of branches.
    for (size_t i = 0; i < (size_t) fftSize; i += 4)
    {
        Float4 magnitude, previous;
        std::memcpy (&magnitude, fftData.data() + i, sizeof (magnitude));
        std::memcpy (&previous, spectrum.data() + i, sizeof (previous));

        // As Decibels::gainToDecibels: nothing (or NaN) reads -100 dB, and nothing reads below that.
        const auto gainDb = log2OfPositive (magnitude) * decibelsPerOctave;
        const auto floored = magnitude > 0.0f ? (gainDb > minusInfinityDb ? gainDb : minusInfinityDb) : minusInfinityDb;
        const auto dB = floored - fullScaleDb;
        const auto limited = dB < low ? low : (dB > high ? high : dB);
        const auto level = (limited - low) * perDb;
        const auto smoothed = previous - previous * third + level * third;
        std::memcpy (spectrum.data() + i, &smoothed, sizeof (smoothed));
    }

    nextBlockReady.store (false, std::memory_order_release);
}

} // namespace vesk
