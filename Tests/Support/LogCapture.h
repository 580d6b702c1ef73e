#pragma once

#include <juce_core/juce_core.h>

namespace kestrune::test
{

/** Collects every line written to JUCE's logger while it lives, then puts the
    previous logger back. Install it after anything that installs its own logger
    (a processor does). */
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    juce::StringArray getLines() const
    {
        const juce::ScopedLock sl (lock);
        return lines;
    }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        lines.clear();
    }

private:
    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE (LogCapture)
};

} // namespace kestrune::test
