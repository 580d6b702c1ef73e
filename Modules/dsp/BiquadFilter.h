#pragma once

/** One second-order section in direct form I, double precision throughout.

    A plain record: the processor sets the parameter fields directly, calls
    updateCoefficients() and may run the step on the fields itself. Nothing here
    touches the history (x1, x2, y1, y2) except processSample(). */
class BiquadFilter
{
public:
    enum Type
    {
        lowPass = 0,
        highPass,
        bandPassSkirt,   // constant skirt gain, peak gain Q
        bandPassPeak,    // constant 0 dB peak gain
        notch,
        allPass,
        peaking,
        lowShelf,
        highShelf
    };

    /** Stores all five design values, clears useBandwidth and recomputes. */
    void setup (double newSampleRate, int newType, double newFrequency, double newQ, double newGainDb);

    void setUseBandwidth (bool shouldUseBandwidth);
    void setType (int newType);
    void setSampleRate (double newSampleRate);
    void setGainDecibels (double newGainDb);
    void setQ (double newQ);
    void setFrequency (double newFrequency);

    void updateCoefficients();

    /** The highest frequency a section is designed at, as a fraction of the sample
        rate: at or above half the rate the sections would turn unstable. */
    static constexpr double maximumDesignFrequencyRatio = 0.49;

    double processSample (double x) noexcept
    {
        const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double y1 = 0.0, y2 = 0.0;
    double x1 = 0.0, x2 = 0.0;
    int type = lowPass;
    double frequency = 1000.0;
    double sampleRate = 44100.0;
    double q = 0.701;
    double gainDb = 2.0;
    bool useBandwidth = false;
};
