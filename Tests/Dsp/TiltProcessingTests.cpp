/*
 * Checks the tilt processing of VorleAudioProcessor against measured gains at 50 Hz and 15 kHz,
 * bypass and default behaviour, plain scaling, mid/side and balance identities, mono handling,
 * empty blocks, a corner frequency above Nyquist, allocation-free processing, and bit-for-bit
 * agreement with a sample-by-sample reference. The helpers set parameters through setPlainValue
 * and read them back as raw atomic values. They fill buffers from a seeded std::mt19937, so every
 * run repeats, and they compare outputs with memcmp, so a single differing bit fails.
 * ReferenceTilt reads the same parameters as the processor and drives its own four BiquadFilter
 * sections. The last test also compares those sections' histories and coefficients with the
 * processor's through getSection.
 */
#include "AllocationCounter.h"
#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
    // Sample rate for most tests; the Nyquist-corner test prepares at 16 kHz and the reference
    // test at 44.1 and 96 kHz.
    constexpr double testRate = 48000.0;
    // Passed to prepareToPlay and used as the usual buffer length; in measureGainDb the last block
    // is shorter, since 48000 = 93 * 512 + 384.
    constexpr int blockSize = 512;

    using kestrune::test::setPlainValue;

    // Reads the denormalised value stored in the parameter tree, so a value that is stored rounded
    // or clamped reaches the reference exactly as the processor sees it.
    float raw (VorleAudioProcessor& p, const char* id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    // ASSERT_* inside a void helper returns only from the helper, so the calling test keeps
    // running after a failed layout change.
    void makeMono (VorleAudioProcessor& p)
    {
        ASSERT_TRUE (p.setBusesLayout (kestrune::test::makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
        ASSERT_EQ (p.getTotalNumInputChannels(), 1);
    }

    // Draws channel by channel, so channel 0 always takes the first getNumSamples() draws; two
    // buffers of equal length filled from the same seed share channel 0, which
    // MonoTouchesOnlyTheFirstChannel relies on.
    void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& random, float amplitude)
    {
        std::uniform_real_distribution<float> noise (-amplitude, amplitude);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, noise (random));
    }

    // Fills the block with full-scale noise, runs it through the processor and
    // returns what went in.
    juce::AudioBuffer<float> processNoise (VorleAudioProcessor& p, juce::AudioBuffer<float>& block, std::mt19937& random)
    {
        fillNoise (block, random, 1.0f);
        // Copied before processBlock because processing works in place on block.
        auto input = block;
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        return input;
    }

    // Compares only the first numChannels channels over a's length. memcmp also separates -0.0f
    // from 0.0f, which == would treat as equal.
    bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numChannels)
    {
        for (int c = 0; c < numChannels; ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }

    //==============================================================================
    // The signal path written out step by step, one sample and one section at a
    // time, straight on BiquadFilter's fields: the yardstick for the fast path.
    struct ReferenceTilt
    {
        // The Left pair also serves the mid or side signal, and the Right pair is used only for
        // per-channel stereo. The order matches getSection (0..3) in the last test.
        BiquadFilter lowLeft, lowRight, highLeft, highRight;

        // Assigns only the design fields and recomputes coefficients, without touching x1, x2, y1
        // or y2 itself, so it can be re-run before every block. Q runs from 0.1 at slope 0 to
        // 0.70710678118 at slope 100. The low shelf gets +tilt and the high shelf -tilt, so tilt 6
        // lifts the lows and cuts the highs.
        void design (double rate, float frequency, float tilt, float slope)
        {
            const auto q = (double) slope * 0.0060710678118 + 0.1;
            int index = 0;

            for (auto* s : { &lowLeft, &lowRight, &highLeft, &highRight })
            {
                const auto isLow = index++ < 2;
                s->type = isLow ? BiquadFilter::lowShelf : BiquadFilter::highShelf;
                s->useBandwidth = false;
                s->sampleRate = rate;
                s->frequency = (double) frequency;
                s->gainDb = isLow ? (double) tilt : -(double) tilt;
                s->q = q;
                s->updateCoefficients();
            }
        }

        // Computes in double from a float input and narrows back to float, so two chained sections
        // round to float between them, and the fast path must round at the same point to match bit
        // for bit.
        static float run (BiquadFilter& s, float sample)
        {
            const auto x = (double) sample;
            const auto y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
            s.x2 = s.x1; s.x1 = x; s.y2 = s.y1; s.y1 = y;
            return (float) y;
        }

        // Applies the chain in place from p's current parameters: shelves, then balance, then
        // master gain, one sample at a time. With stereo false only channel 0 is touched.
        void process (juce::AudioBuffer<float>& buffer, bool stereo, VorleAudioProcessor& p)
        {
            juce::ScopedNoDenormals noDenormals;

            // The bypass test expects enable values of both 0 and 0.5 to end up here.
            if (juce::roundToInt (raw (p, "enable")) == 0)
                return;

            const auto tiltMode = juce::roundToInt (raw (p, "tiltmode"));
            const auto midSideMode = juce::roundToInt (raw (p, "midsidemode"));
            const auto t = raw (p, "tiltgain");
            const auto c = raw (p, "midsidetilt");
            const auto m = raw (p, "mastergain");

            // Mode 2 runs both shelves. Mode 0 runs only the shelf that cuts: the low shelf when
            // tilt < 0, the high shelf when tilt > 0. Mode 1 runs only the one that boosts. With
            // tilt 0, modes 0 and 1 run neither, and a section that does not run keeps its history
            // frozen.
            const auto low = tiltMode == 2 || (tiltMode == 0 && t < 0) || (tiltMode == 1 && t > 0);
            const auto high = tiltMode == 2 || (tiltMode == 0 && t > 0) || (tiltMode == 1 && t < 0);
            // Converts dB to linear, with -100 dB and below as silence: 6 dB gives about 1.99526
            // and -6 dB about 0.501187, the values the scaling test checks.
            const auto gain = m > -100.0f ? std::pow (10.0f, m * 0.05f) : 0.0f;
            // Balance weight: 0 at c = ±3, so one of mid or side vanishes; for c = 0.7 it is about
            // 0.767.
            const auto k = 1.0f - std::abs (c / 3.0f);

            auto* l = buffer.getWritePointer (0);
            auto* r = stereo ? buffer.getWritePointer (1) : nullptr;

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // In stereo, midsidemode 0 filters only M = (L + R) / 2 and mode 1 only S = (L -
                // R) / 2, both through the Left sections, then decodes L = M + S, R = M - S. Mode
                // 2, or mono, filters each channel on its own.
                if (stereo && midSideMode != 2)
                {
                    auto mid = (l[i] + r[i]) * 0.5f;
                    auto side = (l[i] - r[i]) * 0.5f;
                    auto* target = midSideMode == 1 ? &side : midSideMode == 0 ? &mid : nullptr;

                    if (target != nullptr && low)  *target = run (lowLeft, *target);
                    if (target != nullptr && high) *target = run (highLeft, *target);

                    l[i] = mid + side;
                    r[i] = mid - side;
                }
                else
                {
                    if (low)  l[i] = run (lowLeft, l[i]);
                    if (high) l[i] = run (highLeft, l[i]);

                    if (stereo)
                    {
                        if (low)  r[i] = run (lowRight, r[i]);
                        if (high) r[i] = run (highRight, r[i]);
                    }
                }

                // Balance runs only in stereo and after the shelves. At c = -3 only side survives
                // (L = S, R = -S), and at c = +3 only mid (L = R = M).
                if (stereo && c != 0.0f)
                {
                    auto mid = (l[i] + r[i]) * 0.5f;
                    auto side = (l[i] - r[i]) * 0.5f;
                    if (c < 0.0f) mid *= k;
                    if (c > 0.0f) side *= k;
                    l[i] = mid + side;
                    r[i] = mid - side;
                }

                // Gain comes last, so with no shelf running each output is exactly input * gain.
                l[i] = l[i] * gain;
                if (stereo)
                    r[i] = r[i] * gain;
            }
        }
    };

    //==============================================================================
    // Steady-state gain of a sine through a fresh processor, per output channel.
    struct MeasuredGain
    {
        // Output-to-input power ratios in dB, so 0 means unchanged.
        double left, right;
    };

    // Prepares p, feeds one second of a 0.25-amplitude sine (right channel times rightSign) in
    // blockSize pieces, and sums powers over the last 4800 samples, once the shelves have settled.
    // p keeps its state afterwards, so the caller uses a separate processor for each frequency.
    MeasuredGain measureGainDb (VorleAudioProcessor& p, double hz, float rightSign)
    {
        p.prepareToPlay (testRate, blockSize);

        // 4800 samples hold whole periods of both 50 Hz and 15 kHz at 48 kHz.
        constexpr int total = 48000, measured = 4800;
        double inputPower = 0.0, leftPower = 0.0, rightPower = 0.0;
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += blockSize)
        {
            // The final block has 384 samples; avoidReallocating keeps the buffer's storage and
            // only shortens it.
            const auto n = std::min (blockSize, total - start);
            block.setSize (2, n, false, false, true);

            for (int i = 0; i < n; ++i)
            {
                const auto x = (float) (0.25 * std::sin (2.0 * M_PI * hz * (start + i) / testRate));
                block.setSample (0, i, x);
                block.setSample (1, i, rightSign * x);
                // Input power covers the same window as the output sums, so the ratio compares
                // like with like.
                if (start + i >= total - measured)
                    inputPower += (double) x * x;
            }

            p.processBlock (block, midi);

            for (int i = 0; i < n; ++i)
            {
                if (start + i < total - measured)
                    continue;
                leftPower += (double) block.getSample (0, i) * block.getSample (0, i);
                rightPower += (double) block.getSample (1, i) * block.getSample (1, i);
            }
        }

        return { 10.0 * std::log10 (leftPower / inputPower), 10.0 * std::log10 (rightPower / inputPower) };
    }

    // tiltMode and midSideMode hold plain parameter values; lowDb and highDb are checked within
    // 0.1 dB on both channels.
    struct ResponseCase
    {
        const char* name;
        float tiltMode, midSideMode, tilt;
        float rightSign;          // +1: L = R, -1: L = -R
        double lowDb, highDb;     // expected at 50 Hz and 15 kHz
    };

    class TiltResponse : public ::testing::TestWithParam<ResponseCase> {};
}

