/*
 * Tests LevelMeterSource, which runs incoming audio through three LevelBallistics followers and
 * publishes their outputs as LevelValues. The three followers are an instant peak, the same peak
 * with a hold, and a windowed mean-absolute average. Each test calls prepare with a release time
 * and a sample rate, feeds audio through pushSample, pushBuffer, pushSamples or pushChannel, then
 * reads getValues or a follower's getters. Expected numbers are derived from the prepared
 * coefficients and traced sample by sample, e.g. a release coefficient of 0.01 raised to one over
 * the release length in samples.
 */
#include "widgets/meters/LevelMeterSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vesk::LevelBallistics;
using vesk::LevelMeterSource;
using vesk::LevelValues;

namespace
{
    // Clears every channel before filling, so channels past the first two read as silence unless a
    // test writes them.
    juce::AudioBuffer<float> makeBuffer (int channels, int samples, float left, float right = 0.0f)
    {
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            buffer.clear (c, 0, samples);

        if (channels > 0)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, samples);
        if (channels > 1)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, samples);

        return buffer;
    }

    // Compares all three published values at once; the default 1e-12 is tight enough to treat two
    // sources fed identical samples as matching.
    void expectValues (const LevelValues& actual, const LevelValues& expected, double tolerance = 1.0e-12)
    {
        EXPECT_NEAR (actual.peak, expected.peak, tolerance);
        EXPECT_NEAR (actual.average, expected.average, tolerance);
        EXPECT_NEAR (actual.heldPeak, expected.heldPeak, tolerance);
    }
}

TEST (LevelMeterSource, PrepareSetsUpFastPeakHeldPeakAndASlowAverage)
{
    // Each rate gives the average's window as rate / 200 samples and its attack as rate / 100 in
    // the follower's time units. The held peak's hold is 350 ms of samples: 48000 * 0.35 = 16800,
    // 44100 * 0.35 = 15435.
    struct Case { float rate; int window; double averageAttackMs; int holdSamples; };

    const Case cases[] = {
        { 48000.0f, 240, 480.0, 16800 },
        { 44100.0f, 220, 441.0, 15435 },     // the attack counts samples, not milliseconds
        { 96000.0f, 480, 960.0, 33600 },
    };

    for (const auto& c : cases)
    {
        LevelMeterSource source;
        // The 300 passed here comes back as the release time of all three followers.
        source.prepare (300, c.rate);

        const auto& average = source.getAverageFollower();
        EXPECT_EQ (average.getWindowSize(), c.window) << c.rate;
        EXPECT_DOUBLE_EQ (average.getAttackTime(), c.averageAttackMs) << c.rate;
        EXPECT_DOUBLE_EQ (average.getReleaseTime(), 300.0);
        EXPECT_EQ (average.getMode(), LevelBallistics::meanAbsoluteMode);
        EXPECT_EQ (average.getHoldSamples(), 0);

        // The fast and held peaks differ only in the hold: both jump to a louder input at once
        // (attack coefficient 0) and release over 300 ms.
        for (const auto* follower : { &source.getPeakFollower(), &source.getHeldPeakFollower() })
        {
            EXPECT_EQ (follower->getMode(), LevelBallistics::peakMode);
            EXPECT_EQ (follower->getAttackCoefficient(), 0.0);
            EXPECT_DOUBLE_EQ (follower->getReleaseTime(), 300.0);
        }

        EXPECT_EQ (source.getPeakFollower().getHoldSamples(), 0);
        EXPECT_EQ (source.getHeldPeakFollower().getHoldSamples(), c.holdSamples) << c.rate;
    }
}

TEST (LevelMeterSource, ThreeValuesOfAConstantInputAndOfSilenceAfterIt)
{
    LevelMeterSource source;
    source.prepare (300, 48000.0f);

    // At 48 samples per millisecond, 0.01^(1 / samples) leaves 1% of a step once the whole time
    // has passed: 14400 samples for the 300 ms release, 23040 for the attack of 480.
    const auto release = std::pow (0.01, 1.0 / (300.0 * 48.0));
    const auto attack = std::pow (0.01, 1.0 / (480.0 * 48.0));

    // The average's window fills over 240 samples while its attack smooths the mean.
    double expectedAverage = 0.0;
    // Rebuilds the average by hand: the 240-sample window's mean climbs 0.5 / 240 per sample until
    // the window is full, while the attack smoothing closes in on that mean.
    for (int i = 1; i <= 48000; ++i)
    {
        source.pushSample (0.5f);
        const auto mean = 0.5 * juce::jmin (i, 240) / 240.0;
        expectedAverage = (expectedAverage - mean) * attack + mean;
    }

    expectValues (source.getValues(), { 0.5, expectedAverage, 0.5 }, 1.0e-9);
    EXPECT_GT (source.getValues().average, 0.4) << "a second of input brings the average near its level";

    // Silence: the peak releases at once, the held peak waits 350 ms, the average's window empties first.
    source.pushSample (0.0f);
    // The fast peak has no hold, so a single silent sample already multiplies it by the release
    // coefficient.
    EXPECT_NEAR (source.getValues().peak, 0.5 * release, 1.0e-12);
    EXPECT_EQ (source.getValues().heldPeak, 0.5);

    // Together with the sample above this makes 16800 silent samples, every one absorbed by the
    // hold.
    for (int i = 1; i < 16800; ++i)
        source.pushSample (0.0f);
    EXPECT_EQ (source.getValues().heldPeak, 0.5);

    // The 16801st silent sample is the first one the held peak releases on.
    source.pushSample (0.0f);
    EXPECT_NEAR (source.getValues().heldPeak, 0.5 * release, 1.0e-12);
}

