#pragma once

#include "LevelBallistics.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace vesk
{

/** The three values a level meter draws, as linear gains. */
struct LevelValues
{
    double peak = 0.0;
    double average = 0.0;
    double heldPeak = 0.0;
};

/** The audio side of a level meter: a fast peak, a held peak and a windowed
    average, fed by the audio thread and read by the meter's timer.

    Once prepared nothing here allocates or locks. The values are published once
    a block, each an atomic on its own, so a reader may see values of
    neighbouring blocks. */
class LevelMeterSource
{
public:
    LevelMeterSource() = default;

    /** Sets up the three followers for a sample rate. Allocates: call it off the audio thread. */
    void prepare (int releaseMs, float sampleRate);

    /** One sample through all three followers. */
    void pushSample (float x) noexcept;

    /** The larger magnitude of channels 0 and 1 (channel 0 alone in mono), sample by
        sample; a NaN counts as the silence of its channel. */
    void pushSamples (const juce::dsp::AudioBlock<float>& block) noexcept;
    void pushBuffer (const juce::AudioBuffer<float>& buffer) noexcept;

    /** One channel's samples unchanged; nothing for a channel the buffer does not have. */
    void pushChannel (const juce::AudioBuffer<float>& buffer, int channel) noexcept;

    void setValues (LevelValues values) noexcept;
    LevelValues getValues() const noexcept;

    const LevelBallistics& getPeakFollower() const noexcept       { return peakFollower; }
    const LevelBallistics& getHeldPeakFollower() const noexcept   { return heldPeakFollower; }
    const LevelBallistics& getAverageFollower() const noexcept    { return averageFollower; }

    /** Outputs below this are published as 0. */
    static constexpr double floorLevel = 0.0001;

private:
    void follow (float x) noexcept;
    void publish() noexcept;
    void pushStereo (const float* left, const float* right, size_t numSamples) noexcept;

    LevelBallistics peakFollower;
    LevelBallistics heldPeakFollower;
    LevelBallistics averageFollower;

    std::atomic<double> peak { 0.0 };
    std::atomic<double> average { 0.0 };
    std::atomic<double> heldPeak { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeterSource)
};

} // namespace vesk
