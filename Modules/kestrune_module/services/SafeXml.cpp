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

    // Every "<!" must open a comment. Comments are not skipped, so nothing can hide
    // a declaration from this scan in a place the parser reads differently (a
    // quoted "<!--" in the XML declaration, say); a comment that itself holds
    // "<!" is refused as well, which costs nothing.
    bool holdsDeclaration (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            if (p.getAndAdvance() != '<' || *p != '!')
                continue;

            if (p[1] != '-' || p[2] != '-')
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
        && ! holdsDeclaration (text)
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
