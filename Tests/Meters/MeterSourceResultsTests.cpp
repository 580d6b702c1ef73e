/*
 * Tests three optimised meter engines (LevelMeterSource, GonioMeterSource and
 * SpectrumAnalyserEngine) against plain per-sample models defined here. Each model copies its
 * settings from the engine it shadows: the coefficients, hold, window and re-sum interval of each
 * LevelBallistics, the goniometer's ring length and decay, and the analyser's FFT size. Both sides
 * then get the same seeded random blocks, and after each block their states and published results
 * are compared. Block sizes, amplitudes, mono blocks, NaNs and points on the axes are chosen so
 * that the models' special-case branches run.
 */
#include "widgets/analyser/SpectrumAnalyserEngine.h"
#include "widgets/meters/GonioMeterSource.h"
#include "widgets/meters/LevelMeterSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// The meter sources run on the audio thread and are written for speed. Here each
// one meets its computation written out literally, one sample at a time in the
// way of the first implementation, on the same random input: the held peak must
// agree to the bit, the level source's other two followers, the goniometer and
// the spectrum within rounding.

namespace
{
    //==============================================================================
    // One follower step as first written: branches, a division per windowed sample.
    struct LiteralFollower
    {
        // Copies every setting from the follower it must match, so the model follows whatever
        // prepare chose; the window starts as all zeros.
        explicit LiteralFollower (const vesk::LevelBallistics& f)
            : attackCoefficient (f.getAttackCoefficient()), releaseCoefficient (f.getReleaseCoefficient()),
              holdSamples (f.getHoldSamples()), windowSize (f.getWindowSize()),
              resumIntervalSamples (f.getResumIntervalSamples()), mode (f.getMode()),
              window ((size_t) f.getWindowSize(), 0.0) {}

        // Peak mode passes the level through. The windowed modes keep a running sum of the last
        // windowSize values (squares for RMS), updated by removing the value leaving the ring and
        // adding the new one. Every resumIntervalSamples + 1 samples the sum is rebuilt from the
        // window, so rounding errors of the incremental updates cannot pile up.
        double detect (double x)
        {
            if (mode != vesk::LevelBallistics::rmsMode && mode != vesk::LevelBallistics::meanAbsoluteMode)
                return x;

            if (++sampleCounter > resumIntervalSamples)
            {
                runningSum = 0.0;
                for (auto v : window)
                    runningSum += v;
                sampleCounter = 0;
            }

            const auto value = mode == vesk::LevelBallistics::rmsMode ? x * x : x;
            // Replaces the oldest value in place, keeping the sum over exactly windowSize values.
            // The zeros of a window not yet filled count too, so the mean rises gradually from 0.
            runningSum = runningSum - window[(size_t) writeIndex] + value;
            window[(size_t) writeIndex] = value;

            if (++writeIndex > windowSize - 1)
                writeIndex -= windowSize;

            if (mode == vesk::LevelBallistics::meanAbsoluteMode)
                return runningSum / windowSize;

            // Rounding can leave the running sum at or slightly below zero after silence; the
            // guard returns 0 there instead of taking a root of a negative.
            return runningSum > 0.0 ? std::sqrt (runningSum / windowSize) : 0.0;
        }

