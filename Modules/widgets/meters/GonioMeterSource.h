#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <limits>

namespace vesk
{

/** The audio side of a goniometer: one second of stereo samples, each turned by
    225 degrees so that mono stands upright, kept as they are and divided by a
    peak that follows the loudest recent point and then falls.

    Every member is guarded by the source's lock, which the audio thread takes.
    Once prepared nothing here allocates. An unprepared source ignores what it
    is given. Before the first block the peak is 0 with its counter at 0. */
class GonioMeterSource
{
public:
    GonioMeterSource() = default;

    /** One second of zero points at that rate. Allocates: call it off the audio thread. */
    void prepare (double newSampleRate);

    /** Channels 0 and 1 as left and right; a mono buffer counts as identical channels. */
    void processBlock (const juce::AudioBuffer<float>& buffer);

    /** The peak step of processBlock for a block of that many samples, under the lock. */
    void updatePeak (int numSamples);

    /** Copies the normalised ring into the given array (reusing its storage) and
        returns the ring position of the next point to be written, the oldest one. */
    int getPoints (juce::Array<juce::Point<float>>& copy) const;

    float getPeakLevel() const;
    int getSamplesSincePeak() const;
    int getRingSize() const;

    /** The sample (left, right) turned by 225 degrees: ((R - L) / sqrt 2, -(L + R) / sqrt 2). */
    static juce::Point<float> rotateSample (float left, float right) noexcept
    {
        constexpr auto halfRoot2 = 0.70710678118654752f;
        return { (right - left) * halfRoot2, -(left + right) * halfRoot2 };
    }

    /** rotateSample, with a point that is not finite (from an infinite or NaN sample,
        or two huge ones) at the centre: kept, it would hold the peak at infinity and
        its normalised points at NaN for as long as it stays in the ring. */
    static juce::Point<float> plottedPoint (float left, float right) noexcept
    {
        const auto p = rotateSample (left, right);
        return std::isfinite (p.x) && std::isfinite (p.y) ? p : juce::Point<float>();
    }

    /** How fast the peak falls once it is no longer renewed, in full-scale units per second. */
    static constexpr float decayPerSecond = 1.0f;

private:
    void updatePeakLocked (int numSamples);
    void writePoints (const float* left, const float* right, int numSamples, float scale) noexcept;
    void refreshChunkPeaks (int firstIndex, int numPoints) noexcept;
    void refreshChunks (int begin, int end) noexcept;

    juce::Array<juce::Point<float>> rotatedPoints;
    juce::Array<juce::Point<float>> normalisedPoints;
    int writeIndex = 0;
    double sampleRate = 44100.0;
    float peakLevel = 0.0f;
    int samplesSincePeak = 0;
    int holdSamples = 0;
    juce::CriticalSection lock;

    // The ring's loudest magnitude without scanning the whole ring each block: the
    // loudest coordinate magnitude of every chunk of points, renewed for the chunks
    // a block writes into.
    static constexpr int pointsPerChunk = 128;
    juce::Array<float> chunkPeaks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GonioMeterSource)
};

} // namespace vesk
