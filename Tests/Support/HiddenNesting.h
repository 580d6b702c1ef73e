#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kestrune::test
{

/** Documents that nest elements far deeper than any reader may follow, and hide
    that depth from anything but a real XML grammar: closing tags tucked into a
    comment, a character data section, a processing instruction, an attribute
    value in either quote style or the XML declaration, stray closing tags in
    text, a comment opener quoted in the declaration, an entity that expands to
    elements, or simply plain nesting. A recursive parser that believes the
    hiding place runs out of stack. Every family builds a document with a given
    root element and depth, so one table serves each reader of outside XML. */
struct HiddenNesting
{
    struct Family
    {
        const char* name;
        juce::String (*make) (const juce::String& root, int depth);
    };

    /** The depth the first crash reports used: deep enough to overflow the stack
        of a recursive parser in a release build, a few hundred kilobytes long. */
    static constexpr int crashingDepth = 30000;

    static juce::String opening (int depth)  { return juce::String::repeatedString ("<b>", depth); }
    static juce::String closing (int depth)  { return juce::String::repeatedString ("</b>", depth); }
    static juce::String nested (int depth)   { return opening (depth) + closing (depth); }

    static const std::vector<Family>& families()
    {
        static const std::vector<Family> all {
            { "comment", [] (const juce::String& root, int depth)
              { return "<" + root + "><!--" + closing (depth) + "-->" + nested (depth) + "</" + root + ">"; } },
            { "character data", [] (const juce::String& root, int depth)
              { return "<" + root + "><![CDATA[" + closing (depth) + "]]>" + nested (depth) + "</" + root + ">"; } },
            { "processing instruction", [] (const juce::String& root, int depth)
              { return "<" + root + "><?hide " + closing (depth) + "?>" + nested (depth) + "</" + root + ">"; } },
            { "attribute in double quotes", [] (const juce::String& root, int depth)
              { return "<" + root + " hide=\"" + closing (depth) + "\">" + nested (depth) + "</" + root + ">"; } },
            { "attribute in single quotes", [] (const juce::String& root, int depth)
              { return "<" + root + " hide='" + closing (depth) + "'>" + nested (depth) + "</" + root + ">"; } },
            { "stray closing tags as text", [] (const juce::String& root, int depth)
              { return "<" + root + ">text" + closing (depth) + nested (depth) + "</" + root + ">"; } },
            { "closing tags quoted in the declaration", [] (const juce::String& root, int depth)
              { return "<?xml version=\"1.0\" hide=\"" + closing (depth) + "\"?><" + root + ">" + nested (depth) + "</" + root + ">"; } },
            { "comment opener quoted in the declaration", [] (const juce::String& root, int depth)
              { return "<?xml version=\"1.0\" hide=\"<!--\"?><" + root + ">" + opening (depth) + "-->" + closing (depth) + "</" + root + ">"; } },
            { "plain nesting", [] (const juce::String& root, int depth)
              { return "<" + root + ">" + nested (depth) + "</" + root + ">"; } },
            { "entity of elements", [] (const juce::String& root, int depth)
              { return "<!DOCTYPE " + root + " [<!ENTITY deep \"" + nested (depth) + "\">]><" + root + ">&deep;</" + root + ">"; } },
            { "self-referencing entity", [] (const juce::String& root, int)
              { return "<!DOCTYPE " + root + " [<!ENTITY a \"x&a;\">]><" + root + " hide=\"&a;\">&a;</" + root + ">"; } },
        };

        return all;
    }

    /** How deep the tree nests (a lone root is 1), walked without recursion so
        that any tree can be measured. */
    static int depthOf (const juce::XmlElement& root)
    {
        int deepest = 0;
        std::vector<std::pair<const juce::XmlElement*, int>> toVisit { { &root, 1 } };

        while (! toVisit.empty())
        {
            const auto [element, depth] = toVisit.back();
            toVisit.pop_back();
            deepest = std::max (deepest, depth);

            for (const auto* child : element->getChildIterator())
                toVisit.emplace_back (child, depth + 1);
        }

        return deepest;
    }

    /** A properties document (the settings files) with the text as one value,
        escaped as JUCE's properties file writes a value that is no XML element. */
    static juce::String asEscapedValue (const juce::String& key, const juce::String& text)
    {
        juce::XmlElement properties ("PROPERTIES");
        auto* value = properties.createNewChildElement ("VALUE");
        value->setAttribute ("name", key);
        value->setAttribute ("val", text);
        return properties.toString();
    }
};

} // namespace kestrune::test
