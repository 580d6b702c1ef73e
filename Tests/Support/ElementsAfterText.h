#pragma once

#include "HiddenNesting.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace kestrune::test
{

/** Values that JUCE's properties file keeps as elements, each with an element
    after a text or character data node: JUCE's writer once wrote such an
    element, in single-line mode, as if lines were broken, and streamed the
    missing line break text. Every reader of a settings file writes each such
    value in that mode when it loads the file. */
struct ElementsAfterText
{
    struct Shape
    {
        const char* label;
        juce::String element;
    };

    static const std::vector<Shape>& shapes()
    {
        static const std::vector<Shape> all {
            { "element holding an element, after text", "<v>x<c><d/></c></v>" },
            { "text, then an element, inside that element", "<v>x<c>t<d/></c></v>" },
            { "an element, then text, inside that element", "<v>x<c><d/>t</c></v>" },
            { "after a character data section", "<v><![CDATA[x]]><c><d/></c></v>" },
            { "attributes wider than a line, after text",
              "<v>x<c a=\"" + juce::String::repeatedString ("a", 70) + "\" b=\"b\"/></v>" },
        };

        return all;
    }

    /** A settings file as JUCE writes it, holding the element as the value of the key. */
    static juce::String asElement (const juce::String& key, const juce::String& element)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"" + key + "\">"
               + element + "</VALUE>\n</PROPERTIES>\n";
    }

    /** True when the properties hold the value that the element is, as JUCE reads it. */
    static bool holds (const juce::String& value, const juce::String& element)
    {
        const auto held = juce::parseXML (value);
        return held != nullptr && held->isEquivalentTo (juce::parseXML (element).get(), false);
    }
};

} // namespace kestrune::test
