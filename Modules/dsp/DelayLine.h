#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A ring buffer of doubles that delays its input by a whole number of samples. */
class DelayLine
{
public:
    /** Set the length and clear the stored samples. Not for the audio thread: it
        may allocate. */
    void setLengthInSamples (int numSamples);
    void setLengthInMilliseconds (float milliseconds, float sampleRate);

    /** Allocates nothing. A line whose length was never set passes x through. */
    double processSample (double x) noexcept;

    /** The stored samples, oldest (the next to be read) first. */
    void copyTo (juce::Array<float>& destination) const;
    void copyTo (juce::Array<double>& destination) const;
    juce::AudioBuffer<float> copyToBuffer() const;

    juce::Array<double> buffer;
    int readIndex = 0;
    int writeIndex = 0;
    int length = 0;

private:
    double storedSampleFromReadIndex (int offset) const noexcept;
};
