#include "SafeXml.h"

namespace kestrune
{

namespace
{
    // Counts element nesting without parsing. Comments and CDATA sections are not
    // skipped, so a '<' inside them may count too: that only ever errs towards
    // refusing something absurd.
    bool nestsDeeperThan (const juce::String& text, int limit)
    {
        int depth = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            if (p.getAndAdvance() != '<')
                continue;

            const auto next = *p;

            if (next == '/')
            {
                --depth;
                continue;
            }

            if (next == '!' || next == '?')
                continue;

            if (++depth > limit)
                return true;

            juce::juce_wchar quote = 0, previous = 0;

            while (! p.isEmpty())
            {
                const auto c = p.getAndAdvance();

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    if (previous == '/')
                        --depth;

                    break;
                }

                previous = c;
            }
        }

        return false;
    }

    // Every "<!" must open a comment, and the only "<?" is the XML declaration at
    // the start. A document type definition lets JUCE's parser expand entities
    // without limit, and a processing instruction followed by text inside an
    // element sends it round in circles for ever. Comments are not skipped, so
    // nothing can hide markup from this scan in a place the parser reads
    // differently (a quoted "<!--" in the XML declaration, say); a comment that
    // itself holds such markup is refused as well, which costs nothing.
    bool holdsMarkupNeverWritten (const juce::String& text)
    {
        auto documentStart = text.getCharPointer();
        documentStart.incrementToEndOfWhitespace();

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto markupStart = p;

            if (p.getAndAdvance() != '<')
                continue;

            if (*p == '!' && (p[1] != '-' || p[2] != '-'))
                return true;

            if (*p == '?' && markupStart != documentStart)
                return true;
        }

        return false;
    }

    bool startsLikeADocument (const juce::String& text)
    {
        auto p = text.getCharPointer();
        p.incrementToEndOfWhitespace();
        return *p == '<';
    }
}

bool SafeXml::isSafe (const juce::String& text)
{
    return (juce::int64) text.getNumBytesAsUTF8() <= maximumSize
        && startsLikeADocument (text)
        && ! holdsMarkupNeverWritten (text)
        && ! nestsDeeperThan (text, maximumNesting);
}

bool SafeXml::isSafeFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maximumSize)
        return false;

    return isSafe (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text)
{
    if (! isSafe (text))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maximumSize)
        return {};

    return parse (file.loadFileAsString());
}

} // namespace kestrune
