/*
 * Checks the BiquadFilter section against an independent long-double restatement of the cookbook
 * coefficient formulas and against its expected filtering behaviour. One helper computes reference
 * coefficients for types 0 to 8, another evaluates the section's frequency response from its
 * coefficients, and a third applies the second-order stability test. Parameterised cases compare
 * designs across types, rates, Q values and bandwidth mode. Plain tests cover the defaults, the
 * direct-form-one recursion, DC and shelf gains, setters that keep the sample history, unknown
 * types and corners at or above Nyquist.
 */
#include "dsp/BiquadFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    // Reference coefficients already divided by a0, so the leading denominator term is an implied
    // 1.
    struct Coefficients
    {
        long double b0, b1, b2, a1, a2;
    };

    // The cookbook formulas written out again in long double, away from the
    // implementation, so that both a slip in a formula and a lost digit show.
    Coefficients cookbook (int type, long double rate, long double f, long double q, long double gainDb, bool bandwidth)
    {
        const long double pi = 3.141592653589793238462643383279502884L;
        // The corner as an angle in radians per sample: 1000 Hz at 44100 Hz gives about 0.1425.
        const auto w0 = 2 * pi * f / rate;
        const auto sn = std::sin (w0), cs = std::cos (w0);
        // With bandwidth on, q is read as a bandwidth and alpha takes the sinh form; otherwise q
        // is the quality factor. The shelves below do not use alpha and compute sn / (2q)
        // themselves, so bandwidth mode leaves them unchanged.
        const auto alpha = bandwidth ? sn * std::sinh (std::log (2.0L) / 2 * q * w0 / sn) : sn / (2 * q);
        // Amplitude from decibels with a divisor of 40. At 0 dB, A is 1, and the shelf and peaking
        // numerators equal their denominators.
        const auto A = std::pow (10.0L, gainDb / 40);
        const auto rootA = std::sqrt (A);
        long double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;

        // The numbering matches the section's types where the tests name them: 0 lowPass, 4 notch,
        // 6 peaking, 7 lowShelf and 8 highShelf. By their formulas, the others are high-pass (1),
        // the constant-skirt and constant-peak band-passes (2 and 3) and all-pass (5).
        switch (type)
        {
            case 0: b0 = (1 - cs) / 2; b1 = 1 - cs; b2 = b0; a0 = 1 + alpha; a1 = -2 * cs; a2 = 1 - alpha; break;
            case 1: b0 = (1 + cs) / 2; b1 = -(1 + cs); b2 = b0; a0 = 1 + alpha; a1 = -2 * cs; a2 = 1 - alpha; break;
            case 2: b0 = sn / 2; b1 = 0; b2 = -sn / 2; a0 = 1 + alpha; a1 = -2 * cs; a2 = 1 - alpha; break;
            case 3: b0 = alpha; b1 = 0; b2 = -alpha; a0 = 1 + alpha; a1 = -2 * cs; a2 = 1 - alpha; break;
            case 4: b0 = 1; b1 = -2 * cs; b2 = 1; a0 = 1 + alpha; a1 = -2 * cs; a2 = 1 - alpha; break;
            case 5: b0 = 1 - alpha; b1 = -2 * cs; b2 = 1 + alpha; a0 = 1 + alpha; a1 = -2 * cs; a2 = 1 - alpha; break;
            case 6: b0 = 1 + alpha * A; b1 = -2 * cs; b2 = 1 - alpha * A; a0 = 1 + alpha / A; a1 = -2 * cs; a2 = 1 - alpha / A; break;
            case 7:
            {
                const auto t = 2 * rootA * (sn / (2 * q));
                b0 = A * ((A + 1) - (A - 1) * cs + t);
                b1 = 2 * A * ((A - 1) - (A + 1) * cs);
                b2 = A * ((A + 1) - (A - 1) * cs - t);
                a0 = (A + 1) + (A - 1) * cs + t;
                a1 = -2 * ((A - 1) + (A + 1) * cs);
                a2 = (A + 1) + (A - 1) * cs - t;
                break;
            }
            case 8:
            {
                const auto t = 2 * rootA * (sn / (2 * q));
                b0 = A * ((A + 1) + (A - 1) * cs + t);
                b1 = -2 * A * ((A - 1) + (A + 1) * cs);
                b2 = A * ((A + 1) + (A - 1) * cs - t);
                a0 = (A + 1) - (A - 1) * cs + t;
                a1 = 2 * ((A - 1) - (A + 1) * cs);
                a2 = (A + 1) - (A - 1) * cs - t;
                break;
            }
            // Any other number leaves every coefficient at zero; no test passes such a type to
            // this helper.
            default: break;
        }

        // Dividing through by a0 gives the normalised form that the section stores.
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    double magnitudeDb (const BiquadFilter& f, double hz)
    {
        // The response at frequency hz is H(z) with z1 = e^(-jw). At DC, z1 is 1 and H reduces to
        // (b0 + b1 + b2) / (1 + a1 + a2).
        const auto w = 2.0 * M_PI * hz / f.sampleRate;
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
        const auto h = (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
        return 20.0 * std::log10 (std::abs (h));
    }

    bool isStable (const BiquadFilter& f)
    {
        // The strict stability triangle for the denominator 1 + a1 z^-1 + a2 z^-2: both poles lie
        // inside the unit circle exactly when these two inequalities hold.
        return std::abs (f.a2) < 1.0 && std::abs (f.a1) < 1.0 + f.a2;
    }

    struct DesignCase
    {
        int type;
        double rate, frequency, q, gainDb;
        bool bandwidth;
    };

    class BiquadDesign : public ::testing::TestWithParam<DesignCase> {};
}

TEST_P (BiquadDesign, CoefficientsMatchTheCookbook)
{
    const auto c = GetParam();
    BiquadFilter f;
    // setUseBandwidth must come after setup, because setup turns bandwidth mode off again and the
    // setter redesigns with the stored values.
    f.setup (c.rate, c.type, c.frequency, c.q, c.gainDb);
    f.setUseBandwidth (c.bandwidth);

    const auto expected = cookbook (c.type, c.rate, c.frequency, c.q, c.gainDb, c.bandwidth);
    // An absolute tolerance of 1e-12 catches a lost digit in the double-precision computation
    // while allowing ordinary rounding.
    const auto tolerance = 1e-12;

    EXPECT_NEAR (f.b0, (double) expected.b0, tolerance);
    EXPECT_NEAR (f.b1, (double) expected.b1, tolerance);
    EXPECT_NEAR (f.b2, (double) expected.b2, tolerance);
    EXPECT_NEAR (f.a1, (double) expected.a1, tolerance);
    EXPECT_NEAR (f.a2, (double) expected.a2, tolerance);
}

// Every type appears at least once. Rates run from 22050 to 192000 Hz, the gain-dependent types
// get gains of both signs, and bandwidth mode is on in some rows, including a shelf, where it must
// change nothing.
INSTANTIATE_TEST_SUITE_P (AllTypes, BiquadDesign, ::testing::Values (
    DesignCase { 0, 44100.0, 1000.0, 0.7071, 0.0, false },
    DesignCase { 1, 48000.0, 250.0, 2.5, 0.0, false },
    DesignCase { 2, 96000.0, 5000.0, 4.0, 0.0, false },
    DesignCase { 3, 44100.0, 700.0, 1.5, 0.0, true },
    DesignCase { 4, 48000.0, 60.0, 10.0, 0.0, false },
    DesignCase { 5, 44100.0, 3000.0, 0.5, 0.0, true },
    DesignCase { 6, 48000.0, 2000.0, 1.2, -9.0, false },
    DesignCase { 6, 48000.0, 2000.0, 1.0, 4.5, true },
    DesignCase { 7, 44100.0, 1000.0, 0.1, 6.0, false },
    DesignCase { 7, 192000.0, 200.0, 0.70710678118, -12.0, false },
    DesignCase { 8, 48000.0, 10000.0, 0.40355339059, 12.0, false },
    DesignCase { 8, 22050.0, 1000.0, 0.7, -3.0, true }));

TEST (BiquadFilter, NewSectionIsSilentUntilDesigned)
{
    BiquadFilter f;
    // Defaults before any design. With no coefficients computed yet, the output is zero for every
    // input, even 1e6.
    EXPECT_EQ (f.type, BiquadFilter::lowPass);
    EXPECT_EQ (f.frequency, 1000.0);
    EXPECT_EQ (f.sampleRate, 44100.0);
    EXPECT_EQ (f.q, 0.701);
    EXPECT_EQ (f.gainDb, 2.0);
    EXPECT_FALSE (f.useBandwidth);

    for (auto x : { 1.0, -0.5, 1e6 })
        EXPECT_EQ (f.processSample (x), 0.0);
}

TEST (BiquadFilter, ProcessSampleIsDirectFormOne)
{
    BiquadFilter f;
    f.b0 = 0.5; f.b1 = 0.25; f.b2 = 0.125; f.a1 = -0.5; f.a2 = 0.25;

    // Direct form one: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. The third call gives b2·1 -
    // a1·0.5 - a2·0.5 = 0.125 + 0.25 - 0.125 = 0.25.
    EXPECT_DOUBLE_EQ (f.processSample (1.0), 0.5);
    EXPECT_DOUBLE_EQ (f.processSample (0.0), 0.25 + 0.25);                 // b1·1 − a1·0.5
    EXPECT_DOUBLE_EQ (f.processSample (0.0), 0.125 + 0.5 * 0.5 - 0.25 * 0.5);
    // After three samples, the input history holds the two zeros and y2 holds the second output,
    // 0.5.
    EXPECT_EQ (f.x1, 0.0);
    EXPECT_EQ (f.x2, 0.0);
    EXPECT_DOUBLE_EQ (f.y2, 0.5);
}

TEST (BiquadFilter, LowPassHasUnityGainAtDc)
{
    BiquadFilter f;
    f.setup (44100.0, BiquadFilter::lowPass, 1000.0, 0.7071, 0.0);
    // The DC gain formula evaluates H(1). After 20000 samples of a unit step, the output must have
    // settled to within 1e-9 of it.
    EXPECT_NEAR ((f.b0 + f.b1 + f.b2) / (1.0 + f.a1 + f.a2), 1.0, 1e-12);

    double y = 0.0;
    for (int i = 0; i < 20000; ++i)
        y = f.processSample (1.0);

    EXPECT_NEAR (y, 1.0, 1e-9);
}

TEST (BiquadFilter, ShelvesAtZeroDecibelsAreFlat)
{
    for (auto type : { BiquadFilter::lowShelf, BiquadFilter::highShelf })
    {
        BiquadFilter f;
        f.setup (48000.0, type, 1000.0, 0.3, 0.0);
        // Exact equality, not a tolerance: at 0 dB the numerator terms come out as the same
        // doubles as the denominator terms, so the section is an identity.
        EXPECT_EQ (f.b0, 1.0);
        EXPECT_EQ (f.b1, f.a1);
        EXPECT_EQ (f.b2, f.a2);
    }
}

TEST (BiquadFilter, ShelvesRaiseTheirSideAndLeaveTheOther)
{
    BiquadFilter low, high;
    low.setup (48000.0, BiquadFilter::lowShelf, 1000.0, 0.70710678118, 6.0);
    high.setup (48000.0, BiquadFilter::highShelf, 1000.0, 0.70710678118, 6.0);

    // Near DC (1 Hz) and near Nyquist (23999 Hz at a 48000 Hz rate), each shelf shows its full
    // gain on its own side and 0 dB on the other.
    EXPECT_NEAR (magnitudeDb (low, 1.0), 6.0, 0.01);
    EXPECT_NEAR (magnitudeDb (low, 23999.0), 0.0, 0.01);
    EXPECT_NEAR (magnitudeDb (high, 1.0), 0.0, 0.01);
    EXPECT_NEAR (magnitudeDb (high, 23999.0), 6.0, 0.01);
    EXPECT_NEAR (magnitudeDb (low, 1000.0), 3.0, 0.05);   // half the gain at the corner
}

TEST (BiquadFilter, BandwidthChangesAllButTheShelves)
{
    for (int type = 0; type <= 8; ++type)
    {
        // Two sections with identical settings except bandwidth mode. The 5 dB gain also exercises
        // the gain-dependent types.
        BiquadFilter asQ, asBandwidth;
        asQ.setup (48000.0, type, 1500.0, 0.8, 5.0);
        asBandwidth.setup (48000.0, type, 1500.0, 0.8, 5.0);
        asBandwidth.setUseBandwidth (true);

        const auto same = asQ.b0 == asBandwidth.b0 && asQ.b1 == asBandwidth.b1 && asQ.b2 == asBandwidth.b2
                       && asQ.a1 == asBandwidth.a1 && asQ.a2 == asBandwidth.a2;
        const auto shelf = type == BiquadFilter::lowShelf || type == BiquadFilter::highShelf;
        // The skirt band-pass's numerator is sn/2 either way, but its poles move.
        EXPECT_EQ (same, shelf) << "type " << type;
    }
}

TEST (BiquadFilter, SettersRecomputeAndKeepTheHistory)
{
    BiquadFilter f;
    f.setup (48000.0, BiquadFilter::peaking, 1000.0, 1.0, 3.0);
    f.processSample (0.7);
    f.processSample (-0.2);
    // The history after two samples, kept to show that the setters below leave it alone.
    const auto x1 = f.x1, x2 = f.x2, y1 = f.y1, y2 = f.y2;

    // Each setter redesigns at once from the fields the earlier setters left behind. After all
    // five, the notch reflects 96000 Hz, 500 Hz, Q 2 and -4 dB.
    f.setGainDecibels (-4.0);
    EXPECT_NEAR (f.b0, (double) cookbook (6, 48000.0, 1000.0, 1.0, -4.0, false).b0, 1e-12);
    f.setFrequency (500.0);
    f.setQ (2.0);
    f.setSampleRate (96000.0);
    f.setType (BiquadFilter::notch);
    EXPECT_NEAR (f.a1, (double) cookbook (4, 96000.0, 500.0, 2.0, -4.0, false).a1, 1e-12);
    EXPECT_NEAR (f.b1, (double) cookbook (4, 96000.0, 500.0, 2.0, -4.0, false).b1, 1e-12);

    EXPECT_EQ (f.x1, x1);
    EXPECT_EQ (f.x2, x2);
    EXPECT_EQ (f.y1, y1);
    EXPECT_EQ (f.y2, y2);

    // setup clears bandwidth mode even when it was on.
    f.setUseBandwidth (true);
    f.setup (48000.0, BiquadFilter::lowPass, 1000.0, 0.7, 0.0);
    EXPECT_FALSE (f.useBandwidth);
}

TEST (BiquadFilter, UnknownTypeIsAPlainWire)
{
    for (auto type : { -1, 9, 1000 })
    {
        BiquadFilter f;
        // NaN is preloaded so the checks prove that setup writes all five coefficients for an
        // unknown type.
        f.b0 = f.b1 = f.b2 = f.a1 = f.a2 = std::nan ("");
        f.setup (48000.0, type, 1000.0, 0.7, 3.0);
        // Unknown types -1, 9 and 1000 give b0 = 1 and all other coefficients 0, so the input
        // passes unchanged.
        EXPECT_EQ (f.b0, 1.0);
        EXPECT_EQ (f.b1, 0.0);
        EXPECT_EQ (f.b2, 0.0);
        EXPECT_EQ (f.a1, 0.0);
        EXPECT_EQ (f.a2, 0.0);
        EXPECT_EQ (f.processSample (0.25), 0.25);
    }
}

TEST (BiquadFilter, CornerAtOrAboveNyquistStaysStable)
{
    for (auto type : { 0, 1, 2, 3, 4, 5, 6, 7, 8 })
    {
        for (auto frequency : { 7999.0, 8000.0, 10000.0, 30000.0 })
        {
            BiquadFilter f;
            // At a 16000 Hz rate, Nyquist is 8000 Hz, so the corners run from just below it to far
            // above it, with a 12 dB gain.
            f.setup (16000.0, type, frequency, 0.70710678118, 12.0);
            EXPECT_TRUE (isStable (f)) << "type " << type << " at " << frequency;
            EXPECT_EQ (f.frequency, frequency);   // the stored value is kept

            double y = 0.0;
            for (int i = 0; i < 100000; ++i)
                y = f.processSample ((i % 7) - 3.0);

            EXPECT_TRUE (std::isfinite (y)) << "type " << type << " at " << frequency;
        }
    }

    // Below the limit nothing changes.
    BiquadFilter f;
    f.setup (48000.0, BiquadFilter::highShelf, 10000.0, 0.7, 6.0);
    EXPECT_NEAR (f.b0, (double) cookbook (8, 48000.0, 10000.0, 0.7, 6.0, false).b0, 1e-12);
}