TEST (LevelMeterSource, OutputsBelowTheFloorReadAsZero)
{
    LevelMeterSource source;
    // At 1000 Hz a 1 ms release is one sample, so each silent sample keeps 1%: 0.5, then 0.005,
    // then 0.00005.
    source.prepare (1, 1000.0f);     // release 1 ms: a one-sample 0.01 decay

    source.pushSample (0.5f);
    source.pushSample (0.0f);
    EXPECT_NEAR (source.getValues().peak, 0.005, 1.0e-12);
    source.pushSample (0.0f);
    EXPECT_EQ (source.getValues().peak, 0.0) << "0.00005 is below the floor";
    // Only the published value is floored; the follower's own state keeps decaying below the
    // floor.
    EXPECT_NEAR (source.getPeakFollower().getOutput(), 0.00005, 1.0e-12) << "the follower itself keeps decaying";
}

TEST (LevelMeterSource, BuffersFeedTheLargerMagnitudeOfTheFirstTwoChannels)
{
    // A sample's level is the larger magnitude of channels 0 and 1; mono uses channel 0 alone, and
    // a buffer with no channels leaves every value at 0.
    struct Case { const char* name; int channels; float left, right; double expectedPeak; };

    const Case cases[] = {
        { "stereo, left louder",  2, -0.9f, 0.1f,  0.9 },
        { "stereo, right louder", 2, 0.2f,  -0.6f, 0.6 },
        { "mono",                 1, -0.3f, 0.0f,  0.3 },
        { "third channel unread", 3, 0.2f,  0.1f,  0.2 },
        { "no channels",          0, 0.0f,  0.0f,  0.0 },
    };

    for (const auto& c : cases)
    {
        auto buffer = makeBuffer (c.channels, 64, c.left, c.right);
        // Channel 2 is set to full scale so that reading it would raise the peak to 1.0 and fail
        // the case.
        if (c.channels > 2)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (2), 1.0f, 64);

        LevelMeterSource fromBuffer, fromBlock;
        fromBuffer.prepare (300, 48000.0f);
        fromBlock.prepare (300, 48000.0f);

        fromBuffer.pushBuffer (buffer);
        // The AudioBlock path must give the same values as pushBuffer on the same data, within
        // 1e-12.
        fromBlock.pushSamples (juce::dsp::AudioBlock<float> (buffer));

        EXPECT_NEAR (fromBuffer.getValues().peak, c.expectedPeak, 1.0e-7) << c.name;
        EXPECT_NEAR (fromBuffer.getValues().heldPeak, c.expectedPeak, 1.0e-7) << c.name;
        expectValues (fromBlock.getValues(), fromBuffer.getValues());
    }
}

