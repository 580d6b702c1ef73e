#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** Reads a JSON text into a var exactly as juce::JSON::parse (text) does, with
    JUCE's own grammar (single- and double-quoted strings, its escapes, its
    numbers, a trailing comma, text after the outer value ignored), but keeps
    its own stack instead of recursing once per level, and refuses any text
    nested deeper than it is told. So no text, however hostile, can run the
    caller's thread out of stack, and the var it gives back is shallow enough
    to destroy safely. */
class BoundedJsonReader
{
public:
    /** The value JUCE's parser gives for the text, or void when the text is no
        JSON object or array, or nests containers more than maximumDepth deep. */
    static juce::var parse (const juce::String& text, int maximumDepth);
};

} // namespace kestrune
