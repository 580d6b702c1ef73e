#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** Appends every message as one time-stamped line to "log.log" in the product's
    folder under the user's application data. The file is opened and closed for
    each message, so no handle stays open and other instances can share the file. */
class KestruneLogger : public juce::Logger
{
public:
    KestruneLogger();
    ~KestruneLogger() override;

    /** The file this logger appends to. */
    const juce::File& getLogFile() const noexcept { return logFile; }

    /** The time stamp's format; the trailing blank separates it from the message. */
    static constexpr const char* timeFormat = "%d/%m/%Y %H:%M:%S ";

    /** Appends one line; safe to call from any thread. */
    void logMessage (const juce::String& message) override;

private:
    const juce::File logFile;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneLogger)
};

} // namespace kestrune
