/*
 * Feeds Vorle processors input blocks holding NaN, infinities or an extreme finite value, and
 * compares the output with runs that never saw the bad samples. The first suite checks that the
 * output stays finite and that, once half a second has passed, it matches the clean run within
 * 1e-4. The second suite builds the exact expected output for one block by processing a silenced
 * copy and restarting fresh processors from each bad frame. It also requires processBlock to make
 * no heap allocations and write no log lines. The last test checks that a bypassed processor
 * passes a bad block through bit for bit and leaves the four section histories as they were.
 */
#include "AllocationCounter.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

// A NaN or an infinity in one input sample (an upstream plug-in, a damaged file)
// must not silence or blow up the output, nor poison whatever comes after Vorle:
// every output sample is finite, and half a second later the output is that of
// a run that never saw the bad sample.

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int samplesPerBlock = 512;
    constexpr int badBlock = 3;
    constexpr int badSample = 100;
    // Half a second at 48 kHz is 24000 samples.
    constexpr int settleSamples = (int) sampleRate / 2;
    // 3 + 1 + 46 + 8 = 58 blocks, so several full blocks fall after the settling point.
    constexpr int totalBlocks = badBlock + 1 + settleSamples / samplesPerBlock + 8;

    using kestrune::test::setPlainValue;

    // One case: the mono or stereo layout, the mid/side mode's plain value (0 Mid, 1 Side, 2 All),
    // and the bad value placed at sample badSample of block badBlock.
    struct BadInputCase
    {
        const char* name;
        bool mono;
        float midSideMode;
        int channel;              // where the bad sample goes
        float badValue;
    };

    constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    // Lets gtest show the case by its name.
    void PrintTo (const BadInputCase& c, std::ostream* os) { *os << c.name; }

    class NonFiniteInput : public ::testing::TestWithParam<BadInputCase> {};

    // balance is the plain value given to midsidetilt.
    struct TiltSettings { float tilt, frequency, slope, balance; };
}

TEST_P (NonFiniteInput, OutputStaysFiniteAndSettlesOnTheCleanRun)
{
    const auto c = GetParam();

    // The lowest corner at the flattest slope settles slowest.
    for (const auto settings : { TiltSettings { 9.0f, 200.0f, 0.0f, 0.0f }, TiltSettings { -12.0f, 2500.0f, 70.0f, 1.5f } })
    {
        SCOPED_TRACE (settings.frequency);
        // Two processors set up identically; only the poisoned one receives the bad sample.
        VorleAudioProcessor poisoned, clean;

        for (auto* p : { &poisoned, &clean })
        {
            // The mono layout is set before prepareToPlay, which follows the parameter settings.
            if (c.mono)
                ASSERT_TRUE (p->setBusesLayout (kestrune::test::makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));

            setPlainValue (p->parameters, "midsidemode", c.midSideMode);
            setPlainValue (p->parameters, "tiltgain", settings.tilt);
            setPlainValue (p->parameters, "frequency", settings.frequency);
            setPlainValue (p->parameters, "slope", settings.slope);
            setPlainValue (p->parameters, "midsidetilt", settings.balance);
            p->prepareToPlay (sampleRate, samplesPerBlock);
        }

        // A fixed seed, so every run and every case draws the same noise.
        std::mt19937 random (17);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        const auto channels = c.mono ? 1 : 2;
        juce::AudioBuffer<float> a (channels, samplesPerBlock), b (channels, samplesPerBlock);
        juce::MidiBuffer midi;

        for (int block = 0; block < totalBlocks; ++block)
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samplesPerBlock; ++i)
                    a.setSample (ch, i, noise (random));

            // b is copied before the bad sample goes in, so the two runs differ in that one sample
            // only.
            b.makeCopyOf (a);

            if (block == badBlock)
                a.setSample (c.channel, badSample, c.badValue);

            poisoned.processBlock (a, midi);
            clean.processBlock (b, midi);

            if (block < badBlock)
                continue;

            // With 512-sample blocks, (block - 4) * 512 first reaches 24000 at block 51, since 47
            // * 512 = 24064. Blocks 51 to 57 are compared.
            const auto settled = (block - badBlock - 1) * samplesPerBlock >= settleSamples;

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < samplesPerBlock; ++i)
                {
                    // ASSERT stops the test at the first bad output instead of reporting one
                    // failure per sample.
                    ASSERT_TRUE (std::isfinite (a.getSample (ch, i))) << "block " << block << ", channel " << ch << ", sample " << i;

                    if (settled)
                        ASSERT_NEAR (a.getSample (ch, i), b.getSample (ch, i), 1e-4f) << "block " << block << ", channel " << ch << ", sample " << i;
                }
        }

        for (int s = 0; s < 4; ++s)
        {
            // All four sections of the poisoned processor must end with finite histories.
            const auto& section = poisoned.getSection (s);
            EXPECT_TRUE (std::isfinite (section.x1) && std::isfinite (section.x2) && std::isfinite (section.y1) && std::isfinite (section.y2))
                << "section " << s;
        }
    }
}