        double processSample (double x)
        {
            // NaN reads as silence, and any magnitude above 1.001, infinity included, is clipped
            // to 1.001.
            x = std::isnan (x) ? 0.0 : juce::jmin (std::abs (x), 1.001);
            x = detect (x);
            const auto y = output;

            // A rise or an equal level attacks and restarts the hold, and a coefficient of 0 jumps
            // straight to the input. Otherwise the output moves toward x by (1 - coefficient) of
            // the gap; with coefficient 0.01, an output of 0.5 facing 0 becomes 0.005.
            if (x >= y)
            {
                holdCounter = 0;
                output = attackCoefficient == 0.0 ? x : (y - x) * attackCoefficient + x;
            }
            else
            {
                // During the hold the output stays put for holdSamples falling samples. The
                // counter is reset only by a rise, so once it runs out every further fall
                // releases.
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

        double attackCoefficient, releaseCoefficient;
        int holdSamples, windowSize, resumIntervalSamples, mode;
        std::vector<double> window;
        // output is the state compared with the engine's getOutput, and isHolding mirrors
        // getIsHolding.
        double output = 0.0, runningSum = 0.0;
        int holdCounter = 0, writeIndex = 0, sampleCounter = 0;
        bool isHolding = false;
    };

    constexpr double levelTolerance = 1.0e-9;

    // Applies the source's floor the way published values are expected to have it: anything under
    // floorLevel reads 0.
    double floored (double v) { return v < vesk::LevelMeterSource::floorLevel ? 0.0 : v; }

    //==============================================================================
    // The goniometer as first written: the rotation through the angle, and the
    // peak as a scan of the whole ring before each block.
    struct LiteralGoniometer
    {
        // Both rings hold one second of points, rate samples long, which the test checks against
        // the engine's point count.
        explicit LiteralGoniometer (double rate)
            : sampleRate (rate), rotated ((size_t) rate), normalised ((size_t) rate) {}

        // Converts the stereo pair to polar form, turns it by a fixed angle and converts back.
        // atan alone covers only -pi/2 to pi/2, so left < 0 adds pi, and a negative right with a
        // positive left adds 2 pi, giving 0..2 pi. Points on an axis skip the division by a zero
        // left.
        static juce::Point<float> rotateSample (float left, float right)
        {
            constexpr auto pi = juce::MathConstants<float>::pi;
            const auto radius = std::sqrt (left * left + right * right);
            float angle;

            if (left == 0.0f)
                angle = right > 0.0f ? pi * 0.5f : pi * 1.5f;
            else if (right == 0.0f)
                angle = left > 0.0f ? 0.0f : pi;
            else
            {
                angle = std::atan (right / left);

                if (left < 0.0f)
                    angle += pi;
                else if (right < 0.0f)
                    angle += 2.0f * pi;
            }

            const auto turned = (double) angle + 3.9269908169872414;
            return { (float) (radius * std::cos (turned)), (float) (radius * std::sin (turned)) };
        }

        // The ring is scanned before this block is written, so a block is scaled by the peak of
        // the points already there. For example, the first block after silence is written with
        // scale 1.
        void processBlock (const juce::AudioBuffer<float>& buffer)
        {
            auto loudest = 0.0f;
            for (const auto& p : rotated)
                loudest = juce::jmax (loudest, std::abs (p.x), std::abs (p.y));

            const auto n = buffer.getNumSamples();

            // If the ring reaches the peak level it takes over and the count restarts. Otherwise
            // the peak falls by decayPerSecond times the block's duration, e.g. a 441-sample block
            // at 44100 Hz removes 0.01 * decayPerSecond. Nothing decays while samplesSincePeak is
            // still 0.
            if (loudest >= peakLevel)
            {
                peakLevel = loudest;
                samplesSincePeak = 0;
            }
            else if (peakLevel > 0.0f)
            {
                if (samplesSincePeak > 0)
                    peakLevel -= ((float) n / (float) sampleRate) * vesk::GonioMeterSource::decayPerSecond;

                if (peakLevel > 2.0f)
                    peakLevel = 0.0f;
            }

            // A decayed peak is clamped at 0, and a zero peak gives scale 1 instead of a division
            // by zero.
            peakLevel = juce::jmax (0.0f, peakLevel);
            const auto scale = peakLevel == 0.0f ? 1.0f : 1.0f / peakLevel;
            const auto* left = buffer.getReadPointer (0);
            // A mono buffer reads channel 0 for both sides.
            const auto* right = buffer.getReadPointer (buffer.getNumChannels() > 1 ? 1 : 0);

            for (int i = 0; i < n; ++i)
            {
                // A point that is not finite is plotted at the centre.
                auto p = rotateSample (left[i], right[i]);
                if (! std::isfinite (p.x) || ! std::isfinite (p.y))
                    p = {};

                rotated[(size_t) writeIndex] = p;
                normalised[(size_t) writeIndex] = p * scale;
                // Every written sample counts toward samplesSincePeak, and the write index wraps
                // at the ring length.
                ++samplesSincePeak;

                if (++writeIndex >= (int) rotated.size())
                    writeIndex = 0;
            }
        }

        double sampleRate;
        std::vector<juce::Point<float>> rotated, normalised;
        int writeIndex = 0;
        float peakLevel = 0.0f;
        int samplesSincePeak = 0;
    };

    // The tolerance is absolute below magnitude 1 and relative above it; an expected NaN matches
    // only a NaN.
    bool closeOrBothNaN (float actual, float expected, float tolerance)
    {
        if (std::isnan (expected))
            return std::isnan (actual);

        return std::abs (actual - expected) <= tolerance * juce::jmax (1.0f, std::abs (expected));
    }

    //==============================================================================
    // The spectrum map as first written: JUCE's decibels and the smoothing in double precision.
    struct LiteralSpectrum
    {
        // The same normalised Blackman table is used for every frame, and levels start at 0.
        LiteralSpectrum() : window ((size_t) fftSize), levels ((size_t) fftSize, 0.0f)
        {
            juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) fftSize,
                                                                     juce::dsp::WindowingFunction<float>::blackman, true, 0.0f);
        }

