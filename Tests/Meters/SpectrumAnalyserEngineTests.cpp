/*
 * Checks SpectrumAnalyserEngine from input to levels. Samples pushed one at a time fill a FIFO of
 * fftSize, and a full FIFO is handed over only when the next sample arrives. Fetching the spectrum
 * turns a waiting block into levels between 0 and 1 that move a third of the way toward each
 * block's value. Sines with a whole number of cycles per block put their energy in one bin, so the
 * tests read that bin and a neighbour that should stay near zero.
 */
#include "widgets/analyser/SpectrumAnalyserEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vesk::SpectrumAnalyserEngine;

namespace
{
    constexpr int fftBlockSize = SpectrumAnalyserEngine::fftSize;
    constexpr int testBin = 64;     // 1378 Hz at 44.1 kHz

    // A sine with a whole number of cycles per block, so that every block is alike.
    float binSine (int bin, float amplitude, int sampleIndex)
    {
        // Bin 64 at sample 8 gives sin (2π · 64 · 8 / 2048) = sin (π / 2), the full amplitude.
        // Wrapping the index keeps the float argument small however long a test runs.
        return amplitude * std::sin (juce::MathConstants<float>::twoPi * (float) bin * (float) (sampleIndex % fftBlockSize) / (float) fftBlockSize);
    }

    void pushSine (SpectrumAnalyserEngine& engine, int bin, float amplitude, int samples, int& position)
    {
        for (int i = 0; i < samples; ++i)
            engine.pushSample (binSine (bin, amplitude, position++));
    }

    bool allZero (const juce::Array<float>& levels)
    {
        for (auto level : levels)
            if (level != 0.0f)
                return false;

        return true;
    }

    // 20 log10 (amplitude / 2) after the offset: the normalised window's gain is 1, a sine's bin holds half its amplitude.
    double levelOfSine (float amplitude, int minDb, int maxDb)
    {
        // Clamps the bin's dB to the range, then scales it to 0..1. For example, amplitude 0.2
        // over -60..0 gives -20 dB, and (-20 + 60) / 60 = 2/3.
        const auto dB = juce::jlimit ((double) minDb, (double) maxDb, 20.0 * std::log10 (amplitude / 2.0));
        return (dB - minDb) / (maxDb - minDb);
    }
}

TEST (SpectrumAnalyserEngine, AFullFifoIsHandedOverWithTheNextSample)
{
    SpectrumAnalyserEngine engine;
    int position = 0;

    EXPECT_EQ (engine.getSpectrum().size(), fftBlockSize);

    pushSine (engine, testBin, 1.0f, fftBlockSize, position);
    EXPECT_TRUE (allZero (engine.getSpectrum())) << "2048 samples: nothing handed over yet";

    // The extra sample hands the full FIFO over. One block lifts the bin a third of the way to
    // 0.9, about 0.3.
    pushSine (engine, testBin, 1.0f, 1, position);
    const auto levels = engine.getSpectrum();
    EXPECT_GT (levels[testBin], 0.25f);
    EXPECT_LT (levels[testBin / 2], 0.01f);

    // Fetching twice without a new block returns the same levels.
    EXPECT_EQ (engine.getSpectrum(), levels);
}

TEST (SpectrumAnalyserEngine, ABlockArrivingWhileOneWaitsIsDropped)
{
    SpectrumAnalyserEngine engine;
    int position = 0;

    pushSine (engine, testBin, 1.0f, fftBlockSize + 1, position);          // block 1 waits
    pushSine (engine, 2 * testBin, 1.0f, fftBlockSize, position);          // block 2 completes...
    pushSine (engine, 2 * testBin, 1.0f, 1, position);                  // ...and is dropped here

    // This fetch consumes block 1. The second tone is absent, so the block that completed while
    // the slot was taken was not queued behind it.
    auto levels = engine.getSpectrum();
    EXPECT_GT (levels[testBin], 0.25f);
    EXPECT_LT (levels[2 * testBin], 0.01f);

    // With the slot free again, the next full FIFO goes through.
    pushSine (engine, 2 * testBin, 1.0f, fftBlockSize, position);
    levels = engine.getSpectrum();
    EXPECT_GT (levels[2 * testBin], 0.25f);
}

