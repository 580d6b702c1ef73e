#include "StandalonePlayhead.h"

namespace kestrune
{

StandalonePlayhead::~StandalonePlayhead() = default;

juce::Optional<juce::AudioPlayHead::PositionInfo> StandalonePlayhead::getPosition() const
{
    PositionInfo info;
    info.setBpm ((double) bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setPpqPosition (ppqPosition.load());
    info.setIsPlaying (true);
    info.setIsRecording (false);
    info.setIsLooping (false);
    return info;
}

void StandalonePlayhead::setSampleRate (double rate)
{
    // A device that reports no rate keeps the previous count rather than an infinite one.
    if (rate > 0.0 && std::isfinite (rate))
    {
        sampleRate = rate;
        samplesPerBeat = samplesPerBeatAt (rate);
        beatsPerSample = 1.0 / samplesPerBeatAt (rate);
    }

    ppqPosition = 0.0;
}

void StandalonePlayhead::advance (int numSamples) noexcept
{
    // A reset from the message thread between the read and the write must not be lost.
    const auto step = numSamples * beatsPerSample.load();
    auto position = ppqPosition.load();

    while (! ppqPosition.compare_exchange_weak (position, position + step))
    {
    }
}

} // namespace kestrune