// q copies p's stored values, so both frequency measurements run on identical settings. The 1 kHz
// corner sits far enough from 50 Hz and 15 kHz that each end reads the shelf's full gain.
TEST_P (TiltResponse, GainAtBothEnds)
{
    const auto c = GetParam();
    VorleAudioProcessor p;
    setPlainValue (p.parameters, "frequency", 1000.0f);
    setPlainValue (p.parameters, "slope", 100.0f);
    setPlainValue (p.parameters, "tiltmode", c.tiltMode);
    setPlainValue (p.parameters, "midsidemode", c.midSideMode);
    setPlainValue (p.parameters, "tiltgain", c.tilt);

    VorleAudioProcessor q;
    for (auto* id : { "frequency", "slope", "tiltmode", "midsidemode", "tiltgain" })
        setPlainValue (q.parameters, id, raw (p, id));

    const auto low = measureGainDb (p, 50.0, c.rightSign);
    const auto high = measureGainDb (q, 15000.0, c.rightSign);
    constexpr double tolerance = 0.1;

    EXPECT_NEAR (low.left, c.lowDb, tolerance);
    EXPECT_NEAR (low.right, c.lowDb, tolerance);
    EXPECT_NEAR (high.left, c.highDb, tolerance);
    EXPECT_NEAR (high.right, c.highDb, tolerance);
}

