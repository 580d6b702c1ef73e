#pragma once

#include "LogGraphBase.h"
#include "SpectrumAnalyserEngine.h"

namespace vesk
{

/** A labelled frequency and dB grid with the engine's spectrum as a half-transparent
    curve filled down to the bottom. Every 33 ms it fetches the engine's levels (only
    while enabled) and repaints. */
class SpectrumAnalyser : public LogGraphBase,
                         public juce::Timer
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x2000000,
        outlineColourId    = 0x2000001,
        gridColourId       = 0x2000002,
        labelColourId      = 0x2000003
    };

    /** The engine is not owned and must outlive the analyser. */
    explicit SpectrumAnalyser (SpectrumAnalyserEngine& engineToShow);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** Background, outline, grid lines and their labels. */
    void drawGrid (juce::Graphics& g);

    /** The last fetched levels as a filled curve; nothing on a graph area without width or height. */
    void drawSpectrum (juce::Graphics& g);

    /** Drawn last, over the spectrum, by analysers built on this one. */
    virtual void drawOverlay (juce::Graphics&) {}

    /** The curve drawSpectrum fills for the last fetched levels; empty on an empty graph area. */
    juce::Path createSpectrumPath() const;

    static constexpr int refreshIntervalMs = 33;

private:
    SpectrumAnalyserEngine& engine;
    juce::Array<float> levels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyser)
};

} // namespace vesk