TEST (LevelMeterSource, ANaNSampleCountsAsSilenceAndAnInfiniteOneAsFullScale)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    enum Feed { byBuffer, byBlock, byChannel, bySample };
    // channel is where the bad sample goes; blockSize and feed choose how it reaches the source.
    struct Case { const char* name; int channels, channel; float sample; int blockSize; Feed feed; };

    // Blocks of 509 samples end in the one-at-a-time path; those of 512 never reach it.
    const Case cases[] = {
        { "NaN left, buffers",          2, 0, nan,       512, byBuffer },
        { "NaN right, blocks",          2, 1, nan,       509, byBlock },
        { "NaN, mono buffers",          1, 0, nan,       509, byBuffer },
        { "NaN, one channel",           2, 0, nan,       512, byChannel },
        { "NaN, one sample at a time",  1, 0, nan,       509, bySample },
        { "infinite left, blocks",      2, 0, infinity,  512, byBlock },
        { "minus infinite right",       2, 1, -infinity, 509, byBuffer },
    };

    // Durations in samples at 48000 Hz: 14400 for the 300 ms release and 16800 for the 350 ms
    // hold. The bad sample sits at index 130 of the first block.
    constexpr int releaseSamples = 300 * 48, holdSamples = 350 * 48, brokenAt = 130;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // clean gets only 0.25 and -0.25; broken gets the same blocks with one sample replaced, so
        // any difference between them comes from that sample.
        LevelMeterSource clean, broken;
        clean.prepare (300, 48000.0f);
        broken.prepare (300, 48000.0f);

        const auto push = [&c] (LevelMeterSource& source, juce::AudioBuffer<float>& buffer)
        {
            switch (c.feed)
            {
                case byBuffer:  source.pushBuffer (buffer); break;
                case byBlock:   source.pushSamples (juce::dsp::AudioBlock<float> (buffer)); break;
                case byChannel: source.pushChannel (buffer, 0); break;
                case bySample:  for (int i = 0; i < buffer.getNumSamples(); ++i) source.pushSample (buffer.getSample (0, i)); break;
            }
        };

        // Runs four blocks past hold plus release, so that the late checks below are reached
        // inside the loop.
        for (int start = 0; start < holdSamples + releaseSamples + 4 * c.blockSize; start += c.blockSize)
        {
            auto buffer = makeBuffer (c.channels, c.blockSize, 0.25f, -0.25f);
            push (clean, buffer);

            if (start == 0)
                buffer.setSample (c.channel, brokenAt, c.sample);

            push (broken, buffer);

            // since counts the samples pushed after the bad one up to the end of this block, e.g.
            // 512 - 130 = 382 after the first block.
            const auto since = start + c.blockSize - brokenAt;
            const auto expected = clean.getValues(), actual = broken.getValues();
            // No published value may become NaN or infinite, whatever the feed.
            ASSERT_TRUE (std::isfinite (actual.peak) && std::isfinite (actual.average) && std::isfinite (actual.heldPeak)) << since;

            if (std::isnan (c.sample))
            {
                // A moment of silence amid 0.25: the peaks are back by the next sample,
                // and the average, which moves 1/5000 of the way each sample, hardly dips.
                ASSERT_EQ (actual.peak, expected.peak) << since;
                ASSERT_EQ (actual.heldPeak, expected.heldPeak) << since;
                ASSERT_NEAR (actual.average, expected.average, 1.0e-4) << since;
                continue;
            }

            // Full scale, clipped: the held peak shows it for its hold, then all fade within the release time.
            if (since <= holdSamples)
            {
                // An infinite sample is clipped to 1.001, and the held peak shows exactly that for
                // its 16800-sample hold.
                ASSERT_EQ (actual.heldPeak, 1.001) << since;
            }

            if (since >= releaseSamples)
            {
                // After 14400 samples the release leaves 1% of the 1.001 - 0.25 step, about
                // 0.0075, which is inside the 0.01 bound.
                ASSERT_NEAR (actual.peak, expected.peak, 0.01) << since;
            }

            if (since >= holdSamples + releaseSamples)
            {
                // The held peak only starts releasing after its hold, hence the later bound. The
                // average's 240-sample window has long since dropped the clipped sample.
                ASSERT_NEAR (actual.heldPeak, expected.heldPeak, 0.01) << since;
                ASSERT_NEAR (actual.average, expected.average, 0.01) << since;
            }
        }
    }
}

TEST (LevelMeterSource, PushChannelFeedsOneChannelAndIgnoresOneThatIsNotThere)
{
    const auto buffer = makeBuffer (2, 32, 0.1f, -0.7f);

    // Channels -1, 2 and 5 lie outside this two-channel buffer, so nothing is pushed and even the
    // follower's output stays 0.
    for (auto channel : { -1, 2, 5 })
    {
        LevelMeterSource source;
        source.prepare (300, 48000.0f);
        source.pushChannel (buffer, channel);
        expectValues (source.getValues(), {});
        EXPECT_EQ (source.getPeakFollower().getOutput(), 0.0) << channel;
    }

    LevelMeterSource source;
    source.prepare (300, 48000.0f);
    // Channel 1 holds -0.7, and its magnitude becomes the peak.
    source.pushChannel (buffer, 1);
    EXPECT_NEAR (source.getValues().peak, 0.7, 1.0e-7);

    // An empty buffer has no channel 0, so this push is ignored and the peak does not decay.
    source.pushChannel (juce::AudioBuffer<float>(), 0);
    EXPECT_NEAR (source.getValues().peak, 0.7, 1.0e-7);
}

TEST (LevelMeterSource, SetValuesOverwritesWhatGetValuesReturns)
{
    LevelMeterSource source;
    // The braces give peak, average and held peak, in that order.
    source.setValues ({ 0.25, 0.5, 0.75 });
    expectValues (source.getValues(), { 0.25, 0.5, 0.75 });
}

TEST (LevelMeterSource, AnUnpreparedSourceStillMeasures)
{
    // There is no prepare call, yet a push still moves the peak to the louder channel's 0.4.
    LevelMeterSource source;
    source.pushBuffer (makeBuffer (2, 16, 0.4f, 0.2f));
    EXPECT_NEAR (source.getValues().peak, 0.4, 1.0e-7);
}