// MidOnSide feeds L = -R to mid mode, so mid is zero and nothing is filtered. SideOnSide filters
// the whole signal, giving +6 and -6 dB. SideBoostOnSide with tilt -6 in boost mode runs only the
// high shelf: 0 dB at 50 Hz and +6 dB at 15 kHz. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P (Modes, TiltResponse, ::testing::Values (
    ResponseCase { "TiltUp",          2, 2,  6, 1,  6, -6 },
    ResponseCase { "TiltDown",        2, 2, -6, 1, -6,  6 },
    ResponseCase { "CutUp",           0, 2,  6, 1,  0, -6 },
    ResponseCase { "CutDown",         0, 2, -6, 1, -6,  0 },
    ResponseCase { "BoostUp",         1, 2,  6, 1,  6,  0 },
    ResponseCase { "BoostDown",       1, 2, -6, 1,  0,  6 },
    ResponseCase { "CutFlat",         0, 2,  0, 1,  0,  0 },
    ResponseCase { "TiltFull",        2, 2, 12, 1, 12, -12 },
    ResponseCase { "MidOnMid",        2, 0,  6, 1,  6, -6 },
    ResponseCase { "MidOnSide",       2, 0,  6, -1, 0,  0 },
    ResponseCase { "SideOnMid",       2, 1,  6, 1,  0,  0 },
    ResponseCase { "SideOnSide",      2, 1,  6, -1, 6, -6 },
    ResponseCase { "SideBoostOnSide", 1, 1, -6, -1, 0,  6 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (TiltProcessing, BypassLeavesAudioAndHistoryUntouched)
{
    // p and neverBypassed start identical, and only p gets a bypassed block in between. After
    // re-enabling, p's output on the second block can equal neverBypassed's only if the bypassed
    // block left every section's state unchanged.
    for (auto enable : { 0.0f, 0.5f })
    {
        VorleAudioProcessor p, neverBypassed;

        for (auto* proc : { &p, &neverBypassed })
        {
            setPlainValue (proc->parameters, "tiltgain", 12.0f);
            setPlainValue (proc->parameters, "mastergain", 6.0f);
            setPlainValue (proc->parameters, "midsidetilt", -2.0f);
            setPlainValue (proc->parameters, "slope", 60.0f);
            proc->prepareToPlay (testRate, blockSize);
        }

        std::mt19937 random (1);
        juce::AudioBuffer<float> first (2, blockSize), second (2, blockSize);
        fillNoise (first, random, 1.0f);
        fillNoise (second, random, 1.0f);
        juce::MidiBuffer midi;

        auto a = first, b = first;
        p.processBlock (a, midi);
        neverBypassed.processBlock (b, midi);

        setPlainValue (p.parameters, "enable", enable);
        // Confirms that 0.5 is stored unrounded, so any rounding happens inside processing.
        ASSERT_EQ (raw (p, "enable"), enable);
        auto bypassed = second;
        p.processBlock (bypassed, midi);
        EXPECT_TRUE (sameBits (bypassed, second, 2)) << "enable " << enable;

        // Back on, the sections continue from where they stood before the bypass.
        setPlainValue (p.parameters, "enable", 1.0f);
        auto resumed = second, reference = second;
        p.processBlock (resumed, midi);
        neverBypassed.processBlock (reference, midi);
        EXPECT_TRUE (sameBits (resumed, reference, 2)) << "enable " << enable;
    }
}

// Allows 1e-6 rather than bit equality, so the default settings may still leave rounding
// differences on the samples.
TEST (TiltProcessing, DefaultsPassAudioUpToRounding)
{
    VorleAudioProcessor p;
    p.prepareToPlay (testRate, blockSize);

    std::mt19937 random (2);
    juce::AudioBuffer<float> block (2, blockSize);
    const auto input = processNoise (p, block, random);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            EXPECT_NEAR (block.getSample (c, i), input.getSample (c, i), 1e-6f);
}

// Cut and boost modes at the default tilt must run no shelf, so ASSERT_EQ demands the processor's
// gain to the bit, matched here by juce::Decibels::decibelsToGain.
TEST (TiltProcessing, CutOrBoostWithoutTiltOnlyScales)
{
    for (auto mode : { 0.0f, 1.0f })
    {
        VorleAudioProcessor p;
        setPlainValue (p.parameters, "tiltmode", mode);
        setPlainValue (p.parameters, "mastergain", 6.0f);
        p.prepareToPlay (testRate, blockSize);

        const auto gain = juce::Decibels::decibelsToGain (raw (p, "mastergain"));
        EXPECT_NEAR (gain, 1.99526f, 1e-4f);

        std::mt19937 random (3);
        juce::AudioBuffer<float> block (2, blockSize);
        const auto input = processNoise (p, block, random);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (block.getSample (c, i), input.getSample (c, i) * gain);
    }

    // A one-sample stereo block of ones at -6 dB must come out at about 0.501187.
    VorleAudioProcessor p;
    setPlainValue (p.parameters, "tiltmode", 0.0f);
    setPlainValue (p.parameters, "mastergain", -6.0f);
    p.prepareToPlay (testRate, blockSize);
    juce::AudioBuffer<float> block (1, 1);
    block.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> stereo (2, 1);
    stereo.setSample (0, 0, 1.0f);
    stereo.setSample (1, 0, 1.0f);
    p.processBlock (stereo, midi);
    EXPECT_NEAR (stereo.getSample (0, 0), 0.501187f, 1e-5f);
}

// In side mode with L = R, S = (L - L) / 2 is zero, so the shelves see only zeros and decoding
// returns the input bit for bit.
TEST (TiltProcessing, MidSideAndBalanceIdentities)
{
    std::mt19937 random (4);
    juce::AudioBuffer<float> noise (1, blockSize);
    fillNoise (noise, random, 1.0f);
    juce::MidiBuffer midi;

    auto makeBlock = [&] (float rightSign)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            block.setSample (0, i, noise.getSample (0, i));
            block.setSample (1, i, rightSign * noise.getSample (0, i));
        }
        return block;
    };

    {   // Side mode on L = R: the shelves see silence.
        VorleAudioProcessor p;
        setPlainValue (p.parameters, "midsidemode", 1.0f);
        setPlainValue (p.parameters, "tiltgain", 12.0f);
        p.prepareToPlay (testRate, blockSize);
        auto block = makeBlock (1.0f);
        const auto input = block;
        p.processBlock (block, midi);
        EXPECT_TRUE (sameBits (block, input, 2));
    }

    {   // Mid mode on L = -R, likewise.
        VorleAudioProcessor p;
        setPlainValue (p.parameters, "midsidemode", 0.0f);
        setPlainValue (p.parameters, "tiltgain", -12.0f);
        p.prepareToPlay (testRate, blockSize);
        auto block = makeBlock (-1.0f);
        const auto input = block;
        p.processBlock (block, midi);
        EXPECT_TRUE (sameBits (block, input, 2));
    }

    // The balance at its ends on any stereo pair.
    for (auto balance : { -3.0f, 3.0f })
    {
        VorleAudioProcessor p;
        setPlainValue (p.parameters, "tiltmode", 0.0f);   // no section runs with tilt 0
        setPlainValue (p.parameters, "midsidetilt", balance);
        p.prepareToPlay (testRate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        fillNoise (block, random, 1.0f);
        const auto input = block;
        p.processBlock (block, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            float mid, side;
            VorleAudioProcessor::encodeMidSide (input.getSample (0, i), input.getSample (1, i), mid, side);

            if (balance < 0)
            {
                ASSERT_EQ (block.getSample (0, i), side);
                ASSERT_EQ (block.getSample (1, i), -side);
            }
            else
            {
                ASSERT_EQ (block.getSample (0, i), mid);
                ASSERT_EQ (block.getSample (1, i), mid);
            }
        }
    }

    // Fixes the decode convention L = M + S, R = M - S: 0.75 and 0.25 give 1.0 and 0.5.
    float l, r;
    VorleAudioProcessor::decodeMidSide (0.75f, 0.25f, l, r);
    EXPECT_EQ (l, 1.0f);
    EXPECT_EQ (r, 0.5f);
}

