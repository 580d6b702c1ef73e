// The widget library's measured costs: the shadow's stack blur on a 1000 x 1000
// image at the smallest and largest radius (their ratio shows whether the cost
// grows with the radius), the meter sources' cost per sample on the audio
// thread, at 48 kHz in 512-sample stereo blocks, beside a plain peak and RMS loop
// over the same block, and the analyser's transform and level map beside the
// transform alone.

#include "widgets/analyser/SpectrumAnalyserEngine.h"
#include "widgets/meters/CorrelationMeterSource.h"
#include "widgets/meters/GonioMeterSource.h"
#include "widgets/meters/LevelMeterSource.h"
#include "widgets/notes/Note.h"
#include "widgets/shadow/StackBlurDropShadow.h"
#include "BenchmarkTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace
{
    constexpr int repetitions = 7;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int blocksPerRun = 2000;

    using benchmarktiming::Clock;
    using benchmarktiming::millisecondsSince;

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

    template <typename Work>
    double bestMilliseconds (Work&& work)
    {
        return benchmarktiming::bestMilliseconds (repetitions, work);
    }

    // The least a meter can do with a stereo block: its peak and its sum of squares.
    struct PlainPeakAndRms
    {
        void operator() (const juce::AudioBuffer<float>& buffer) noexcept
        {
            const auto* left = buffer.getReadPointer (0);
            const auto* right = buffer.getReadPointer (1);
            auto blockPeak = 0.0f;
            auto sumOfSquares = 0.0;

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                blockPeak = std::max (blockPeak, std::max (std::abs (left[i]), std::abs (right[i])));
                sumOfSquares += (double) (left[i] * left[i] + right[i] * right[i]);
            }

            peak = blockPeak;
            rms = std::sqrt (sumOfSquares / (2.0 * buffer.getNumSamples()));
        }

        volatile float peak = 0.0f;
        volatile double rms = 0.0;
    };

    // One run, in nanoseconds per stereo sample frame.
    template <typename Feed>
    double timeRun (Feed& feed)
    {
        const auto start = Clock::now();
        for (int b = 0; b < blocksPerRun; ++b)
            feed();
        return millisecondsSince (start) * 1.0e6 / ((double) blocksPerRun * blockSize);
    }

    // Best of several runs, in nanoseconds per stereo sample frame.
    template <typename Feed>
    double nanosecondsPerSample (Feed&& feed)
    {
        auto best = 1.0e30;

        for (int r = 0; r < repetitions; ++r)
            best = std::min (best, timeRun (feed));

        return best;
    }

    // The best run of each, taken in turns so that a busy machine slows both alike.
    template <typename Feed, typename Reference>
    std::pair<double, double> nanosecondsInTurns (Feed&& feed, Reference&& reference)
    {
        auto best = 1.0e30, bestReference = 1.0e30;

        for (int r = 0; r < 3 * repetitions; ++r)
        {
            best = std::min (best, timeRun (feed));
            bestReference = std::min (bestReference, timeRun (reference));
        }

        return { best, bestReference };
    }

    // Many calls of each of two contenders, in turns so that a busy machine slows both
    // alike: the best run of each in microseconds per call. prepare runs before each
    // call and is not timed.
    template <typename PrepareFirst, typename First, typename PrepareSecond, typename Second>
    std::pair<double, double> microsecondsPerCallInTurns (PrepareFirst&& prepareFirst, First&& first,
                                                          PrepareSecond&& prepareSecond, Second&& second)
    {
        constexpr int calls = 100;

        const auto timeCalls = [] (auto& prepare, auto& call)
        {
            std::chrono::nanoseconds elapsed { 0 };

            for (int c = 0; c < calls; ++c)
            {
                prepare();
                const auto start = Clock::now();
                call();
                elapsed += Clock::now() - start;
            }

            return (double) elapsed.count() * 1.0e-3 / calls;
        };

        auto bestFirst = 1.0e30, bestSecond = 1.0e30;

        for (int r = 0; r < 3 * repetitions; ++r)
        {
            bestFirst = std::min (bestFirst, timeCalls (prepareFirst, first));
            bestSecond = std::min (bestSecond, timeCalls (prepareSecond, second));
        }

        return { bestFirst, bestSecond };
    }
}

namespace
{
    // The note editor with many notes, in milliseconds: making and dropping its note
    // components, committing one edit, a full paint, and the repaint of the area one
    // moved note covers, best of several runs.
    //
    // Measured on a busy shared machine (best of 7, 2000 x 1024 editor, grid of 240 ticks):
    //   before: 10 000 notes make 2.0 ms, drop 21.3 ms (x10.5), commit 19.9 ms, full paint 213 ms, one note's area 0.23 ms
    //           20 000 notes make 3.9 ms, drop 62.6 ms (x16.1), commit 70.2 ms, full paint 643 ms, one note's area 0.49 ms
    //   after:  10 000 notes make 2.7 ms, drop  1.4 ms (x0.51), commit  5.9 ms, full paint 247 ms, one note's area 0.17 ms
    //           20 000 notes make 3.9 ms, drop  1.9 ms (x0.48), commit  8.0 ms, full paint 780 ms, one note's area 0.30 ms
    // A full paint stays quadratic in JUCE itself: for every child it paints, it looks
    // through all later siblings for opaque ones.
    vesk::NoteSequence makeManyNotes (int noteCount)
    {
        vesk::NoteSequence sequence;
        const auto perRow = (noteCount + 127) / 128;

        for (int i = 0; i < noteCount; ++i)
        {
            const auto row = i % 128, start = (i / 128) * 240;
            sequence.addEvent (juce::MidiMessage::noteOn (1, row, (juce::uint8) 100), start);
            sequence.addEvent (juce::MidiMessage::noteOff (1, row), start + 200);
        }

        sequence.setEndTime (perRow * 240);
        sequence.sort();
        sequence.updateMatchedPairs();
        return sequence;
    }

