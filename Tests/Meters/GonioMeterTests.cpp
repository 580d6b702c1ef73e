/*
 * Tests GonioMeterSource, which rotates left/right sample pairs into screen points and keeps one
 * second of them in a ring, and GonioMeter, which turns that ring into a density map and draws it
 * with guide lines. The source tests cover the rotation formula, the ring's size and wrapping
 * write position, the scaling of each block by the peak of the ring before it, the peak's hold and
 * linear fall, broken and subnormal samples, and mono, empty and unprepared input. Most tests
 * prepare at 100 Hz, so the ring holds 100 points and a 10-sample block is a tenth of a second.
 * The widget tests call tickTimer to pull the ring into the meter before reading densities or
 * rendering pixels.
 */
#include "GuiTestSupport.h"
#include "widgets/meters/GonioMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrune::test;
using vesk::GonioMeter;
using vesk::GonioMeterSource;

namespace
{
    // Fills channel 0 with left and channel 1 with right only where those channels exist, so one
    // channel gives a mono buffer and zero channels an empty one.
    juce::AudioBuffer<float> makeConstant (int channels, int samples, float left, float right)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        if (channels > 0)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, samples);
        if (channels > 1)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, samples);
        return buffer;
    }

    constexpr float root2 = juce::MathConstants<float>::sqrt2;
}

TEST (GonioMeterSource, RotationTurnsMonoUprightAndTheChannelsOntoTheUpperDiagonals)
{
    struct Case { float left, right, x, y; };

    // Negative y is up on screen: L = R = 1 maps to (0, -√2), and opposite signs lie on the
    // horizontal axis.
    const Case cases[] = {
        { 0.0f,  0.0f,  0.0f,     0.0f },
        { 1.0f,  0.0f,  -0.7071f, -0.7071f },     // left alone: up-left on screen
        { 0.0f,  1.0f,  0.7071f,  -0.7071f },     // right alone: up-right
        { 1.0f,  1.0f,  0.0f,     -1.4142f },     // mono: straight up
        { -1.0f, -1.0f, 0.0f,     1.4142f },
        { -1.0f, 0.0f,  0.7071f,  0.7071f },
        { 0.0f,  -1.0f, -0.7071f, 0.7071f },
        { 1.0f,  -1.0f, -1.4142f, 0.0f },         // out of phase: sideways
    };

    for (const auto& c : cases)
    {
        const auto p = GonioMeterSource::rotateSample (c.left, c.right);
        EXPECT_NEAR (p.x, c.x, 1.0e-4f) << c.left << ", " << c.right;
        EXPECT_NEAR (p.y, c.y, 1.0e-4f) << c.left << ", " << c.right;
    }

    // Every quadrant agrees with ((R - L) / sqrt 2, -(L + R) / sqrt 2).
    for (float left = -1.0f; left <= 1.0f; left += 0.125f)
        for (float right = -1.0f; right <= 1.0f; right += 0.125f)
        {
            const auto p = GonioMeterSource::rotateSample (left, right);
            ASSERT_NEAR (p.x, (right - left) / root2, 1.0e-5f) << left << ", " << right;
            ASSERT_NEAR (p.y, -(left + right) / root2, 1.0e-5f) << left << ", " << right;
        }
}

TEST (GonioMeterSource, HoldsOneSecondOfPointsAndWrapsItsWritePosition)
{
    GonioMeterSource source;
    // Unprepared, the ring is empty and the peak and its counter are zero.
    EXPECT_EQ (source.getRingSize(), 0);
    EXPECT_EQ (source.getPeakLevel(), 0.0f);
    EXPECT_EQ (source.getSamplesSincePeak(), 0);

    source.prepare (44100.0);
    EXPECT_EQ (source.getRingSize(), 44100);

    // A second prepare replaces the ring with one of 100 points.
    source.prepare (100.0);
    juce::Array<juce::Point<float>> points;
    // getPoints returns the write position and fills the array to the ring size, unwritten entries
    // included.
    EXPECT_EQ (source.getPoints (points), 0);
    EXPECT_EQ (points.size(), 100);

    source.processBlock (makeConstant (2, 60, 0.5f, 0.5f));
    EXPECT_EQ (source.getPoints (points), 60);
    source.processBlock (makeConstant (2, 45, 0.5f, 0.5f));
    // 60 + 45 = 105 points wrap to a write position of 5.
    EXPECT_EQ (source.getPoints (points), 5);
    EXPECT_EQ (points.size(), 100);
}

