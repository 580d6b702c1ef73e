/*
 * Checks the three theme JSON texts embedded in the resource index against tables of what each
 * must hold. Each theme is parsed from its embedded bytes. One test compares the version, the
 * name, every variable and every colour entry with the Theme and ColourRow tables, and counts them
 * so that no extra key goes unnoticed. The other test walks every colour value and requires either
 * six hex digits or a dollar reference to a declared variable. The test parameter indexes both
 * themes and each row's values array, so both tables must keep the order Default, Light, Neon.
 */
#include <gtest/gtest.h>

#include "kestrune_module/Binary/ResourceIndex.h"

#include <juce_core/juce_core.h>

namespace ri = kestrune::ResourceIndex;

namespace
{
    // The text is decoded as UTF-8 with the explicit size, so its length comes from the size
    // rather than from a terminator. A parse failure gives a var that is not an object, which the
    // first test stops on.
    juce::var parseTheme (const char* data, int size)
    {
        return juce::JSON::parse (juce::String::fromUTF8 (data, size));
    }

    // One embedded theme: its bytes and size, the name its JSON must carry, and every variable
    // with its exact text. The variable count is also compared, so this list must be complete.
    struct Theme
    {
        const char* data;
        int size;
        const char* name;
        std::vector<std::pair<const char*, const char*>> variables;
    };

    // Position fixes the test parameter: 0 is Default, 1 is Light and 2 is Neon, matching the
    // value columns of colourRows and the names given at instantiation. The third theme's JSON
    // name is "Night City", while its test is named Neon.
    const Theme themes[] =
    {
        { ri::Default_json, ri::Default_jsonSize, "Default",
          { { "theme", "3470B7" }, { "element", "2F3337" }, { "border", "23272B" }, { "panel", "32363A" }, { "text", "8E8E8E" } } },
        { ri::Light_json, ri::Light_jsonSize, "Light",
          { { "theme", "2fc29d" }, { "oldtheme", "e1a843" }, { "element", "dfdfdf" }, { "border", "727272" },
            { "panel", "e1e1e1" }, { "text", "3B3B3B" } } },
        { ri::Neon_json, ri::Neon_jsonSize, "Night City",
          { { "theme", "7d3ddc" }, { "element", "1c1c1c" }, { "border", "cccccc" }, { "panel", "1c1c1c" },
            { "text", "cccccc" }, { "disabled", "777777" }, { "background", "111111" } } },
    };

    // Group, key, then the value in Default, Light and Neon; null where the key is absent.
    struct ColourRow
    {
        // Null for keys that sit directly under colours rather than inside a group object.
        const char* group;
        const char* key;
        // Indexed by the test parameter. A "$name" entry is compared as literal text and is not
        // resolved.
        const char* values[3];
    };

    // Every colour entry of every theme must appear here, because the total of non-null values is
    // compared with the number of entries found. That total is 25 for Default, 24 for Light (no
    // predator) and 22 for Neon (no secondary, tertiary or predator).
    const ColourRow colourRows[] =
    {
        { "theme", "primary",                       { "$theme", "$theme", "$theme" } },
        { "theme", "secondary",                     { "e03c26", "2fa2c2", nullptr } },
        { "theme", "tertiary",                      { "e531e9", "80ce45", nullptr } },
        { "theme", "warning",                       { "E0624C", "E0624C", "FF2255" } },
        { "background", "background",               { "171B1F", "d1d1d1", "$background" } },
        { "background", "panel",                    { "$panel", "$panel", "$panel" } },
        { "text", "text",                           { "$text", "$text", "$text" } },
        { "text", "highlightedtext",                { "D5D5D5", "$text", "$border" } },
        { "text", "disabledtext",                   { "575757", "666666", "$disabled" } },
        { "text", "pluginname",                     { "ffffff", "222222", "$border" } },
        { "elements", "element",                    { "$element", "$element", "$element" } },
        { "elements", "elementborder",              { "$border", "$border", "$border" } },
        { "elements", "disabledelement",            { "282C30", "a1a1a1", "$element" } },
        { "elements", "disabledelementborder",      { "$border", "666666", "$disabled" } },
        { "slider", "knob",                         { "$element", "$element", "$element" } },
        { "slider", "ring",                         { "$element", "$element", "$element" } },
        { "slider", "track",                        { "$theme", "$theme", "$theme" } },
        { "slider", "trackbackground",              { "$border", "$border", "$background" } },
        { "slider", "dot",                          { "$text", "$element", "$theme" } },
        { nullptr, "whitekey",                      { "C2B8B8", "FFFFFF", "cccccc" } },
        { nullptr, "blackkey",                      { "1C1C1C", "000000", "1c1c1c" } },
        { "correlationmeter", "inphase",            { "3470B7", "5bc95e", "7d3ddc" } },
        { "correlationmeter", "outofphase",         { "941C1C", "3B3B3B", "dc3c63" } },
        { "correlationmeter", "middle",             { "2D2D2D", "d1d1d1", "111111" } },
        { "flock", "predator",                      { "aa4500", nullptr, nullptr } },
    };

