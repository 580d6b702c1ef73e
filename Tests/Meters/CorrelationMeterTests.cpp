/*
 * Tests CorrelationMeterSource, which turns stereo blocks into a windowed correlation reading, and
 * CorrelationMeter, the widget that draws that reading. On the source side, the tests check the
 * window length taken from the sample rate, the linear half-second ramp toward each window's
 * result, the readings for typical channel pairs, and the handling of non-finite samples,
 * near-silence, mono, empty and unprepared input, and a second prepare. Most source tests prepare
 * at 1000 Hz, which gives a window of 9 samples and a ramp of 500. On the widget side, a fixture
 * feeds the source, calls tickTimer so the meter picks up the value, renders through
 * TestLookAndFeel, and compares pixels against the look-and-feel colours.
 */
#include "GuiTestSupport.h"
#include "widgets/meters/CorrelationMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrune::test;
using vesk::CorrelationMeter;
using vesk::CorrelationMeterSource;

namespace
{
    // A sine on the left and the right scaled by a factor: factor -1 is out of phase.
    juce::AudioBuffer<float> makeStereoSine (int samples, float rightFactor, int startSample = 0)
    {
        juce::AudioBuffer<float> buffer (2, samples);

        for (int i = 0; i < samples; ++i)
        {
            // A step of 0.05 rad per sample at amplitude 0.5; startSample keeps the phase
            // continuous when a signal is built from successive blocks.
            const auto x = 0.5f * std::sin (0.05f * (float) (startSample + i));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, rightFactor * x);
        }

