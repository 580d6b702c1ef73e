#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** The one way the framework reads XML that comes from outside the process (host
    state, preset files, settings, standalone state files and settings).

    JUCE's parser follows element nesting and the entities of a document type
    definition recursively without limit, so a small hostile file can exhaust the
    stack of whatever thread reads it, and no scan in front of it can know where
    a comment, a character data section or a quoted value hides markup unless it
    is a parser itself. So outside text never reaches JUCE's parser: Expat reads
    it (a streaming parser that keeps its nesting on the heap) and the tree is
    built from its events on a stack of our own. A document is refused when it
    is not well-formed XML, holds a document type definition (and with it any
    entity declaration) or a processing instruction (the XML declaration at its
    start is no processing instruction), nests deeper than maximumNesting, has
    an element with more than maximumAttributes attributes or is larger than
    maximumSize bytes. The trees equal what JUCE's parser builds
    from the same well-formed text. */
struct SafeXml
{
    /** Parses the text, or returns nothing when it is refused. Elements may nest
        depthLimit deep (the root counts as one). */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int depthLimit = maximumNesting);

    /** Reads and parses a file; a missing, unreadable or oversized file, or one
        whose text parse() refuses, gives nothing. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** Whether this thread holds a parser for its next document: one is kept
        between documents, but never after one larger than largestDocumentKeptFor,
        so that a thread that read a large document does not hold the memory
        the parser grew to. */
    static bool keepsAParserOnThisThread();

    static constexpr size_t largestDocumentKeptFor = 256 * 1024;

    /** Elements nested deeper than this are refused. */
    static constexpr int maximumNesting = 128;

    /** An element with more attributes than this is refused: JUCE's elements
        and value trees look each new attribute up among the earlier ones, so a
        megabyte of attributes on one element would take hours to read. Ours
        carry a handful. */
    static constexpr int maximumAttributes = 256;

    /** Documents larger than this (in bytes) are refused; ours are a few kilobytes. */
    static constexpr juce::int64 maximumSize = 8 * 1024 * 1024;
};

} // namespace kestrune