// The stereo cases place the bad sample on each channel under each mode. The lambda names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P (Cases, NonFiniteInput, ::testing::Values (
    BadInputCase { "NaNLeftInAll",             false, 2.0f, 0, notANumber },
    BadInputCase { "NaNRightInAll",            false, 2.0f, 1, notANumber },
    BadInputCase { "NaNLeftInMid",             false, 0.0f, 0, notANumber },
    BadInputCase { "NaNRightInSide",           false, 1.0f, 1, notANumber },
    BadInputCase { "InfinityLeftInAll",        false, 2.0f, 0, infinity },
    BadInputCase { "MinusInfinityRightInAll",  false, 2.0f, 1, -infinity },
    BadInputCase { "InfinityRightInMid",       false, 0.0f, 1, infinity },
    BadInputCase { "MinusInfinityLeftInSide",  false, 1.0f, 0, -infinity },
    BadInputCase { "NaNInMonoAll",             true,  2.0f, 0, notANumber },
    BadInputCase { "NaNInMonoMid",             true,  0.0f, 0, notANumber },
    BadInputCase { "InfinityInMonoSide",       true,  1.0f, 0, infinity },
    BadInputCase { "MinusInfinityInMonoAll",   true,  2.0f, 0, -infinity }),
    [] (const auto& test) { return std::string (test.param.name); });

//==============================================================================
// Within the block that holds it: a bad sample comes out as silence, and from
// there on the output is that of the sections started again from rest. In the
// "All" mode without the balance each stereo channel has sections of its own,
// so only the bad sample's channel starts again and the other one plays on
// untouched; mid/side filtering and the balance mix the two, so there the whole
// frame is silenced and everything starts again. A finite sample too large for
// any signal (one that would overflow the path) counts as bad as well.

namespace
{
    struct BadSample
    {
        int channel;
        int frame;
        float value;
    };

    // Bad samples must be listed in frame order. The expected block is built by overwriting from
    // each bad frame to the end, so the restart for a later bad frame must be applied last.
    struct BadBlockCase
    {
        const char* name;
        bool mono;
        std::vector<BadSample> badSamples;   // in frame order
    };

    void PrintTo (const BadBlockCase& c, std::ostream* os) { *os << c.name; }

    class NonFiniteInputBlock : public ::testing::TestWithParam<BadBlockCase> {};

    // Plain values for midsidemode, tiltmode and midsidetilt.
    struct Modes
    {
        float midSideMode, tiltMode, balance;
    };