TEST (SpectrumAnalyserEngine, EachBlockMovesTheLevelsAThirdOfTheWay)
{
    SpectrumAnalyserEngine engine;
    int position = 0;
    // The FIFO is now full but not yet handed over. From here, each push of a block in the loop
    // hands over exactly one block, the one filled before it.
    pushSine (engine, testBin, 1.0f, fftBlockSize, position);

    const auto target = levelOfSine (1.0f, -60, 0);      // -6 dB: 0.9
    double expected = 0.0;

    for (int block = 1; block <= 8; ++block)
    {
        pushSine (engine, testBin, 1.0f, fftBlockSize, position);
        // One-pole smoothing toward target: 0 becomes 0.3 after block 1 and 0.5 after block 2.
        expected = expected - expected / 3.0 + target / 3.0;
        EXPECT_NEAR (engine.getSpectrum()[testBin], expected, 2.0e-4) << "block " << block;
    }

    // After eight blocks, expected is 0.9 · (1 − (2/3)^8), about 0.865, so the level has nearly
    // settled.
    EXPECT_GT (expected, 0.85);
}

TEST (SpectrumAnalyserEngine, TheRangeMapsDecibelsOntoZeroToOne)
{
    struct Case { int minDb, maxDb; float amplitude; double expectedLevel; };

    // Amplitudes are doubled because a bin holds half a sine's amplitude, and the expected levels
    // are divided by 3 below because only one block is handed over. In the last case the span 2^32
    // − 1 exceeds an int, and 0 dB maps to 2^31 / (2^32 − 1), about 0.5.
    const Case cases[] = {
        { -100, 0, 2.0f * 0.0031623f, 0.5 },     // -50 dB
        { -100, 0, 0.0f,              0.0 },     // silence
        { -60,  0, 2.0f * 0.1f,       2.0 / 3.0 },
        { -60,  0, 2.0f * 0.0001f,    0.0 },     // below the range
        { -30, -10, 2.0f,              1.0 },    // above the range
        { std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 2.0f, 0.5 },   // a span wider than an int
    };

    for (const auto& c : cases)
    {
        SpectrumAnalyserEngine engine;
        engine.setRange (c.minDb, c.maxDb);
        int position = 0;
        pushSine (engine, testBin, c.amplitude, fftBlockSize + 1, position);
        EXPECT_NEAR (engine.getSpectrum()[testBin], c.expectedLevel / 3.0, 2.0e-4) << c.minDb << " to " << c.maxDb << ", amplitude " << c.amplitude;
    }
}

TEST (SpectrumAnalyserEngine, AnEmptyOrInvertedRangeIsIgnored)
{
    SpectrumAnalyserEngine engine;
    EXPECT_EQ (engine.getRangeMinDb(), -60);
    EXPECT_EQ (engine.getRangeMaxDb(), 0);

    // Both calls leave the default -60..0 range as it was, since equal bounds and a minimum above
    // the maximum are rejected. A valid range may still reach above 0 dB.
    engine.setRange (-20, -20);
    engine.setRange (0, -60);
    EXPECT_EQ (engine.getRangeMinDb(), -60);
    EXPECT_EQ (engine.getRangeMaxDb(), 0);

    engine.setRange (-90, 6);
    EXPECT_EQ (engine.getRangeMinDb(), -90);
    EXPECT_EQ (engine.getRangeMaxDb(), 6);
}

TEST (SpectrumAnalyserEngine, BuffersFeedChannelZeroOnly)
{
    SpectrumAnalyserEngine engine;

    juce::AudioBuffer<float> buffer (2, fftBlockSize + 1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, binSine (testBin, 1.0f, i));
        buffer.setSample (1, i, binSine (2 * testBin, 1.0f, i));
    }

    // Buffers with no channels or no samples are pushed first and must not disturb the buffer that
    // follows.
    engine.pushBuffer (juce::AudioBuffer<float> (0, 512));
    engine.pushBuffer (juce::AudioBuffer<float> (2, 0));
    engine.pushBuffer (buffer);

    const auto levels = engine.getSpectrum();
    EXPECT_GT (levels[testBin], 0.25f);
    EXPECT_LT (levels[2 * testBin], 0.01f);
}

TEST (SpectrumAnalyserEngine, ComputeSpectrumWithoutAWaitingBlockChangesNothing)
{
    SpectrumAnalyserEngine engine;
    int position = 0;
    pushSine (engine, testBin, 1.0f, fftBlockSize + 1, position);

    // The first call consumes the waiting block. The second finds none and must leave the levels
    // as they are.
    engine.computeSpectrum();
    const auto once = engine.getSpectrum();
    engine.computeSpectrum();
    EXPECT_EQ (engine.getSpectrum(), once);
    EXPECT_EQ (engine.getSampleRate(), 44100.0);
}
