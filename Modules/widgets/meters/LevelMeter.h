#pragma once

#include "LevelMeterSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** Two bars (peak and average) and a held-peak line on a -60 dB to 0 dB scale,
    vertical when at least as high as wide, else horizontal. Polls an attached
    source every 33 ms, or shows levels given to it directly. Inverted, it draws
    gain reduction, the bars hanging from the top or growing from the right. */
class LevelMeter : public juce::Component,
                   public juce::Timer
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2000050,
        barColourId        = 0x2000051,
        peakColourId       = 0x2000052,
        clipColourId       = 0x2000053
    };

    LevelMeter();
    ~LevelMeter() override;

    /** Attaches a source (not owned) and starts polling it; a pending reset goes to it first. */
    void setSource (LevelMeterSource* newSource);

    /** Stops polling and forgets the source. */
    void clearSource();

    LevelMeterSource* getSource() const noexcept { return source; }

    /** Gain-reduction drawing. Resets the source (or the next one attached) to 0 dB. */
    void setInverted (bool shouldBeInverted);
    bool isInverted() const noexcept { return inverted; }

    /** Levels for a meter fed without a source. */
    void setLevels (double newPeak, double newHeldPeak, double newAverage);
    void setLevels (LevelValues values);

    /** The levels drawn now. */
    LevelValues getLevels() const noexcept { return { peak, average, heldPeak }; }

    void setShowPeakBar (bool shouldShow);
    void setShowAverageBar (bool shouldShow);
    void setShowPeakLine (bool shouldShow);

    /** -60 dB and below map to 0, 0 dB and above to 1, linear in dB between. */
    static double gainToProportion (double gain);

    /** The area a bar of that gain fills, in local coordinates. */
    juce::Rectangle<int> getBarBounds (float gain) const;

    void paint (juce::Graphics& g) override;

    /** The peak bar, the average bar over it and the held-peak line. */
    void drawBars (juce::Graphics& g);

    void timerCallback() override;

    static constexpr int pollIntervalMs = 33;

private:
    bool isVertical() const noexcept { return getHeight() >= getWidth(); }

    double peak = 0.0;
    double heldPeak = 0.0;
    double average = 0.0;
    bool inverted = false;
    LevelMeterSource* source = nullptr;
    bool showPeakBar = true;
    bool showAverageBar = true;
    bool showPeakLine = true;
    bool resetPending = false;
    LevelValues resetValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace vesk
