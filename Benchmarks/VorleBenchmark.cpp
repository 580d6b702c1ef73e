// Nanoseconds per stereo frame of the plug-in's whole process() against a plain
// direct-form-I loop over the same four sections, at 48 kHz in 512-sample blocks.

#include "dsp/BiquadFilter.h"
#include "VorleAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int blocksPerPass = 64;
    constexpr int passes = 60;
    constexpr int repetitions = 7;
    // One pass is 512 × 64 = 32 768 stereo frames, about 0.68 s of audio at 48 kHz.
    constexpr int framesPerPass = blockSize * blocksPerPass;

    // A pass runs over fresh noise each time; restoring it is not timed.
    struct Signal
    {
        // The fixed seed gives every contender and every run the same noise; left and right are
        // the working copies that the contenders overwrite in place.
        Signal()
        {
            std::mt19937 random (42);
            std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

            for (auto* channel : { &pristineLeft, &pristineRight })
            {
                channel->resize (framesPerPass);
                for (auto& x : *channel)
                    x = noise (random);
            }

            left = pristineLeft;
            right = pristineRight;
        }

        // Needed before each pass because both contenders filter in place: without it, every pass
        // after the first would run over the previous pass's output. It copies without resizing,
        // so it relies on the sizes the constructor set.
        void restore()
        {
            std::copy (pristineLeft.begin(), pristineLeft.end(), left.begin());
            std::copy (pristineRight.begin(), pristineRight.end(), right.begin());
        }

        std::vector<float> pristineLeft, pristineRight, left, right;
    };

    // Times one repetition: passes over fresh noise, in nanoseconds per frame.
    template <typename ProcessBlock>
    double timeRepetition (Signal& signal, ProcessBlock& processBlock)
    {
        // Only the block loops are summed here; restoring the signal falls outside each start–stop
        // interval.
        std::chrono::nanoseconds elapsed { 0 };

        for (int pass = 0; pass < passes; ++pass)
        {
            signal.restore();
            const auto start = std::chrono::steady_clock::now();

            for (int b = 0; b < blocksPerPass; ++b)
                processBlock (signal.left.data() + b * blockSize, signal.right.data() + b * blockSize);

            elapsed += std::chrono::steady_clock::now() - start;
        }

        // Divides by every frame of the repetition: 60 passes × 32 768 frames = 1 966 080 frames.
        return (double) elapsed.count() / ((double) passes * framesPerPass);
    }

    // The best of several repetitions of each contender, taken in turns so that
    // a busy machine slows both alike.
    template <typename First, typename Second>
    std::pair<double, double> bestOfBoth (Signal& signal, First&& first, Second&& second)
    {
        double bestFirst = 1.0e30, bestSecond = 1.0e30;

        for (int r = 0; r < repetitions; ++r)
        {
            // The two contenders alternate inside each repetition, and each keeps its own lowest
            // figure independently.
            bestFirst = std::min (bestFirst, timeRepetition (signal, first));
            bestSecond = std::min (bestSecond, timeRepetition (signal, second));
        }

        return { bestFirst, bestSecond };
    }

    void setPlain (VorleAudioProcessor& p, const char* id, float value)
    {
        auto* parameter = p.parameters.getParameter (id);
        // The parameter takes a normalised value, so the plain value is first mapped into its 0–1
        // range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    struct ProcessorUnderTest
    {
        // For mono, the one-in, one-out layout is set before any parameter or prepareToPlay, so
        // the processor is prepared for the layout it will run with.
        ProcessorUnderTest (float midSideMode, float balance, bool mono) : isMono (mono)
        {
            if (mono)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (juce::AudioChannelSet::mono());
                layout.outputBuses.add (juce::AudioChannelSet::mono());
                p.setBusesLayout (layout);
            }

            setPlain (p, "tiltgain", 6.0f);
            setPlain (p, "slope", 50.0f);
            setPlain (p, "tiltmode", 2.0f);
            setPlain (p, "midsidemode", midSideMode);
            setPlain (p, "midsidetilt", balance);
            p.prepareToPlay (sampleRate, blockSize);
        }

        void operator() (float* left, float* right)
        {
            float* channels[] = { left, right };
            // The buffer refers to the two arrays rather than owning samples. With one channel,
            // only left is processed and right keeps its noise.
            juce::AudioBuffer<float> block (channels, isMono ? 1 : 2, blockSize);
            p.processBlock (block, midi);
        }

        VorleAudioProcessor p;
        juce::MidiBuffer midi;
        bool isMono;
    };

    // The same four sections, one sample at a time, straight on their fields.
    struct PlainLoop
    {
        PlainLoop()
        {
            // With a slope of 50 this gives q = 50 × 0.0060710678118 + 0.1 ≈ 0.4036.
            const auto q = 50.0 * 0.0060710678118 + 0.1;
            lowLeft.setup (sampleRate, BiquadFilter::lowShelf, 1000.0, q, 6.0);
            // The copy gives the right channel the same coefficients but a history of its own.
            lowRight = lowLeft;
            highLeft.setup (sampleRate, BiquadFilter::highShelf, 1000.0, q, -6.0);
            highRight = highLeft;
        }

        void operator() (float* left, float* right)
        {
            // Denormals are flushed only while this block runs, so the processor and the loop are
            // timed under the same floating-point mode.
            juce::ScopedNoDenormals noDenormals;

            for (int i = 0; i < blockSize; ++i)
            {
                // Each channel runs through its low shelf and then its high shelf, which makes
                // four sections across both channels.
                left[i] = (float) highLeft.processSample ((float) lowLeft.processSample (left[i]));
                right[i] = (float) highRight.processSample ((float) lowRight.processSample (right[i]));
            }
        }

        BiquadFilter lowLeft, lowRight, highLeft, highRight;
    };
}

