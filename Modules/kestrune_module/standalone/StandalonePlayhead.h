#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace kestrune
{

/** The standalone application's play head: a fixed 93 BPM in 4/4 that always
    plays and advances with every processed block. The audio thread advances it
    while the transport read-out reads it on the message thread, so its fields are
    atomics. */
class StandalonePlayhead : public juce::AudioPlayHead
{
public:
    ~StandalonePlayhead() override;

    juce::Optional<PositionInfo> getPosition() const override;

    /** Counts positions at the given rate from quarter note 0. */
    void setSampleRate (double rate);

    /** Moves the position on by a number of samples; audio thread. */
    void advance (int numSamples) noexcept;

    static constexpr int bpm = 93;

private:
    static double samplesPerBeatAt (double rate) { return rate / bpm * 60.0; }

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> samplesPerBeat { samplesPerBeatAt (44100.0) };
    std::atomic<double> beatsPerSample { 1.0 / samplesPerBeatAt (44100.0) };
    std::atomic<double> ppqPosition { 0.0 };
};

} // namespace kestrune
