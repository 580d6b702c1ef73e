/*
 * Draws a log-frequency spectrum. A timer fetches the engine's levels every refreshIntervalMs
 * while enabled and repaints. paint draws the grid, then the filled curve (only while enabled),
 * then any overlay. Levels run from 0 to 1, one per FFT bin, scaled up the graph's height.
 * createSpectrumPath thins the points at high frequencies and closes the curve along the bottom
 * edge.
 */
#include "SpectrumAnalyser.h"

#include <algorithm>
#include <iterator>

namespace vesk
{

namespace
{
    // Lines at steps within each decade from 20 Hz to 20 kHz; those also in labelledFrequencies
    // are drawn stronger and get a label.
    constexpr int gridFrequencies[] = { 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 300, 400, 500, 600, 700,
                                        800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000,
                                        10000, 20000 };

    constexpr int labelledFrequencies[] = { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };

    constexpr juce::uint8 strongAlpha = 0x80;
    constexpr juce::uint8 faintAlpha = 0x33;

    bool isLabelled (int frequency)
    {
        return std::find (std::begin (labelledFrequencies), std::end (labelledFrequencies), frequency)
               != std::end (labelledFrequencies);
    }

    juce::String frequencyLabel (int frequency)
    {
        // Thousands are shown whole: 2000 reads 2kHz, while 500 reads 500Hz.
        return frequency < 1000 ? juce::String (frequency) + "Hz" : juce::String (frequency / 1000) + "kHz";
    }

    // Fewer points where bins crowd together on the log axis.
    bool isBinDrawn (int bin, double frequency)
    {
        // Above 2 kHz, only every 2nd, 5th or 10th bin index is kept.
        if (frequency < 2000.0)   return true;
        if (frequency < 5000.0)   return bin % 2 == 0;
        if (frequency < 10000.0)  return bin % 5 == 0;
        return bin % 10 == 0;
    }
}

SpectrumAnalyser::SpectrumAnalyser (SpectrumAnalyserEngine& engineToShow)
    : engine (engineToShow)
{
    // Zero levels until the first fetch, so an early paint draws a flat curve on the bottom edge.
    levels.insertMultiple (0, 0.0f, SpectrumAnalyserEngine::fftSize);
    startTimer (refreshIntervalMs);
}

void SpectrumAnalyser::timerCallback()
{
    // A disabled analyser keeps its last levels but still repaints on every tick.
    if (isEnabled())
        levels = engine.getSpectrum();

    repaint();
}

void SpectrumAnalyser::paint (juce::Graphics& g)
{
    drawGrid (g);

    if (isEnabled())
        drawSpectrum (g);

    drawOverlay (g);
}

void SpectrumAnalyser::drawGrid (juce::Graphics& g)
{
    // While disabled, every grid colour is darkened by 0.4; the background is not.
    const auto dimmed = [this] (juce::Colour c) { return isEnabled() ? c : c.darker (0.4f); };
    const auto grid = dimmed (findColour (gridColourId));
    const auto outline = dimmed (findColour (outlineColourId));
    const auto label = dimmed (findColour (labelColourId));
    const auto gx = graphArea.getX();
    const auto gy = graphArea.getY();
    const auto gw = graphArea.getWidth();
    const auto gh = graphArea.getHeight();

    g.fillAll (findColour (backgroundColourId));
    g.setColour (outline);
    g.drawRect (graphArea.toFloat(), 1.0f);

    for (auto f : gridFrequencies)
    {
        if (f > maxFrequency)
            continue;

        g.setColour (grid.withAlpha (isLabelled (f) ? strongAlpha : faintAlpha));
        g.fillRect ((int) frequencyToX (f), gy, 1, gh);
    }

    for (int k = minDb; k <= maxDb; ++k)
    {
        // Lines every 3 dB with the 0 dB line stronger; from -18 to 18 that gives 13 lines.
        if (k % 3 != 0)
            continue;

        // The bottom line moves up a pixel so that it stays inside the graph.
        const auto y = (int) dbToY (k) + gy - (k == minDb ? 1 : 0);
        g.setColour (grid.withAlpha (k == 0 ? strongAlpha : faintAlpha));
        g.fillRect (gx, y, gw, 1);
    }

    g.setColour (label);

    // dB labels every 6 dB, right-aligned in the left margin and 20 pixels high, centred on their
    // line.
    for (int k = minDb; k <= maxDb; k += 6)
        g.drawText (juce::String (k),
                    juce::Rectangle<float> (0.0f, (float) ((int) dbToY (k) + gy - 10), (float) (gx - 2), 20.0f),
                    juce::Justification::centredRight, true);

    for (auto f : labelledFrequencies)
        g.drawText (frequencyLabel (f),
                    juce::Rectangle<float> ((float) ((int) frequencyToX (f) - 20), (float) (gy + gh), 40.0f, 20.0f),
                    juce::Justification::centred, true);
}

juce::Path SpectrumAnalyser::createSpectrumPath() const
{
    juce::Path path;

    if (graphArea.isEmpty())
        return path;

    const auto gx = (double) graphArea.getX();
    const auto gy = (double) graphArea.getY();
    const auto gw = (double) graphArea.getWidth();
    const auto gh = (double) graphArea.getHeight();
    const auto rate = engine.getSampleRate();
    auto started = false;

    for (int i = 0; i < levels.size(); ++i)
    {
        // Bin centre frequency; for example, at 48000 Hz with an fftSize of 4096, bin 10 is about
        // 117 Hz.
        const auto f = i * rate / SpectrumAnalyserEngine::fftSize;

        if (! isBinDrawn (i, f))
            continue;

        // Bin 0 lies at 0 Hz, where the log gives minus infinity; clamping puts it and any bin
        // outside the axis on the graph's edges.
        const auto x = (float) juce::jlimit (gx, gx + gw, frequencyToX (f));
        // Level 0 sits on the bottom edge and 1 on the top.
        const auto y = (float) (gy + gh - gh * levels.getUnchecked (i));

        if (started)
            path.lineTo (x, y);
        else
            path.startNewSubPath (x, y);

        started = true;

        // The first drawn bin past maxFrequency is kept, clamped to the right edge, and ends the
        // curve.
        if (f > maxFrequency)
            break;
    }

    // Going down the right edge and back along the bottom closes the area under the curve for
    // filling.
    path.lineTo ((float) (gx + gw), (float) (gy + gh));
    path.lineTo ((float) gx, (float) (gy + gh));
    path.closeSubPath();
    return path;
}

void SpectrumAnalyser::drawSpectrum (juce::Graphics& g)
{
    const auto path = createSpectrumPath();

    if (path.isEmpty())
        return;

    g.setColour (findColour (gridColourId).withAlpha (strongAlpha));
    g.fillPath (path);
}

} // namespace vesk
