#pragma once

namespace vesk
{

/** Sample rate and tick resolution of the sequence players. */
struct PlaybackSettings
{
    double sampleRate = 44100.0;
    int ticksPerQuarterNote = 960;

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }
};

} // namespace vesk
