/*
 * Tests the LevelMeter component, which draws levels on a scale linear in decibels from -60 to 0
 * dB. It shows them as a dim peak bar, a solid average bar and a one-pixel held-peak line. Tests
 * either set levels directly with setLevels (peak, held, average) or attach a LevelMeterSource
 * whose values a 33 ms timer copies in. They then render the component and compare pixels with the
 * colours the test look and feel gives each colour ID. Inverted meters show gain reduction,
 * growing from the top or right edge, and a gain of 1 leaves them empty.
 */
#include "GuiTestSupport.h"
#include "widgets/meters/LevelMeter.h"

#include <gtest/gtest.h>

using namespace kestrune::test;
using vesk::LevelMeter;

namespace
{
    // Expected colours come from the same look and feel the meter uses; the dim peak bar is the
    // bar colour darkened by 0.4.
    const auto levelBackground = TestLookAndFeel::colourFor (LevelMeter::backgroundColourId);
    const auto bar = TestLookAndFeel::colourFor (LevelMeter::barColourId);
    const auto peakLine = TestLookAndFeel::colourFor (LevelMeter::peakColourId);
    const auto clip = TestLookAndFeel::colourFor (LevelMeter::clipColourId);
    const auto dimBar = bar.darker (0.4f);

    // Installs the test look and feel on construction and removes it in the destructor, so the
    // meter no longer refers to it when the members are destroyed.
    struct LevelMeterTest : ::testing::Test
    {
        LevelMeterTest() { meter.setLookAndFeel (&lookAndFeel); }
        ~LevelMeterTest() override { meter.setLookAndFeel (nullptr); }

        TestLookAndFeel lookAndFeel;
        LevelMeter meter;
    };

    struct PixelCase
    {
        int x, y;
        juce::Colour expected;
    };

    // Checks each listed pixel and reports its coordinates on mismatch.
    void expectPixels (const juce::Image& image, std::initializer_list<PixelCase> cases)
    {
        for (const auto& c : cases)
            EXPECT_EQ (pixelAt (image, c.x, c.y), c.expected) << "at " << c.x << ", " << c.y;
    }
}