// The mono processor gets a two-channel buffer: channel 1 must stay bitwise untouched, and in
// channel 0 the mid/side mode and the balance must make no difference.
TEST (TiltProcessing, MonoTouchesOnlyTheFirstChannel)
{
    auto runMono = [] (float midSideMode, float balance)
    {
        VorleAudioProcessor p;
        makeMono (p);
        setPlainValue (p.parameters, "tiltgain", 6.0f);
        setPlainValue (p.parameters, "mastergain", 3.0f);
        setPlainValue (p.parameters, "midsidemode", midSideMode);
        setPlainValue (p.parameters, "midsidetilt", balance);
        p.prepareToPlay (testRate, blockSize);

        std::mt19937 random (5);
        juce::AudioBuffer<float> block (2, blockSize);
        const auto input = processNoise (p, block, random);

        EXPECT_EQ (std::memcmp (block.getReadPointer (1), input.getReadPointer (1), sizeof (float) * blockSize), 0);
        return block;
    };

    const auto all = runMono (2.0f, 0.0f);
    const auto mid = runMono (0.0f, 0.0f);
    const auto side = runMono (1.0f, 3.0f);

    EXPECT_TRUE (sameBits (all, mid, 1));    // mid/side modes act as "All"
    EXPECT_TRUE (sameBits (all, side, 1));   // and the balance is skipped

    // The same as the left half of a stereo processor in "All".
    VorleAudioProcessor stereo;
    setPlainValue (stereo.parameters, "tiltgain", 6.0f);
    setPlainValue (stereo.parameters, "mastergain", 3.0f);
    stereo.prepareToPlay (testRate, blockSize);
    // Seed 5 again, so channel 0 receives the same noise as in runMono.
    std::mt19937 random (5);
    juce::AudioBuffer<float> block (2, blockSize);
    fillNoise (block, random, 1.0f);
    juce::MidiBuffer midi;
    stereo.processBlock (block, midi);
    EXPECT_TRUE (sameBits (all, block, 1));
}