TEST (GonioMeterSource, PointsAreDividedByThePeakOfTheRingBeforeTheirBlock)
{
    GonioMeterSource source;
    source.prepare (100.0);
    juce::Array<juce::Point<float>> points;

    // The first block meets a ring of zeros: peak 0, points kept as they are.
    source.processBlock (makeConstant (2, 10, 0.5f, 0.5f));
    source.getPoints (points);
    EXPECT_EQ (source.getPeakLevel(), 0.0f);
    EXPECT_NEAR (points[0].y, -0.5f * root2, 1.0e-6f);
    EXPECT_NEAR (points[9].x, 0.0f, 1.0e-6f);
    // Index 10 has not been written yet and still holds the zero point.
    EXPECT_EQ (points[10], juce::Point<float>());

    source.processBlock (makeConstant (2, 10, 0.25f, 0.25f));
    source.getPoints (points);
    // The peak is now 0.5√2, the size of the first block's points. The new mono 0.25 points lie at
    // y = -0.5 / √2, and dividing by 0.5√2 gives -0.5.
    EXPECT_NEAR (source.getPeakLevel(), 0.5f * root2, 1.0e-6f);
    EXPECT_NEAR (points[10].y, -0.5f, 1.0e-6f);
    // Points already in the ring are not rescaled when the peak changes.
    EXPECT_NEAR (points[0].y, -0.5f * root2, 1.0e-6f) << "older points keep their scale";
}

TEST (GonioMeterSource, ThePeakFallsOnceItsPointsHaveLeftTheRing)
{
    GonioMeterSource source;
    source.prepare (100.0);
    source.processBlock (makeConstant (2, 10, 0.5f, 0.5f));
    source.processBlock (makeConstant (2, 10, 0.25f, 0.25f));

    // Blocks of 10 silent samples; the 0.5 points leave the ring with block 11, the 0.25 ones with block 12.
    const auto loud = 0.5f * root2;
    // At 100 Hz, a 10-sample block is a tenth of a second, so the peak falls by decayPerSecond /
    // 10 per block once it is falling.
    const auto step = 10.0f / 100.0f * GonioMeterSource::decayPerSecond;
    struct Step { int block; float peak; };
    // The 100-point ring holds ten blocks. The peak holds while the loud points remain, falls by
    // one step at block 12, and the test expects it to reach 0 by block 19 and stay there.
    const Step steps[] = { { 3, loud }, { 11, loud }, { 12, loud - step }, { 13, loud - 2 * step },
                           { 18, loud - 7 * step }, { 19, 0.0f }, { 25, 0.0f } };

    // Starts at 2 because two blocks have already been pushed.
    int block = 2;
    for (const auto& s : steps)
    {
        while (block < s.block)
        {
            source.processBlock (makeConstant (2, 10, 0.0f, 0.0f));
            ++block;
        }

        EXPECT_NEAR (source.getPeakLevel(), s.peak, 1.0e-5f) << "after block " << s.block;
    }
}

TEST (GonioMeterSource, ADecayingPeakAboveTwoDropsToZero)
{
    GonioMeterSource source;
    source.prepare (100.0);
    source.processBlock (makeConstant (2, 10, 1.5f, 1.5f));     // points 2.12 from the centre

    for (int block = 2; block <= 11; ++block)
        source.processBlock (makeConstant (2, 10, 0.0f, 0.0f));

    // After eleven blocks the 1.5 points have only just left the ring, so the peak still holds at
    // about 2.12.
    EXPECT_NEAR (source.getPeakLevel(), 1.5f * root2, 1.0e-5f);

    source.processBlock (makeConstant (2, 10, 0.0f, 0.0f));
    EXPECT_EQ (source.getPeakLevel(), 0.0f) << "2.02 after the fall is above 2";
}

