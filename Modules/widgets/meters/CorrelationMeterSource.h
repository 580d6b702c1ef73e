#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <optional>
#include <utility>

namespace vesk
{

/** The audio side of a correlation meter: the normalised correlation of left and
    right over non-overlapping 10 ms windows, gliding to each new result over half
    a second.

    The audio thread and prepare take the source's lock; once prepared nothing
    here allocates. The value read for display is an atomic. An unprepared source
    ignores what it is given. */
class CorrelationMeterSource
{
public:
    CorrelationMeterSource() = default;

    /** Sizes the window for a sample rate and restarts at +1. Allocates: call it off the audio thread. */
    void prepare (double newSampleRate);

    /** Channels 0 and 1 as left and right; a mono buffer counts as identical channels. */
    void processBlock (const juce::AudioBuffer<float>& buffer);

    /** The correlation shown now, -1 to +1. */
    float getValue() const noexcept { return value.load (std::memory_order_relaxed); }

    int getWindowLength() const;
    double getSampleRate() const;

    /** Magnitudes below this count as silence. */
    static constexpr float silenceThreshold = 0.0001f;

private:
    void addPair (float left, float right);
    /** The window's correlation; none for a window whose sums are not finite. */
    std::optional<float> correlateWindow() const;

    double sampleRate = 44100.0;
    juce::CriticalSection lock;
    juce::Array<std::pair<float, float>> window;
    int writeIndex = 0;
    std::atomic<float> value { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoother { 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorrelationMeterSource)
};

} // namespace vesk
