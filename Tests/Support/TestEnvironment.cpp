/*
 * Reads the test's isolated folders back from environment variables, builds files from UTF-8
 * paths, and finds threads by name under /proc/self/task, counting them once or polling until none
 * is left.
 */
#include "TestEnvironment.h"

#include <cstdlib>

namespace kestrune::test
{

juce::File getTestHome()
{
    // HOME is read on every call, so this returns whatever the process has set by then.
    return juce::File (juce::String (std::getenv ("HOME")));
}

juce::File getTestCommonData()
{
    return juce::File (juce::String (std::getenv ("KESTRUNE_COMMON_DATA_DIR")));
}

juce::File fileAt (const char* utf8Path)
{
    return juce::File (juce::String (juce::CharPointer_UTF8 (utf8Path)));
}

int countThreadsNamed (const juce::String& name)
{
    int count = 0;

    // Each directory under /proc/self/task is one thread. Its comm file holds the kernel's thread
    // name plus a newline, hence the trim. The kernel keeps at most 15 characters of a name, so a
    // longer name never matches.
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == name)
            ++count;

    return count;
}

bool waitForThreadsNamed (const juce::String& name, int timeoutMs)
{
    // Polls in 10 ms steps. With timeoutMs 25 it checks at 0, 10, 20 and 30 ms and gives up at 30,
    // so a wait can run one step past the timeout. With timeoutMs 0 it answers at once, without
    // sleeping.
    for (int waited = 0; countThreadsNamed (name) > 0; waited += 10)
    {
        if (waited >= timeoutMs)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}

} // namespace kestrune::test