// An empty block must leave the state alone: afterwards p must match a processor that never saw
// it.
TEST (TiltProcessing, EmptyBlockChangesNothing)
{
    VorleAudioProcessor p, untouched;
    for (auto* proc : { &p, &untouched })
    {
        setPlainValue (proc->parameters, "tiltgain", 9.0f);
        proc->prepareToPlay (testRate, blockSize);
    }

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);

    std::mt19937 random (6);
    juce::AudioBuffer<float> a (2, blockSize);
    fillNoise (a, random, 1.0f);
    auto b = a;
    p.processBlock (a, midi);
    untouched.processBlock (b, midi);
    EXPECT_TRUE (sameBits (a, b, 2));
}

// A 10 kHz corner at a 16 kHz rate lies above the 8 kHz Nyquist limit. Over 400 blocks (12.8 s) of
// full-scale noise the output must stay finite and below 20, then recover at 1 kHz without a new
// prepare.
TEST (TiltProcessing, TopCornerAtSixteenKilohertzStaysFinite)
{
    VorleAudioProcessor p;
    setPlainValue (p.parameters, "frequency", 10000.0f);
    setPlainValue (p.parameters, "slope", 100.0f);
    setPlainValue (p.parameters, "tiltgain", 12.0f);
    p.prepareToPlay (16000.0, blockSize);

    std::mt19937 random (7);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int n = 0; n < 400; ++n)
    {
        fillNoise (block, random, 1.0f);
        p.processBlock (block, midi);
        peak = std::max (peak, block.getMagnitude (0, blockSize));
    }

    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_LT (peak, 20.0f);

    // And it keeps working after a move back into the usual range.
    setPlainValue (p.parameters, "frequency", 1000.0f);
    fillNoise (block, random, 1.0f);
    p.processBlock (block, midi);
    EXPECT_TRUE (std::isfinite (block.getMagnitude (0, blockSize)));
}