        // Windows one frame, takes magnitudes, and expresses each bin in dB below a full-scale
        // magnitude of fftSize. It maps minDb..maxDb onto 0..1 and moves each stored level a third
        // of the way there. With -60..0, a bin at -30 dB maps to 0.5, so a level of 0 becomes 1/6
        // after one frame.
        void add (const float* samples, int minDb, int maxDb)
        {
            // Twice fftSize floats, because the in-place frequency-only transform needs that much
            // room.
            std::vector<float> data (2 * (size_t) fftSize, 0.0f);
            for (size_t i = 0; i < (size_t) fftSize; ++i)
                data[i] = samples[i] * window[i];

            fft.performFrequencyOnlyForwardTransform (data.data());
            const auto fullScaleDb = juce::Decibels::gainToDecibels ((double) fftSize);

            for (size_t i = 0; i < (size_t) fftSize; ++i)
            {
                const auto dB = (double) juce::Decibels::gainToDecibels (data[i]) - fullScaleDb;
                const auto level = (juce::jlimit ((double) minDb, (double) maxDb, dB) - minDb) / (double) (maxDb - minDb);
                const auto previous = (double) levels[i];
                levels[i] = (float) (previous - previous / 3.0 + level / 3.0);
            }
        }

        static constexpr int fftSize = vesk::SpectrumAnalyserEngine::fftSize;
        juce::dsp::FFT fft { vesk::SpectrumAnalyserEngine::fftOrder };
        std::vector<float> window, levels;
    };
}

TEST (MeterSourceResults, TheLevelSourceAgreesWithTheLiteralFollowers)
{
    for (const auto rate : { 44100.0f, 48000.0f, 8000.0f })
    {
        vesk::LevelMeterSource source;
        source.prepare (300, rate);
        // Each model copies one follower's settings after prepare, so both start from the same
        // configuration and zero state.
        LiteralFollower fast (source.getPeakFollower()), held (source.getHeldPeakFollower()), mean (source.getAverageFollower());

        // A fixed seed keeps block sizes and noise, and so any failure, repeatable; sizes include
        // empty blocks.
        std::mt19937 random (31);
        std::uniform_int_distribution<int> sizes (0, 700);

        for (int block = 0; block < 400; ++block)
        {
            // Loud, quiet, silent, clipping and a rare NaN, so that every branch of the follower runs.
            const auto kind = block % 9;
            // Kind 0 is silent, kind 1 clips (1.5 is above the 1.001 clip), kinds 2 and 3 are at
            // 1e-3, and the other five are at 0.8. Every fifth block is mono.
            const auto amplitude = kind == 0 ? 0.0f : kind == 1 ? 1.5f : kind < 4 ? 1.0e-3f : 0.8f;
            const auto channels = block % 5 == 4 ? 1 : 2;
            juce::AudioBuffer<float> buffer (channels, sizes (random));
            std::uniform_real_distribution<float> noise (-amplitude, amplitude);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, noise (random) * (0.5f + 0.5f * std::sin (0.01f * (float) i)));

            // NaN goes on channel 0 in block 200 and on channel 1 in block 201; both blocks are
            // stereo.
            if ((block == 200 || block == 201) && buffer.getNumSamples() > 0)
                buffer.setSample (block - 200, 0, std::numeric_limits<float>::quiet_NaN());

            const auto* left = buffer.getReadPointer (0);
            const auto* right = buffer.getReadPointer (channels - 1);

            // A NaN is the silence of its channel.
            const auto magnitude = [] (float s) { return std::isnan (s) ? 0.0f : std::abs (s); };

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // The models get the per-sample level the source forms itself: the larger channel
                // magnitude, or channel 0 alone when mono.
                const auto x = channels == 1 ? magnitude (left[i]) : juce::jmax (magnitude (left[i]), magnitude (right[i]));
                fast.processSample (x);
                held.processSample (x);
                mean.processSample (x);
            }

            // Alternating pushBuffer and pushSamples checks both entry points against one
            // continuing model state.
            if (block % 2 == 0)
                source.pushBuffer (buffer);
            else
                source.pushSamples (juce::dsp::AudioBlock<float> (buffer));

            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            const auto values = source.getValues();

            const auto same = [] (double a, double b) { return a == b; };

            // The fast peak and the average work four samples at a time in another
            // order of operations. They drift apart from the literal ones by about
            // 1e-13 of their value; the bound, 1e-9 of full scale, is far below
            // anything a meter can show and far above that drift.
            const auto close = [same] (double a, double b)
            {
                return same (a, b) || std::abs (a - b) <= levelTolerance * juce::jmax (1.0, std::abs (b));
            };

            // A value that close to the floor may be published as 0 on one side only.
            const auto closePublished = [&] (double published, double literalOutput)
            {
                // Accepts the floored model value. When the model sits near the floor, it also
                // accepts 0 or the unfloored value, since a difference of about 1e-13 can put the
                // two sides on opposite sides of the floor.
                return close (published, floored (literalOutput))
                    || (close (literalOutput, vesk::LevelMeterSource::floorLevel) && (published == 0.0 || close (published, literalOutput)));
            };

            ASSERT_TRUE (close (source.getPeakFollower().getOutput(), fast.output)) << source.getPeakFollower().getOutput() << " against " << fast.output;
            // The held peak must match exactly, in both its output and its holding flag.
            ASSERT_TRUE (same (source.getHeldPeakFollower().getOutput(), held.output));
            ASSERT_TRUE (close (source.getAverageFollower().getOutput(), mean.output)) << source.getAverageFollower().getOutput() << " against " << mean.output;
            ASSERT_EQ (source.getHeldPeakFollower().getIsHolding(), held.isHolding);

            // Published values are checked only after blocks that carried samples.
            if (buffer.getNumSamples() > 0)
            {
                ASSERT_TRUE (closePublished (values.peak, fast.output));
                // The published held peak must equal the floored model output to the bit.
                ASSERT_TRUE (same (values.heldPeak, floored (held.output)));
                ASSERT_TRUE (closePublished (values.average, mean.output));
            }
        }
    }
}

