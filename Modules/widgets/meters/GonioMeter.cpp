/*
 * Shows the source's normalised points as a grid of per-pixel brightness. Each timer tick copies
 * the ring and its oldest index, and updateDensity rebuilds the grid from them. Paint then fills
 * every lit pixel with the trace colour at that brightness, capped at 1. resized reallocates the
 * grid to width columns of height values and rebuilds it from the last copy.
 */
#include "GonioMeter.h"

namespace vesk
{

namespace
{
    constexpr int guideInset = 20;
}

GonioMeter::GonioMeter (GonioMeterSource& sourceToShow)
    : source (sourceToShow)
{
    setOpaque (true);
    startTimer (refreshIntervalMs);
}

float GonioMeter::getDensity (int x, int y) const
{
    // Only x is checked; an out-of-range y falls to juce::Array's checked operator[], which gives
    // 0.
    if (! juce::isPositiveAndBelow (x, density.size()))
        return 0.0f;

    return density.getReference (x)[y];
}

void GonioMeter::resized()
{
    const auto column = [this]
    {
        juce::Array<float> values;
        values.insertMultiple (0, 0.0f, getHeight());
        return values;
    }();

    density.clearQuick();
    density.insertMultiple (0, column, getWidth());
    updateDensity();
}

void GonioMeter::timerCallback()
{
    readIndex = source.getPoints (points);
    updateDensity();
    repaint();
}

void GonioMeter::updateDensity()
{
    for (auto& column : density)
        juce::FloatVectorOperations::clear (column.getRawDataPointer(), column.size());

    const auto n = points.size();
    const auto w = getWidth();
    const auto h = getHeight();
    // s maps -1..+1 to 0..w-1 on both axes: at width 201, s is 100, so the centre lands on (100,
    // 100) and (1, -1) on (200, 0). Rows past the width stay empty, and a shorter component loses
    // the points below it.
    const auto s = (float) (w - 1) * 0.5f;

    for (int i = 0; i < n; ++i)
    {
        // Walking from readIndex, the oldest point, makes i grow with recency, so weights run from
        // 0 for the oldest to just under 0.5 for the newest. With no points the loop never runs,
        // so the modulo never sees zero.
        const auto& p = points.getReference ((readIndex + i) % n);
        const auto x = s * p.x + s;
        const auto y = s * p.y + s;

        if (x >= 0.0f && x <= (float) (w - 1) && y >= 0.0f && y <= (float) (h - 1))
            density.getReference ((int) x).getReference ((int) y) += ((float) i / (float) n) * 0.5f;
    }
}

void GonioMeter::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The guides are inset 20 pixels; d and e clamp at 0 on components too small for the inset.
    const auto d = juce::jmax (0, w - 2 * guideInset);
    const auto e = juce::jmax (0, h - 2 * guideInset);
    const auto inset = (float) guideInset;

    g.fillAll (findColour (backgroundColourId));

    const auto guide = findColour (guideColourId);
    g.setColour (isEnabled() ? guide : guide.darker (0.4f));
    g.drawLine (inset, inset, (float) d + inset, (float) e + inset);
    g.drawLine ((float) d + inset, inset, inset, (float) e + inset);
    g.drawLine ((float) (d / 2) + inset, 0.0f, (float) (d / 2) + inset, (float) h);

    g.setFont (20.0f);
    g.drawText ("L", juce::Rectangle<int> (0, 0, guideInset, guideInset), juce::Justification::bottomRight);
    g.drawText ("R", juce::Rectangle<int> (d + guideInset, 0, guideInset, guideInset), juce::Justification::bottomLeft);

    if (! isEnabled())
        return;

    const auto trace = findColour (traceColourId);

    for (int x = 0; x < density.size(); ++x)
    {
        const auto& column = density.getReference (x);

        for (int y = 0; y < column.size(); ++y)
        {
            const auto t = column.getUnchecked (y);

            if (t > 0.0f)
            {
                g.setColour (trace.withAlpha (juce::jmin (t, 1.0f)));
                g.fillRect (x, y, 1, 1);
            }
        }
    }
}

} // namespace vesk
