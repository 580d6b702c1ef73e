#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrune
{

/** The drum loop that the standalone application plays into the processor. */
struct DemoLoop
{
    static constexpr const char* fileName = "Breakbeat 93.wav";

    /** Where the application reads it: the product's folder below the all-users
        application-data folder (/opt/Kestrune/Vorle on Linux), where the installer
        puts it beside the factory presets. */
    static juce::File getFile();

    /** Longer loops are refused rather than read whole into memory. */
    static constexpr double maximumSeconds = 60.0;

    /** Whether a file's or a device's sample rate can be resampled from or to. */
    static bool isUsableSampleRate (double rate) noexcept;
};

/** Reads the left channel of an audio file into a one-channel buffer at the file's
    own rate, which goes to sampleRate when given. Gives an empty buffer for a file
    that no basic format reads, holds no samples, runs longer than
    DemoLoop::maximumSeconds or states no usable rate. */
juce::AudioBuffer<float> loadAudioFileIntoBuffer (const juce::File& file, double* sampleRate = nullptr);

} // namespace kestrune
