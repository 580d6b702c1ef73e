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

    /** True when some line holds the text. */
    bool contains (const juce::String& text) const
    {
        const juce::ScopedLock sl (lock);

        for (const auto& line : lines)
            if (line.contains (text))
                return true;

        return false;
    }

    /** Every line, for a failure message. */
    juce::String all() const
    {
        return getLines().joinIntoString ("\n");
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