int main()
{
    // The processor writes its settings and log under HOME: keep them away from
    // the user's own.
    const auto home = juce::File::createTempFile ("vorle-benchmark");
    home.createDirectory();
    // Set before the JUCE initialiser and any processor exist, so everything they write under HOME
    // lands in the temporary folder.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        Signal signal;

        // Arguments are the mid-side mode, the balance and whether the layout is mono.
        ProcessorUnderTest tilt (2.0f, 0.0f, false);
        PlainLoop plainLoop;
        const auto [whole, plain] = bestOfBoth (signal, tilt, plainLoop);

        std::printf ("48 kHz, %d-sample blocks, four shelves running, best of %d\n", blockSize, repetitions);
        std::printf ("  plug-in process():        %6.3f ns per stereo frame\n", whole);
        std::printf ("  plain direct-form-I loop: %6.3f ns per stereo frame\n", plain);
        std::printf ("  ratio process / plain:    %6.3f\n", whole / plain);

        struct OtherPath { const char* name; float midSideMode, balance; bool mono; };
        std::printf ("other paths of process(), beside the plain loop again:\n");

        for (const auto& path : { OtherPath { "stereo with balance", 2.0f, 1.5f, false },
                                  OtherPath { "mid only", 0.0f, 0.0f, false },
                                  OtherPath { "side only with balance", 1.0f, -1.0f, false },
                                  OtherPath { "mono (two sections)", 2.0f, 0.0f, true } })
        {
            // Each path gets a processor of its own. The plain loop is reused, so its filters
            // carry their state over from earlier runs.
            ProcessorUnderTest other (path.midSideMode, path.balance, path.mono);
            const auto [ns, plainAgain] = bestOfBoth (signal, other, plainLoop);
            std::printf ("  %-24s %6.3f ns per frame (plain %6.3f)\n", path.name, ns, plainAgain);
        }

        // A block that carries a bad sample runs in two stretches around it.
        ProcessorUnderTest poisoned (2.0f, 0.0f, false);
        auto withBadSample = [&poisoned] (float* left, float* right)
        {
            // Written after the restore, so every block of every pass carries the NaN, at sample
            // 256 of the left channel only.
            left[blockSize / 2] = std::numeric_limits<float>::quiet_NaN();
            poisoned (left, right);
        };

        const auto [bad, plainAgain] = bestOfBoth (signal, withBadSample, plainLoop);
        std::printf ("  %-24s %6.3f ns per frame (plain %6.3f)\n", "a NaN in every block", bad, plainAgain);
    }

    // Runs after the inner scope has ended, so the processors and the JUCE initialiser are gone
    // before their folder is removed.
    home.deleteRecursively();
    return 0;
}
