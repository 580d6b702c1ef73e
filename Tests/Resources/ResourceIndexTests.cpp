/*
 * Checks the generated resource index against a local table: names and source file names in fixed
 * order, lookup by name with size, byte equality with the files in the source tree, a zero after
 * each text resource, hash-based name matching, and source-file-name lookup by pointer.
 * Parametrised tests then load the two embedded fonts as typefaces and render each icon. The table
 * must follow the index order, and its first twelve rows must be the SVG icons, because the icon
 * tests take their rows by index 0 to 11.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "kestrune_module/Binary/ResourceIndex.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace ri = kestrune::ResourceIndex;

namespace
{
    // One expected index entry: resource name, source file name, data pointer and size.
    struct Entry
    {
        const char* name;
        const char* sourceFileName;
        const char* data;
        int size;
    };

    // Row order matters: the listing test compares position by position, and EmbeddedIcons reads
    // rows 0 to 11 as its icons.
    const Entry table[] =
    {
        { "chevronleft_svg",     "chevron-left.svg",      ri::chevronleft_svg,     ri::chevronleft_svgSize },
        { "chevronright_svg",    "chevron-right.svg",     ri::chevronright_svg,    ri::chevronright_svgSize },
        { "cog_svg",             "cog.svg",               ri::cog_svg,             ri::cog_svgSize },
        { "poweroff_svg",        "power-off.svg",         ri::poweroff_svg,        ri::poweroff_svgSize },
        { "question_svg",        "question.svg",          ri::question_svg,        ri::question_svgSize },
        { "save_svg",            "save.svg",              ri::save_svg,            ri::save_svgSize },
        { "syncalt_svg",         "sync-alt.svg",          ri::syncalt_svg,         ri::syncalt_svgSize },
        { "headphones_svg",      "headphones.svg",        ri::headphones_svg,      ri::headphones_svgSize },
        { "wavesquaresolid_svg", "wave-square-solid.svg", ri::wavesquaresolid_svg, ri::wavesquaresolid_svgSize },
        { "pause_svg",           "pause.svg",             ri::pause_svg,           ri::pause_svgSize },
        { "shuffle_svg",         "shuffle.svg",           ri::shuffle_svg,         ri::shuffle_svgSize },
        { "arrowssplit_svg",     "arrows-split.svg",      ri::arrowssplit_svg,     ri::arrowssplit_svgSize },
        { "NunitoBold_ttf",      "Nunito-Bold.ttf",       ri::NunitoBold_ttf,      ri::NunitoBold_ttfSize },
        { "NunitoSemiBold_ttf",  "Nunito-SemiBold.ttf",   ri::NunitoSemiBold_ttf,  ri::NunitoSemiBold_ttfSize },
        { "Default_json",        "Default.json",          ri::Default_json,        ri::Default_jsonSize },
        { "Light_json",          "Light.json",            ri::Light_json,          ri::Light_jsonSize },
        { "Neon_json",           "Neon.json",             ri::Neon_json,           ri::Neon_jsonSize },
    };

    // Only .svg and .json count as text; the .ttf fonts are binary and may hold zero bytes.
    bool isText (const Entry& e)
    {
        return juce::String (e.sourceFileName).endsWith (".svg") || juce::String (e.sourceFileName).endsWith (".json");
    }

    // Picks the folder by extension, .svg to Icons, .ttf to Fonts and anything else to Themes, so
    // "Light.json" resolves to Binary/Themes/Light.json under the source root.
    juce::File sourceFileOf (const Entry& e)
    {
        const auto binary = kestrune::test::fileAt (KESTRUNE_SOURCE_DIR).getChildFile ("Modules/kestrune_module/Binary");
        const auto name = juce::String (e.sourceFileName);
        const auto folder = name.endsWith (".svg") ? "Icons" : name.endsWith (".ttf") ? "Fonts" : "Themes";
        return binary.getChildFile (folder).getChildFile (name);
    }
}

TEST (ResourceIndex, ListsAllResourcesInTheirOrder)
{
    // The fixed count fails when a resource is added or removed without updating the table.
    ASSERT_EQ (ri::namedResourceCount, 17);
    ASSERT_EQ ((int) std::size (table), ri::namedResourceCount);

    for (int i = 0; i < ri::namedResourceCount; ++i)
    {
        EXPECT_STREQ (ri::namedResourceList[i], table[i].name);
        EXPECT_STREQ (ri::sourceFileNameList[i], table[i].sourceFileName);
    }
}

TEST (ResourceIndex, FindsEveryResourceByNameWithItsSize)
{
    for (const auto& e : table)
    {
        // Starting at -1 makes a lookup that leaves the size untouched fail the comparison.
        int size = -1;
        EXPECT_EQ (ri::findResource (e.name, size), e.data) << e.name;
        EXPECT_EQ (size, e.size) << e.name;
        EXPECT_GT (e.size, 0) << e.name;
    }
}

TEST (ResourceIndex, HoldsTheBytesOfItsSourceFiles)
{
    for (const auto& e : table)
    {
        juce::MemoryBlock fileData;
        ASSERT_TRUE (sourceFileOf (e).loadFileAsData (fileData)) << e.sourceFileName;
        // Sizes are asserted equal first so memcmp never reads past either buffer.
        ASSERT_EQ ((int) fileData.getSize(), e.size) << e.sourceFileName;
        EXPECT_EQ (std::memcmp (fileData.getData(), e.data, (size_t) e.size), 0) << e.sourceFileName;
    }
}

TEST (ResourceIndex, TextsEndWithAZeroAfterTheirSize)
{
    for (const auto& e : table)
    {
        if (! isText (e))
            continue;

        // Reads one byte past the declared size; strlen matching the size also shows no zero
        // inside the text.
        EXPECT_EQ (e.data[e.size], 0) << e.name;
        EXPECT_EQ (std::strlen (e.data), (size_t) e.size) << e.name;
    }
}

TEST (ResourceIndex, UnknownNamesFindNothing)
{
    // A source file name, an empty name, a case change, a trailing space, an unrelated word and
    // null must all miss.
    for (const char* name : { "cog.svg", "", "Cog_svg", "cog_svg ", "fonts", (const char*) nullptr })
    {
        // Starting at 99 shows that a miss writes 0 to the size.
        int size = 99;
        EXPECT_EQ (ri::findResource (name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ (size, 0);
    }
}

TEST (ResourceIndex, MatchesByTheSignedByteHashAlone)
{
    // "cog_swH" has the hash of "cog_svg" ('v' + 1, 'g' - 31), and so does
    // "cog_w\xFD\n", but only with its byte 0xFD taken as -3.
    for (const char* name : { "cog_swH", "cog_w\xfd\n" })
    {
        int size = 0;
        // Lookup compares hashes, not strings, so colliding names return the cog data.
        EXPECT_EQ (ri::findResource (name, size), ri::cog_svg);
        EXPECT_EQ (size, ri::cog_svgSize);
    }

    int size = 0;
    // Same name with that byte as 0x7D must miss, which shows the byte is read as signed.
    EXPECT_EQ (ri::findResource ("cog_w\x7d\n", size), nullptr);
}

TEST (ResourceIndex, SourceFileNamesAreFoundByPointerIdentityOnly)
{
    // getSourceFileName matches the pointer itself against namedResourceList entries.
    EXPECT_STREQ (ri::getSourceFileName (ri::namedResourceList[0]), "chevron-left.svg");

    for (int i = 0; i < ri::namedResourceCount; ++i)
        EXPECT_STREQ (ri::getSourceFileName (ri::namedResourceList[i]), table[i].sourceFileName);

    // An equal string at another address, whether an array or a literal, is expected to give
    // nullptr.
    char separatelyBuilt[] = "chevronleft_svg";
    EXPECT_EQ (ri::getSourceFileName (separatelyBuilt), nullptr);
    EXPECT_EQ (ri::getSourceFileName ("chevronleft_svg"), nullptr);
    EXPECT_EQ (ri::getSourceFileName (nullptr), nullptr);
}

//==============================================================================
struct FontCase
{
    const char* data;
    int size;
    const char* style;
};

class EmbeddedFonts : public ::testing::TestWithParam<FontCase> {};

TEST_P (EmbeddedFonts, LoadAsNunitoTypefacesWithGlyphs)
{
    const auto& c = GetParam();
    // Builds the typeface from the embedded bytes in memory.
    auto typeface = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);

    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Nunito");
    EXPECT_EQ (typeface->getStyle(), c.style);

    juce::Path outline;
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions ("Vorle", glyphs, offsets);
    // Five letters in "Vorle" must map to five glyphs.
    ASSERT_EQ (glyphs.size(), 5);
    EXPECT_TRUE (typeface->getOutlineForGlyph (glyphs[0], outline));
    EXPECT_FALSE (outline.getBounds().isEmpty());

    const juce::Font font (typeface);
    // A width over 10 px at height 16 shows the glyphs have real advances.
    EXPECT_GT (font.withHeight (16.0f).getStringWidthFloat ("Vorle"), 10.0f);
}

INSTANTIATE_TEST_SUITE_P (Nunito, EmbeddedFonts, ::testing::Values (
    FontCase { ri::NunitoBold_ttf,     ri::NunitoBold_ttfSize,     "Bold" },
    FontCase { ri::NunitoSemiBold_ttf, ri::NunitoSemiBold_ttfSize, "SemiBold" }));

//==============================================================================
class EmbeddedIcons : public ::testing::TestWithParam<int> {};

TEST_P (EmbeddedIcons, ParseAsBlackDrawingsThatCallersCanRecolour)
{
    // The parameter indexes the table, so only its first twelve rows are used here.
    const auto& e = table[GetParam()];
    auto drawable = juce::Drawable::createFromImageData (e.data, (size_t) e.size);
    ASSERT_NE (drawable, nullptr) << e.name;

    const auto bounds = drawable->getDrawableBounds();
    EXPECT_GT (bounds.getWidth(), 8.0f) << e.name;
    EXPECT_GT (bounds.getHeight(), 8.0f) << e.name;
    // Bounds must fit the square from -1 to 25 in both axes.
    EXPECT_TRUE (juce::Rectangle<float> (-1.0f, -1.0f, 26.0f, 26.0f).contains (bounds)) << e.name;

    // Drawn in opaque black only, so replacing black recolours the whole icon.
    EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colour (0xff20c020))) << e.name;

    // The image starts fully transparent, so only drawn pixels become opaque.
    juce::Image image (juce::Image::ARGB, 48, 48, true);
    {
        juce::Graphics g (image);
        drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    int opaque = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            // Anti-aliased edge pixels below alpha 250 are skipped; only near-opaque ones must be
            // recoloured.
            if (pixel.getAlpha() < 250)
                continue;

            ++opaque;
            // A tolerance of 3 per channel absorbs rounding when drawing 0x20, 0xc0, 0x20.
            const bool recoloured = std::abs (pixel.getRed() - 0x20) <= 3
                                 && std::abs (pixel.getGreen() - 0xc0) <= 3
                                 && std::abs (pixel.getBlue() - 0x20) <= 3;
            // Stops at the first wrong pixel instead of reporting every one.
            ASSERT_TRUE (recoloured) << e.name << " at " << x << "," << y << ": "
                                     << pixel.toDisplayString (true);
        }
    }

    // A visible symbol, neither a speck nor a filled square.
    EXPECT_GT (opaque, 48 * 48 / 20) << e.name;
    // With integer division the opaque count must lie between 115 and 1728 of the 2304 pixels.
    EXPECT_LT (opaque, 48 * 48 * 3 / 4) << e.name;
}

// Names each instance after its table entry.
INSTANTIATE_TEST_SUITE_P (AllIcons, EmbeddedIcons, ::testing::Range (0, 12),
                          [] (const auto& test) { return std::string (table[test.param].name); });
