/*
 * Renders SpectrumAnalyser components and compares their geometry and pixels with colours taken
 * from TestLookAndFeel. The fixture declares the engine before the analyser, so the engine
 * outlives it. Tests feed the engine, call tickTimer so the analyser fetches the levels, then
 * render and sample pixels. The frequency axis is logarithmic from 17 Hz and the dB axis spans ±18
 * dB, while the curve follows the engine's normalised level.
 */
#include "GuiTestSupport.h"
#include "widgets/analyser/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kestrune::test;
using vesk::SpectrumAnalyser;
using vesk::SpectrumAnalyserEngine;

namespace
{
    constexpr int spectrumBlockSize = SpectrumAnalyserEngine::fftSize;

    const auto background = TestLookAndFeel::colourFor (SpectrumAnalyser::backgroundColourId);
    const auto outline = TestLookAndFeel::colourFor (SpectrumAnalyser::outlineColourId);
    const auto grid = TestLookAndFeel::colourFor (SpectrumAnalyser::gridColourId);

    // Grid lines and the spectrum fill are expected at these two alphas. Each expected pixel is
    // built by overlaying one of them on the colour beneath.
    const auto strong = [] (juce::Colour c) { return c.withAlpha ((juce::uint8) 0x80); };
    const auto faint = [] (juce::Colour c) { return c.withAlpha ((juce::uint8) 0x33); };

    // An analyser whose frequency axis ends at 10 kHz.
    struct NarrowAnalyser : SpectrumAnalyser
    {
        using SpectrumAnalyser::SpectrumAnalyser;
        // Sets the protected maxFrequency in the constructor, so every path this analyser creates
        // stops at 10 kHz.
        NarrowAnalyser (SpectrumAnalyserEngine& e) : SpectrumAnalyser (e) { maxFrequency = 10000; }
    };

    // Marks its overlay, to show it is drawn last.
    struct MarkedAnalyser : SpectrumAnalyser
    {
        using SpectrumAnalyser::SpectrumAnalyser;
        void drawOverlay (juce::Graphics& g) override { g.setColour (juce::Colours::white); g.fillRect (200, 150, 10, 10); }
    };

    // An impulse in the middle of every block has the same magnitude in every bin:
    // its amplitude puts the flat spectrum at -30 dB, half-way up the default range.
    void pushFlatSpectrum (SpectrumAnalyserEngine& engine, int blocks)
    {
        float window[spectrumBlockSize];
        juce::dsp::WindowingFunction<float>::fillWindowingTables (window, spectrumBlockSize, juce::dsp::WindowingFunction<float>::blackman, true, 0.0f);
        // The amplitude is fftSize times a -30 dB gain (fftSize · 0.0316), divided by the middle
        // value of a normalised Blackman window. An impulse weighted by that window then has that
        // magnitude in every bin.
        const auto amplitude = (float) (std::pow (10.0, (-30.0 + juce::Decibels::gainToDecibels ((double) spectrumBlockSize)) / 20.0) / window[spectrumBlockSize / 2]);

        for (int b = 0; b < blocks; ++b)
            for (int i = 0; i < spectrumBlockSize; ++i)
                engine.pushSample (i == spectrumBlockSize / 2 ? amplitude : 0.0f);

        // This sample hands the last full block over. Without it, the block would stay in the
        // FIFO.
        engine.pushSample (0.0f);
    }

    int countLines (const juce::Path& path)
    {
        int lines = 0;
        for (juce::Path::Iterator it (path); it.next();)
            lines += it.elementType == juce::Path::Iterator::lineTo ? 1 : 0;
        return lines;
    }

    struct SpectrumAnalyserTest : ::testing::Test
    {
        SpectrumAnalyserTest()
        {
            // The look-and-feel is set before the size. The destructor clears it, so the analyser
            // holds no pointer to it while the members are destroyed.
            analyser.setLookAndFeel (&lookAndFeel);
            analyser.setSize (400, 200);
        }

        ~SpectrumAnalyserTest() override { analyser.setLookAndFeel (nullptr); }

        TestLookAndFeel lookAndFeel;
        SpectrumAnalyserEngine engine;
        SpectrumAnalyser analyser { engine };
    };
}

TEST_F (SpectrumAnalyserTest, AxesMapFrequencyAndLevelIntoTheGraphArea)
{
    // The graph is the component inset by 20 pixels on each side, so 400 × 200 gives 360 × 160 at
    // (20, 20).
    EXPECT_EQ (analyser.getGraphArea(), juce::Rectangle<int> (20, 20, 360, 160));

    struct Case { double frequency; double x; };
    // The cases fit x = 20 + 360 · log10 (f / 17) / log10 (1297). 1000 Hz gives 20 + 360 · 1.7695
    // / 3.1129 ≈ 224.64. The axis ends at 17 · 1297 = 22049 Hz, so 22050 Hz lands just past 380.
    const Case cases[] = { { 17.0, 20.0 }, { 22050.0, 380.0016 }, { 1000.0, 224.64 }, { 170.0, 20.0 + 360.0 / std::log10 (1297.0) } };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (analyser.frequencyToX (c.frequency), c.x, 1.0e-2) << c.frequency;
        EXPECT_NEAR (analyser.xToFrequency (analyser.frequencyToX (c.frequency)), c.frequency, 1.0e-6 * c.frequency) << c.frequency;
    }

    // dbToY measures from the graph's top, with 18 dB spanning 80 pixels. So 0 dB is at 80, -9 dB
    // at 120, and -18 dB at the bottom, 160.
    EXPECT_DOUBLE_EQ (analyser.dbToY (0.0), 80.0);
    EXPECT_DOUBLE_EQ (analyser.dbToY (-18.0), 160.0);
    EXPECT_DOUBLE_EQ (analyser.dbToY (18.0), 0.0);
    EXPECT_DOUBLE_EQ (analyser.dbToY (-9.0), 120.0);
}