TEST (GonioMeterSource, BrokenSamplesArePlottedAtTheCentreAndLeaveThePeakAlone)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    constexpr auto largest = std::numeric_limits<float>::max();
    struct Case { const char* name; float left, right; };

    const Case cases[] = {
        { "infinite left", infinity, 0.5f }, { "minus infinite right", 0.5f, -infinity },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.5f }, { "two largest floats", largest, largest },
    };

    for (const auto& c : cases)
    {
        GonioMeterSource source;
        source.prepare (100.0);
        source.processBlock (makeConstant (2, 10, 0.5f, 0.5f));

        // The broken sample is at index 4 of the second block, so it lands at ring position 14.
        auto broken = makeConstant (2, 10, 0.5f, 0.5f);
        broken.setSample (0, 4, c.left);
        broken.setSample (1, 4, c.right);
        source.processBlock (broken);

        // A second of blocks after it, while the broken point is in the ring and after it has left.
        juce::Array<juce::Point<float>> points;

        for (int block = 0; block < 12; ++block)
        {
            source.processBlock (makeConstant (2, 10, 0.5f, 0.5f));
            source.getPoints (points);
            EXPECT_NEAR (source.getPeakLevel(), 0.5f * root2, 1.0e-6f) << c.name << ", block " << block;
            // Loop block b writes positions (20 + 10b) mod 100, so position 14 is overwritten at b
            // = 9. Until then it must hold the centre point; after that it holds a fresh 0.5 mono
            // point divided by the 0.5√2 peak, which is (0, -1).
            const auto expected = block < 9 ? juce::Point<float>() : juce::Point<float> (0.0f, -1.0f);
            EXPECT_LT (points[14].getDistanceFrom (expected), 1.0e-6f) << c.name << ", block " << block << ": " << points[14].toString();

            // No broken sample may leave any non-finite coordinate in the ring.
            for (const auto& p : points)
                ASSERT_TRUE (std::isfinite (p.x) && std::isfinite (p.y)) << c.name << ", block " << block;
        }
    }
}

TEST (GonioMeterSource, APeakTooSmallToDivideByLeavesThePointsAsTheyAre)
{
    // Below about 2.9e-39 a peak's reciprocal overflows a float; such samples are
    // subnormal, and the output of decaying filters often is.
    struct Case { float level; bool kept; };
    // 1e-39 is subnormal and its peak's reciprocal would overflow, so those points stay unscaled;
    // 1e-37 is normal, so the second block is divided by the first block's peak down to (0, -1).
    const Case cases[] = { { 1.0e-39f, true }, { 1.0e-37f, false } };

    for (const auto& c : cases)
    {
        GonioMeterSource source;
        source.prepare (100.0);
        source.processBlock (makeConstant (2, 10, c.level, c.level));
        source.processBlock (makeConstant (2, 10, c.level, c.level));
        // The first block leaves a nonzero peak, which the second block's points are measured
        // against.
        EXPECT_GT (source.getPeakLevel(), 0.0f) << c.level;

        juce::Array<juce::Point<float>> points;
        source.getPoints (points);

        for (const auto& p : points)
            ASSERT_TRUE (std::isfinite (p.x) && std::isfinite (p.y)) << c.level << ": " << p.toString();

        // Index 10 is the first point of the second block, the one scaled by the first block's
        // peak.
        const auto expected = c.kept ? GonioMeterSource::rotateSample (c.level, c.level) : juce::Point<float> (0.0f, -1.0f);
        EXPECT_EQ (points[10].x, 0.0f) << c.level;
        EXPECT_NEAR (points[10].y, expected.y, std::abs (expected.y) * 1.0e-5f) << c.level;
    }
}

TEST (GonioMeterSource, UpdatePeakTakesThePeakStepAlone)
{
    GonioMeterSource source;
    source.prepare (100.0);
    // Left 0 and right 0.5 rotate to (0.354, -0.354). The expected peak of 0.5 / √2 is the size of
    // a coordinate, not the point's distance of 0.5 from the centre.
    source.processBlock (makeConstant (2, 10, 0.0f, 0.5f));
    EXPECT_EQ (source.getSamplesSincePeak(), 10);

    // processBlock leaves 10 samples counted since the last peak; updatePeak (10) takes the peak
    // on its own and resets that count.
    source.updatePeak (10);
    EXPECT_NEAR (source.getPeakLevel(), 0.5f / root2, 1.0e-6f);
    EXPECT_EQ (source.getSamplesSincePeak(), 0);
}

