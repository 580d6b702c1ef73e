#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "../Presets/PresetTestSupport.h"
#include "kestrune_module/presets/PresetManager.h"
#include "kestrune_module/services/SafeXml.h"
#include "kestrune_module/services/SettingsFile.h"

#include <regex>

// Everything this program writes and every document the tests hold is read by
// SafeXml into the very tree JUCE's parser builds from it, so nothing that
// loaded before loads differently now.

using kestrune::SafeXml;
using namespace presettest;

namespace
{
    struct Document
    {
        juce::String origin;
        juce::String text;
    };

    juce::File sourceFile (const char* relativePath) { return kestrune::test::fileAt (KESTRUNE_SOURCE_DIR).getChildFile (relativePath); }

    std::vector<Document> factoryPresets()
    {
        std::vector<Document> documents;

        for (const auto& entry : juce::RangedDirectoryIterator (sourceFile ("Plugins/Vorle/Presets"), true, "*.vpre"))
            documents.push_back ({ entry.getFile().getFileName(), entry.getFile().loadFileAsString() });

        return documents;
    }

    bool isWholeDocument (const juce::String& text)
    {
        if (text.startsWith ("<?xml") || text.startsWith ("<!"))
            return true;

        if (! text.startsWithChar ('<'))
            return false;

        const auto name = text.substring (1).initialSectionNotContaining (" \t\r\n/>");

        return name.isNotEmpty() && (text.endsWith ("</" + name + ">")
                                     || (text.endsWith ("/>") && text.lastIndexOfChar ('<') == 0));
    }

    juce::String unescaped (const std::string& literal)
    {
        juce::String text;

        for (size_t i = 0; i < literal.size(); ++i)
        {
            if (literal[i] != '\\' || i + 1 == literal.size())
            {
                text += juce::String::fromUTF8 (&literal[i], 1);
                continue;
            }

            switch (const auto c = literal[++i])
            {
                case 'n':  text += "\n"; break;
                case 'r':  text += "\r"; break;
                case 't':  text += "\t"; break;
                default:   text += juce::String::charToString ((juce::juce_wchar) (juce::uint8) c); break;
            }
        }

        return text;
    }