TEST_F (SpectrumAnalyserTest, AGraphAreaWithoutWidthMapsToTheMinimumFrequencyAndDrawsNoSpectrum)
{
    pushFlatSpectrum (engine, 3);

    // A width of 40 leaves nothing after the two 20-pixel insets, and 30 or 0 would go negative.
    // Each must give width 0, the minimum frequency and an empty path, and must still render.
    for (auto width : { 40, 30, 0 })
    {
        analyser.setSize (width, 200);
        EXPECT_EQ (analyser.getGraphArea().getWidth(), 0) << width;
        EXPECT_EQ (analyser.xToFrequency (25.0), 17.0) << width;
        tickTimer (analyser);
        EXPECT_TRUE (analyser.createSpectrumPath().isEmpty()) << width;
        renderComponent (analyser);
    }

    analyser.setSize (400, 30);
    EXPECT_TRUE (analyser.createSpectrumPath().isEmpty());
}

TEST_F (SpectrumAnalyserTest, BinsThinOutAboveTwoKiloHertzAndStopPastTheLastFrequency)
{
    tickTimer (analyser);

    // 93 bins below 2 kHz, 70 even ones to 5 kHz, 46 fifths to 10 kHz, then tenths up to 22179 Hz; two lines close the curve.
    EXPECT_EQ (countLines (analyser.createSpectrumPath()), 93 + 70 + 46 + 57 - 1 + 2);

    NarrowAnalyser narrow (engine);
    narrow.setSize (400, 200);
    const auto path = narrow.createSpectrumPath();
    EXPECT_EQ (countLines (path), 93 + 70 + 46 + 1 - 1 + 2) << "ends with bin 470, the first above 10 kHz";

    // Silence draws the curve along the bottom, from the graph's left to its right edge.
    EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (20.0f, 180.0f, 360.0f, 0.0f));
}

TEST_F (SpectrumAnalyserTest, GridLinesAndOutline)
{
    tickTimer (analyser);
    const auto image = renderAndSave (analyser);

    // x 20 and 379 are the outline's columns. Pixels just outside the graph and between grid lines
    // keep the background.
    EXPECT_EQ (pixelAt (image, 20, 50), outline);
    EXPECT_EQ (pixelAt (image, 379, 50), outline);
    EXPECT_EQ (pixelAt (image, 200, 19), background);
    EXPECT_EQ (pixelAt (image, 395, 5), background);
    EXPECT_EQ (pixelAt (image, 200, 10), background);
    EXPECT_EQ (pixelAt (image, 300, 66), background);

    struct LineCase { const char* name; int x, y; juce::Colour expected; };
    // The ±18 dB lines fall on the outline's top and bottom rows, so they blend with the outline
    // rather than the background. For -3 dB: 3 · 80 / 18 ≈ 13.3 below 0 dB's row 100 gives row
    // 113. For 300 Hz: 20 + 360 · log10 (300 / 17) / log10 (1297) ≈ 164.
    const LineCase lines[] = {
        { "18 dB, over the outline", 200, 20, outline.overlaidWith (faint (grid)) },
        { "0 dB",                  300, 100, background.overlaidWith (strong (grid)) },
        { "-9 dB",                 300, 140, background.overlaidWith (faint (grid)) },
        { "-3 dB",                 300, 113, background.overlaidWith (faint (grid)) },
        { "-18 dB, inside",        300, 179, outline.overlaidWith (faint (grid)) },
        { "1 kHz",                 224, 150, background.overlaidWith (strong (grid)) },
        { "300 Hz",                164, 150, background.overlaidWith (faint (grid)) },
        { "20 kHz",                (int) analyser.frequencyToX (20000.0), 150, background.overlaidWith (strong (grid)) },
        { "crossing of 0 dB and 1 kHz", 224, 100, background.overlaidWith (strong (grid)).overlaidWith (strong (grid)) },
    };

    for (const auto& l : lines)
        EXPECT_TRUE (isNear (pixelAt (image, l.x, l.y), l.expected)) << l.name << ": " << pixelAt (image, l.x, l.y).toString()
                                                                     << " against " << l.expected.toString();

    EXPECT_EQ (pixelAt (image, 225, 150), background);
    EXPECT_EQ (pixelAt (image, 300, 101), background);
}

