/*
 * Tests LevelBallistics, a per-sample level follower. In peak mode it takes the input's magnitude;
 * in RMS or mean-absolute mode it averages a sliding window of rectified samples. It then smooths
 * that value with attack and release coefficients from one of two formulas, with an optional hold
 * after rises. The tests check the unprepared defaults, the coefficient formulas, the sizes that
 * prepare and setSampleRate derive, window clamping, step-by-step timelines, the hold, non-finite
 * input, the periodic re-summing of the window, and the clearing on mode or window changes. Most
 * run at 1000 Hz, so milliseconds equal samples.
 */
#include "widgets/meters/LevelBallistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using vesk::LevelBallistics;

namespace
{
    // At 1000 Hz one millisecond is one sample, so times read as sample counts.
    constexpr float kiloHertz = 1000.0f;

    struct Step
    {
        // The value fed to processSample and the output expected from it, compared within 1e-12.
        double input;
        double expected;
    };

    void expectTimeline (LevelBallistics& follower, const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_NEAR (follower.processSample (steps[i].input), steps[i].expected, 1.0e-12) << "sample " << i;
    }
}

TEST (LevelBallistics, AnUnpreparedFollowerPeaksAtFortyFourPointOneKiloHertzOverAWindowOfZeros)
{
    LevelBallistics follower;

    // Defaults are a 512-sample window at 44.1 kHz in peak mode, so a first sample of -0.25 reads
    // 0.25 at once.
    EXPECT_EQ (follower.getWindowSize(), 512);
    EXPECT_EQ (follower.getMode(), LevelBallistics::peakMode);
    EXPECT_EQ (follower.getHoldSamples(), 0);
    EXPECT_EQ (follower.getResumIntervalSamples(), 44100);
    EXPECT_FALSE (follower.getIsHolding());
    EXPECT_DOUBLE_EQ (follower.getSampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ (follower.processSample (-0.25), 0.25);

    for (auto mode : { LevelBallistics::rmsMode, LevelBallistics::meanAbsoluteMode })
    {
        LevelBallistics windowed;
        windowed.setMode (mode);
        // One 0.5 in a 512-sample window of zeros gives sqrt(0.25 / 512) for RMS and 0.5 / 512 for
        // the mean absolute value.
        const auto expected = mode == LevelBallistics::rmsMode ? std::sqrt (0.25 / 512.0) : 0.5 / 512.0;
        EXPECT_NEAR (windowed.processSample (0.5), expected, 1.0e-15) << "mode " << mode;
    }
}

TEST (LevelBallistics, CoefficientsCoverNinetyNinePercentOrOneTimeConstant)
{
    struct Case { int formula; double ms; double expected; };

    // Formula 0 reaches 99 percent in the given time, so the coefficient is 0.01^(1/samples);
    // formula 1 is one time constant, exp(-1/samples). A time of 0 and any other formula number
    // give 0.
    const Case cases[] = {
        { 0, 0.0, 0.0 },
        { 1, 0.0, 0.0 },
        { 0, 2.0, 0.1 },                      // 0.01 ^ (1 / 2)
        { 0, 1.0, 0.01 },
        { 1, 2.0, std::exp (-0.5) },
        { 1, 1.0, std::exp (-1.0) },
        { 2, 2.0, 0.0 },
        { -1, 2.0, 0.0 },
    };

    LevelBallistics follower;
    follower.prepare (kiloHertz, 0.0, 0.0, 0.0, LevelBallistics::peakMode);

    for (const auto& c : cases)
    {
        follower.setFormula (c.formula);
        EXPECT_NEAR (follower.calculateCoefficient (c.ms), c.expected, 1.0e-15) << "formula " << c.formula << ", " << c.ms << " ms";
    }

    LevelBallistics at44k;
    // The unprepared rate of 44100 makes 10 ms equal to 441 samples.
    EXPECT_NEAR (at44k.calculateCoefficient (10.0), std::pow (0.01, 1.0 / 441.0), 1.0e-15);
}

TEST (LevelBallistics, PrepareSizesTheWindowTheResumIntervalAndTheHold)
{
    struct Case { float rate; double holdMs; int window; int resum; int hold; };

    // The window is 5 ms, truncated and at least one sample: 44100 gives 220.5, so 220; 199 Hz
    // gives under one sample, so 1. The re-sum interval is one second of samples, and the hold is
    // rate × holdMs / 1000, e.g. 44100 × 0.35 = 15435.
    const Case cases[] = {
        { 44100.0f, 350.0, 220, 44100, 15435 },
        { 48000.0f, 350.0, 240, 48000, 16800 },
        { 96000.0f, 10.0,  480, 96000, 960 },
        { 1000.0f,  3.0,   5,   1000,  3 },
        { 199.0f,   0.0,   1,   199,   0 },      // below 200 Hz 5 ms is less than a sample
        { 8.0f,     0.0,   1,   8,     0 },
    };

    for (const auto& c : cases)
    {
        LevelBallistics follower;
        follower.prepare (c.rate, 1.0, 10.0, c.holdMs, LevelBallistics::rmsMode);
        EXPECT_EQ (follower.getWindowSize(), c.window) << c.rate;
        EXPECT_EQ (follower.getResumIntervalSamples(), c.resum) << c.rate;
        EXPECT_EQ (follower.getHoldSamples(), c.hold) << c.rate;
        EXPECT_EQ (follower.getMode(), LevelBallistics::rmsMode);
        EXPECT_TRUE (std::isfinite (follower.processSample (0.5))) << c.rate;
    }
}

TEST (LevelBallistics, SetSampleRateKeepsTimesAndMode)
{
    LevelBallistics follower;
    // Attack 2 ms, release 1 ms and hold 4 ms. At 2000 Hz these become 4, 2 and 8 samples, and the
    // 5 ms window becomes 10.
    follower.prepare (kiloHertz, 2.0, 1.0, 4.0, LevelBallistics::meanAbsoluteMode);
    follower.setSampleRate (2000.0f);

    EXPECT_EQ (follower.getMode(), LevelBallistics::meanAbsoluteMode);
    EXPECT_EQ (follower.getWindowSize(), 10);
    EXPECT_EQ (follower.getHoldSamples(), 8);
    EXPECT_NEAR (follower.getAttackCoefficient(), std::pow (0.01, 1.0 / 4.0), 1.0e-15);
    EXPECT_NEAR (follower.getReleaseCoefficient(), std::pow (0.01, 1.0 / 2.0), 1.0e-15);

    follower.setAttackTime (1.0);
    follower.setReleaseTime (0.0);
    follower.setHoldTime (1.5);
    // 1 ms at 2000 Hz is 2 samples: 0.01^(1/2) = 0.1; 1.5 ms gives a hold of 3 samples.
    EXPECT_NEAR (follower.getAttackCoefficient(), 0.1, 1.0e-15);
    EXPECT_EQ (follower.getReleaseCoefficient(), 0.0);
    EXPECT_EQ (follower.getHoldSamples(), 3);
}

TEST (LevelBallistics, AWindowOfNoSamplesStaysOneSampleLong)
{
    LevelBallistics follower;
    follower.prepare (kiloHertz, 0.0, 0.0, 0.0, LevelBallistics::meanAbsoluteMode);
    // Zero and negative sizes clamp to 1, and a one-sample mean-absolute window simply rectifies.
    follower.setWindowSize (0);
    EXPECT_EQ (follower.getWindowSize(), 1);
    expectTimeline (follower, { { 0.5, 0.5 }, { -0.25, 0.25 }, { 0.0, 0.0 } });

    follower.setWindowSize (-3);
    EXPECT_EQ (follower.getWindowSize(), 1);
}

TEST (LevelBallistics, PeakTimelinesFollowEachFormula)
{
    struct Case { const char* name; int formula; std::vector<Step> steps; };

    const auto e = [] (double x) { return std::exp (x); };
    // Attack of 2 samples gives a = e^-0.5; release of 1 sample gives r = e^-1.
    const auto a = e (-0.5), r = e (-1.0);   // formula 1: attack 2 samples, release 1 sample

    // Formula 0 has an attack coefficient of 0.1 and a release coefficient of 0.01; each step
    // computes x + (y - x) × c. That gives 0.9, 0.99, 0.999, then 0.00999 on release. The final -2
    // is clipped to 1.001 before the attack step.
    const Case cases[] = {
        { "99 percent", 0, { { 1.0, 0.9 }, { 1.0, 0.99 }, { 1.0, 0.999 }, { 0.0, 0.00999 }, { 0.0, 0.0000999 }, { -2.0, (0.0000999 - 1.001) * 0.1 + 1.001 } } },
        { "time constant", 1, { { 1.0, 1.0 - a }, { 1.0, 1.0 - a * a }, { 0.0, (1.0 - a * a) * r }, { 0.5, 0.5 - (0.5 - (1.0 - a * a) * r) * a } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LevelBallistics follower;
        follower.prepare (kiloHertz, 2.0, 1.0, 0.0, LevelBallistics::peakMode);
        follower.setFormula (c.formula);
        expectTimeline (follower, c.steps);
    }
}

TEST (LevelBallistics, ZeroTimesJumpAndAnUnknownFormulaActsAsZeroTime)
{
    for (auto formula : { 0, 7 })
    {
        LevelBallistics follower;
        // Formula 7 is unknown, so even with 2 and 5 ms set, the follower jumps just as formula 0
        // does with zero times.
        follower.prepare (kiloHertz, formula == 0 ? 0.0 : 2.0, formula == 0 ? 0.0 : 5.0, 0.0, LevelBallistics::peakMode);
        follower.setFormula (formula);
        expectTimeline (follower, { { 0.7, 0.7 }, { -0.2, 0.2 }, { 0.0, 0.0 } });
    }
}

TEST (LevelBallistics, HoldKeepsTheOutputForHoldSamplesOfFallingInputThenReleases)
{
    LevelBallistics follower;
    follower.prepare (kiloHertz, 0.0, 0.0, 10.0, LevelBallistics::peakMode);
    ASSERT_EQ (follower.getHoldSamples(), 10);

    // After a rise to 0.8, ten falling samples hold exactly 0.8; the eleventh releases, and with a
    // zero release time it drops straight to 0.1.
    follower.processSample (0.8);

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_DOUBLE_EQ (follower.processSample (0.1), 0.8) << "falling sample " << i;
        EXPECT_TRUE (follower.getIsHolding());
    }

    EXPECT_DOUBLE_EQ (follower.processSample (0.1), 0.1);
    EXPECT_FALSE (follower.getIsHolding());

    // A rise, even to an equal level, starts the hold again.
    follower.processSample (0.1);
    EXPECT_DOUBLE_EQ (follower.processSample (0.0), 0.1);
    EXPECT_TRUE (follower.getIsHolding());
}

TEST (LevelBallistics, WindowedDetectorsAverageTheLastWindowOfRectifiedSamples)
{
    struct Case { int mode; bool clip; std::vector<Step> steps; };

    const auto h = std::sqrt (0.5);

    // RMS over 4 samples: one 1 gives sqrt(1/4) = 0.5; two give sqrt(2/4); the fifth sample pushes
    // the first 1 out, leaving 0.5, and the sixth gives 0. When clipped, the 2.0 counts as 1.001.
    const Case cases[] = {
        { LevelBallistics::rmsMode, true, { { 1.0, 0.5 }, { -1.0, h }, { 0.0, h }, { 0.0, h }, { 0.0, 0.5 }, { 0.0, 0.0 } } },
        { LevelBallistics::meanAbsoluteMode, true, { { -0.5, 0.125 }, { 1.0, 0.375 }, { 2.0, (0.5 + 1.0 + 1.001) / 4.0 } } },
        { LevelBallistics::meanAbsoluteMode, false, { { -0.5, 0.125 }, { 1.0, 0.375 }, { 2.0, 3.5 / 4.0 } } },
    };

    for (const auto& c : cases)
    {
        LevelBallistics follower;
        follower.prepare (kiloHertz, 0.0, 0.0, 0.0, c.mode);
        follower.setClipInput (c.clip);
        follower.setWindowSize (4);
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << (c.clip ? " clipped" : " unclipped"));
        expectTimeline (follower, c.steps);
    }
}

TEST (LevelBallistics, ANaNCountsAsSilenceAndAnInfiniteInputAsTheCeiling)
{
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto largest = (double) std::numeric_limits<float>::max();
    struct Case { int mode; bool clip; double input, expected; };

    // A window of 4 that holds a 0.5 before the input; the output jumps up and falls by 0.01 a sample.
    const Case cases[] = {
        { LevelBallistics::peakMode,         true,  nan,       0.005 },
        { LevelBallistics::peakMode,         true,  -infinity, 1.001 },
        { LevelBallistics::peakMode,         false, nan,       0.005 },
        { LevelBallistics::peakMode,         false, infinity,  largest },
        { LevelBallistics::meanAbsoluteMode, true,  nan,       0.125 },
        { LevelBallistics::meanAbsoluteMode, true,  infinity,  (0.5 + 1.001) / 4.0 },
        { LevelBallistics::meanAbsoluteMode, false, -infinity, largest / 4.0 },
        { LevelBallistics::rmsMode,          false, nan,       0.25 },
        { LevelBallistics::rmsMode,          false, infinity,  largest / 2.0 },
    };

    for (const auto& c : cases)
    {
        LevelBallistics follower;
        follower.prepare (kiloHertz, 0.0, 1.0, 0.0, c.mode);
        follower.setClipInput (c.clip);
        follower.setWindowSize (4);
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << (c.clip ? " clipped, " : " unclipped, ") << c.input);

        follower.processSample (0.5);
        // With a release of 1 ms (coefficient 0.01), a NaN read as silence takes the peak from 0.5
        // to 0.005. A clipped infinity becomes 1.001, and an unclipped one becomes the largest
        // float. In the windowed modes, NaN leaves the 0.5 alone in the window: 0.125 for the mean
        // and sqrt(0.25 / 4) = 0.25 for RMS.
        EXPECT_DOUBLE_EQ (follower.processSample (c.input), c.expected);

        // Sixty zeros flush the window and decay the output. Staying finite, falling below 1e-9
        // and then reading as a fresh follower show that no part of the huge value stays in the
        // running sum.
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE (std::isfinite (follower.processSample (0.0))) << "sample " << i;

        EXPECT_LT (follower.getOutput(), 1.0e-9);

        // As a fresh follower would read it.
        const auto fresh = c.mode == LevelBallistics::peakMode ? 0.5 : c.mode == LevelBallistics::rmsMode ? 0.25 : 0.125;
        EXPECT_NEAR (follower.processSample (0.5), fresh, 1.0e-12);
    }
}

