/*
 * Maps frequencies to x on a logarithmic axis and levels to y on a linear dB axis, both within
 * graphArea, which resized sets to the component inset by graphInset on each side.
 */
#include "LogGraphBase.h"

#include <cmath>

namespace vesk
{

void LogGraphBase::resized()
{
    graphArea = { graphInset, graphInset,
                  juce::jmax (0, getWidth() - 2 * graphInset),
                  juce::jmax (0, getHeight() - 2 * graphInset) };
}

double LogGraphBase::getPixelsPerDecade() const
{
    // The span is a whole ratio: 22050 / 17 counts as 1297.
    const auto span = maxFrequency / minFrequency;
    // For example, a 1000-pixel-wide area over a span of 1297 (log10 about 3.11) gives about 321
    // pixels per decade.
    return graphArea.getWidth() / std::log10 ((double) span);
}

double LogGraphBase::frequencyToX (double frequency) const
{
    return getPixelsPerDecade() * std::log10 (frequency / minFrequency) + graphArea.getX();
}

double LogGraphBase::xToFrequency (double x) const
{
    if (graphArea.getWidth() <= 0)
        return minFrequency;

    return minFrequency * std::pow (10.0, (x - graphArea.getX()) / getPixelsPerDecade());
}

double LogGraphBase::dbToY (double dB) const
{
    const auto h = (double) graphArea.getHeight();
    // minDb maps to h and maxDb to 0: with -18 to 18 and h 200, 0 dB gives 100.
    return (dB - minDb) * -h / (maxDb - minDb) + h;
}

} // namespace vesk