TEST_F (SpectrumAnalyserTest, TheSpectrumIsFilledDownToTheBottomOfTheGraph)
{
    // The first push hands over one block and each tick consumes another. After 20 ticks the level
    // is 0.5 · (1 − (2/3)^20) ≈ 0.49985, putting the curve's top at y 180 − 160 · 0.49985 ≈
    // 100.02.
    pushFlatSpectrum (engine, 1);

    // Twenty fetches of a flat spectrum at -30 dB: within a hair of half-way up.
    for (int i = 0; i < 20; ++i)
    {
        tickTimer (analyser);
        pushFlatSpectrum (engine, 1);
    }

    const auto image = renderAndSave (analyser);
    const auto fill = strong (grid);

    EXPECT_EQ (pixelAt (image, 300, 95), background);
    EXPECT_TRUE (isNear (pixelAt (image, 300, 101), background.overlaidWith (fill))) << pixelAt (image, 300, 101).toString();
    EXPECT_TRUE (isNear (pixelAt (image, 300, 133), background.overlaidWith (fill))) << pixelAt (image, 300, 133).toString();
    EXPECT_TRUE (isNear (pixelAt (image, 30, 170), background.overlaidWith (fill))) << pixelAt (image, 30, 170).toString();
    // The fill lies over the faint -3 dB line, so the grid must be drawn before the spectrum.
    EXPECT_TRUE (isNear (pixelAt (image, 300, 113), background.overlaidWith (faint (grid)).overlaidWith (fill)))
        << pixelAt (image, 300, 113).toString();
    EXPECT_EQ (pixelAt (image, 300, 185), background) << "below the graph";
}

TEST_F (SpectrumAnalyserTest, ADisabledAnalyserDrawsADarkerGridAndNoSpectrum)
{
    pushFlatSpectrum (engine, 1);
    for (int i = 0; i < 20; ++i)
    {
        tickTimer (analyser);
        pushFlatSpectrum (engine, 1);
    }

    // When disabled, the outline and grid are expected 0.4 darker and the fill absent, so rows 133
    // and 170 stay background.
    analyser.setEnabled (false);
    const auto image = renderAndSave (analyser);
    const auto darkGrid = grid.darker (0.4f);

    EXPECT_EQ (pixelAt (image, 20, 50), outline.darker (0.4f));
    EXPECT_TRUE (isNear (pixelAt (image, 300, 100), background.overlaidWith (strong (darkGrid)))) << pixelAt (image, 300, 100).toString();
    EXPECT_TRUE (isNear (pixelAt (image, 224, 150), background.overlaidWith (strong (darkGrid)))) << pixelAt (image, 224, 150).toString();
    EXPECT_EQ (pixelAt (image, 300, 133), background);
    EXPECT_EQ (pixelAt (image, 30, 170), background);
}

TEST_F (SpectrumAnalyserTest, TheOverlayIsDrawnLastAndTheTimerRepaintsEveryThirtyThreeMilliseconds)
{
    MarkedAnalyser marked (engine);
    marked.setLookAndFeel (&lookAndFeel);
    marked.setSize (400, 200);
    EXPECT_EQ (marked.getTimerInterval(), 33);

    const auto image = renderComponent (marked);
    EXPECT_EQ (pixelAt (image, 205, 155), juce::Colours::white);
    marked.setLookAndFeel (nullptr);
}

TEST_F (SpectrumAnalyserTest, MusicLikeInputLooksLikeASpectrum)
{
    // A low tone, a higher one and quiet noise, for a person to look at.
    std::mt19937 random (7);
    // The fixed seed makes the noise, and so the saved picture, the same on every run.
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    int position = 0;

    for (int block = 0; block < 12; ++block)
    {
        for (int i = 0; i < spectrumBlockSize; ++i, ++position)
        {
            const auto t = (float) position / 44100.0f;
            engine.pushSample (0.5f * std::sin (juce::MathConstants<float>::twoPi * 110.0f * t)
                               + 0.1f * std::sin (juce::MathConstants<float>::twoPi * 3000.0f * t) + noise (random));
        }

        // The first tick finds nothing, because a block is handed over only by the next sample.
        // Eleven blocks are consumed in all, leaving the levels within about 1.2 % of settled.
        tickTimer (analyser);
    }

    const auto image = renderAndSave (analyser);

    // Around 110 Hz (-12 dB) the curve reaches four fifths up; at 15 kHz the noise lies below the range.
    const auto x110 = (int) analyser.frequencyToX (110.0);
    const auto x15k = (int) analyser.frequencyToX (15000.0);
    // A 0.5 sine gives -12 dB, 48 / 60 of the way up, about y 52. Rows 70 and 45 are checked on
    // either side of that, two pixels right of the 110 Hz column.
    EXPECT_TRUE (isNear (pixelAt (image, x110 + 2, 70), background.overlaidWith (strong (grid)))) << pixelAt (image, x110 + 2, 70).toString();
    EXPECT_EQ (pixelAt (image, x110 + 2, 45), background);
    EXPECT_EQ (pixelAt (image, x15k + 2, 170), background);
}
