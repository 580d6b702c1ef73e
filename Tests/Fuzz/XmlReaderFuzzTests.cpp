#include <gtest/gtest.h>

#include "HiddenNesting.h"
#include "Mutator.h"
#include "TestEnvironment.h"
#include "kestrune_module/services/PropertiesFileCheck.h"
#include "kestrune_module/services/SafeXml.h"
#include "kestrune_module/services/SettingsFile.h"

// Seeded documents built from the pieces markup hides in (comments, character
// data, instructions, quoted values, declarations, entities, stray tags) and
// from damaged factory presets, fed to the reader of outside XML: it never
// crashes, every tree it accepts nests at most the limit deep, and JUCE's own
// parser reads an accepted document into the same tree, so what the settings
// gate lets through never leads JUCE's recursive parser deeper than the limit.

using kestrune::SafeXml;
using kestrune::test::HiddenNesting;
using kestrune::test::Mutator;

namespace
{
    constexpr int builtDocuments = 1500;
    constexpr int mutatedPresets = 500;
    constexpr int settingsFiles = 300;

    // Pieces of markup that break a document wherever they land.
    const char* const fragments[] = {
        "<b>", "</b>", "<b/>", "<c x='1'>", "</c>", "<b a=\"", "\">", "'", "\"", ">", "/>", "<",
        "<!--", "-->", "--", "<![CDATA[", "]]>", "<?pi ", "?>", "<?xml version=\"1.0\"?>",
        "<!DOCTYPE b [", "<!ENTITY e \"<b><b>\">", "]>", "&e;", "&lt;", "&#60;", "&amp;", "&",
        "text", " ", "\r\n", "\t", "\xc3\xa9",
    };

    juce::String randomFragments (juce::Random& random)
    {
        juce::String text;
        const auto pieces = 1 + random.nextInt (20);

        for (int i = 0; i < pieces; ++i)
            text << juce::String::fromUTF8 (fragments[random.nextInt ((int) std::size (fragments))]);

        return text;
    }

    /** Tags to hide inside comments, character data, instructions and values. */
    juce::String hiddenTags (juce::Random& random)
    {
        const auto count = random.nextInt (8) == 0 ? 1 + random.nextInt (400) : random.nextInt (4);
        return juce::String::repeatedString (random.nextBool() ? "</b>" : "<b>", count);
    }

    /** A document that is well-formed but for the hiding places that are not
        allowed (instructions, '<' in values, a document type), nesting deep runs
        beside markup hidden from a scan; now and then damaged by a stray piece. */
    juce::String documentFromHidingPlaces (juce::Random& random)
    {
        juce::String text;

        switch (random.nextInt (6))
        {
            case 0:  text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; break;
            case 1:  text << "<?xml version=\"1.0\" hide=\"" << (random.nextBool() ? juce::String ("<!--") : hiddenTags (random)) << "\"?>"; break;
            case 2:  text << "<!DOCTYPE vorle [<!ENTITY e \"" << HiddenNesting::nested (random.nextInt (300)) << "\">]>"; break;
            default: break;
        }

        text << "<vorle>";
        int open = 1;

        for (int step = random.nextInt (40); --step >= 0;)
        {
            switch (random.nextInt (10))
            {
                case 0:  text << "<b>"; ++open; break;
                case 1:  if (open > 1) { text << "</b>"; --open; } break;
                case 2:  { const auto run = random.nextInt (300); text << HiddenNesting::opening (run); open += run; break; }
                case 3:  text << "<!--" << hiddenTags (random) << "-->"; break;
                case 4:  text << "<![CDATA[" << hiddenTags (random) << "]]>"; break;
                case 5:  text << (random.nextInt (4) == 0 ? "<?hide " + hiddenTags (random) + "?>" : juce::String ("&e;")); break;
                case 6:  text << "<c x=" << (random.nextBool() ? "\"" : "'") << (random.nextBool() ? "&lt;/b&gt;" : hiddenTags (random))
                              << (random.nextBool() ? "\"" : "'") << "/>"; break;
                case 7:  text << " text &amp; &#60;\r\n\xc3\xa9 "; break;
                default: text << "<c y='1'/>"; break;
            }
        }

        text << HiddenNesting::closing (open - 1) << "</vorle>";

        if (random.nextInt (4) == 0)
        {
            const auto at = random.nextInt (text.length() + 1);
            text = text.substring (0, at) + randomFragments (random) + text.substring (at);
        }

        return text;
    }

    juce::StringArray factoryPresetTexts()
    {
        juce::StringArray texts;

        for (const auto& entry : juce::RangedDirectoryIterator (kestrune::test::fileAt (KESTRUNE_SOURCE_DIR "/Plugins/Vorle/Presets"),
                                                                true, "*.vpre"))
            texts.add (entry.getFile().loadFileAsString());

        return texts;
    }

