/*
 * Paints the correlation bar: the timer only repaints, and paint reads the source's atomic value,
 * so the meter never waits on the audio thread.
 */
#include "CorrelationMeter.h"

namespace vesk
{

CorrelationMeter::CorrelationMeter (CorrelationMeterSource& sourceToShow)
    : source (sourceToShow)
{
    setOpaque (true);
    startTimer (repaintIntervalMs);
}

int CorrelationMeter::getMarkerX (float correlation) const
{
    // Maps -1..+1 onto 0..width-2 so the two-pixel marker stays inside: at width 102, -1 gives 0,
    // 0 gives 50 and +1 gives 100.
    return (int) ((correlation + 1.0f) * 0.5f * (float) (getWidth() - 2));
}

void CorrelationMeter::timerCallback()
{
    repaint();
}

void CorrelationMeter::paint (juce::Graphics& g)
{
    const auto w = getWidth();

    g.fillAll (findColour (backgroundColourId));

    juce::ColourGradient gradient (findColour (outOfPhaseColourId), 0.0f, 0.0f,
                                   findColour (inPhaseColourId), (float) w, 0.0f, false);
    gradient.addColour (0.5, findColour (middleColourId));
    g.setGradientFill (gradient);

    // Disabled, the bar and marker are left out and the labels are drawn dimmed.
    if (isEnabled())
    {
        g.fillRect (0, 2, w, 10);
        g.setColour (findColour (textColourId));
        g.drawLine ((float) (w / 2), 2.0f, (float) (w / 2), 12.0f, 1.0f);
        g.drawRect (getMarkerX (source.getValue()), 0, 2, 14, 1);
    }
    else
    {
        g.setColour (findColour (textColourId).darker (0.4f));
    }

    const auto area = getLocalBounds().toFloat();
    g.drawText ("-1", area, juce::Justification::bottomLeft, true);
    g.drawText ("Correlation", area, juce::Justification::centredBottom, true);
    g.drawText ("+1", area, juce::Justification::bottomRight, true);
}

} // namespace vesk