    // Tilt 9 runs the high shelves alone in "Cut" and the low ones alone in "Boost".
    std::unique_ptr<VorleAudioProcessor> makeProcessor (bool mono, Modes modes)
    {
        auto p = std::make_unique<VorleAudioProcessor>();

        if (mono)
            EXPECT_TRUE (p->setBusesLayout (kestrune::test::makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));

        setPlainValue (p->parameters, "tiltgain", 9.0f);
        setPlainValue (p->parameters, "frequency", 700.0f);
        setPlainValue (p->parameters, "slope", 40.0f);
        setPlainValue (p->parameters, "mastergain", 4.5f);
        setPlainValue (p->parameters, "midsidemode", modes.midSideMode);
        setPlainValue (p->parameters, "tiltmode", modes.tiltMode);
        setPlainValue (p->parameters, "midsidetilt", modes.balance);
        p->prepareToPlay (sampleRate, samplesPerBlock);
        return p;
    }

    // Takes the block by value and returns the processed copy. The caller's buffer stays
    // unchanged, so one input can go to several processors.
    juce::AudioBuffer<float> processed (VorleAudioProcessor& p, juce::AudioBuffer<float> block)
    {
        juce::MidiBuffer midi;
        p.processBlock (block, midi);
        return block;
    }
}

TEST_P (NonFiniteInputBlock, ComesOutSilentAndTheSectionsStartAgain)
{
    const auto c = GetParam();
    const auto channels = c.mono ? 1 : 2;

    // 3 mid/side modes × 3 tilt modes × 2 balances = 18 combinations, each with fresh processors.
    for (const auto midSideMode : { 0.0f, 1.0f, 2.0f })
        for (const auto tiltMode : { 0.0f, 1.0f, 2.0f })
            for (const auto balance : { 0.0f, -1.5f })
            {
                const Modes modes { midSideMode, tiltMode, balance };
                SCOPED_TRACE ("mid/side mode " + std::to_string (midSideMode) + ", tilt mode " + std::to_string (tiltMode)
                              + ", balance " + std::to_string (balance));

                auto poisoned = makeProcessor (c.mono, modes);
                auto clean = makeProcessor (c.mono, modes);

                std::mt19937 random (29);
                std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
                juce::AudioBuffer<float> input (channels, samplesPerBlock);

                const auto fillNoise = [&]
                {
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < samplesPerBlock; ++i)
                            input.setSample (ch, i, noise (random));
                };

                // History for the bad sample to interrupt.
                for (int block = 0; block < 3; ++block)
                {
                    fillNoise();
                    processed (*poisoned, input);
                    processed (*clean, input);
                }

                // Noise for the block under test. silenced is this block with zeros at the bad
                // positions; the bad values are written in afterwards.
                fillNoise();

                for (const auto& bad : c.badSamples)
                    input.setSample (bad.channel, bad.frame, 0.0f);

                const auto silenced = input;

                for (const auto& bad : c.badSamples)
                    input.setSample (bad.channel, bad.frame, bad.value);

                // The reference: the clean run up to the first bad sample; from each bad
                // sample on, what sections at rest make of the rest of the block.
                const auto coupled = channels == 2 && (midSideMode != 2.0f || balance != 0.0f);
                // Starts from the clean processor's output for the silenced block, since that
                // processor shares the same history.
                auto expected = processed (*clean, silenced);

                for (const auto& bad : c.badSamples)
                {
                    auto rest = silenced;

                    // Zeroes everything up to and including the bad frame, so a processor at rest
                    // sees silence there and then the rest of the block.
                    for (int ch = 0; ch < channels; ++ch)
                        rest.clear (ch, 0, bad.frame + 1);

                    // A fresh processor from makeProcessor starts at rest. Its output from the bad
                    // frame on replaces the expected tail on the bad sample's channel, or on both
                    // channels when they are coupled.
                    const auto restarted = processed (*makeProcessor (c.mono, modes), rest);

                    for (int ch = 0; ch < channels; ++ch)
                        if (coupled || ch == bad.channel)
                            expected.copyFrom (ch, bad.frame, restarted, ch, bad.frame, samplesPerBlock - bad.frame);
                }

                // Captures log output during the bad block; no lines are allowed.
                kestrune::test::LogCapture log;
                juce::MidiBuffer midi;
                long allocations = 0;

                {
                    // The counter covers only this processBlock call, which must not allocate.
                    ScopedAllocationCounter counter;
                    poisoned->processBlock (input, midi);
                    allocations = counter.getCount();
                }

                EXPECT_EQ (allocations, 0);
                EXPECT_TRUE (log.getLines().isEmpty()) << log.all();

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < samplesPerBlock; ++i)
                    {
                        ASSERT_TRUE (std::isfinite (input.getSample (ch, i))) << "channel " << ch << ", sample " << i;
                        // A tolerance of 1e-6 against the constructed reference. The bad positions
                        // themselves must come out as exactly 0.
                        ASSERT_NEAR (input.getSample (ch, i), expected.getSample (ch, i), 1e-6f) << "channel " << ch << ", sample " << i;
                    }

                for (const auto& bad : c.badSamples)
                    EXPECT_EQ (input.getSample (bad.channel, bad.frame), 0.0f) << "channel " << bad.channel << ", sample " << bad.frame;
            }
}

