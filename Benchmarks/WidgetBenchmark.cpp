// The widget library's measured costs: the shadow's stack blur on a 1000 x 1000
// image at the smallest and largest radius (their ratio shows whether the cost
// grows with the radius), and the meter sources' cost per sample on the audio
// thread, at 48 kHz in 512-sample stereo blocks.

#include "widgets/analyser/SpectrumAnalyserEngine.h"
#include "widgets/meters/CorrelationMeterSource.h"
#include "widgets/meters/GonioMeterSource.h"
#include "widgets/meters/LevelMeterSource.h"
#include "widgets/notes/Note.h"
#include "widgets/shadow/StackBlurDropShadow.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

    // Best of several runs, in milliseconds.
    template <typename Work>
    double bestMilliseconds (Work&& work)
    {
        auto best = 1.0e30;

        for (int r = 0; r < repetitions; ++r)
        {
            const auto start = Clock::now();
            work();
            best = std::min (best, millisecondsSince (start));
        }

        return best;
    }

    // Best of several runs, in nanoseconds per stereo sample frame.
    template <typename Feed>
    double nanosecondsPerSample (Feed&& feed)
    {
        const auto milliseconds = bestMilliseconds ([&]
        {
            for (int b = 0; b < blocksPerRun; ++b)
                feed();
        });

        return milliseconds * 1.0e6 / ((double) blocksPerRun * blockSize);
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

    const juce::ScopedJuceInitialiser_GUI gui;
    std::printf ("note editor, 2000 x 1024, grid of 240 ticks, best of %d\n", repetitions);

    for (const auto noteCount : { 10000, 20000 })
        measureNoteEditor (noteCount);

    return 0;
}