    /** Every string literal in the tests' sources that holds a whole document:
        one that starts with the XML declaration, or with an element whose end
        closes the text. Pieces of documents the tests put together are left out. */
    std::vector<Document> documentsHeldByTheTests()
    {
        const std::regex raw { R"re(R"\(((?:.|\n)*?)\)")re" };
        const std::regex plain { R"re("((?:[^"\\\n]|\\.)*)")re" };
        std::vector<Document> documents;

        for (const auto& entry : juce::RangedDirectoryIterator (sourceFile ("Tests"), true, "*.cpp;*.h"))
        {
            const auto source = entry.getFile().loadFileAsString().toStdString();
            const auto origin = entry.getFile().getRelativePathFrom (sourceFile ("Tests"));

            for (const auto* pattern : { &raw, &plain })
            {
                for (std::sregex_iterator it (source.begin(), source.end(), *pattern), end; it != end; ++it)
                {
                    const auto text = pattern == &raw ? juce::String::fromUTF8 ((*it)[1].str().c_str()) : unescaped ((*it)[1].str());
                    if (isWholeDocument (text.trim()))
                        documents.push_back ({ origin, text });
                }
            }
        }

        return documents;
    }

    /** The documents this program writes: a host's state, a saved preset, the
        settings file with a device setup kept inside it. */
    std::vector<Document> documentsThisProgramWrites()
    {
        const auto root = makeFreshFolder ("differential");
        HookCountingVorle processor;
        kestrune::PresetManager presets (processor, nullptr, nullptr, root.getChildFile ("factory").getFullPathName(),
                                         root.getChildFile ("user").getFullPathName());
        setValue (processor, "tiltgain", -4.5f);
        setValue (processor, "frequency", 3200.0f);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        presets.savePreset ("Saved & \"quoted\" <name>");

        const auto settingsFile = root.getChildFile ("settings.settings");
        {
            juce::PropertiesFile settings (settingsFile, kestrune::SettingsFile::getOptions());
            settings.setValue ("scale", 1.25);
            settings.setValue ("theme", "Neon & <Night>");
            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", "ALSA");
            setup.setAttribute ("audioOutputDeviceName", "Built-in \"Audio\"");
            setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Keys");
            settings.setValue ("audioSetup", &setup);
        }

        std::vector<Document> documents {
            { "state block", juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9) },
            { "settings file", settingsFile.loadFileAsString() },
        };

        for (const auto& entry : juce::RangedDirectoryIterator (root.getChildFile ("user"), false, "*.vpre"))
            documents.push_back ({ "saved preset", entry.getFile().loadFileAsString() });

        root.deleteRecursively();
        return documents;
    }

    // JUCE's parser expands the entities of a document type definition without
    // limit and loops for ever on a processing instruction followed by text:
    // such documents only go to SafeXml, which refuses them.
    bool wouldHangOrCrashJucesParser (const juce::String& text)
    {
        auto rest = text.trimStart();

        if (rest.startsWith ("<?xml"))
            rest = rest.fromFirstOccurrenceOf ("?>", false, false);

        return rest.containsIgnoreCase ("<!DOCTYPE") || rest.contains ("<!ENTITY") || rest.contains ("<?");
    }

    // A reference to an entity no document type defines: JUCE's parser puts
    // nothing in its place, an XML grammar refuses the document.
    bool refersToAnUndefinedEntity (const juce::String& text)
    {
        const std::regex reference { "&([A-Za-z_][A-Za-z0-9_.-]*);" };
        const auto bytes = text.toStdString();

        for (std::sregex_iterator it (bytes.begin(), bytes.end(), reference), end; it != end; ++it)
            if (! juce::StringArray { "amp", "lt", "gt", "quot", "apos" }.contains ((*it)[1].str()))
                return true;

        return false;
    }
}

TEST (SafeXmlDifferential, FactoryPresetsAndWhatThisProgramWritesGiveJucesTrees)
{
    auto documents = factoryPresets();
    ASSERT_FALSE (documents.empty());

    for (const auto& written : documentsThisProgramWrites())
        documents.push_back (written);

    for (const auto& [origin, text] : documents)
    {
        SCOPED_TRACE (origin);
        const auto ours = SafeXml::parse (text);
        ASSERT_NE (ours, nullptr);
        EXPECT_TRUE (ours->isEquivalentTo (juce::parseXML (text).get(), false));
    }
}

TEST (SafeXmlDifferential, EveryDocumentTheTestsHoldGivesJucesTreeOrIsRefusedForARuleItBreaks)
{
    const auto documents = documentsHeldByTheTests();
    ASSERT_GT (documents.size(), 50u);
    int compared = 0;

    for (const auto& [origin, text] : documents)
    {
        SCOPED_TRACE (origin + ": " + text.substring (0, 200));
        const auto ours = SafeXml::parse (text);

        if (wouldHangOrCrashJucesParser (text))
            continue;

        const auto jucesTree = juce::parseXML (text);

        if (ours != nullptr)
        {
            ++compared;
            EXPECT_TRUE (ours->isEquivalentTo (jucesTree.get(), false));
        }
        else if (jucesTree != nullptr && ! refersToAnUndefinedEntity (text))
        {
            ADD_FAILURE() << "only JUCE's parser reads it";
        }
    }

    EXPECT_GT (compared, 30);
}

//==============================================================================
namespace
{
    // JUCE's writer escapes these as references that XML forbids (or, in
    // names, writes them as they are), beside characters it writes as allowed
    // references: one of the basic plane and one of each plane a stand-in
    // could come from.
    std::vector<juce::juce_wchar> charactersJuceEscapes()
    {
        std::vector<juce::juce_wchar> characters;

        for (juce::juce_wchar c = 1; c < 0x20; ++c)
            characters.push_back (c);

        for (const juce::juce_wchar c : { 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xfffe, 0xffff, 0xe9, 0x1f600, 0xf0000, 0x10fffd })
            characters.push_back (c);

        return characters;
    }

    juce::String around (juce::juce_wchar c) { return "a" + juce::String::charToString (c) + "b"; }

    struct WrittenTree
    {
        std::unique_ptr<juce::XmlElement> tree;
        bool inTextOrValues;   // else in names, which JUCE's parser refuses too
    };

    void addTreesHolding (juce::juce_wchar c, std::vector<WrittenTree>& trees)
    {
        auto inText = std::make_unique<juce::XmlElement> ("vorle");
        inText->addTextElement (around (c));
        inText->createNewChildElement ("PARAM")->setAttribute ("id", "slope");
        inText->addTextElement (juce::String::charToString (c));
        trees.push_back ({ std::move (inText), true });

        auto inValues = std::make_unique<juce::XmlElement> ("vorle");
        inValues->setAttribute ("PresetName", around (c));
        inValues->createNewChildElement ("PARAM")->setAttribute ("value", juce::String::charToString (c));
        trees.push_back ({ std::move (inValues), true });

        // In names JUCE writes them as they are: only those XML forbids.
        if (c >= 0x20 && (c < 0xd800 || c > 0xdfff) && c < 0xfffe)
            return;

        trees.push_back ({ std::make_unique<juce::XmlElement> (around (c)), false });

        auto inAttributeName = std::make_unique<juce::XmlElement> ("vorle");
        inAttributeName->setAttribute (juce::Identifier (around (c)), "1");
        trees.push_back ({ std::move (inAttributeName), false });
    }

    std::vector<std::pair<juce::String, juce::XmlElement::TextFormat>> everyTextFormat()
    {
        juce::XmlElement::TextFormat unixLines, narrow, latin;
        unixLines.newLineChars = "\n";
        narrow.lineWrapLength = 0;
        latin.customEncoding = "ISO-8859-1";

        return { { "default", {} },
                 { "single line", juce::XmlElement::TextFormat().singleLine() },
                 { "without header", juce::XmlElement::TextFormat().withoutHeader() },
                 { "single line without header", juce::XmlElement::TextFormat().singleLine().withoutHeader() },
                 { "line feeds", unixLines },
                 { "every attribute on a line", narrow },
                 { "another encoding named", latin } };
    }
}

TEST (SafeXmlDifferential, WhatJucesWriterEscapesInEveryFormatGivesJucesTree)
{
    std::vector<WrittenTree> trees;

    for (const auto c : charactersJuceEscapes())
        addTreesHolding (c, trees);

    // All at once, in text and values, beside the planes the stand-ins avoid.
    auto all = std::make_unique<juce::XmlElement> ("vorle");

    for (const auto c : charactersJuceEscapes())
    {
        all->addTextElement (around (c));
        all->createNewChildElement ("PARAM")->setAttribute ("value", around (c));
    }

    trees.push_back ({ std::move (all), true });

    for (const auto& [tree, inTextOrValues] : trees)
    {
        for (const auto& [formatName, format] : everyTextFormat())
        {
            const auto text = tree->toString (format);
            SCOPED_TRACE (formatName + ": " + text.substring (0, 200));
            const auto jucesTree = juce::parseXML (text);
            const auto ours = SafeXml::parse (text);

            if (inTextOrValues)
                ASSERT_NE (jucesTree, nullptr);

            if (jucesTree == nullptr)
            {
                EXPECT_EQ (ours, nullptr);
                continue;
            }

            ASSERT_NE (ours, nullptr);
            EXPECT_TRUE (ours->isEquivalentTo (jucesTree.get(), false));
        }
    }
}
