#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace vesk
{

/** Envelope follower with attack, hold and release, fed one sample at a time.

    The detector is the rectified sample itself (peak), or the RMS or the mean
    absolute value over a short window kept as a running sum. Every member has a
    usable value from construction on: an unprepared follower runs at 44.1 kHz in
    peak mode without hold, over a window of zeros. */
class LevelBallistics
{
public:
    enum Mode
    {
        peakMode = 0,
        rmsMode = 1,
        meanAbsoluteMode = 2
    };

    LevelBallistics();

    /** Sets every time and the detector, and sizes the window to 5 ms of samples
        (at least one). Allocates: call it off the audio thread. */
    void prepare (float newSampleRate, double newAttackMs, double newReleaseMs, double newHoldMs, int newMode);

    /** prepare with the present times and mode. */
    void setSampleRate (float newSampleRate);

    void setAttackTime (double ms);
    void setReleaseTime (double ms);
    void setHoldTime (double ms);

    /** 0: the output covers 99 % of a step in the given time; 1: the time is the time constant. */
    void setFormula (int newFormula);

    /** Changes the detector and clears the window. */
    void setMode (int newMode);

    /** Resizes the window (never below one sample) and clears it. Allocates. */
    void setWindowSize (int newWindowSize);
    int getWindowSize() const noexcept { return windowSize; }

    /** Clipped, magnitudes are limited to 1.001; unclipped, to the largest float sample. */
    void setClipInput (bool shouldClip) noexcept { clipInput = shouldClip; }

    /** Output back to 0. */
    void reset() noexcept { output = 0.0; }

    /** The window becomes windowSize zeros; the running sum and counters restart. */
    void resetWindow();

    /** The smoothing coefficient for a time in milliseconds under the present formula and rate. */
    double calculateCoefficient (double timeMs) const;

    /** One step of the follower; returns the new output. Allocates nothing. */
    double processSample (double x) noexcept
    {
        Runner runner (*this);
        const auto y = runner.step (x);
        runner.storeInto (*this);
        return y;
    }

    /** The follower's changing values in locals for the length of a block, so that
        a loop over many samples, or over several followers at once, keeps them in
        registers instead of going through memory. Take one, step it, store it back;
        the follower must not change meanwhile. */
    class Runner
    {
    public:
        explicit Runner (LevelBallistics& f) noexcept
            : attackCoefficient (f.attackCoefficient), releaseCoefficient (f.releaseCoefficient),
              attack (f.attackCoefficient), release (f.releaseCoefficient),
              window (f.window.getRawDataPointer()), inverseWindowSize (1.0 / f.windowSize),
              ceiling (f.clipInput ? 1.001 : (double) std::numeric_limits<float>::max()),
              holdSamples (f.holdSamples), windowSize (f.windowSize),
              resumIntervalSamples (f.resumIntervalSamples), usesWindow (f.mode == rmsMode || f.mode == meanAbsoluteMode),
              squares (f.mode == rmsMode),
              risesAtOnceAndReleases (f.holdSamples <= 0 && f.attackCoefficient == 0.0 && f.releaseCoefficient != 0.0),
              risesAtOnceAndHolds (f.holdSamples > 0 && f.attackCoefficient == 0.0),
              attacksAndReleases (f.holdSamples <= 0 && f.attackCoefficient != 0.0 && f.releaseCoefficient != 0.0),
              output (f.output), runningSum (f.runningSum), holdCounter (f.holdCounter), writeIndex (f.writeIndex),
              sampleCounter (f.sampleCounter), isHolding (f.isHolding) {}

        void storeInto (LevelBallistics& f) const noexcept
        {
            f.output = output;
            f.runningSum = runningSum;
            f.holdCounter = holdCounter;
            f.writeIndex = writeIndex;
            f.sampleCounter = sampleCounter;
            f.isHolding = isHolding;
        }

        /** What the inputs are clipped to: above 1 where the follower clips its
            input, the largest float sample where it does not. */
        double getCeiling() const noexcept { return ceiling; }

        /** A magnitude as the follower takes it in: limited to the ceiling, and a NaN
            counted as silence; kept, a NaN would hold every later output at NaN. */
        double clip (double magnitude) const noexcept
        {
            const auto m = magnitude > 0.0 ? magnitude : 0.0;
            return m < ceiling ? m : ceiling;
        }

        double step (double x) noexcept
        {
            x = rectify (x);

            if (usesWindow)
                x = detect (x);

            return smooth (x);
        }

        /** Four steps at once on four magnitudes (inputs already rectified, as a
            meter's frames are); the output after the fourth is that of four calls
            of step up to rounding (the held peak's hold and its rises are exact).

            One step's output waits for the last one's, so a loop of steps is as slow
            as that chain. Here the fourth output is written directly in terms of the
            first and the four inputs, so the chain is one step long per four samples.
            Where the closed form does not hold (a hold that ends inside the four,
            an average that rises and falls within them, a window that wraps or is
            re-summed) the four go through step's own arithmetic. */
        forcedinline void stepFour (const double* input) noexcept
        {
            double x[4];

            for (int k = 0; k < 4; ++k)
                x[k] = clip (input[k]);

            stepFourClipped (x);
        }

        /** stepFour on magnitudes already clipped as by clip (to the ceiling, none a NaN), so that
            followers that clip alike can share the clipping. A follower with a
            window (RMS or mean) puts its detector's levels in x; a peak follower
            leaves x as it is. */
        forcedinline void stepFourClipped (double* x) noexcept
        {
            if (usesWindow)
                detectFour (x);

            if (risesAtOnceAndReleases && holdCounter == 0)
                riseAtOnceAndRelease (x);
            else if (risesAtOnceAndHolds && holdCounter <= holdSamples - 4)
                riseAtOnceWhileHolding (x);
            else if (attacksAndReleases && holdCounter == 0)
                attackOrRelease (x);
            else
                smoothEach (x);
        }

    private:
        // A coefficient's first four powers and its complement, for the four-step closed forms.
        struct Powers
        {
            explicit Powers (double c) noexcept
                : power { 1.0, c, c * c, c * c * c, (c * c) * (c * c) }, complement (1.0 - c),
                  complementTimesPower { complement, complement * c, complement * power[2], complement * power[3] } {}

            // The part of the fourth output that comes from four inputs.
            double fromInputs (const double* x) const noexcept
            {
                const auto* q = complementTimesPower;
                return (q[0] * x[3] + q[1] * x[2]) + (q[2] * x[1] + q[3] * x[0]);
            }

            double power[5];
            double complement;
            double complementTimesPower[4];
        };

        double rectify (double x) const noexcept
        {
            return clip (std::abs (x));
        }

        double smooth (double x) noexcept
        {
            const auto y = output;

            // A follower that jumps up at once and never holds keeps the larger of
            // the input and its released value: the same number as the branches
            // below, without a branch that the ups and downs of audio keep mispredicting.
            if (attackCoefficient == 0.0 && holdSamples <= 0 && releaseCoefficient != 0.0)
            {
                const auto released = (y - x) * releaseCoefficient + x;
                holdCounter = x >= y ? 0 : holdCounter;
                output = released < x ? x : released;
                isHolding = false;
                return output;
            }

            if (x >= y)
            {
                holdCounter = 0;
                output = attackCoefficient == 0.0 ? x : (y - x) * attackCoefficient + x;
            }
            else
            {
                if (holdSamples > 0 && holdCounter < holdSamples)
                {
                    ++holdCounter;
                    isHolding = true;
                    return output;
                }

                output = releaseCoefficient == 0.0 ? x : (y - x) * releaseCoefficient + x;
            }

            isHolding = false;
            return output;
        }

        void smoothEach (const double* x) noexcept
        {
            for (int k = 0; k < 4; ++k)
                smooth (x[k]);
        }

        // Each step is the larger of its input and (1 - r) x + r y. Products and sums
        // distribute over the larger-of, so four steps are the largest of five sums:
        // the first output released four times, or input k released from there on.
        void riseAtOnceAndRelease (const double* x) noexcept
        {
            const auto& r = release.power;
            const auto* qr = release.complementTimesPower;
            const auto fromFourth = qr[0] * x[3];
            const auto fromThird = fromFourth + qr[1] * x[2];
            const auto fromSecond = fromThird + qr[2] * x[1];
            const auto fromFirst = fromSecond + qr[3] * x[0];
            const auto inputs = juce::jmax (juce::jmax (x[3], fromFourth + r[1] * x[2]),
                                            juce::jmax (fromThird + r[2] * x[1], fromSecond + r[3] * x[0]));
            const auto released = fromFirst + r[4] * output;
            output = released < inputs ? inputs : released;
            isHolding = false;
        }

        // While the hold cannot run out within the four samples the output is the
        // largest input so far, and the hold restarts after the last input that
        // reached it: exact, with no arithmetic at all. The maxima start from 0,
        // below which no magnitude and no output falls.
        void riseAtOnceWhileHolding (const double* x) noexcept
        {
            const auto larger = [] (double a, double b) { return b > a ? b : a; };
            const auto y = output;
            const auto upToFirst = larger (0.0, x[0]);
            const auto upToSecond = larger (upToFirst, x[1]);
            const auto upToThird = larger (upToSecond, x[2]);
            const auto rose = [&] (double input, double before) { return input >= larger (y, before); };
            const auto fourth = rose (x[3], upToThird), third = rose (x[2], upToSecond), second = rose (x[1], upToFirst);

            holdCounter = fourth ? 0 : third ? 1 : second ? 2 : x[0] >= y ? 3 : holdCounter + 4;
            output = larger (y, larger (upToThird, x[3]));
            isHolding = ! fourth;
        }

        // A one-pole step y' = c y + (1 - c) x, c the attack coefficient where the
        // input reaches the output and the release coefficient where it does not.
        // The first input chooses c for a four-step run from the first output; the
        // run holds where every later input agrees with that choice. The output
        // waits only for a product, a sum and a select: both coefficients' fourth
        // outputs are ready, the choice and the check come beside them.
        void attackOrRelease (const double* x) noexcept
        {
            const auto y = output;
            const auto rises = x[0] >= y;
            const auto& c = rises ? attack : release;
            const auto& q = c.complementTimesPower;
            const auto first = c.power[1] * y + q[0] * x[0];
            const auto second = c.power[2] * y + (q[1] * x[0] + q[0] * x[1]);
            const auto third = c.power[3] * y + (q[2] * x[0] + (q[1] * x[1] + q[0] * x[2]));
            const auto agrees = ((x[1] >= first) == rises) & ((x[2] >= second) == rises) & ((x[3] >= third) == rises);
            const auto attacked = attack.power[4] * y + attack.fromInputs (x);
            const auto released = release.power[4] * y + release.fromInputs (x);

            if (agrees)
            {
                output = rises ? attacked : released;
            }
            else
            {
                // Step's arithmetic with the coefficient chosen by a select: these
                // are the fours where the input crosses the output.
                for (int k = 0; k < 4; ++k)
                    output = (output - x[k]) * (x[k] >= output ? attackCoefficient : releaseCoefficient) + x[k];
            }

            isHolding = false;
        }

        double detect (double x) noexcept
        {
            if (++sampleCounter > resumIntervalSamples)
            {
                // The running sum drifts by rounding; an exact sum now and then bounds the drift.
                runningSum = 0.0;
                for (int i = 0; i < windowSize; ++i)
                    runningSum += window[i];

                sampleCounter = 0;
            }

            const auto value = squares ? x * x : x;
            runningSum = runningSum - window[writeIndex] + value;
            window[writeIndex] = value;

            if (++writeIndex > windowSize - 1)
                writeIndex -= windowSize;

            if (! squares)
                return runningSum / windowSize;

            return runningSum > 0.0 ? std::sqrt (runningSum / windowSize) : 0.0;
        }

        // Four detector steps where the window neither wraps nor is re-summed: the
        // four changes of the running sum are added up among themselves first, so
        // the sum itself takes one addition per four samples.
        void detectFour (double* x) noexcept
        {
            if (writeIndex > windowSize - 4 || sampleCounter > resumIntervalSamples - 4)
            {
                for (int k = 0; k < 4; ++k)
                    x[k] = detect (x[k]);

                return;
            }

            double change[4];
            auto* slot = window + writeIndex;

            for (int k = 0; k < 4; ++k)
            {
                const auto value = squares ? x[k] * x[k] : x[k];
                change[k] = value - slot[k];
                slot[k] = value;
            }

            const auto firstTwo = change[0] + change[1];
            const auto sum = runningSum;
            x[0] = level (sum + change[0]);
            x[1] = level (sum + firstTwo);
            x[2] = level (sum + (firstTwo + change[2]));
            runningSum = sum + (firstTwo + (change[2] + change[3]));
            x[3] = level (runningSum);

            sampleCounter += 4;
            writeIndex += 4;

            if (writeIndex > windowSize - 1)
                writeIndex -= windowSize;
        }

        // The detector's output for a running sum, by a product where detect divides.
        double level (double sum) const noexcept
        {
            if (! squares)
                return sum * inverseWindowSize;

            return sum > 0.0 ? std::sqrt (sum * inverseWindowSize) : 0.0;
        }

        const double attackCoefficient, releaseCoefficient;
        const Powers attack, release;
        double* const window;
        const double inverseWindowSize;
        // Inputs are clipped to this; without clipping, to the largest float, so that
        // an infinite sample cannot hold the output at infinity.
        const double ceiling;
        const int holdSamples, windowSize, resumIntervalSamples;
        const bool usesWindow, squares;
        // Which four-step form applies, as far as the follower's settings decide it;
        // the hold counter decides the rest at each step.
        const bool risesAtOnceAndReleases, risesAtOnceAndHolds, attacksAndReleases;
        double output, runningSum;
        int holdCounter, writeIndex, sampleCounter;
        bool isHolding;
    };

    double getOutput() const noexcept              { return output; }
    double getAttackTime() const noexcept          { return attackMs; }
    double getReleaseTime() const noexcept         { return releaseMs; }
    double getHoldTime() const noexcept            { return holdMs; }
    double getAttackCoefficient() const noexcept   { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept  { return releaseCoefficient; }
    double getSampleRate() const noexcept          { return sampleRate; }
    int getHoldSamples() const noexcept            { return holdSamples; }
    int getResumIntervalSamples() const noexcept   { return resumIntervalSamples; }
    int getMode() const noexcept                   { return mode; }
    int getFormula() const noexcept                { return formula; }
    bool getIsHolding() const noexcept             { return isHolding; }

private:
    void updateCoefficients();
    void updateHoldSamples();

    double output = 0.0;
    double attackMs = 1.0;
    double releaseMs = 10.0;
    double holdMs = 0.0;
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double sampleRate = 44100.0;
    int holdSamples = 0;
    int holdCounter = 0;
    int windowSize = 512;
    int writeIndex = 0;
    int resumIntervalMs = 1000;
    int resumIntervalSamples = 44100;
    int sampleCounter = 0;
    double runningSum = 0.0;
    juce::Array<double> window;
    int mode = peakMode;
    int formula = 0;
    bool isHolding = false;
    bool clipInput = true;

    JUCE_LEAK_DETECTOR (LevelBallistics)
};

} // namespace vesk