// Covers 27 combinations per layout. The tiltgain values of -3, 0 and 6 change coefficients
// between blocks, so any recompute inside processBlock falls within the counter's scope, while
// setPlainValue runs outside it.
TEST (TiltProcessing, ProcessAllocatesNothing)
{
    for (auto mono : { false, true })
    {
        VorleAudioProcessor p;
        if (mono)
            makeMono (p);
        p.prepareToPlay (testRate, blockSize);

        std::mt19937 random (8);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        long allocations = 0;

        for (auto tiltMode : { 0.0f, 1.0f, 2.0f })
            for (auto midSideMode : { 0.0f, 1.0f, 2.0f })
                for (auto balance : { -1.0f, 0.0f, 2.0f })
                {
                    setPlainValue (p.parameters, "tiltmode", tiltMode);
                    setPlainValue (p.parameters, "midsidemode", midSideMode);
                    setPlainValue (p.parameters, "midsidetilt", balance);
                    setPlainValue (p.parameters, "tiltgain", balance * 3.0f);   // new coefficients to pick up
                    fillNoise (block, random, 1.0f);

                    ScopedAllocationCounter counter;
                    p.processBlock (block, midi);
                    allocations += counter.getCount();
                }

        EXPECT_EQ (allocations, 0) << (mono ? "mono" : "stereo");
    }

    // The counter itself must see allocations, or the check above proves nothing.
    ScopedAllocationCounter counter;
    // The vector object and its 100 ints give at least two allocations.
    auto* probe = new std::vector<int> (100);
    delete probe;
    EXPECT_GE (counter.getCount(), 2);
}

