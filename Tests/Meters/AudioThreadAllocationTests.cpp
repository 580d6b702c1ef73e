/*
 * Checks that the meter and analyser sources make no heap allocation once they are prepared, using
 * a scoped counter that counts from its construction. The first test shows the counter sees both a
 * juce::Array's first storage and a std::make_unique. The second test feeds every push path for
 * many blocks, mixing stereo, mono and empty buffers and a channel index the buffers lack, and
 * expects a count of zero. The third test checks that a second getPoints into an array that is
 * already sized allocates nothing. Every test skips itself when the counter reports it cannot
 * count.
 */
#include "HeapAllocationCounter.h"
#include "widgets/analyser/SpectrumAnalyserEngine.h"
#include "widgets/meters/CorrelationMeterSource.h"
#include "widgets/meters/GonioMeterSource.h"
#include "widgets/meters/LevelMeterSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // Each channel gets its own sine, with a step of 0.01 rad per sample on channel 0 and 0.02 on
    // channel 1, so the channels differ; the 0.7 amplitude keeps samples inside full scale.
    juce::AudioBuffer<float> makeSignal (int channels)
    {
        juce::AudioBuffer<float> buffer (channels, blockSize);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.7f * std::sin (0.01f * (float) (i * (c + 1))));

        return buffer;
    }

    // Enough blocks to wrap every window, ring and FIFO several times.
    constexpr int blocks = 400;
}

TEST (AudioThreadAllocations, TheCounterSeesJuceContainersAndNew)
{
    if (! ScopedHeapAllocationCounter::isCounting())
        GTEST_SKIP() << "the sanitizer's allocator cannot be counted";

    // The count is taken from here on, so the expected 2 is the Array's first growth plus the one
    // new int.
    ScopedHeapAllocationCounter counter;
    juce::Array<int> grown;
    grown.add (1);
    const auto created = std::make_unique<int> (2);
    EXPECT_EQ (counter.getCount(), 2);
}

TEST (AudioThreadAllocations, PreparedSourcesAllocateNothingWhileFed)
{
    if (! ScopedHeapAllocationCounter::isCounting())
        GTEST_SKIP() << "the sanitizer's allocator cannot be counted";

    auto stereo = makeSignal (2);
    auto mono = makeSignal (1);
    // No channels but blockSize samples: the loop also checks that a buffer with nothing to read
    // allocates nothing.
    const juce::AudioBuffer<float> empty (0, blockSize);

    vesk::LevelMeterSource level;
    vesk::CorrelationMeterSource correlation;
    vesk::GonioMeterSource gonio;
    vesk::SpectrumAnalyserEngine analyser;

    // The prepare calls may allocate, so they run before the counter exists; the analyser is fed
    // without any prepare call.
    level.prepare (300, (float) sampleRate);
    correlation.prepare (sampleRate);
    gonio.prepare (sampleRate);

    ScopedHeapAllocationCounter counter;

    for (int b = 0; b < blocks; ++b)
    {
        // Every third block is mono, so the sources switch channel counts block to block and must
        // still not reallocate.
        auto& buffer = b % 3 == 2 ? mono : stereo;

        level.pushBuffer (buffer);
        level.pushSamples (juce::dsp::AudioBlock<float> (buffer));
        level.pushChannel (buffer, 0);
        // Channel 5 exists in neither buffer.
        level.pushChannel (buffer, 5);
        level.pushSample (0.5f);
        level.setValues (level.getValues());

        correlation.processBlock (buffer);
        gonio.processBlock (buffer);
        gonio.updatePeak (blockSize);
        analyser.pushBuffer (buffer);
        analyser.pushSample (0.25f);

        level.pushBuffer (empty);
        correlation.processBlock (empty);
        gonio.processBlock (empty);
        analyser.pushBuffer (empty);
    }

    EXPECT_EQ (counter.getCount(), 0);
}

TEST (AudioThreadAllocations, TheGoniometerCopyReusesItsStorage)
{
    if (! ScopedHeapAllocationCounter::isCounting())
        GTEST_SKIP() << "the sanitizer's allocator cannot be counted";

    vesk::GonioMeterSource gonio;
    gonio.prepare (sampleRate);
    // This first block and the first getPoints size the array, so the counted call below has only
    // to reuse it.
    gonio.processBlock (makeSignal (2));

    juce::Array<juce::Point<float>> points;
    gonio.getPoints (points);

    ScopedHeapAllocationCounter counter;
    gonio.getPoints (points);
    EXPECT_EQ (counter.getCount(), 0);
}
