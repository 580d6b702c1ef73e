#pragma once

#include <juce_core/juce_core.h>

namespace kestrune::test
{

/** Where the product's log lives in the test's temporary home. */
inline juce::File getExpectedLogFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kestrune").getChildFile ("Vorle").getChildFile ("log.log");
}

/** Everything appended to a file after a given size. */
inline juce::String readAppendedText (const juce::File& file, juce::int64 sizeBefore)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);

    if ((juce::int64) data.getSize() <= sizeBefore)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + sizeBefore,
                                   (int) (data.getSize() - (size_t) sizeBefore));
}

/** Splits text at CR LF; the text after the last CR LF is dropped. */
inline juce::StringArray splitLogLines (const juce::String& text)
{
    juce::StringArray lines;
    auto rest = text;

    for (auto end = rest.indexOf ("\r\n"); end >= 0; end = rest.indexOf ("\r\n"))
    {
        lines.add (rest.substring (0, end));
        rest = rest.substring (end + 2);
    }

    return lines;
}

/** The message of a log line: what follows the "dd/mm/yyyy hh:mm:ss " stamp. */
inline juce::String messageOf (const juce::String& line)
{
    return line.substring (20);
}

} // namespace kestrune::test