// Runs 300 random parameter steps at each of two rates, mono and stereo. Choice values between
// steps (0.3, 0.6, 1.4) test rounding. Block lengths include 0, 1, 17 and 733, more than the
// prepared 512. It compares output bits, then each section's double state and coefficients.
TEST (TiltProcessing, FastPathIsBitIdenticalToTheReference)
{
    for (auto mono : { false, true })
    {
        VorleAudioProcessor p;
        if (mono)
            makeMono (p);

        std::mt19937 random (mono ? 11u : 12u);
        auto pick = [&] (std::initializer_list<float> values)
        {
            return *(values.begin() + std::uniform_int_distribution<size_t> (0, values.size() - 1) (random));
        };
        auto uniform = [&] (float a, float b) { return std::uniform_real_distribution<float> (a, b) (random); };

        // One reference for both rates: a new rate keeps the histories.
        ReferenceTilt reference;

        for (const auto rate : { 44100.0, 96000.0 })
        {
            p.prepareToPlay (rate, blockSize);
            // Designed from the stored values after prepare, so both sides start with the same
            // coefficients.
            reference.design (rate, raw (p, "frequency"), raw (p, "tiltgain"), raw (p, "slope"));

            juce::MidiBuffer midi;

            for (int n = 0; n < 300; ++n)
            {
                setPlainValue (p.parameters, "enable", pick ({ 0.0f, 0.3f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f }));
                setPlainValue (p.parameters, "tiltmode", pick ({ 0.0f, 0.6f, 1.0f, 1.5f, 2.0f }));
                setPlainValue (p.parameters, "midsidemode", pick ({ 0.0f, 0.5f, 1.0f, 1.4f, 2.0f }));
                setPlainValue (p.parameters, "midsidetilt", pick ({ -3.0f, -1.2f, 0.0f, 0.0f, 0.7f, 3.0f }));
                setPlainValue (p.parameters, "mastergain", uniform (-6.0f, 6.0f));

                // Tilt changes every 3rd block, frequency every 5th and slope every 7th, so
                // coefficient changes arrive alone, together or not at all.
                if (n % 3 == 0) setPlainValue (p.parameters, "tiltgain", pick ({ -12.0f, -6.5f, 0.0f, 3.3f, 12.0f }));
                if (n % 5 == 0) setPlainValue (p.parameters, "frequency", uniform (200.0f, 10000.0f));
                if (n % 7 == 0) setPlainValue (p.parameters, "slope", uniform (0.0f, 100.0f));

                reference.design (rate, raw (p, "frequency"), raw (p, "tiltgain"), raw (p, "slope"));

                const auto numSamples = pick ({ 0.0f, 1.0f, 17.0f, 256.0f, 512.0f, 733.0f });
                juce::AudioBuffer<float> block (2, (int) numSamples);
                const auto kind = n % 10;
                // Every tenth block is tiny noise at 1e-30 amplitude, where denormal handling
                // matters, and every tenth is exact silence.
                fillNoise (block, random, kind == 9 ? 1e-30f : kind == 8 ? 0.0f : 1.0f);

                auto expected = block;
                // In mono the reference leaves channel 1 as input, and sameBits checks both
                // channels, so the processor must leave it untouched too.
                reference.process (expected, ! mono, p);
                p.processBlock (block, midi);

                ASSERT_TRUE (sameBits (block, expected, 2))
                    << (mono ? "mono" : "stereo") << " block " << n << " at " << rate;

                // The double histories too: a slip in the last bit of a double rarely
                // reaches a float output within a few blocks.
                const BiquadFilter* expectedSections[] = { &reference.lowLeft, &reference.lowRight,
                                                           &reference.highLeft, &reference.highRight };
                // Compares nine doubles per section by memcmp, so even a sign-of-zero difference
                // in a history fails.
                for (int s = 0; s < 4; ++s)
                {
                    const auto& actual = p.getSection (s);
                    const auto& wanted = *expectedSections[s];
                    const double a[] = { actual.x1, actual.x2, actual.y1, actual.y2, actual.b0, actual.b1, actual.b2, actual.a1, actual.a2 };
                    const double w[] = { wanted.x1, wanted.x2, wanted.y1, wanted.y2, wanted.b0, wanted.b1, wanted.b2, wanted.a1, wanted.a2 };
                    ASSERT_EQ (std::memcmp (a, w, sizeof (a)), 0)
                        << "section " << s << ", " << (mono ? "mono" : "stereo") << " block " << n << " at " << rate;
                }
            }
        }
    }
}
