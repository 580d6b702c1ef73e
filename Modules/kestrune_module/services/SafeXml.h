#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** The one way the framework reads XML that comes from outside the process (host
    state, preset files, settings, standalone state files and settings).

    JUCE's parser follows element nesting and the entities of a document type
    definition recursively without limit, so a small hostile file can exhaust the
    stack of whatever thread reads it, and a processing instruction followed by
    text inside an element makes it loop for ever. Nothing this program writes
    holds a document type definition or any other "<!" declaration but a
    comment, a processing instruction other than the leading XML declaration,
    deep nesting or megabytes of text, so such documents are refused before JUCE
    sees them. */
struct SafeXml
{
    /** Parses the text, or returns nothing when isSafe() refuses it or it is no XML. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Reads and parses a file; a missing, unreadable or oversized file, or one
        whose text isSafe() refuses, gives nothing. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** True when the text may be handed to JUCE's parser: it starts (after white
        space) with "<", holds no "<!" that does not open a comment and no "<?"
        but one at its start, nests no deeper than maximumNesting and is no
        larger than maximumSize bytes. */
    static bool isSafe (const juce::String& text);

    /** The same check for a file that JUCE reads by itself (the settings file):
        true when it is a file of at most maximumSize bytes whose text isSafe(). */
    static bool isSafeFile (const juce::File& file);

    /** Elements nested deeper than this are refused. */
    static constexpr int maximumNesting = 128;

    /** Documents larger than this (in bytes) are refused; ours are a few kilobytes. */
    static constexpr juce::int64 maximumSize = 8 * 1024 * 1024;
};

} // namespace kestrune