TEST (LevelBallistics, TheRunningSumIsRecomputedExactlyOnceTheIntervalIsExceeded)
{
    LevelBallistics follower;
    follower.prepare (kiloHertz, 0.0, 0.0, 0.0, LevelBallistics::meanAbsoluteMode);
    follower.setClipInput (false);
    follower.setWindowSize (4);
    ASSERT_EQ (follower.getResumIntervalSamples(), 1000);

    // Ones added next to 1e20 are lost to rounding: the running sum drifts.
    follower.processSample (1.0e20);
    for (int i = 2; i <= 1000; ++i)
        follower.processSample (1.0);

    EXPECT_DOUBLE_EQ (follower.getOutput(), 0.25);
    EXPECT_DOUBLE_EQ (follower.processSample (1.0), 1.0) << "sample 1001 re-sums the window";
}

TEST (LevelBallistics, ModeAndWindowChangesClearTheWindow)
{
    LevelBallistics follower;
    follower.prepare (kiloHertz, 0.0, 0.0, 0.0, LevelBallistics::meanAbsoluteMode);
    follower.setWindowSize (2);
    follower.processSample (1.0);
    follower.processSample (1.0);

    // Setting the mode it already has still clears the window, so a following 0 reads 0.
    follower.setMode (LevelBallistics::meanAbsoluteMode);
    EXPECT_DOUBLE_EQ (follower.processSample (0.0), 0.0);

    follower.processSample (1.0);
    // Resizing the window clears it too.
    follower.setWindowSize (4);
    EXPECT_DOUBLE_EQ (follower.processSample (0.0), 0.0);

    // reset sets the output back to 0.
    follower.reset();
    EXPECT_EQ (follower.getOutput(), 0.0);
}