TEST (GonioMeterSource, MonoStandsUprightAndEmptyOrUnpreparedInputIsIgnored)
{
    GonioMeterSource source;
    source.processBlock (makeConstant (2, 10, 0.5f, 0.5f));
    // An unprepared source ignores the block entirely, so not even the sample counter moves.
    EXPECT_EQ (source.getSamplesSincePeak(), 0) << "unprepared";

    source.prepare (100.0);
    // With one channel, the left serves for both, so the points stand upright at x 0.
    source.processBlock (makeConstant (1, 10, 0.5f, 0.0f));
    juce::Array<juce::Point<float>> points;
    EXPECT_EQ (source.getPoints (points), 10);
    EXPECT_NEAR (points[3].x, 0.0f, 1.0e-6f);
    EXPECT_NEAR (points[3].y, -0.5f * root2, 1.0e-6f);

    // Empty inputs leave the write position at 10.
    source.processBlock (juce::AudioBuffer<float> (0, 10));
    source.processBlock (juce::AudioBuffer<float> (2, 0));
    EXPECT_EQ (source.getPoints (points), 10);
}

//==============================================================================
namespace
{
    const auto gonioBackground = TestLookAndFeel::colourFor (GonioMeter::backgroundColourId);
    const auto trace = TestLookAndFeel::colourFor (GonioMeter::traceColourId);
    const auto guide = TestLookAndFeel::colourFor (GonioMeter::guideColourId);

    struct GonioMeterTest : ::testing::Test
    {
        GonioMeterTest()
        {
            // 100 Hz gives the ring 100 points.
            source.prepare (100.0);
            meter.setLookAndFeel (&lookAndFeel);
        }

        ~GonioMeterTest() override { meter.setLookAndFeel (nullptr); }

        // Ten mono samples of a level: on the centre line, below the centre when negative.
        void showMono (float level)
        {
            source.processBlock (makeConstant (2, 10, level, level));
            tickTimer (meter);
        }

        TestLookAndFeel lookAndFeel;
        GonioMeterSource source;
        GonioMeter meter { source };
    };

    // Ring of 100 read from position 10: the block's points are the newest, i = 90 to 99.
    constexpr float newestTen = (90 + 91 + 92 + 93 + 94 + 95 + 96 + 97 + 98 + 99) / 100.0f * 0.5f;
    // The other 90 ring entries are zeros weighted 0 to 89. Their sum, 89 × 90 / 2 = 4005, times
    // 0.5 / 100 gives 20.025, all of it on the centre pixel.
    constexpr float oldestNinety = 89.0f * 90.0f / 2.0f / 100.0f * 0.5f;
}

TEST_F (GonioMeterTest, NewerPointsAddMoreBrightness)
{
    meter.setSize (100, 100);
    showMono (-0.1f);           // y = 49.5 + 49.5 * 0.1414 = 56.5

    EXPECT_NEAR (meter.getDensity (49, 56), newestTen, 1.0e-4f);
    EXPECT_NEAR (meter.getDensity (49, 49), oldestNinety, 1.0e-4f) << "the ring's unused zeros sit at the centre";
    EXPECT_EQ (meter.getDensity (49, 57), 0.0f);
    // A pixel outside the plot reads as 0.
    EXPECT_EQ (meter.getDensity (-1, 0), 0.0f);
    EXPECT_EQ (meter.getTimerInterval(), 33);
    EXPECT_TRUE (meter.isOpaque());
}

TEST_F (GonioMeterTest, ThePlotIsASquareOfTheWidthAnchoredAtTheTop)
{
    struct Case { int w, h; float level; bool plotted; int row; };

    const Case cases[] = {
        { 100, 60,  -0.1f,  true,  56 },       // 49.5 + 7.0
        { 100, 60,  -0.14f, false, 0 },        // 59.3 is past the last row
        { 60,  100, -0.1f,  true,  33 },       // 29.5 + 4.17: the height follows the width
    };

    for (const auto& c : cases)
    {
        GonioMeterSource caseSource;
        caseSource.prepare (100.0);
        GonioMeter caseMeter (caseSource);
        caseMeter.setSize (c.w, c.h);
        caseSource.processBlock (makeConstant (2, 10, c.level, c.level));
        tickTimer (caseMeter);

        float total = 0.0f;
        for (int x = 0; x < c.w; ++x)
            for (int y = 0; y < c.h; ++y)
                total += caseMeter.getDensity (x, y);

        // The centre column is 49 at width 100 and 29 at width 60.
        const auto centre = (c.w - 1) / 2;
        // A point that falls outside the plot adds nothing, which leaves only the zeros at the
        // centre.
        const auto expected = c.plotted ? newestTen + oldestNinety : oldestNinety;
        EXPECT_NEAR (total, expected, 1.0e-3f) << c.w << " x " << c.h << ", level " << c.level;

        if (c.plotted)
        {
            EXPECT_NEAR (caseMeter.getDensity (centre, c.row), newestTen, 1.0e-4f) << c.w << " x " << c.h;
        }
    }
}

