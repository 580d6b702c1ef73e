/*
 * Turns a sample rate, filter type, frequency, Q and gain into the five normalised coefficients of
 * one direct-form section. Each setter stores one value and redesigns at once, and setup() stores
 * all five values and clears useBandwidth before one redesign. updateCoefficients() designs at a
 * frequency held below Nyquist, picks the numerator and denominator for the type, then divides
 * them all by na0.
 */
#include "BiquadFilter.h"

#include <algorithm>
#include <cmath>

void BiquadFilter::setup (double newSampleRate, int newType, double newFrequency, double newQ, double newGainDb)
{
    sampleRate = newSampleRate;
    type = newType;
    frequency = newFrequency;
    q = newQ;
    gainDb = newGainDb;
    useBandwidth = false;
    updateCoefficients();
}

// Each setter redesigns, so changing three values through setters costs three designs; fields
// written directly take effect only after updateCoefficients().
void BiquadFilter::setUseBandwidth (bool shouldUseBandwidth) { useBandwidth = shouldUseBandwidth; updateCoefficients(); }
void BiquadFilter::setType (int newType)                     { type = newType;                    updateCoefficients(); }
void BiquadFilter::setSampleRate (double newSampleRate)      { sampleRate = newSampleRate;        updateCoefficients(); }
void BiquadFilter::setGainDecibels (double newGainDb)        { gainDb = newGainDb;                updateCoefficients(); }
void BiquadFilter::setQ (double newQ)                        { q = newQ;                          updateCoefficients(); }
void BiquadFilter::setFrequency (double newFrequency)        { frequency = newFrequency;          updateCoefficients(); }

void BiquadFilter::updateCoefficients()
{
    // A corner at or above half the sample rate (10 kHz at a 16 kHz host rate) gives
    // poles outside the unit circle: such a section runs away on any input. The stored
    // frequency is kept as given; only the design is held below the Nyquist frequency.
    const auto designFrequency = std::min (frequency, sampleRate * maximumDesignFrequencyRatio);

    // This is the corner as an angle per sample: 1000 Hz at 44100 Hz gives w0 = 2π·1000/44100 ≈
    // 0.1425 rad.
    const auto w0 = 6.283185307179586 * designFrequency / sampleRate;
    const auto sn = std::sin (w0);
    const auto cs = std::cos (w0);
    // With useBandwidth, q is read as a bandwidth in octaves; otherwise it is read as a Q. At q =
    // 0.701 and w0 ≈ 0.1425, sn ≈ 0.1420, so alpha ≈ 0.1420 / 1.402 ≈ 0.101.
    const auto alpha = useBandwidth ? sn * std::sinh (std::log (2.0) / 2.0 * q * w0 / sn)
                                    : sn / (2.0 * q);

    // Anything unknown is a plain wire rather than whatever was left in the fields.
    double nb0 = 1.0, nb1 = 0.0, nb2 = 0.0, na0 = 1.0, na1 = 0.0, na2 = 0.0;

    switch (type)
    {
        case lowPass:
            nb0 = (1.0 - cs) / 2.0;  nb1 = 1.0 - cs;     nb2 = (1.0 - cs) / 2.0;
            na0 = 1.0 + alpha;       na1 = -2.0 * cs;    na2 = 1.0 - alpha;
            break;
        case highPass:
            nb0 = (1.0 + cs) / 2.0;  nb1 = -(1.0 + cs);  nb2 = (1.0 + cs) / 2.0;
            na0 = 1.0 + alpha;       na1 = -2.0 * cs;    na2 = 1.0 - alpha;
            break;
        case bandPassSkirt:
            nb0 = sn / 2.0;          nb1 = 0.0;          nb2 = -sn / 2.0;
            na0 = 1.0 + alpha;       na1 = -2.0 * cs;    na2 = 1.0 - alpha;
            break;
        case bandPassPeak:
            nb0 = alpha;             nb1 = 0.0;          nb2 = -alpha;
            na0 = 1.0 + alpha;       na1 = -2.0 * cs;    na2 = 1.0 - alpha;
            break;
        case notch:
            nb0 = 1.0;               nb1 = -2.0 * cs;    nb2 = 1.0;
            na0 = 1.0 + alpha;       na1 = -2.0 * cs;    na2 = 1.0 - alpha;
            break;
        case allPass:
            nb0 = 1.0 - alpha;       nb1 = -2.0 * cs;    nb2 = 1.0 + alpha;
            na0 = 1.0 + alpha;       na1 = -2.0 * cs;    na2 = 1.0 - alpha;
            break;
        case peaking:
        case lowShelf:
        case highShelf:
        {
            // Only the peaking and shelf designs read gainDb. A is the square root of the linear
            // gain: 2 dB gives A = 10^0.05 ≈ 1.122.
            const auto A = std::pow (10.0, gainDb / 40.0);
            const auto t = std::sqrt (A) * sn / q;   // the shelves always read q as a Q

            if (type == peaking)
            {
                nb0 = 1.0 + alpha * A;   nb1 = -2.0 * cs;   nb2 = 1.0 - alpha * A;
                na0 = 1.0 + alpha / A;   na1 = -2.0 * cs;   na2 = 1.0 - alpha / A;
            }
            else if (type == lowShelf)
            {
                nb0 = A * ((A + 1.0) - (A - 1.0) * cs + t);
                nb1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
                nb2 = A * ((A + 1.0) - (A - 1.0) * cs - t);
                na0 = (A + 1.0) + (A - 1.0) * cs + t;
                na1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
                na2 = (A + 1.0) + (A - 1.0) * cs - t;
            }
            else
            {
                nb0 = A * ((A + 1.0) + (A - 1.0) * cs + t);
                nb1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
                nb2 = A * ((A + 1.0) + (A - 1.0) * cs - t);
                na0 = (A + 1.0) - (A - 1.0) * cs + t;
                na1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
                na2 = (A + 1.0) - (A - 1.0) * cs - t;
            }
            break;
        }
        default:
            break;
    }

    // Dividing by na0 makes a0 equal to 1, which processSample() relies on by leaving a0 out. For
    // an unknown type this leaves b0 = 1 and the rest 0, so y = x.
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}
