/*
 * Delays doubles through a ring buffer. processSample() reads the sample at readIndex, then stores
 * the input at writeIndex, and both indices wrap at length. Setting a length clears the buffer and
 * rewinds readIndex. The copy methods walk the buffer from readIndex, oldest first, through
 * storedSampleFromReadIndex().
 */
#include "DelayLine.h"

#include <cmath>
#include <limits>

void DelayLine::setLengthInSamples (int numSamples)
{
    // A negative count becomes 0, which gives an empty line that passes its input through.
    const auto n = juce::jmax (0, numSamples);

    readIndex = 0;
    length = n;
    buffer.resize (n);
    buffer.fill (0.0);

    // A write index left beyond a shorter length would make every sample grow the
    // buffer (allocating on the audio thread) and read stale positions. It keeps
    // its place when that place still exists.
    if (! juce::isPositiveAndBelow (writeIndex, n))
        writeIndex = 0;
}

void DelayLine::setLengthInMilliseconds (float milliseconds, float sampleRate)
{
    // For example, 10 ms at 48000 Hz gives 480 samples. The cast truncates, so anything under one
    // sample becomes 0.
    const auto samples = (double) milliseconds / 1000.0 * (double) sampleRate;

    if (! (samples >= 0.0))   // also catches NaN
        setLengthInSamples (0);
    else if (samples >= (double) std::numeric_limits<int>::max())
        setLengthInSamples (std::numeric_limits<int>::max());
    else
        setLengthInSamples ((int) samples);
}

double DelayLine::processSample (double x) noexcept
{
    const auto size = buffer.size();

    if (size == 0)
        return x;

    // The read comes before the write. When both indices start at 0, the output is therefore the
    // input from exactly length calls earlier.
    const auto out = juce::isPositiveAndBelow (readIndex, size) ? buffer.getUnchecked (readIndex) : 0.0;

    if (++readIndex >= length)
        readIndex -= length;

    if (juce::isPositiveAndBelow (writeIndex, size))
        buffer.setUnchecked (writeIndex, x);

    if (++writeIndex >= length)
        writeIndex -= length;

    return out;
}

double DelayLine::storedSampleFromReadIndex (int offset) const noexcept
{
    const auto size = buffer.size();
    // The index wraps only once, which is enough for offsets 0 to size − 1. With size 4, readIndex
    // 3 and offset 2, the index is 5 − 4 = 1.
    auto index = offset + readIndex;

    if (index >= size)
        index -= size;

    return juce::isPositiveAndBelow (index, size) ? buffer.getUnchecked (index) : 0.0;
}

void DelayLine::copyTo (juce::Array<float>& destination) const
{
    for (int i = 0; i < buffer.size(); ++i)
        destination.add ((float) storedSampleFromReadIndex (i));
}

void DelayLine::copyTo (juce::Array<double>& destination) const
{
    for (int i = 0; i < buffer.size(); ++i)
        destination.add (storedSampleFromReadIndex (i));
}

juce::AudioBuffer<float> DelayLine::copyToBuffer() const
{
    juce::AudioBuffer<float> result (1, buffer.size());

    for (int i = 0; i < buffer.size(); ++i)
        result.setSample (0, i, (float) storedSampleFromReadIndex (i));

    return result;
}
