#pragma once

#include "dsp/BiquadFilter.h"
#include "kestrune_module/processor/KestruneProcessor.h"
#include "dsp/TripleBuffer.h"
#include "VorlePresetUpdater.h"

#include <array>
#include <atomic>

/** The tilt equaliser: two low and two high shelves around one corner frequency. */
class VorleAudioProcessor : public kestrune::KestruneProcessor
{
public:
    VorleAudioProcessor();
    ~VorleAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    double getTailLengthSeconds() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Mid and side of a stereo pair: M = (L + R) / 2, S = (L - R) / 2. */
    static void encodeMidSide (float left, float right, float& mid, float& side) noexcept
    {
        mid = (left + right) * 0.5f;
        side = (left - right) * 0.5f;
    }

    /** Back from mid and side: L = M + S, R = M - S. */
    static void decodeMidSide (float mid, float side, float& left, float& right) noexcept
    {
        left = mid + side;
        right = mid - side;
    }

    juce::StringArray midSideModeNames;
    juce::StringArray tiltModeNames;

    /** The sections as the last block left them: 0 low left, 1 low right, 2 high
        left, 3 high right. For inspection while no block is being processed. */
    const BiquadFilter& getSection (int index) const noexcept;

private:
    // The sections as the audio thread runs them: coefficients in use and history.
    // Only process() touches them; new coefficients arrive through designExchange.
    BiquadFilter lowShelfLeft;
    BiquadFilter lowShelfRight;
    BiquadFilter highShelfLeft;
    BiquadFilter highShelfRight;

    VorlePresetUpdater productPresetUpdater;

    //==============================================================================
    // Coefficients are designed off the audio thread and handed over as complete
    // sets, so a block never runs with half of an update.
    using SectionDesigns = std::array<BiquadFilter, 4>;   // low L, low R, high L, high R

    void publishPendingDesigns (bool waitForOtherWriters);
    void designAndPublish();
    void adoptPublishedDesigns() noexcept;

    juce::SpinLock designLock;               // writers only; process() never takes it
    SectionDesigns designs;                  // guarded by designLock
    TripleBuffer<SectionDesigns> designExchange;
    std::atomic<bool> designPending { false };
    std::atomic<double> requestedGain { BiquadFilter().gainDb };
    std::atomic<double> requestedFrequency { BiquadFilter().frequency };
    std::atomic<double> requestedQ { BiquadFilter().q };

    std::atomic<float>* enableValue = nullptr;
    std::atomic<float>* tiltModeValue = nullptr;
    std::atomic<float>* midSideModeValue = nullptr;
    std::atomic<float>* tiltGainValue = nullptr;
    std::atomic<float>* midSideTiltValue = nullptr;
    std::atomic<float>* masterGainValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorleAudioProcessor)
};
