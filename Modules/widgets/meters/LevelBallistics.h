#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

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
              window (f.window.getRawDataPointer()), holdSamples (f.holdSamples), windowSize (f.windowSize),
              resumIntervalSamples (f.resumIntervalSamples), usesWindow (f.mode == rmsMode || f.mode == meanAbsoluteMode),
              squares (f.mode == rmsMode), clipInput (f.clipInput),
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

        double step (double x) noexcept
        {
            x = std::abs (x);

            if (clipInput)
                x = juce::jmin (x, 1.001);

            if (usesWindow)
                x = detect (x);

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

    private:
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

        const double attackCoefficient, releaseCoefficient;
        double* const window;
        const int holdSamples, windowSize, resumIntervalSamples;
        const bool usesWindow, squares, clipInput;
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
