#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

namespace vesk
{

/** Collects the audio thread's samples into 2048-sample blocks and turns each
    block, on the message thread, into 2048 smoothed levels from 0 to 1.

    The audio thread fills a fixed FIFO and hands a full one over through an
    atomic flag: no lock, no allocation. A block that arrives while the last one
    still waits to be fetched is dropped. */
class SpectrumAnalyserEngine
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;   // a multiple of four, which computeSpectrum relies on

    SpectrumAnalyserEngine();

    /** Audio thread. */
    void pushSample (float sample) noexcept;

    /** Audio thread: channel 0 only; nothing for a buffer without channels or samples. */
    void pushBuffer (const juce::AudioBuffer<float>& buffer) noexcept;

    /** The levels mapped to 0 and 1; an empty or inverted range is ignored. */
    void setRange (int minDb, int maxDb);
    int getRangeMinDb() const noexcept { return rangeMinDb; }
    int getRangeMaxDb() const noexcept { return rangeMaxDb; }

    /** Message thread: transforms a waiting block first, then returns a copy of the levels. */
    juce::Array<float> getSpectrum();

    /** Message thread: moves the levels a third of the way towards the waiting block's
        and frees the block for the audio thread; nothing when no block waits. */
    void computeSpectrum();

    /** The rate each bin's frequency is reckoned at. */
    double getSampleRate() const noexcept { return sampleRate; }

private:
    double sampleRate = 44100.0;
    juce::dsp::FFT fft { fftOrder };
    juce::Array<float> window;
    std::array<float, fftSize> fifo {};
    std::array<float, 2 * fftSize> fftData {};
    int fifoIndex = 0;
    std::atomic<bool> nextBlockReady { false };
    std::array<float, fftSize> spectrum {};
    int rangeMinDb = -60;
    int rangeMaxDb = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyserEngine)
};

} // namespace vesk