TEST (LevelMeterScale, GainToProportionIsLinearInDecibelsFromMinusSixtyToZero)
{
    struct Case { double gain; double expected; double tolerance; };

    // Proportion is (dB + 60) / 60 clamped to 0..1. Thus 0.1 (-20 dB) gives 40 / 60 = 2/3 and
    // 0.0316 (about -30 dB) gives 0.5. Zero, negative and sub -60 dB gains read 0, and gains above
    // 1 read 1.
    const Case cases[] = {
        { 0.0,    0.0,       0.0 },
        { -1.0,   0.0,       0.0 },
        { 0.001,  0.0,       1.0e-12 },
        { 1.0e-9, 0.0,       0.0 },
        { 0.0316, 0.5,       1.0e-3 },
        { 0.1,    2.0 / 3.0, 1.0e-12 },
        { 1.0,    1.0,       0.0 },
        { 4.0,    1.0,       0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (LevelMeter::gainToProportion (c.gain), c.expected, c.tolerance) << c.gain;
}

TEST_F (LevelMeterTest, BarBoundsDependOnOrientationAndInversion)
{
    struct Case { int w, h; bool inverted; float gain; juce::Rectangle<int> expected; };

    // Gain 0.1 puts the bar's edge 2/3 of the way along: 33.3 px from the top of a 100 px tall
    // meter, or 66.7 px from the left of a 100 px wide one. The expected rectangles show how each
    // case rounds it. Inverted bars run from the top or right edge to that point, so a gain of 1,
    // or 2 once clamped, leaves them empty.
    const Case cases[] = {
        { 10, 100, false, 0.1f,  { 0, 34, 10, 100 } },    // reaches past the bottom: the height is the whole meter's
        { 10, 100, true,  0.1f,  { 0, 0, 10, 34 } },
        { 10, 100, false, 0.0f,  { 0, 100, 10, 100 } },
        { 10, 100, true,  1.0f,  { 0, 0, 10, 0 } },
        { 100, 10, false, 0.1f,  { 0, 0, 66, 10 } },
        { 100, 10, true,  0.1f,  { 67, 0, 33, 10 } },
        { 100, 10, true,  2.0f,  { 100, 0, 0, 10 } },
        { 50, 50,  false, 1.0f,  { 0, 0, 50, 50 } },       // square counts as vertical
    };

    for (const auto& c : cases)
    {
        meter.setSize (c.w, c.h);
        meter.setInverted (c.inverted);
        EXPECT_EQ (meter.getBarBounds (c.gain), c.expected) << c.w << " x " << c.h << (c.inverted ? " inverted" : "") << ", gain " << c.gain;
    }
}

TEST_F (LevelMeterTest, VerticalMeterDrawsDimPeakBarAverageBarAndHeldLine)
{
    meter.setSize (20, 100);
    // setLevels takes peak, held peak, average in that order, unlike the peak, average, held order
    // of LevelValues.
    meter.setLevels (0.1, 0.5, 0.01);     // peak -20 dB, held -6 dB, average -40 dB
    EXPECT_TRUE (meter.isOpaque());

    // The dim peak bar covers rows 34 to 66 (-20 dB, 2/3 of 100 px). The average bar draws over it
    // from row 67 (-40 dB, 1/3). The held line at -6.02 dB lands on row 10.
    const auto image = renderAndSave (meter);

    // Held line: truncate (100 - 100 * 0.8997) + 0.5, one pixel on row 10.
    expectPixels (image, { { 10, 5, levelBackground }, { 10, 9, levelBackground }, { 10, 10, peakLine }, { 0, 10, peakLine },
                           { 10, 11, levelBackground }, { 10, 33, levelBackground }, { 10, 34, dimBar }, { 10, 66, dimBar },
                           { 10, 67, bar }, { 19, 99, bar } });
}

TEST_F (LevelMeterTest, HeldPeakAboveFullScaleTurnsBarsAndLineToTheClipColour)
{
    meter.setSize (20, 100);
    // A held peak of 1.2 is above full scale: its line goes to row 0, and both bars take the clip
    // colour, the dim peak bar included.
    meter.setLevels (0.1, 1.2, 0.01);
    auto image = renderAndSave (meter, "normal");
    expectPixels (image, { { 10, 0, clip }, { 10, 1, levelBackground }, { 10, 50, clip }, { 10, 80, clip } });

    // Inverted, only the average bar takes the clip colour; the line is still measured from the bottom.
    meter.setInverted (true);
    // Inverted, the peak 0.01 (-40 dB) fills rows 0 to 66 and the average 0.1 (-20 dB) fills rows
    // 0 to 33; only the average bar turns to the clip colour.
    meter.setLevels (0.01, 1.2, 0.1);
    image = renderAndSave (meter, "inverted");
    expectPixels (image, { { 10, 0, clip }, { 10, 20, clip }, { 10, 33, clip }, { 10, 34, dimBar }, { 10, 66, dimBar },
                           { 10, 67, levelBackground } });
}

TEST_F (LevelMeterTest, HorizontalMeterDrawsBarsButNoHeldLine)
{
    meter.setSize (100, 10);
    // The average at -40 dB reaches x 32 and the dim peak bar x 65; the loop below confirms no
    // held line appears at any x.
    meter.setLevels (0.1, 0.5, 0.01);
    auto image = renderAndSave (meter, "normal");
    expectPixels (image, { { 20, 5, bar }, { 32, 5, bar }, { 33, 5, dimBar }, { 65, 5, dimBar }, { 66, 5, levelBackground },
                           { 90, 5, levelBackground } });

    for (int x = 0; x < 100; ++x)
        ASSERT_NE (pixelAt (image, x, 5), peakLine) << x;

    // Gain reduction grows leftwards from the right edge.
    meter.setInverted (true);
    // A peak of 0.1 leaves 2/3 unreduced, so its bar starts at x 67; the average of 0.5 (-6 dB,
    // 0.8997) starts at x 90.
    meter.setLevels (0.1, 0.5, 0.5);
    image = renderAndSave (meter, "inverted");
    expectPixels (image, { { 10, 5, levelBackground }, { 66, 5, levelBackground }, { 67, 5, dimBar }, { 89, 5, dimBar },
                           { 90, 5, bar }, { 99, 5, bar } });
}

TEST_F (LevelMeterTest, HiddenPartsAreNotDrawn)
{
    meter.setSize (20, 100);
    meter.setLevels (0.1, 0.5, 0.01);
    // With the peak bar and line hidden, only the average bar remains, from row 67 down.
    meter.setShowPeakBar (false);
    meter.setShowPeakLine (false);
    auto image = renderAndSave (meter);
    expectPixels (image, { { 10, 10, levelBackground }, { 10, 50, levelBackground }, { 10, 80, bar } });

    meter.setShowAverageBar (false);
    // With all three parts hidden, row 80 falls back to the background.
    image = renderComponent (meter);
    expectPixels (image, { { 10, 80, levelBackground } });
}

TEST_F (LevelMeterTest, HeldLineNeedsMoreThanMinusFortyDecibels)
{
    meter.setSize (20, 100);
    // A held peak of 0.01 is exactly -40 dB, one third up the scale, and draws no line at all.
    meter.setLevels (0.0, 0.01, 0.0);
    const auto image = renderComponent (meter);

    for (int y = 0; y < 100; ++y)
        ASSERT_EQ (pixelAt (image, 10, y), levelBackground) << y;
}

TEST_F (LevelMeterTest, ADisabledMeterShowsOnlyItsBackground)
{
    meter.setSize (20, 100);
    // Even clipping levels leave a disabled meter blank; every third row is sampled.
    meter.setLevels (0.5, 1.2, 0.5);
    meter.setEnabled (false);
    const auto image = renderAndSave (meter);

    for (int y = 0; y < 100; y += 3)
        ASSERT_EQ (pixelAt (image, 10, y), levelBackground) << y;
}

TEST_F (LevelMeterTest, TheTimerCopiesTheSourcesValuesWhileOneIsAttached)
{
    vesk::LevelMeterSource source;
    EXPECT_FALSE (meter.isTimerRunning());

    // Attaching a source starts a 33 ms timer, and the meter's levels change only when it fires,
    // which tickTimer brings about here.
    meter.setSource (&source);
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 33);

    source.setValues ({ 0.3, 0.2, 0.4 });
    EXPECT_EQ (meter.getLevels().peak, 0.0);
    tickTimer (meter);
    EXPECT_EQ (meter.getLevels().peak, 0.3);
    EXPECT_EQ (meter.getLevels().average, 0.2);
    EXPECT_EQ (meter.getLevels().heldPeak, 0.4);

    // Clearing the source stops the timer and drops the pointer, so a later tick copies nothing.
    meter.clearSource();
    EXPECT_FALSE (meter.isTimerRunning());
    EXPECT_EQ (meter.getSource(), nullptr);
    source.setValues ({ 0.9, 0.9, 0.9 });
    tickTimer (meter);
    EXPECT_EQ (meter.getLevels().peak, 0.3);
}

TEST_F (LevelMeterTest, InvertingResetsTheSourceToNoReductionNowOrOnAttachment)
{
    vesk::LevelMeterSource first, second;
    first.setValues ({ 0.1, 0.1, 0.1 });
    second.setValues ({ 0.2, 0.2, 0.2 });

    // Inversion set before attachment is applied on attaching: the source's values become 1.0,
    // meaning no gain reduction.
    meter.setInverted (true);
    meter.setSource (&first);
    EXPECT_EQ (first.getValues().peak, 1.0);
    EXPECT_EQ (first.getValues().average, 1.0);
    EXPECT_EQ (first.getValues().heldPeak, 1.0);
    EXPECT_EQ (meter.getLevels().peak, 0.0) << "the meter follows at its next tick";
    tickTimer (meter);
    EXPECT_EQ (meter.getLevels().peak, 1.0);

    // The pending reset was handed over once.
    meter.setSource (&second);
    EXPECT_EQ (second.getValues().peak, 0.2);

    // Changing inversion with a source attached resets that source at once, as its held peak of
    // 1.0 shows.
    meter.setInverted (false);
    EXPECT_EQ (second.getValues().heldPeak, 1.0);
}

TEST_F (LevelMeterTest, MetersOfEveryKindSideBySide)
{
    // For a person to look at: normal, clipping, gain reduction and disabled, upright and lying.
    struct Case { juce::Rectangle<int> bounds; double peak, held, average; bool inverted, enabled; };
    // Cases: a plain upright meter, a clipping one (held 1.3), a gain-reduction one, a disabled
    // one, then two horizontal meters, normal and inverted.
    const Case cases[] = {
        { { 10, 10, 24, 200 },  0.5,  0.7,  0.2,  false, true },
        { { 44, 10, 24, 200 },  0.9,  1.3,  0.6,  false, true },
        { { 78, 10, 24, 200 },  0.5,  0.8,  0.7,  true,  true },
        { { 112, 10, 24, 200 }, 0.5,  0.7,  0.2,  false, false },
        { { 150, 10, 200, 24 }, 0.5,  0.7,  0.2,  false, true },
        { { 150, 44, 200, 24 }, 0.5,  0.8,  0.7,  true,  true },
    };

    juce::Component board;
    board.setSize (360, 220);
    // The OwnedArray deletes the meters when the test ends; their look and feel is removed first,
    // at the bottom of the test.
    juce::OwnedArray<LevelMeter> meters;

    for (const auto& c : cases)
    {
        auto* m = meters.add (new LevelMeter());
        m->setLookAndFeel (&lookAndFeel);
        m->setBounds (c.bounds);
        m->setInverted (c.inverted);
        m->setLevels (c.peak, c.held, c.average);
        m->setEnabled (c.enabled);
        board.addAndMakeVisible (m);
    }

    // Row 200 is ten rows above the bottom edge of each upright meter: normal bars fill it,
    // clipping turns it to the clip colour, and the gain-reduction and disabled meters show
    // background. Points (160, 20) and (345, 55) lie near the edges the two horizontal bars start
    // from.
    const auto image = renderAndSave (board);

    // Upright -6 dB held line at 200 - 200 * 0.9485 = 10.3 (row 10 of the meter); clipping bars; the bottom of gain reduction empty.
    EXPECT_EQ (pixelAt (image, 20, 10 + 190), bar);
    EXPECT_EQ (pixelAt (image, 55, 10 + 190), clip);
    EXPECT_EQ (pixelAt (image, 90, 10 + 190), levelBackground);
    EXPECT_EQ (pixelAt (image, 120, 10 + 190), levelBackground);
    EXPECT_EQ (pixelAt (image, 160, 20), bar);
    EXPECT_EQ (pixelAt (image, 345, 55), bar);

    // Detaches the look and feel before the fixture's own instance is destroyed.
    for (auto* m : meters)
        m->setLookAndFeel (nullptr);
}
