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
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text)
{
    // The parser descends one call per element level; a hostile file nested a few
    // hundred thousand levels deep would exhaust the stack of the host's thread.
    if (nestsDeeperThan (text, maximumNesting))
        return {};

    return juce::parseXML (text);
}

} // namespace kestrune