        return buffer;
    }

    // Nine-sample periods whose products cancel exactly: a correlation of exactly 0.
    juce::AudioBuffer<float> makeOrthogonalPair (int samples)
    {
        // Over one period, the sum of left times right is 0.25 - 0.25 + 0.25 - 0.25 = 0. The five
        // trailing zeros pad the period to 9, the window length at 1000 Hz, so every window holds
        // exactly one whole period.
        const float left[] = { 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        const float right[] = { 0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        juce::AudioBuffer<float> buffer (2, samples);

        for (int i = 0; i < samples; ++i)
        {
            buffer.setSample (0, i, left[i % 9]);
            buffer.setSample (1, i, right[i % 9]);
        }

        return buffer;
    }

    // A fresh source each call; 1000 samples covers the 9-sample first window plus the 500-sample
    // ramp, so the result read here is the settled value.
    float correlationAfter (float rightFactor, int samples)
    {
        CorrelationMeterSource source;
        source.prepare (1000.0);          // a window of 9 samples, a ramp of 500
        source.processBlock (makeStereoSine (samples, rightFactor));
        return source.getValue();
    }
}

TEST (CorrelationMeterSource, TheWindowIsTenMillisecondsInSinglePrecision)
{
    struct Case { double rate; int window; };
    // Each expected length is one below rate / 100 (44100 gives 440, 1000 gives 9), which matches
    // the single-precision ten milliseconds named by the test.
    const Case cases[] = { { 44100.0, 440 }, { 48000.0, 479 }, { 96000.0, 959 }, { 1000.0, 9 } };

    for (const auto& c : cases)
    {
        CorrelationMeterSource source;
        source.prepare (c.rate);
        EXPECT_EQ (source.getWindowLength(), c.window) << c.rate;
        // Before any input the reading starts at +1.
        EXPECT_EQ (source.getValue(), 1.0f);
    }
}

TEST (CorrelationMeterSource, EachWindowsResultIsReachedByALinearHalfSecondRamp)
{
    CorrelationMeterSource source;
    source.prepare (1000.0);
    ASSERT_EQ (source.getWindowLength(), 9);

    // Out of phase: the ramp from +1 to -1 starts at the ninth sample and takes 500.
    struct Step { int samplesSoFar; float expected; };
    // The first window completes at sample 9, and the reading then moves 2 / 500 per sample from
    // +1 toward -1. After 258 samples, 250 steps give 0; after 508 samples it reaches -1 and stays
    // there.
    const Step steps[] = { { 8, 1.0f }, { 9, 1.0f - 2.0f / 500.0f }, { 258, 0.0f }, { 507, -1.0f + 2.0f / 500.0f },
                           { 508, -1.0f }, { 2000, -1.0f } };

    int pushed = 0;
    for (const auto& step : steps)
    {
        // Block sizes of 8, 1, 249, 249, 1 and 1492 continue the same sine, so the ramp must not
        // depend on where blocks split.
        source.processBlock (makeStereoSine (step.samplesSoFar - pushed, -1.0f, pushed));
        pushed = step.samplesSoFar;
        EXPECT_NEAR (source.getValue(), step.expected, 1.0e-4f) << "after " << step.samplesSoFar << " samples";
    }
}

TEST (CorrelationMeterSource, CorrelationOfTypicalPairs)
{
    struct Case { const char* name; float rightFactor; float expected; };

    const Case cases[] = {
        { "identical",   1.0f,  1.0f },
        { "inverted",    -1.0f, -1.0f },
        { "scaled",      0.25f, 1.0f },
        { "silent right", 0.0f, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (correlationAfter (c.rightFactor, 1000), c.expected, 1.0e-5f) << c.name;

    CorrelationMeterSource source;
    source.prepare (1000.0);
    source.processBlock (makeOrthogonalPair (1000));
    // Exact equality holds because the products cancel with no rounding.
    EXPECT_EQ (source.getValue(), 0.0f) << "orthogonal channels";
}

TEST (CorrelationMeterSource, AWindowWithAnInfiniteOrNaNSampleLeavesTheReadingGlidingOn)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    struct Case { const char* name; int channel; float sample; };

    const Case cases[] = {
        { "infinite left", 0, infinity }, { "minus infinite right", 1, -infinity },
        { "NaN left", 0, std::numeric_limits<float>::quiet_NaN() }, { "NaN right", 1, std::numeric_limits<float>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        // Out of phase: the reading glides from +1 to -1 from the ninth sample on.
        CorrelationMeterSource clean, broken;
        clean.prepare (1000.0);
        broken.prepare (1000.0);

        // Forty blocks of 50 samples. The two sources get identical input except for one sample at
        // index 120 in the broken copy.
        for (int start = 0; start < 2000; start += 50)
        {
            auto buffer = makeStereoSine (50, -1.0f, start);
            clean.processBlock (buffer);

            if (start == 100)
                buffer.setSample (c.channel, 20, c.sample);

            broken.processBlock (buffer);
            // Exact equality after every block means the window that holds the bad sample changes
            // neither the reading nor the course of its ramp.
            ASSERT_EQ (broken.getValue(), clean.getValue()) << c.name << ", after " << start + 50 << " samples";
        }

        EXPECT_EQ (broken.getValue(), -1.0f) << c.name;
    }
}

TEST (CorrelationMeterSource, SamplesBelowTheNoiseFloorCountAsSilence)
{
    // A right channel of -0.00009 against a loud left: silent, so in phase, not -1.
    CorrelationMeterSource source;
    source.prepare (1000.0);
    juce::AudioBuffer<float> buffer (2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        buffer.setSample (0, i, 0.5f);
        buffer.setSample (1, i, -0.00009f);
    }
    source.processBlock (buffer);
    // Without the floor, 0.5 against -0.00009 would correlate at -1; below it the right channel
    // counts as silence, which reads +1.
    EXPECT_EQ (source.getValue(), 1.0f);
}

TEST (CorrelationMeterSource, MonoCountsAsIdenticalChannelsAndNoChannelsAsNothing)
{
    CorrelationMeterSource source;
    source.prepare (1000.0);
    source.processBlock (makeStereoSine (1000, -1.0f));
    ASSERT_NEAR (source.getValue(), -1.0f, 1.0e-5f);

    // A one-channel buffer counts as two identical channels, so the reading ramps back from -1 to
    // +1 within the 1000 samples.
    juce::AudioBuffer<float> mono (1, 1000);
    for (int i = 0; i < 1000; ++i)
        mono.setSample (0, i, std::sin (0.05f * (float) i));
    source.processBlock (mono);
    EXPECT_NEAR (source.getValue(), 1.0f, 1.0e-5f);

    // Buffers with no channels or no samples leave the reading where it was.
    source.processBlock (juce::AudioBuffer<float> (0, 64));
    source.processBlock (juce::AudioBuffer<float> (2, 0));
    EXPECT_NEAR (source.getValue(), 1.0f, 1.0e-5f);
}

TEST (CorrelationMeterSource, AnUnpreparedSourceIgnoresInputAndAPrepareRestartsTheWindow)
{
    CorrelationMeterSource unprepared;
    unprepared.processBlock (makeStereoSine (100, -1.0f));
    // An unprepared source keeps its initial reading of +1 and a window length of 0.
    EXPECT_EQ (unprepared.getValue(), 1.0f);
    EXPECT_EQ (unprepared.getWindowLength(), 0);

    // Half-way through a long window, a shorter one must not leave the write position behind it.
    CorrelationMeterSource source;
    // At 48000 Hz the window is 479 samples, so 400 samples leave the write position at 400, well
    // past the 9-sample window the second prepare sets.
    source.prepare (48000.0);
    source.processBlock (makeStereoSine (400, 1.0f));
    source.prepare (1000.0);
    source.processBlock (makeStereoSine (2000, -1.0f));
    EXPECT_EQ (source.getWindowLength(), 9);
    EXPECT_NEAR (source.getValue(), -1.0f, 1.0e-5f);
}

//==============================================================================
namespace
{
    // The colours are looked up once from TestLookAndFeel and compared against rendered pixels.
    const auto correlationBackground = TestLookAndFeel::colourFor (CorrelationMeter::backgroundColourId);
    const auto text = TestLookAndFeel::colourFor (CorrelationMeter::textColourId);
    const auto inPhase = TestLookAndFeel::colourFor (CorrelationMeter::inPhaseColourId);
    const auto outOfPhase = TestLookAndFeel::colourFor (CorrelationMeter::outOfPhaseColourId);
    const auto middle = TestLookAndFeel::colourFor (CorrelationMeter::middleColourId);

    struct CorrelationMeterTest : ::testing::Test
    {
        CorrelationMeterTest()
        {
            source.prepare (1000.0);
            meter.setLookAndFeel (&lookAndFeel);
            // At a width of 202, the marker positions are (value + 1) × 100, so 0 to 200 covers -1
            // to +1 and leaves 2 pixels for the marker's own width.
            meter.setSize (202, 40);
        }

        // Detaches the look and feel in the destructor body, so the meter no longer refers to it
        // when the members are destroyed.
        ~CorrelationMeterTest() override { meter.setLookAndFeel (nullptr); }

        void showCorrelation (float rightFactor)
        {
            // 1000 samples lets the 500-sample ramp finish; tickTimer makes the meter read the
            // source as its timer would.
            source.processBlock (makeStereoSine (1000, rightFactor));
            tickTimer (meter);
        }

        TestLookAndFeel lookAndFeel;
        CorrelationMeterSource source;
        // Declared after source, so the source it refers to is constructed first.
        CorrelationMeter meter { source };
    };
}

TEST_F (CorrelationMeterTest, MarkerSitsAtZeroHundredAndTwoHundredOnAMeterTwoHundredAndTwoWide)
{
    EXPECT_EQ (meter.getMarkerX (-1.0f), 0);
    EXPECT_EQ (meter.getMarkerX (0.0f), 100);
    EXPECT_EQ (meter.getMarkerX (1.0f), 200);
    EXPECT_TRUE (meter.isOpaque());
    // 33 ms, about 30 repaints a second.
    EXPECT_EQ (meter.getTimerInterval(), 33);
}

TEST_F (CorrelationMeterTest, DrawsTheGradientBarZeroMarkAndValueMarker)
{
    showCorrelation (-1.0f);
    const auto image = renderAndSave (meter, "out-of-phase");

    // Marker: a two-pixel outline from x 0, rows 0 to 13.
    EXPECT_EQ (pixelAt (image, 0, 0), text);
    EXPECT_EQ (pixelAt (image, 1, 0), text);
    EXPECT_EQ (pixelAt (image, 0, 13), text);
    EXPECT_EQ (pixelAt (image, 2, 0), correlationBackground);

    // Bar from row 2 to row 11: out of phase on the left, the middle colour at the centre, in phase on the right.
    EXPECT_EQ (pixelAt (image, 150, 1), correlationBackground);
    EXPECT_EQ (pixelAt (image, 150, 12), correlationBackground);

    // A reference gradient across the full 202 pixels, sampled at pixel centres, (x + 0.5) / 202,
    // and compared within a tolerance of 3.
    juce::ColourGradient gradient (outOfPhase, 0.0f, 0.0f, inPhase, 202.0f, 0.0f, false);
    gradient.addColour (0.5, middle);

    for (auto x : { 3, 50, 97, 105, 150, 199 })
    {
        const auto expected = gradient.getColourAtPosition ((x + 0.5) / 202.0);
        EXPECT_TRUE (isNear (pixelAt (image, x, 6), expected, 3)) << x << ": " << pixelAt (image, x, 6).toString() << " against " << expected.toString();
    }

    // The zero mark at x 101 covers half of columns 100 and 101.
    for (auto x : { 100, 101 })
        EXPECT_FALSE (isNear (pixelAt (image, x, 6), gradient.getColourAtPosition ((x + 0.5) / 202.0), 10)) << x;
}

TEST_F (CorrelationMeterTest, MarkerMovesWithTheValue)
{
    showCorrelation (1.0f);
    auto image = renderAndSave (meter, "in-phase");
    EXPECT_EQ (pixelAt (image, 200, 0), text);
    EXPECT_EQ (pixelAt (image, 201, 0), text);
    EXPECT_EQ (pixelAt (image, 0, 0), correlationBackground);

    // A second meter, whose source is fed the orthogonal pair for a reading of exactly 0. It
    // shares the fixture's look and feel and detaches from it before the end of the test.
    CorrelationMeterSource orthogonal;
    CorrelationMeter zero (orthogonal);
    zero.setLookAndFeel (&lookAndFeel);
    zero.setSize (202, 40);
    orthogonal.prepare (1000.0);
    orthogonal.processBlock (makeOrthogonalPair (1000));
    tickTimer (zero);
    image = renderAndSave (zero, "zero");
    // A value of 0 puts the marker at x 100, covering columns 100 and 101, with column 99 left as
    // background.
    EXPECT_EQ (pixelAt (image, 100, 0), text);
    EXPECT_EQ (pixelAt (image, 101, 13), text);
    EXPECT_EQ (pixelAt (image, 99, 0), correlationBackground);
    zero.setLookAndFeel (nullptr);
}

TEST_F (CorrelationMeterTest, ADisabledMeterDrawsOnlyDarkerLabels)
{
    showCorrelation (-1.0f);
    meter.setEnabled (false);
    const auto image = renderAndSave (meter);

    // Disabled, the meter draws neither the marker nor the bar at any of these points.
    for (auto x : { 0, 1, 50, 101, 150, 200 })
        for (auto y : { 0, 6, 13 })
            EXPECT_EQ (pixelAt (image, x, y), correlationBackground) << x << ", " << y;

    // The labels are drawn, never in the bright text colour.
    bool labelSeen = false;
    // Rows 14 to 39 lie below the bar, where the labels go; each pixel there must be either
    // background or a label colour other than the enabled text colour.
    for (int y = 14; y < 40; ++y)
        for (int x = 0; x < 202; ++x)
        {
            labelSeen = labelSeen || pixelAt (image, x, y) != correlationBackground;
            ASSERT_NE (pixelAt (image, x, y), text) << x << ", " << y;
        }

    EXPECT_TRUE (labelSeen);
}
