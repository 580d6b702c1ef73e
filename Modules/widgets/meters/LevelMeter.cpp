/*
 * Draws a meter component that either polls an attached LevelMeterSource on a timer or takes
 * levels pushed through setLevels. It stores peak, held peak and average, and repaints on each
 * change. The timer runs only while a source is attached, and each tick copies the source's values
 * into setLevels. Gains are mapped to a 0–1 proportion on a 60 dB scale, turned into rectangles by
 * getBarBounds, and painted only while the component is enabled. An inversion reset made with no
 * source attached is held for the next source.
 */
#include "LevelMeter.h"

#include <cmath>

namespace vesk
{

LevelMeter::LevelMeter()
{
    setOpaque (true);
}

LevelMeter::~LevelMeter()
{
    // Stops polling and drops the unowned source pointer before the meter goes away.
    clearSource();
}

void LevelMeter::setSource (LevelMeterSource* newSource)
{
    // A null source is taken as a request to detach.
    if (newSource == nullptr)
    {
        clearSource();
        return;
    }

    source = newSource;

    // A reset from setInverted made while no source was attached is delivered once, before polling
    // starts, so the first poll reads the reset values.
    if (resetPending)
    {
        source->setValues (resetValues);
        resetPending = false;
    }

    startTimer (pollIntervalMs);
}

void LevelMeter::clearSource()
{
    stopTimer();
    source = nullptr;
}

void LevelMeter::setInverted (bool shouldBeInverted)
{
    inverted = shouldBeInverted;
    // All three values reset to a gain of 1 (0 dB), which an inverted meter draws as no reduction
    // at all.
    resetValues = { 1.0, 1.0, 1.0 };

    if (source != nullptr)
        source->setValues (resetValues);
    else
        resetPending = true;
}

void LevelMeter::setLevels (double newPeak, double newHeldPeak, double newAverage)
{
    peak = newPeak;
    heldPeak = newHeldPeak;
    average = newAverage;
    repaint();
}

void LevelMeter::setLevels (LevelValues values)
{
    setLevels (values.peak, values.heldPeak, values.average);
}

void LevelMeter::setShowPeakBar (bool shouldShow)
{
    showPeakBar = shouldShow;
    repaint();
}

void LevelMeter::setShowAverageBar (bool shouldShow)
{
    showAverageBar = shouldShow;
    repaint();
}

void LevelMeter::setShowPeakLine (bool shouldShow)
{
    showPeakLine = shouldShow;
    repaint();
}

void LevelMeter::timerCallback()
{
    if (source == nullptr)
        return;

    setLevels (source->getValues());
}

double LevelMeter::gainToProportion (double gain)
{
    // Zero and negative gains become -100 dB instead of reaching log10. Gain 0.1 gives -20 dB and
    // proportion (−20 + 60) / 60 ≈ 0.67. Gain 2 gives about +6 dB, which is clamped to 1.
    const auto dB = gain > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (gain)) : -100.0;
    return juce::jlimit (0.0, 1.0, (juce::jmax (dB, -60.0) + 60.0) / 60.0);
}

juce::Rectangle<int> LevelMeter::getBarBounds (float gain) const
{
    const auto p = gainToProportion (gain);
    const auto w = getWidth();
    const auto h = getHeight();

    // Inverted, the bar hangs from the top with height h minus the truncated h·p. For example, h =
    // 100 and p = 0.75 give a 25-pixel bar.
    if (isVertical())
        return inverted ? juce::Rectangle<int> (0, 0, w, h - (int) (h * p))
                        : juce::Rectangle<int> (0, h - (int) (h * p), w, h);

    if (inverted)
    {
        const auto reduction = (int) (w * (1.0 - p));
        return { w - reduction, 0, reduction, h };
    }

    return { 0, 0, (int) (w * p), h };
}

void LevelMeter::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    if (isEnabled())
        drawBars (g);
}

void LevelMeter::drawBars (juce::Graphics& g)
{
    // Clipping is judged on the held peak, so the clip colour lasts as long as the held value
    // stays above 1.
    const auto clipping = heldPeak > 1.0;

    if (showPeakBar)
    {
        g.setColour (clipping && ! inverted ? findColour (clipColourId) : findColour (barColourId).darker (0.4f));
        g.fillRect (getBarBounds ((float) peak));
    }

    if (showAverageBar)
    {
        // Drawn after the peak bar, so the darker peak bar shows only where it reaches past the
        // average.
        g.setColour (clipping ? findColour (clipColourId) : findColour (barColourId));
        g.fillRect (getBarBounds ((float) average));
    }

    // The held-peak line is drawn only on vertical meters, and only for gains above 0.01 (-40 dB).
    if (heldPeak > 0.01 && showPeakLine && isVertical())
    {
        g.setColour (clipping ? findColour (clipColourId) : findColour (peakColourId));
        const auto proportion = clipping ? 1.0 : gainToProportion (heldPeak);
        const auto h = getHeight();
        // Truncating to a whole row and adding half a pixel puts the 1-pixel line on a single row.
        // With h = 100 and proportion 0.5, y is 50.5. A clipping meter pins the line to the top.
        const auto y = (float) (int) (h - h * proportion) + 0.5f;
        g.drawLine (0.0f, y, (float) getWidth(), y, 1.0f);
    }
}

} // namespace vesk