    // Accepts exactly six hex digits in either case. For example, "3470B7" passes, while "$theme"
    // fails.
    bool isColourText (const juce::String& text)
    {
        return text.length() == 6 && text.toLowerCase().containsOnly ("0123456789abcdef");
    }

    // Counts one level deep: each group object adds its number of properties, and each top-level
    // non-object adds one.
    int countColourEntries (const juce::var& colours)
    {
        int count = 0;

        // Assumes colours is an object, which the caller asserts first. Objects nested below a
        // group are not descended into.
        for (auto& property : colours.getDynamicObject()->getProperties())
            count += property.value.isObject() ? property.value.getDynamicObject()->getProperties().size() : 1;

        return count;
    }
}

// The int parameter indexes both themes and ColourRow::values.
class ThemeTexts : public ::testing::TestWithParam<int> {};

TEST_P (ThemeTexts, HoldExactlyTheirVariablesAndColours)
{
    const auto index = GetParam();
    const auto& theme = themes[index];
    const auto json = parseTheme (theme.data, theme.size);

    ASSERT_TRUE (json.isObject()) << theme.name;
    EXPECT_EQ (json["version"].toString(), "0.0.1");
    EXPECT_EQ (json["name"].toString(), theme.name);

    const auto variables = json["variables"];
    ASSERT_TRUE (variables.isObject());
    // Comparing the count makes an extra, unlisted variable fail even when every listed one
    // matches.
    EXPECT_EQ (variables.getDynamicObject()->getProperties().size(), (int) theme.variables.size());

    for (auto& [name, value] : theme.variables)
        EXPECT_EQ (variables[name].toString(), value) << theme.name << " variable " << name;

    const auto colours = json["colours"];
    ASSERT_TRUE (colours.isObject());

    int expectedEntries = 0;

    for (const auto& row : colourRows)
    {
        const auto* expected = row.values[index];
        // Keys with a null group are looked up on colours itself. A missing group yields a
        // non-object var, so the key reads as void instead of being indexed.
        const auto holder = row.group != nullptr ? colours[row.group] : colours;
        const auto actual = holder.isObject() ? holder[row.key] : juce::var();

        // A null expectation means the key must be absent, not merely empty.
        if (expected == nullptr)
        {
            EXPECT_TRUE (actual.isVoid()) << theme.name << " " << row.key;
            continue;
        }

        // Only present entries are counted, so the total can be compared with countColourEntries
        // below.
        ++expectedEntries;
        EXPECT_EQ (actual.toString(), expected) << theme.name << " " << (row.group ? row.group : "") << "." << row.key;
    }

    EXPECT_EQ (countColourEntries (colours), expectedEntries) << theme.name;
}

TEST_P (ThemeTexts, EveryValueIsAColourOrAReferenceToAVariable)
{
    const auto& theme = themes[GetParam()];
    const auto json = parseTheme (theme.data, theme.size);
    const auto variables = json["variables"];

    // Variables themselves must be literal colours. References are checked only inside colours, so
    // one variable cannot point to another.
    for (auto& variable : variables.getDynamicObject()->getProperties())
        EXPECT_TRUE (isColourText (variable.value.toString())) << variable.name.toString();

    // Held in a std::function so that the lambda can call itself. It descends into every group
    // object and checks each leaf.
    std::function<void (const juce::var&)> check = [&] (const juce::var& value)
    {
        if (value.isObject())
        {
            for (auto& property : value.getDynamicObject()->getProperties())
                check (property.value);
            return;
        }

        const auto text = value.toString();

        // A reference such as "$panel" is valid only when variables has the name after the dollar
        // sign. The referenced value is not followed further.
        if (text.startsWith ("$"))
            EXPECT_TRUE (variables.hasProperty (text.substring (1))) << text;
        else
            EXPECT_TRUE (isColourText (text)) << text;
    };

    check (json["colours"]);
}

// Range(0, 3) yields 0, 1 and 2. The naming lambda must stay in step with the order of themes.
INSTANTIATE_TEST_SUITE_P (BuiltIn, ThemeTexts, ::testing::Range (0, 3),
                          [] (const auto& test) { return std::string (test.param == 0 ? "Default" : test.param == 1 ? "Light" : "Neon"); });
