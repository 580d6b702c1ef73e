/*
 * Exercises the handover of values between threads. In the first test a writer thread fills the
 * TripleBuffer's back slot and publishes it, while the reader acquires the front slot and counts
 * torn or out-of-order values. A second test pins down what acquire returns when nothing new was
 * published. The last test runs VorleAudioProcessor's processBlock on one thread while two other
 * threads move the same parameters. It then checks that the output stayed finite and bounded and
 * that all four filter sections were designed from the final parameter values.
 */
#include "dsp/TripleBuffer.h"
#include "VorleAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
    struct Stamped
    {
        // Every word holds the same counter value, so a reader that sees two different words has
        // caught a half-written slot.
        std::array<std::uint64_t, 32> words {};
    };
}

TEST (TripleBufferConcurrency, ReaderOnlyEverSeesCompleteValuesInOrder)
{
    constexpr std::uint64_t lastValue = 200000;
    TripleBuffer<Stamped> exchange;
    std::atomic<bool> writerDone { false };

    std::thread writer ([&]
    {
        for (std::uint64_t n = 1; n <= lastValue; ++n)
        {
            // The writer only ever writes through back(); publish() hands the filled slot over, so
            // the next pass fills a different slot.
            exchange.back().words.fill (n);
            exchange.publish();
        }
        writerDone = true;
    });

    std::uint64_t previous = 0, torn = 0, backwards = 0, seen = 0;

    for (;;)
    {
        // done is read before acquire on purpose. Once it is true, the writer's final publish has
        // already happened, so this acquire takes the newest value and the acquire at the bottom
        // of the loop can only fail.
        const auto done = writerDone.load();

        if (exchange.acquire())
        {
            const auto& value = exchange.front();
            const auto first = value.words[0];

            // Any word that differs from the first one counts as a tear.
            for (auto w : value.words)
                torn += w != first ? 1 : 0;

            // Skipping values is allowed, but a value older than the last one seen is counted as
            // going backwards.
            backwards += first < previous ? 1 : 0;
            previous = first;
            ++seen;
        }

        if (done && ! exchange.acquire())
            break;
    }

    writer.join();

    EXPECT_EQ (torn, 0u);
    EXPECT_EQ (backwards, 0u);
    EXPECT_EQ (previous, lastValue);   // the newest value always arrives
    EXPECT_GT (seen, 0u);
}

TEST (TripleBufferConcurrency, NothingNewMeansNoChange)
{
    // Built with 7, so front() reads 7 before anything is published, and a failed acquire leaves
    // it there.
    TripleBuffer<int> exchange (7);
    EXPECT_FALSE (exchange.acquire());
    EXPECT_EQ (exchange.front(), 7);

    exchange.back() = 1;
    exchange.publish();
    exchange.back() = 2;
    exchange.publish();
    // Two publishes come before one acquire, so the reader gets only the newer value, 2, and never
    // sees 1.
    EXPECT_TRUE (exchange.acquire());
    EXPECT_EQ (exchange.front(), 2);
    // With nothing new published, acquire returns false and front() still reads 2.
    EXPECT_FALSE (exchange.acquire());
    EXPECT_EQ (exchange.front(), 2);
}

TEST (TiltConcurrency, ParameterMovesWhileProcessing)
{
    VorleAudioProcessor p;
    constexpr int blockSize = 256;
    p.prepareToPlay (48000.0, blockSize);

    auto* tilt = p.parameters.getParameter ("tiltgain");
    auto* frequency = p.parameters.getParameter ("frequency");
    auto* slope = p.parameters.getParameter ("slope");

    std::atomic<bool> stop { false };
    std::atomic<int> blocksDone { 0 };

    // Host automation and the editor's thread both move parameters at once.
    auto mover = [&] (unsigned seed, std::vector<juce::AudioProcessorParameter*> targets)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);

        // Each mover stops after 20000 rounds or once stop is set. Both threads write tilt and
        // frequency, so their updates race.
        for (int n = 0; n < 20000 && ! stop.load(); ++n)
            for (auto* parameter : targets)
                parameter->setValueNotifyingHost (normalised (random));
    };

    // Different seeds give the two writer threads different value sequences.
    std::thread automation (mover, 1u, std::vector<juce::AudioProcessorParameter*> { tilt, frequency, slope });
    std::thread editor (mover, 2u, std::vector<juce::AudioProcessorParameter*> { frequency, tilt });

    float peak = 0.0f;
    bool finite = true;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        std::mt19937 random (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

        for (int n = 0; n < 3000; ++n)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, noise (random));

            p.processBlock (block, midi);

            const auto magnitude = block.getMagnitude (0, blockSize);
            // Once any block's magnitude is NaN or infinite, finite stays false.
            finite = finite && std::isfinite (magnitude);
            peak = std::max (peak, magnitude);
            ++blocksDone;
        }
    });

    audio.join();
    // stop is set only after the audio thread has joined, so the movers keep racing for as long as
    // processing runs.
    stop = true;
    automation.join();
    editor.join();

    EXPECT_EQ (blocksDone.load(), 3000);
    EXPECT_TRUE (finite);
    // Coefficients jump from block to block without smoothing, which rings for a
    // moment, but nothing may run away.
    EXPECT_LT (peak, 1000.0f);

    // No update was lost between the two writers: the next block runs with
    // coefficients designed from the final values.
    juce::AudioBuffer<float> block (2, blockSize);
    // A silent block is enough, because only the coefficients it leaves behind are compared.
    block.clear();
    juce::MidiBuffer midi;
    p.processBlock (block, midi);

    const auto finalTilt = (double) p.parameters.getRawParameterValue ("tiltgain")->load();
    const auto finalFrequency = (double) p.parameters.getRawParameterValue ("frequency")->load();
    // Slope reaches the expected Q through this linear map. The exact comparisons below need it to
    // match the processor's result bit for bit.
    const auto finalQ = (double) p.parameters.getRawParameterValue ("slope")->load() * 0.0060710678118 + 0.1;

    for (int s = 0; s < 4; ++s)
    {
        const auto& section = p.getSection (s);
        BiquadFilter expected;
        // Sections 0 and 1 are low shelves with the tilt gain, and sections 2 and 3 are high
        // shelves with the negated gain. EXPECT_EQ demands identical doubles from the same inputs.
        expected.setup (48000.0, s < 2 ? BiquadFilter::lowShelf : BiquadFilter::highShelf,
                        finalFrequency, finalQ, s < 2 ? finalTilt : -finalTilt);

        EXPECT_EQ (section.gainDb, expected.gainDb) << s;
        EXPECT_EQ (section.frequency, expected.frequency) << s;
        EXPECT_EQ (section.q, expected.q) << s;
        EXPECT_EQ (section.b0, expected.b0) << s;
        EXPECT_EQ (section.b1, expected.b1) << s;
        EXPECT_EQ (section.b2, expected.b2) << s;
        EXPECT_EQ (section.a1, expected.a1) << s;
        EXPECT_EQ (section.a2, expected.a2) << s;
    }
}
