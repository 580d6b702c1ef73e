#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** Base of graphs with a logarithmic frequency axis across and a dB axis up,
    plotted in the component inset by 20 pixels on every side. */
class LogGraphBase : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    LogGraphBase() = default;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** The plotting area. */
    juce::Rectangle<int> getGraphArea() const noexcept { return graphArea; }

    /** Screen x of a frequency (graphArea's x included). */
    double frequencyToX (double frequency) const;

    /** The frequency at a screen x; the minimum frequency on a graph area of no width. */
    double xToFrequency (double x) const;

    /** Height of a level above the graph area's bottom, measured from its top: add the graph area's y. */
    double dbToY (double dB) const;

    int getMinDb() const noexcept          { return minDb; }
    int getMaxDb() const noexcept          { return maxDb; }
    int getMinFrequency() const noexcept   { return minFrequency; }
    int getMaxFrequency() const noexcept   { return maxFrequency; }

    static constexpr int graphInset = 20;

protected:
    int minDb = -18;
    int maxDb = 18;
    int minFrequency = 17;
    int maxFrequency = 22050;
    juce::Rectangle<int> graphArea;

private:
    /** Pixels per decade. */
    double getPixelsPerDecade() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogGraphBase)
};

} // namespace vesk
