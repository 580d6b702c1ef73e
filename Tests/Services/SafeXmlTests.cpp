#include <gtest/gtest.h>

#include "HiddenNesting.h"
#include "kestrune_module/services/SafeXml.h"

#include <filesystem>
#include <thread>

using kestrune::SafeXml;
using kestrune::test::HiddenNesting;

namespace
{
    struct DocumentCase
    {
        const char* label;
        juce::String text;
        bool accepted;
        // Large documents are made when their case runs: every test of this program
        // registers the table, and making them costs a second under a sanitizer.
        juce::String (*make)() = nullptr;

        juce::String document() const { return make != nullptr ? make() : text; }
        friend std::ostream& operator<< (std::ostream& os, const DocumentCase& c) { return os << c.label; }
    };

    juce::String nested (int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    }

    juce::String withAttributes (int count)
    {
        juce::MemoryOutputStream text;
        text << "<vorle";

        for (int i = 0; i < count; ++i)
            text << " a" << i << "=\"" << i << "\"";

        text << "/>";
        return text.toUTF8();
    }

    juce::String nestedAround (const juce::String& text, int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + text + juce::String::repeatedString ("</a>", depth);
    }

    // Stand-ins for the references XML forbids come from a plane the document leaves unused.
    juce::String withEveryPlaneInUse()
    {
        juce::String text ("<vorle>&#1;");

        for (int plane = 1; plane <= 16; ++plane)
            text << "&#" << (plane << 16) << ";";

        return text + "</vorle>";
    }

    // A self-referencing entity: JUCE's parser expands it until the stack runs out.
    const juce::String entityBomb { R"(<!DOCTYPE vorle [<!ENTITY a "X&a;">]><vorle version="&a;"/>)" };

    const DocumentCase documentCases[] = {
        { "plain element", R"(<vorle version="1.5.1"><PARAM id="slope" value="1"/></vorle>)", true },
        { "declaration and line breaks", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<vorle/>\r\n", true },
        { "leading white space", " \t\r\n<vorle/>", true },
        { "comments", R"(<!-- a --><vorle><!-- b <c> --></vorle>)", true },
        { "escaped markup in values", R"(<vorle note="&lt;!DOCTYPE x&gt;">&lt;!ENTITY&gt;</vorle>)", true },
        { "nesting at the limit", nested (SafeXml::maximumNesting), true },
        { "references to characters XML forbids as JUCE writes them",
          R"(<vorle a="&#1;&#x1b;">&#55296;&#65534;<![CDATA[&#1;]]><!--&#2;--></vorle>)", true },
        { "such a reference nested at the limit", nestedAround ("&#27;", SafeXml::maximumNesting), true },
        { "such a reference one level too deep", nestedAround ("&#27;", SafeXml::maximumNesting + 1), false },
        { "such a reference after a document type", R"(<!DOCTYPE vorle><vorle a="&#1;"/>)", false },
        { "such a reference beside characters of every plane", withEveryPlaneInUse(), false },
        { "self-referencing entity", entityBomb, false },
        { "entity after a declaration", R"(<?xml version="1.0"?><!DOCTYPE v [<!ENTITY a "x">]><v a="&a;"/>)", false },
        { "document type without entities", R"(<!DOCTYPE vorle><vorle/>)", false },
        { "external document type", R"(<!DOCTYPE vorle SYSTEM "/etc/passwd"><vorle/>)", false },
        { "lower-case document type", R"(<!doctype vorle><vorle/>)", false },
        { "declaration hidden behind a quoted comment opener",
          R"(<?xml version="1.0" x="<!--"?><!DOCTYPE v [<!ENTITY a "&a;">]><!-- --><v a="&a;"/>)", false },
        { "declaration inside a comment", R"(<!-- <!ENTITY a "x"> --><vorle/>)", true },
        { "character data section", R"(<vorle><![CDATA[text]]></vorle>)", true },
        { "bare markup opener", R"(<vorle><!/></vorle>)", false },
        // JUCE's parser loops for ever on an instruction followed by text in an element.
        { "processing instruction before text", R"(<vorle><?pi data?>text</vorle>)", false },
        { "processing instruction after the root", R"(<vorle/><?pi?>)", false },
        { "XML declaration after white space", " \r\n<?xml version=\"1.0\"?><vorle/>", true },
        { "XML declaration naming another encoding", R"(<?xml version="1.0" encoding="ISO-8859-1"?><vorle/>)", true },
        { "second XML declaration", R"(<?xml version="1.0"?><vorle><?xml version="1.0"?></vorle>)", false },
        { "one level too deep", nested (SafeXml::maximumNesting + 1), false },
        { "attributes up to the limit", withAttributes (SafeXml::maximumAttributes), true },
        { "one attribute too many", withAttributes (SafeXml::maximumAttributes + 1), false },
        { "deep unclosed nesting", {}, false, [] { return juce::String::repeatedString ("<vorle>", 300000); } },
        { "empty", {}, false },
        { "only white space", " \r\n", false },
        { "text before the root", R"(junk<vorle/>)", false },
        { "binary properties magic", "PROP\x01\0\0\0", false },
        { "too large", {}, false, [] { return "<vorle>" + juce::String::repeatedString (" ", (int) SafeXml::maximumSize) + "</vorle>"; } },
    };
}

class SafeXmlDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P (SafeXmlDocuments, AreParsedOnlyWhenSafe)
{
    const auto& c = GetParam();
    const auto xml = SafeXml::parse (c.document());

    if (c.accepted)
        EXPECT_NE (xml, nullptr);
    else
        EXPECT_EQ (xml, nullptr);
}

INSTANTIATE_TEST_SUITE_P (Table, SafeXmlDocuments, ::testing::ValuesIn (documentCases),
                          [] (const auto& testInfo)
                          {
                              return juce::String (testInfo.param.label).replaceCharacters (" -", "__").toStdString();
                          });

TEST (SafeXmlFiles, AreReadOnlyWhenPresentSmallEnoughAndSafe)
{
    const auto folder = juce::File::createTempFile ("safexml");
    ASSERT_TRUE (folder.createDirectory());

    const auto good = folder.getChildFile ("good.xml");
    ASSERT_TRUE (good.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?><vorle version="1.5.1"/>)"));
    ASSERT_NE (SafeXml::parseFile (good), nullptr);
    EXPECT_TRUE (SafeXml::parseFile (good)->hasTagName ("vorle"));

    const auto bomb = folder.getChildFile ("bomb.xml");
    ASSERT_TRUE (bomb.replaceWithText (entityBomb));
    EXPECT_EQ (SafeXml::parseFile (bomb), nullptr);

    // Checked by its size before a byte of it is read.
    const auto huge = folder.getChildFile ("huge.xml");
    ASSERT_TRUE (huge.replaceWithText ("<vorle/>"));
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) SafeXml::maximumSize + 1);
    EXPECT_EQ (SafeXml::parseFile (huge), nullptr);

    for (const auto& absent : { folder.getChildFile ("missing.xml"), folder })
        EXPECT_EQ (SafeXml::parseFile (absent), nullptr);

    folder.deleteRecursively();
}

// Built when the test runs, not in every test process of the table.
TEST (SafeXmlWideDocuments, AreReadInTimeOrRefused)
{
    EXPECT_EQ (SafeXml::parse (withAttributes (500000)), nullptr) << "megabytes of attributes";

    const auto children = SafeXml::parse ("<vorle>" + juce::String::repeatedString ("<b/>x", 100000) + "</vorle>");
    ASSERT_NE (children, nullptr);
    EXPECT_EQ (children->getNumChildElements(), 200000);
}

// A thread keeps its parser for the next small document, but not after a large
// one: the parser keeps the memory it grew to, three times the document, for as
// long as the thread lives.
TEST (SafeXmlKeptParser, IsGivenBackAfterALargeDocument)
{
    const auto documentOf = [] (size_t bytes)
    {
        return "<vorle>" + juce::String::repeatedString ("x", (int) bytes) + "</vorle>";
    };

    struct Step
    {
        size_t documentBytes;
        bool keptAfter;
    };

    const Step steps[] {
        { 1000, true },
        { SafeXml::largestDocumentKeptFor + 4096, false },
        { SafeXml::largestDocumentKeptFor - 4096, true },
    };

    std::thread reader ([&]
    {
        EXPECT_FALSE (SafeXml::keepsAParserOnThisThread()) << "a new thread";

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.documentBytes);
            EXPECT_NE (SafeXml::parse (documentOf (step.documentBytes)), nullptr);
            EXPECT_EQ (SafeXml::keepsAParserOnThisThread(), step.keptAfter);
        }
    });

    reader.join();
}

