// The widget library's measured costs: the shadow's stack blur on a 1000 x 1000
// image at the smallest and largest radius (their ratio shows whether the cost
// grows with the radius), and the meter sources' cost per sample on the audio
// thread, at 48 kHz in 512-sample stereo blocks.

#include "widgets/analyser/SpectrumAnalyserEngine.h"
#include "widgets/meters/CorrelationMeterSource.h"
#include "widgets/meters/GonioMeterSource.h"
#include "widgets/meters/LevelMeterSource.h"
#include "widgets/shadow/StackBlurDropShadow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace
{
    constexpr int repetitions = 7;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int blocksPerRun = 2000;

    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    juce::Image makeNoiseImage (int size)
    {
        juce::Image image (juce::Image::SingleChannel, size, size, false, juce::SoftwareImageType());
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        std::mt19937 random (3);

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                *data.getPixelPointer (x, y) = (juce::uint8) (random() & 0xff);

        return image;
    }

    // Best of several runs, each blurring a fresh copy of the same image.
    double blurMilliseconds (const juce::Image& original, int radius)
    {
        auto best = 1.0e30;

        for (int r = 0; r < repetitions; ++r)
        {
            auto image = original.createCopy();
            const auto start = Clock::now();
            vesk::StackBlurDropShadow::applyStackBlur (image, radius);
            best = std::min (best, millisecondsSince (start));
        }

        return best;
    }

    juce::AudioBuffer<float> makeMusicLikeBlock()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> noise (-0.1f, 0.1f);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto tone = 0.5f * std::sin (0.03f * (float) i);
            buffer.setSample (0, i, tone + noise (random));
            buffer.setSample (1, i, 0.8f * tone + noise (random));
        }

        return buffer;
    }

    // Best of several runs, in nanoseconds per stereo sample frame.
    template <typename Feed>
    double nanosecondsPerSample (Feed&& feed)
    {
        auto best = 1.0e30;

        for (int r = 0; r < repetitions; ++r)
        {
            const auto start = Clock::now();
            for (int b = 0; b < blocksPerRun; ++b)
                feed();
            best = std::min (best, millisecondsSince (start) * 1.0e6 / ((double) blocksPerRun * blockSize));
        }

        return best;
    }
}

int main()
{
    const auto image = makeNoiseImage (1000);
    const auto small = blurMilliseconds (image, 2);
    const auto large = blurMilliseconds (image, 254);

    std::printf ("stack blur, 1000 x 1000 one-channel image, best of %d\n", repetitions);
    std::printf ("  radius 2:          %8.3f ms\n", small);
    std::printf ("  radius 254:        %8.3f ms\n", large);
    std::printf ("  ratio 254 / 2:     %8.3f\n", large / small);

    auto block = makeMusicLikeBlock();

    vesk::LevelMeterSource level;
    level.prepare (300, (float) sampleRate);
    vesk::CorrelationMeterSource correlation;
    correlation.prepare (sampleRate);
    vesk::GonioMeterSource gonio;
    gonio.prepare (sampleRate);
    vesk::SpectrumAnalyserEngine analyser;

    std::printf ("meter sources on the audio thread, %.0f kHz, %d-sample stereo blocks, best of %d\n",
                 sampleRate / 1000.0, blockSize, repetitions);
    std::printf ("  level pushBuffer:          %7.2f ns per sample\n", nanosecondsPerSample ([&] { level.pushBuffer (block); }));
    std::printf ("  level pushSamples:         %7.2f ns per sample\n",
                 nanosecondsPerSample ([&] { level.pushSamples (juce::dsp::AudioBlock<float> (block)); }));
    std::printf ("  correlation processBlock:  %7.2f ns per sample\n", nanosecondsPerSample ([&] { correlation.processBlock (block); }));
    std::printf ("  goniometer processBlock:   %7.2f ns per sample\n",
                 nanosecondsPerSample ([&] { gonio.processBlock (block); }));
    std::printf ("  analyser pushBuffer:       %7.2f ns per sample\n", nanosecondsPerSample ([&] { analyser.pushBuffer (block); }));

    // The transform runs on the message thread, at most once per 2048 samples.
    const auto transform = nanosecondsPerSample ([&] { analyser.pushBuffer (block); analyser.getSpectrum(); });
    std::printf ("  analyser with getSpectrum after every block: %7.2f ns per sample (message-thread share included)\n", transform);
    return 0;
}
