#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** The one way the framework reads XML that comes from outside the process (host
    state, preset files, settings, standalone state files): it refuses documents
    that JUCE's parser would follow until the stack runs out, before parsing. */
struct SafeXml
{
    /** Parses the text, or returns nothing when it nests absurdly deep. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Elements nested deeper than this are refused. */
    static constexpr int maximumNesting = 128;
};

} // namespace kestrune
