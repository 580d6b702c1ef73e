/*
 * Supplies the parameter widget tests with HostRecorder, which attaches to a processor as a
 * listener for its whole lifetime. It logs, as strings and in arrival order, each gesture begin,
 * value change and gesture end, so tests can count events by prefix. The index constants name the
 * parameter indices those strings carry.
 */
#pragma once

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "VorleAudioProcessor.h"

#include <vector>

namespace kestrune::test
{

/** What a host hears of parameter changes, in order: "begin 4", "4 = 0.5", "end 4". */
struct HostRecorder : juce::AudioProcessorListener
{
    // Registers in the constructor and unregisters in the destructor. The processor is held by
    // reference, so it must outlive the recorder.
    explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // Values are written with four decimals, e.g. "6 = 0.5000", so tests match on the "6 = "
        // prefix rather than on exact text.
        events.push_back (juce::String (index) + " = " + juce::String (value, 4));
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + juce::String (index));
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + juce::String (index));
    }

    // Counts the events that start with the prefix; an empty prefix counts every event.
    int count (const juce::String& prefix) const
    {
        int n = 0;

        for (const auto& event : events)
            if (event.startsWith (prefix))
                ++n;

        return n;
    }

    juce::AudioProcessor& processor;
    std::vector<juce::String> events;
};

constexpr int tiltModeIndex = 4;
constexpr int masterGainIndex = 6;

} // namespace kestrune::test
