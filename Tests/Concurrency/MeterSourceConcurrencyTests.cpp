/*
 * Feeds level, correlation, goniometer and spectrum sources from an audio thread while the test
 * thread reads every display value. Each read must stay in range, and the spectrum's sine bin must
 * never fall. The two threads share the sources and two atomics: done ends the reader's loop, and
 * reads lets the feeder wait for a fresh read every blocksPerRead blocks.
 */
#include "widgets/analyser/SpectrumAnalyserEngine.h"
#include "widgets/meters/CorrelationMeterSource.h"
#include "widgets/meters/GonioMeterSource.h"
#include "widgets/meters/LevelMeterSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    constexpr int blockSize = 256;
    constexpr int blocks = 600;
    constexpr int sineBin = 32;

    // A bin-centred sine: every 2048-sample block the analyser sees is the same block.
    juce::AudioBuffer<float> makeBlock (int index)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int i = 0; i < blockSize; ++i)
        {
            // The sample index wraps at fftSize, so the waveform repeats exactly every fftSize
            // samples whichever stored block is fed.
            const auto n = (index * blockSize + i) % vesk::SpectrumAnalyserEngine::fftSize;
            // sineBin whole cycles fit into fftSize samples, so wrapping the index leaves the sine
            // continuous across the wrap.
            const auto x = 0.8f * std::sin (juce::MathConstants<float>::twoPi * (float) (sineBin * n) / (float) vesk::SpectrumAnalyserEngine::fftSize);
            buffer.setSample (0, i, x);
            // The right channel is the left scaled by -0.5. This is why correlation ends near -1
            // and the level peak near 0.8.
            buffer.setSample (1, i, -0.5f * x);
        }

        return buffer;
    }
}

TEST (MeterSourceConcurrency, DisplaysReadWhileTheAudioThreadFeeds)
{
    vesk::LevelMeterSource level;
    vesk::CorrelationMeterSource correlation;
    vesk::GonioMeterSource gonio;
    vesk::SpectrumAnalyserEngine analyser;

    level.prepare (300, 48000.0f);
    correlation.prepare (48000.0);
    gonio.prepare (8000.0);

    juce::Array<juce::AudioBuffer<float>> input;
    // Eight stored blocks are reused in turn, by index b % 8.
    for (int b = 0; b < 8; ++b)
        input.add (makeBlock (b));

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 };

    // Every so many blocks the feeding waits for the displays to read once more,
    // so that their reads fall between its blocks however the threads are scheduled.
    constexpr int blocksPerRead = 50;

    std::thread audio ([&]
    {
        for (int b = 0; b < blocks; ++b)
        {
            if (b % blocksPerRead == 0)
            {
                // The feeder spins until reads moves past the value seen here, so each 50-block
                // stretch starts only after a fresh display read. At b = 0 this also waits for the
                // first read.
                const auto seen = reads.load();

                while (reads.load() == seen)
                    std::this_thread::yield();
            }

            const auto& buffer = input.getReference (b % input.size());
            level.pushBuffer (buffer);
            correlation.processBlock (buffer);
            gonio.processBlock (buffer);
            analyser.pushBuffer (buffer);
        }

        done = true;
    });

    juce::Array<juce::Point<float>> points;
    float lastLevel = 0.0f;
    int decreases = 0;

    while (! done.load())
    {
        const auto values = level.getValues();
        EXPECT_TRUE (values.peak >= 0.0 && values.peak <= 1.001);
        EXPECT_TRUE (values.heldPeak >= 0.0 && values.heldPeak <= 1.001);

        const auto r = correlation.getValue();
        EXPECT_TRUE (r >= -1.0f && r <= 1.0f) << r;

        const auto position = gonio.getPoints (points);
        // The returned position must be a valid index into the points array it filled.
        EXPECT_TRUE (juce::isPositiveAndBelow (position, points.size()));
        EXPECT_GE (gonio.getPeakLevel(), 0.0f);

        // Identical blocks only ever move the sine's bin upwards; a torn block would pull it down.
        const auto spectrum = analyser.getSpectrum();
        // Any drop of the sine bin between two reads is counted.
        decreases += spectrum[sineBin] < lastLevel ? 1 : 0;
        lastLevel = spectrum[sineBin];
        ++reads;
    }

    audio.join();

    EXPECT_EQ (decreases, 0);
    // The feeder waited for a new read at each of the 12 multiples of 50 below 600, so there were
    // at least 12 reads.
    EXPECT_GE (reads.load(), blocks / blocksPerRead);
    EXPECT_NEAR (correlation.getValue(), -1.0f, 1.0e-4f);
    EXPECT_NEAR (level.getValues().peak, 0.8, 1.0e-2);
}