//==============================================================================
namespace
{
    // The families an XML grammar reads as well-formed; the others break a rule
    // ('<' in an attribute value, a closing tag that closes nothing, a processing
    // instruction or document type) and are refused at any depth.
    bool isWellFormed (const HiddenNesting::Family& family)
    {
        const juce::StringArray wellFormed { "comment", "character data", "plain nesting" };
        return wellFormed.contains (family.name);
    }
}

TEST (SafeXmlHiddenNesting, EveryFamilyIsReadOnlyUpToTheLimitWhereverItHides)
{
    // Inside a root element: the deepest tree accepted, one level more, the depth
    // that overflowed the stack, and as deep as the size limit allows.
    const auto largest = (int) (SafeXml::maximumSize / 12);
    const int depths[] = { SafeXml::maximumNesting - 1, SafeXml::maximumNesting, HiddenNesting::crashingDepth, largest };

    for (const auto& family : HiddenNesting::families())
    {
        for (const auto depth : depths)
        {
            SCOPED_TRACE (juce::String (family.name) + ", " + juce::String (depth) + " deep");
            const auto text = family.make ("vorle", depth);
            ASSERT_LE ((juce::int64) text.getNumBytesAsUTF8(), SafeXml::maximumSize);

            const auto xml = SafeXml::parse (text);

            if (depth < SafeXml::maximumNesting && isWellFormed (family))
            {
                ASSERT_NE (xml, nullptr);
                EXPECT_EQ (HiddenNesting::depthOf (*xml), SafeXml::maximumNesting);
                EXPECT_TRUE (xml->isEquivalentTo (juce::parseXML (text).get(), false)) << "the tree JUCE's parser builds";
            }
            else
            {
                EXPECT_EQ (xml, nullptr);
            }
        }
    }
}
