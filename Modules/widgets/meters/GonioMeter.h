#pragma once

#include "GonioMeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** A vector scope: the source's last second of points plotted on a square of the
    component's width anchored at the top, newer points brighter, over two
    diagonals for the left and right channels and an upright line for mono.
    Copies the source's points every 33 ms and repaints. */
class GonioMeter : public juce::Component,
                   public juce::Timer,
                   public juce::SettableTooltipClient
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2000030,
        traceColourId      = 0x2000031,
        guideColourId      = 0x2000032
    };

    /** The source is not owned and must outlive the meter. */
    explicit GonioMeter (GonioMeterSource& sourceToShow);

    /** The accumulated brightness of one pixel from the last copy of the points. */
    float getDensity (int x, int y) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int refreshIntervalMs = 33;

private:
    void updateDensity();

    juce::Array<juce::Point<float>> points;
    juce::Array<juce::Array<float>> density;
    int readIndex = 0;
    GonioMeterSource& source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GonioMeter)
};

} // namespace vesk