    void measureNoteEditor (int noteCount)
    {
        const auto many = makeManyNotes (noteCount);
        vesk::NoteEditor editor;
        editor.setSize (2000, 1024);
        editor.setGridStep (240);

        double make = 1.0e30, drop = 1.0e30;

        for (int r = 0; r < repetitions; ++r)
        {
            auto start = Clock::now();
            editor.setSequence (many);
            make = std::min (make, millisecondsSince (start));

            start = Clock::now();
            editor.setSequence ({});
            drop = std::min (drop, millisecondsSince (start));
        }

        editor.setSequence (many);

        const auto commit = bestMilliseconds ([&]
        {
            for (auto* child : editor.getChildren())
            {
                if (auto* note = dynamic_cast<vesk::NoteEditor::Note*> (child))
                {
                    editor.selectNote (note, false);
                    break;
                }
            }

            editor.commitNoteChanges();
        });

        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

        const auto fullPaint = bestMilliseconds ([&]
        {
            juce::Graphics g (image);
            editor.paintEntireComponent (g, false);
        });

        // A note in the middle, moved one grid cell to the right: its old and new place.
        auto* moved = editor.getChildren()[noteCount / 2];
        const auto area = moved->getBounds().getUnion (moved->getBounds().translated (moved->getWidth(), 0));

        const auto notePaint = bestMilliseconds ([&]
        {
            juce::Graphics g (image);
            g.reduceClipRegion (area);
            editor.paintEntireComponent (g, false);
        });

        std::printf ("  %6d notes: make %8.2f ms, drop %8.2f ms (%.2fx make), commit %8.2f ms, "
                     "full paint %8.2f ms, one note's area %6.3f ms (%.3fx full)\n",
                     noteCount, make, drop, drop / make, commit, fullPaint, notePaint, notePaint / fullPaint);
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

    PlainPeakAndRms plain;

    std::printf ("meter sources on the audio thread, %.0f kHz, %d-sample stereo blocks, best of %d (of %d where timed in turns)\n",
                 sampleRate / 1000.0, blockSize, repetitions, 3 * repetitions);
    const auto plainLoop = [&] { plain (block); };
    const auto [levelNs, plainNs] = nanosecondsInTurns ([&] { level.pushBuffer (block); }, plainLoop);
    const auto [levelSamplesNs, plainAgainNs] = nanosecondsInTurns ([&] { level.pushSamples (juce::dsp::AudioBlock<float> (block)); }, plainLoop);
    const auto [gonioNs, plainOnceMoreNs] = nanosecondsInTurns ([&] { gonio.processBlock (block); }, plainLoop);
    std::printf ("  plain peak and RMS loop:   %7.2f ns per sample (each source below is timed in turns with it)\n", plainNs);
    std::printf ("  level pushBuffer:          %7.2f ns per sample, %5.2f x the plain loop\n", levelNs, levelNs / plainNs);
    std::printf ("  level pushSamples:         %7.2f ns per sample, %5.2f x the plain loop\n", levelSamplesNs, levelSamplesNs / plainAgainNs);
    std::printf ("  correlation processBlock:  %7.2f ns per sample\n", nanosecondsPerSample ([&] { correlation.processBlock (block); }));
    std::printf ("  goniometer processBlock:   %7.2f ns per sample, %5.2f x the plain loop\n", gonioNs, gonioNs / plainOnceMoreNs);
    std::printf ("  analyser pushBuffer:       %7.2f ns per sample\n", nanosecondsPerSample ([&] { analyser.pushBuffer (block); }));

    // The transform runs on the message thread, at most once per 2048 samples.
    const auto transform = nanosecondsPerSample ([&] { analyser.pushBuffer (block); analyser.getSpectrum(); });
    std::printf ("  analyser with getSpectrum after every block: %7.2f ns per sample (message-thread share included)\n", transform);

    // The message thread's work per block: computeSpectrum against JUCE's transform
    // alone on the same samples. Pushing a whole FIFO readies the next block.
    juce::AudioBuffer<float> fifoFull (1, vesk::SpectrumAnalyserEngine::fftSize);
    for (int i = 0; i < fifoFull.getNumSamples(); ++i)
        fifoFull.setSample (0, i, block.getSample (0, i % blockSize));

    juce::dsp::FFT fft (vesk::SpectrumAnalyserEngine::fftOrder);
    std::vector<float> fftData (2 * vesk::SpectrumAnalyserEngine::fftSize);
    const auto [withMap, fftAlone] = microsecondsPerCallInTurns (
        [&] { analyser.pushBuffer (fifoFull); },
        [&] { analyser.computeSpectrum(); },
        [&] { std::fill (std::copy (fifoFull.getReadPointer (0), fifoFull.getReadPointer (0) + fifoFull.getNumSamples(), fftData.begin()),
                         fftData.end(), 0.0f); },
        [&] { fft.performFrequencyOnlyForwardTransform (fftData.data()); });
    std::printf ("analyser on the message thread, one %d-sample block, best of %d, in turns\n", vesk::SpectrumAnalyserEngine::fftSize, 3 * repetitions);
    std::printf ("  FFT alone:                 %7.2f us\n", fftAlone);
    std::printf ("  computeSpectrum:           %7.2f us, %5.2f x the FFT alone\n", withMap, withMap / fftAlone);

    const juce::ScopedJuceInitialiser_GUI gui;
    std::printf ("note editor, 2000 x 1024, grid of 240 ticks, best of %d\n", repetitions);

    for (const auto noteCount : { 10000, 20000 })
        measureNoteEditor (noteCount);

    return 0;
}