TEST (MeterSourceResults, TheGoniometerAgreesWithTheLiteralRotationAndPeak)
{
    // A short ring wraps often, and its length is no multiple of anything round.
    for (const auto rate : { 4001.0, 44100.0 })
    {
        // With a one-second ring, 4001 Hz gives a 4001-point ring that blocks of up to 900 samples
        // wrap often.
        vesk::GonioMeterSource source;
        source.prepare (rate);
        LiteralGoniometer literal (rate);

        std::mt19937 random (37);
        std::uniform_int_distribution<int> sizes (0, 900);
        juce::Array<juce::Point<float>> points;

        for (int block = 0; block < 300; ++block)
        {
            const auto kind = block % 11;
            // Kinds 0 and 1 are silent, kind 2 is at 1.9, kinds 3 and 4 are at 1e-4, and the rest
            // at 0.7; kind 6 is mono.
            const auto amplitude = kind < 2 ? 0.0f : kind == 2 ? 1.9f : kind < 5 ? 1.0e-4f : 0.7f;
            const auto channels = kind == 6 ? 1 : 2;
            // Block 150 has 5000 samples, more than the 4001-point ring, so at that rate one block
            // overwrites part of itself.
            juce::AudioBuffer<float> buffer (channels, block == 150 ? 5000 : sizes (random));
            std::uniform_real_distribution<float> noise (-amplitude, amplitude);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (c, i, noise (random));

            // Points on the axes take the rotation's special cases.
            if (channels == 2 && buffer.getNumSamples() > 4)
            {
                // Samples 0 and 1 lie on the axes, and samples 2 and 3 on the diagonals where left
                // = -right and left = right.
                buffer.setSample (0, 0, 0.0f);
                buffer.setSample (1, 1, 0.0f);
                buffer.setSample (0, 2, -buffer.getSample (1, 2));
                buffer.setSample (0, 3, buffer.getSample (1, 3));
            }

            // A NaN left sample makes a non-finite point, which both sides plot at the centre.
            if (block == 100 && buffer.getNumSamples() > 0)
                buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());

            source.processBlock (buffer);
            literal.processBlock (buffer);

            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            ASSERT_TRUE (closeOrBothNaN (source.getPeakLevel(), literal.peakLevel, 1.0e-6f))
                << source.getPeakLevel() << " against " << literal.peakLevel;
            ASSERT_EQ (source.getSamplesSincePeak(), literal.samplesSincePeak);
            // getPoints returns the write index and fills the whole ring in storage order.
            ASSERT_EQ (source.getPoints (points), literal.writeIndex);
            ASSERT_EQ (points.size(), (int) literal.normalised.size());

            // Points are compared in full only on every tenth block and on the long one, since
            // each comparison is a pass over the whole ring.
            if (block % 10 == 0 || block == 150)
                for (int i = 0; i < points.size(); ++i)
                {
                    const auto& expected = literal.normalised[(size_t) i];
                    ASSERT_TRUE (closeOrBothNaN (points[i].x, expected.x, 1.0e-5f) && closeOrBothNaN (points[i].y, expected.y, 1.0e-5f))
                        << "point " << i << ": " << points[i].toString() << " against " << expected.toString();
                }
        }
    }
}

