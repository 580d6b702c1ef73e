#include <gtest/gtest.h>

#include "HiddenNesting.h"
#include "Mutator.h"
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
    constexpr int documentsPerSource = 1500;

    const char* const fragments[] = {
        "<b>", "</b>", "<b/>", "<c x='1'>", "</c>", "<b a=\"", "\">", "'", "\"", ">", "/>", "<",
        "<!--", "-->", "--", "<![CDATA[", "]]>", "<?pi ", "?>", "<?xml version=\"1.0\"?>",
        "<!DOCTYPE b [", "<!ENTITY e \"<b><b>\">", "]>", "&e;", "&lt;", "&#60;", "&amp;", "&",
        "text", " ", "\r\n", "\t", "\xc3\xa9",
    };

    juce::String randomFragments (juce::Random& random)
    {
        juce::String text;
        const auto pieces = 1 + random.nextInt (60);

        for (int i = 0; i < pieces; ++i)
        {
            const auto* fragment = fragments[random.nextInt ((int) std::size (fragments))];
            // Now and then a long run, to nest (or hide nesting) past the limit.
            const auto repeats = random.nextInt (8) == 0 ? 1 + random.nextInt (400) : 1;
            text << juce::String::repeatedString (juce::String::fromUTF8 (fragment), repeats);
        }

        return text;
    }

    juce::String documentFromFragments (juce::Random& random)
    {
        const auto inside = randomFragments (random);

        switch (random.nextInt (3))
        {
            case 0:  return inside;
            case 1:  return "<vorle>" + inside + "</vorle>";
            default: return randomFragments (random) + "<vorle>" + inside + "</vorle>" + randomFragments (random);
        }
    }

    juce::StringArray factoryPresetTexts()
    {
        juce::StringArray texts;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (KESTRUNE_SOURCE_DIR "/Plugins/Vorle/Presets"),
                                                                true, "*.vpre"))
            texts.add (entry.getFile().loadFileAsString());

        return texts;
    }

    /** A factory preset with pieces of markup put in at random places, or damaged
        the way the other fuzz tests damage input. */
    juce::String mutatedPreset (juce::Random& random, Mutator& mutator, const juce::StringArray& presets)
    {
        const auto preset = presets[random.nextInt (presets.size())];

        if (random.nextBool())
            return juce::String::fromUTF8 (mutator.mutateDocument (preset.toStdString()).c_str());

        auto text = preset;

        for (int i = 1 + random.nextInt (3); --i >= 0;)
        {
            const auto at = random.nextInt (text.length() + 1);
            text = text.substring (0, at) + randomFragments (random) + text.substring (at);
        }

        return text;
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

    for (int i = 0; i < documentsPerSource; ++i)
    {
        const auto text = documentFromFragments (random);
        SCOPED_TRACE (juce::String (i) + ": " + text.substring (0, 300));
        check (text, outcome);
    }

    EXPECT_GT (outcome.accepted, documentsPerSource / 20);
    EXPECT_GT (outcome.refused, documentsPerSource / 2);
}

TEST (XmlReaderFuzz, MutatedFactoryPresetsAreRefusedOrReadNoDeeperThanTheLimit)
{
    const auto presets = factoryPresetTexts();
    ASSERT_FALSE (presets.isEmpty());

    juce::Random random (0x5eed0032);
    Mutator mutator (0x5eed0033);
    Outcome outcome;

    for (int i = 0; i < documentsPerSource; ++i)
    {
        const auto text = mutatedPreset (random, mutator, presets);
        SCOPED_TRACE (juce::String (i) + ": " + text.substring (0, 300));
        check (text, outcome);
    }

    EXPECT_GT (outcome.accepted, documentsPerSource / 20);
    EXPECT_GT (outcome.refused, documentsPerSource / 4);
}

TEST (XmlReaderFuzz, SettingsFilesTheGateLetsThroughAreReadAndSavedByJuce)
{
    const auto folder = juce::File::createTempFile ("fuzz-settings-gate");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("settings.settings");

    juce::Random random (0x5eed0034);
    Outcome outcome;

    for (int i = 0; i < documentsPerSource / 5; ++i)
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
