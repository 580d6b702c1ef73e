#pragma once

#include "CorrelationMeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** A bar from -1 (out of phase, left) to +1 (in phase, right) with a marker at the
    source's correlation, repainted every 33 ms. */
class CorrelationMeter : public juce::Component,
                         public juce::Timer,
                         public juce::SettableTooltipClient
{
public:
    enum ColourIds
    {
        inPhaseColourId    = 0x2000040,
        outOfPhaseColourId = 0x2000041,
        middleColourId     = 0x2000042,
        textColourId       = 0x2000043,
        backgroundColourId = 0x2000044
    };

    /** The source is not owned and must outlive the meter. */
    explicit CorrelationMeter (CorrelationMeterSource& sourceToShow);

    /** The left edge of the two-pixel marker for a correlation value. */
    int getMarkerX (float correlation) const;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    static constexpr int repaintIntervalMs = 33;

private:
    CorrelationMeterSource& source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorrelationMeter)
};

} // namespace vesk