TEST (MeterSourceResults, TheSpectrumAgreesWithTheLiteralMapInAllBins)
{
    constexpr int size = vesk::SpectrumAnalyserEngine::fftSize;
    vesk::SpectrumAnalyserEngine engine;
    LiteralSpectrum literal;
    std::mt19937 random (41);

    struct Round { float sine, noise; int minDb, maxDb; };
    // Each round is a sine at 0.173 rad per sample plus uniform noise, with the dB range mapped to
    // 0..1. Quiet rounds against narrow or low ranges exercise the clamping at both ends.
    const Round rounds[] = {
        { 0.5f, 0.01f, -60, 0 }, { 1.0f, 0.0f, -60, 0 }, { 0.0f, 0.0f, -60, 0 },       // a tone, a pure one, silence
        { 0.9f, 0.3f, -100, 0 }, { 0.0f, 1.0e-4f, -100, 0 }, { 0.2f, 0.2f, -30, 12 },
        { 1.0f, 1.0f, -120, -20 }, { 0.05f, 0.0f, -60, 0 }, { 0.0f, 1.0e-6f, -160, -100 },
    };

    // Block r is handed over with the first sample of block r + 1 and transformed
    // when the levels are next fetched.
    std::vector<float> waiting;

    // The extra pass beyond the rounds pushes only zeros, so that the last real block gets handed
    // over.
    for (size_t r = 0; r <= std::size (rounds); ++r)
    {
        std::vector<float> samples ((size_t) size, 0.0f);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

        if (r < std::size (rounds))
            for (int i = 0; i < size; ++i)
                samples[(size_t) i] = rounds[r].sine * std::sin (0.173f * (float) i) + rounds[r].noise * noise (random);

        // This first sample hands over the previous block; setRange and getSpectrum then transform
        // it with that round's range.
        engine.pushSample (samples[0]);

        if (r > 0)
        {
            const auto& round = rounds[r - 1];
            engine.setRange (round.minDb, round.maxDb);
            const auto levels = engine.getSpectrum();
            // The model gets the previous block and the same range, so both sides smooth the same
            // sequence of frames.
            literal.add (waiting.data(), round.minDb, round.maxDb);

            ASSERT_EQ (levels.size(), size);
            auto worst = 0.0f;

            for (int i = 0; i < size; ++i)
                worst = std::max (worst, std::abs (levels[i] - literal.levels[(size_t) i]));

            EXPECT_LE (worst, 2.0e-6f) << "range " << round.minDb << " to " << round.maxDb;
        }

        for (size_t i = 1; i < samples.size(); ++i)
            engine.pushSample (samples[i]);

        // Kept as the frame the model transforms on the next pass.
        waiting = samples;
    }
}

TEST (MeterSourceResults, ANaNWhileTheHeldPeakHoldsIsIgnoredAsByTheLiteralFollower)
{
    // Four samples go through the followers at once, so the NaN comes at each
    // place within such a four, after a loud sample that started a hold.
    for (int place = 0; place < 8; ++place)
    {
        vesk::LevelMeterSource source;
        source.prepare (300, 48000.0f);
        LiteralFollower held (source.getHeldPeakFollower());

        juce::AudioBuffer<float> buffer (1, 64);
        // Every later sample is at most 0.4, below the held 0.9, and the 16800-sample hold at 48
        // kHz outlasts the 64-sample buffer.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, i == 0 ? 0.9f : 0.1f * (float) (i % 5));

        buffer.setSample (0, 8 + place, std::numeric_limits<float>::quiet_NaN());

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            held.processSample (std::abs (buffer.getSample (0, i)));

        source.pushBuffer (buffer);

        SCOPED_TRACE ("NaN at " + juce::String (8 + place));
        EXPECT_EQ (source.getHeldPeakFollower().getOutput(), held.output);
        EXPECT_EQ (source.getHeldPeakFollower().getIsHolding(), held.isHolding);
        // Compared with 0.9f because the sample is a float, widened exactly to double by the
        // followers, so the published value equals 0.9f, not 0.9.
        EXPECT_EQ (source.getValues().heldPeak, 0.9f);
    }
}