    /** A factory preset with pieces of markup put in at random places, or damaged
        the way the other fuzz tests damage input (which may leave bytes that are
        no UTF-8 at all). */
    std::string mutatedPreset (juce::Random& random, Mutator& mutator, const juce::StringArray& presets)
    {
        auto bytes = presets[random.nextInt (presets.size())].toStdString();

        if (random.nextBool())
            return mutator.mutateDocument (bytes);

        for (int i = 1 + random.nextInt (3); --i >= 0;)
            bytes.insert ((size_t) random.nextInt ((int) bytes.size() + 1), random.nextBool() ? randomFragments (random).toStdString()
                                                                                             : hiddenTags (random).toStdString());

        return bytes;
    }

    /** Tag names and nesting of two trees, compared without recursion. */
    bool haveTheSameElements (const juce::XmlElement& a, const juce::XmlElement& b)
    {
        std::vector<std::pair<const juce::XmlElement*, const juce::XmlElement*>> toCompare { { &a, &b } };

        while (! toCompare.empty())
        {
            const auto [x, y] = toCompare.back();
            toCompare.pop_back();

            if (x->getTagName() != y->getTagName() || x->getNumChildElements() != y->getNumChildElements())
                return false;

            for (int i = 0; i < x->getNumChildElements(); ++i)
                toCompare.emplace_back (x->getChildElement (i), y->getChildElement (i));
        }

        return true;
    }

    struct Outcome
    {
        int accepted = 0;
        int refused = 0;
    };

    void check (const juce::String& text, Outcome& outcome)
    {
        const auto xml = SafeXml::parse (text);

        if (xml == nullptr)
        {
            ++outcome.refused;
            return;
        }

        ++outcome.accepted;
        EXPECT_LE (HiddenNesting::depthOf (*xml), SafeXml::maximumNesting);

        const auto jucesTree = juce::parseXML (text);
        ASSERT_NE (jucesTree, nullptr) << "JUCE's parser reads what was accepted";
        EXPECT_TRUE (haveTheSameElements (*xml, *jucesTree)) << "JUCE's parser nests it the same way";
    }
}

TEST (XmlReaderFuzz, DocumentsBuiltFromHidingPlacesAreRefusedOrReadNoDeeperThanTheLimit)
{
    juce::Random random (0x5eed0031);
    Outcome outcome;

    for (int i = 0; i < builtDocuments; ++i)
    {
        const auto text = documentFromHidingPlaces (random);
        SCOPED_TRACE (juce::String (i) + ": " + text.substring (0, 300));
        check (text, outcome);
    }

    EXPECT_GT (outcome.accepted, builtDocuments / 20);
    EXPECT_GT (outcome.refused, builtDocuments / 2);
}

TEST (XmlReaderFuzz, MutatedFactoryPresetsAreRefusedOrReadNoDeeperThanTheLimit)
{
    const auto presets = factoryPresetTexts();
    ASSERT_FALSE (presets.isEmpty());

    juce::Random random (0x5eed0032);
    Mutator mutator (0x5eed0033);
    Outcome outcome;

    for (int i = 0; i < mutatedPresets; ++i)
    {
        const auto bytes = mutatedPreset (random, mutator, presets);
        SCOPED_TRACE (std::to_string (i) + ": " + bytes.substr (0, 300));
        check (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()), outcome);
    }

    EXPECT_GT (outcome.accepted, mutatedPresets / 20);
    EXPECT_GT (outcome.refused, mutatedPresets / 4);
}

TEST (XmlReaderFuzz, SettingsFilesTheGateLetsThroughAreReadAndSavedByJuce)
{
    const auto folder = juce::File::createTempFile ("fuzz-settings-gate");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("settings.settings");

    juce::Random random (0x5eed0034);
    Outcome outcome;

    for (int i = 0; i < settingsFiles; ++i)
    {
        // Damage at the file's level, and escaped into a value JUCE reads again when saving.
        const auto inside = randomFragments (random);
        const auto text = random.nextBool() ? "<PROPERTIES><VALUE name=\"x\">" + inside + "</VALUE></PROPERTIES>"
                                            : HiddenNesting::asEscapedValue ("x", inside);
        SCOPED_TRACE (juce::String (i) + ": " + text.substring (0, 300));
        ASSERT_TRUE (file.replaceWithText (text));

        if (! kestrune::PropertiesFileCheck::isReadable (file))
        {
            ++outcome.refused;
            continue;
        }

        ++outcome.accepted;
        juce::PropertiesFile settings (file, kestrune::SettingsFile::getOptions());
        settings.setValue ("y", 1);
        EXPECT_TRUE (settings.saveIfNeeded());
        EXPECT_TRUE (kestrune::PropertiesFileCheck::isReadable (file)) << "what JUCE saved opens again";
    }

    EXPECT_GT (outcome.accepted, 0);
    EXPECT_GT (outcome.refused, 0);
    folder.deleteRecursively();
}