TEST_F (GonioMeterTest, DrawsGuidesAndTheTrace)
{
    meter.setSize (200, 200);

    // One block, so that nothing is scaled yet: ten samples of the left alone, then ten of mono.
    juce::AudioBuffer<float> buffer (2, 20);
    // Twenty samples in the first block of a fresh ring: with no earlier peak, nothing is divided.
    for (int i = 0; i < 20; ++i)
    {
        buffer.setSample (0, i, 0.3f);
        buffer.setSample (1, i, i < 10 ? 0.0f : 0.3f);
    }
    source.processBlock (buffer);
    tickTimer (meter);

    const auto image = renderAndSave (meter);

    // Mono at 0.3: x 99.5, y 99.5 - 99.5 * 0.424 = 57.3; left alone at 0.3: up-left at (78.4, 78.4).
    EXPECT_EQ (pixelAt (image, 99, 57), trace);
    EXPECT_EQ (pixelAt (image, 78, 78), trace);
    EXPECT_EQ (pixelAt (image, 99, 99), trace) << "the unfilled ring at the centre";

    // Points away from both the trace and the guides must stay background.
    for (const auto& p : { juce::Point<int> (5, 100), { 150, 60 }, { 60, 150 }, { 195, 195 }, { 150, 30 } })
        EXPECT_EQ (pixelAt (image, p.x, p.y), gonioBackground) << p.toString();

    // The upright line at x 100 covers half of columns 99 and 100; the diagonals pass (60, 60) and (140, 60).
    EXPECT_TRUE (isNear (pixelAt (image, 100, 190), gonioBackground.interpolatedWith (guide, 0.5f), 6)) << pixelAt (image, 100, 190).toString();
    EXPECT_NE (pixelAt (image, 60, 60), gonioBackground);
    EXPECT_NE (pixelAt (image, 139, 60), gonioBackground);
}

TEST_F (GonioMeterTest, ADisabledMeterDrawsDarkerGuidesAndNoTrace)
{
    meter.setSize (200, 200);
    showMono (0.3f);
    meter.setEnabled (false);

    const auto image = renderAndSave (meter);

    // The guide colour darkened by 0.4, half covering column 100.
    EXPECT_TRUE (isNear (pixelAt (image, 100, 190), gonioBackground.interpolatedWith (guide.darker (0.4f), 0.5f), 6))
        << pixelAt (image, 100, 190).toString();

    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_NE (pixelAt (image, x, y), trace) << x << ", " << y;

    // (110, 57) is beside the mono position and, with the trace not drawn, stays background.
    EXPECT_EQ (pixelAt (image, 110, 57), gonioBackground);
}

TEST_F (GonioMeterTest, AWideStereoMixDrawsACloudAboutTheUprightLine)
{
    // For a person to look at: a centred tone with some independent noise on each side.
    source.prepare (8000.0);
    meter.setSize (240, 240);
    // A fixed seed keeps the rendered cloud the same on every run.
    juce::Random random (17);
    juce::AudioBuffer<float> buffer (2, 400);

    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto tone = 0.6f * std::sin (0.07f * (float) (block * 400 + i));
            buffer.setSample (0, i, tone + 0.15f * (random.nextFloat() - 0.5f));
            buffer.setSample (1, i, tone + 0.15f * (random.nextFloat() - 0.5f));
        }

        source.processBlock (buffer);
    }

    tickTimer (meter);
    const auto image = renderAndSave (meter);

    // Mono content stands upright: the cloud fills the columns beside the centre line
    // (which itself is at x 120), and nothing lies far out, away from the diagonals.
    int onAxis = 0, farOut = 0;
    for (int y = 30; y < 220; ++y)
    {
        // Column 116 lies 4 pixels left of the centre line.
        onAxis += pixelAt (image, 116, y) != gonioBackground ? 1 : 0;

        // Rows near 60 and 180 are skipped, since the diagonal guides cross column 60 there.
        if (std::abs (y - 60) > 2 && std::abs (y - 180) > 2)
            farOut += pixelAt (image, 60, y) != gonioBackground ? 1 : 0;
    }

    EXPECT_GT (onAxis, 100);
    EXPECT_EQ (farOut, 0);
}