// The largest finite float counts as bad, just like the non-finite values. BothInOneFrame puts bad
// values on both channels of frame 250.
INSTANTIATE_TEST_SUITE_P (Cases, NonFiniteInputBlock, ::testing::Values (
    BadBlockCase { "MonoNaNFirst",            true,  { { 0, 0, notANumber } } },
    BadBlockCase { "MonoInfinityInTheMiddle", true,  { { 0, 200, infinity } } },
    BadBlockCase { "MonoMinusInfinityLast",   true,  { { 0, samplesPerBlock - 1, -infinity } } },
    BadBlockCase { "MonoTwoInARow",           true,  { { 0, 77, notANumber }, { 0, 78, -infinity } } },
    BadBlockCase { "LeftNaNFirst",            false, { { 0, 0, notANumber } } },
    BadBlockCase { "RightInfinityInTheMiddle",false, { { 1, 200, infinity } } },
    BadBlockCase { "LeftMinusInfinityLast",   false, { { 0, samplesPerBlock - 1, -infinity } } },
    BadBlockCase { "LeftThenRight",           false, { { 0, 100, notANumber }, { 1, 300, infinity } } },
    BadBlockCase { "RightThenLeft",           false, { { 1, 50, -infinity }, { 0, 400, notANumber } } },
    BadBlockCase { "BothInOneFrame",          false, { { 0, 250, infinity }, { 1, 250, notANumber } } },
    BadBlockCase { "LargestFloatOnTheRight",  false, { { 1, 150, std::numeric_limits<float>::max() } } }),
    [] (const auto& test) { return std::string (test.param.name); });

// The bypass never looks at the samples: they pass bit for bit and the
// histories wait untouched, whatever the block holds.
TEST (NonFiniteInputBypassed, PassesThroughAndLeavesTheHistoriesAlone)
{
    VorleAudioProcessor p;
    // A non-zero tilt, so the first block leaves history in the sections.
    setPlainValue (p.parameters, "tiltgain", 6.0f);
    p.prepareToPlay (sampleRate, samplesPerBlock);

    juce::AudioBuffer<float> block (2, samplesPerBlock);
    juce::MidiBuffer midi;
    std::mt19937 random (18);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samplesPerBlock; ++i)
            block.setSample (ch, i, noise (random));

    p.processBlock (block, midi);
    // Copies of the four sections after one normal block, for comparison afterwards.
    const BiquadFilter before[] = { p.getSection (0), p.getSection (1), p.getSection (2), p.getSection (3) };

    // An enable value of 0 means bypass; the bad samples then go into the block.
    setPlainValue (p.parameters, "enable", 0.0f);
    block.setSample (0, 7, notANumber);
    block.setSample (1, 9, infinity);
    const auto input = block;
    p.processBlock (block, midi);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (block.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * samplesPerBlock), 0) << ch;

    for (int s = 0; s < 4; ++s)
    {
        const auto& after = p.getSection (s);
        EXPECT_TRUE (after.x1 == before[s].x1 && after.x2 == before[s].x2 && after.y1 == before[s].y1 && after.y2 == before[s].y2) << s;
    }
}
