/*
 * Setters of the follower: each recomputes what depends on it (coefficients, hold length in
 * samples, window), so Runner reads derived values ready-made.
 */
#include "LevelBallistics.h"

#include <cmath>

namespace vesk
{

LevelBallistics::LevelBallistics()
{
    resetWindow();
}

void LevelBallistics::prepare (float newSampleRate, double newAttackMs, double newReleaseMs, double newHoldMs, int newMode)
{
    // Times and mode are stored before setSampleRate, which derives the coefficients and hold from
    // them.
    mode = newMode;
    attackMs = newAttackMs;
    holdMs = newHoldMs;
    releaseMs = newReleaseMs;
    setSampleRate (newSampleRate);
}

void LevelBallistics::setSampleRate (float newSampleRate)
{
    sampleRate = newSampleRate;
    // Integer division: 1000 ms gives 1, so at 48 kHz the window is re-summed every 48000 samples.
    resumIntervalSamples = (int) ((resumIntervalMs / 1000) * sampleRate);
    // 5 ms of samples: at 44.1 kHz, 220.5 truncated to 220.
    windowSize = juce::jmax (1, (int) (sampleRate * 0.005));
    resetWindow();
    updateCoefficients();
    updateHoldSamples();
}

void LevelBallistics::setAttackTime (double ms)
{
    attackMs = ms;
    attackCoefficient = calculateCoefficient (attackMs);
}

void LevelBallistics::setReleaseTime (double ms)
{
    releaseMs = ms;
    releaseCoefficient = calculateCoefficient (releaseMs);
}

void LevelBallistics::setHoldTime (double ms)
{
    holdMs = ms;
    updateHoldSamples();
}

void LevelBallistics::setFormula (int newFormula)
{
    formula = newFormula;
    updateCoefficients();
}

void LevelBallistics::setMode (int newMode)
{
    mode = newMode;
    // Clearing keeps squared and plain magnitudes from mixing in one running sum.
    resetWindow();
}

void LevelBallistics::setWindowSize (int newWindowSize)
{
    // A window of 0 would divide by zero and index an empty array.
    windowSize = juce::jmax (1, newWindowSize);
    resetWindow();
}

void LevelBallistics::resetWindow()
{
    window.clearQuick();
    window.insertMultiple (0, 0.0, windowSize);
    runningSum = 0.0;
    writeIndex = 0;
    sampleCounter = 0;
}

double LevelBallistics::calculateCoefficient (double timeMs) const
{
    if (timeMs == 0.0)
        return 0.0;

    const auto samples = timeMs * sampleRate * 0.001;

    switch (formula)
    {
        // Formula 0 leaves 1 % of a step after the given time, since c to the power of samples is
        // 0.01: 10 ms at 44.1 kHz is 441 samples, so c is about 0.9896. Formula 1 gives
        // exp(-1/441), about 0.9977. A zero time or any other formula gives 0, an instant jump.
        case 0:  return std::pow (0.01, 1.0 / samples);
        case 1:  return std::exp (-1.0 / samples);
        default: return 0.0;
    }
}

void LevelBallistics::updateCoefficients()
{
    attackCoefficient = calculateCoefficient (attackMs);
    releaseCoefficient = calculateCoefficient (releaseMs);
}

void LevelBallistics::updateHoldSamples()
{
    holdSamples = (int) (holdMs * sampleRate * 0.001);
}

} // namespace vesk
