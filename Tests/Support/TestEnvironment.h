#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune::test
{

/** The temporary folder that stands in for the user's home in this test process. */
juce::File getTestHome();

/** The temporary folder that stands in for the all-users data folder (factory presets). */
juce::File getTestCommonData();

/** A file named by a path the build wrote into the program: it is kept as UTF-8, as the
    file system holds it, where juce::String would read a plain char pointer as ASCII
    and miss a checkout in a folder named with other letters. */
juce::File fileAt (const char* utf8Path);

/** The threads of this process that carry this name now. */
int countThreadsNamed (const juce::String& name);

/** Waits until no thread of this process carries this name, at most timeoutMs;
    false when one still does. */
bool waitForThreadsNamed (const juce::String& name, int timeoutMs);

/** Counts the change messages delivered to it. Given a broadcaster, it listens to
    that one for as long as it lives. */
struct ChangeCounter : juce::ChangeListener
{
    ChangeCounter() = default;
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (&b) { b.addChangeListener (this); }

    ~ChangeCounter() override
    {
        if (broadcaster != nullptr)
            broadcaster->removeChangeListener (this);
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster* const broadcaster = nullptr;
    int count = 0;
};

/** Sets a parameter from its plain value, as automation does. */
inline void setPlainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A layout of one main input and one main output bus. */
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output);

} // namespace kestrune::test
