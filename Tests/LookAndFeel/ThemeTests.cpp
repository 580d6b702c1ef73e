/*
 * Checks how the look-and-feel's setTheme and applyThemeText turn theme text into colours, using
 * gtest and a LogCapture helper to compare logged lines exactly. Tables pair each of the
 * look-and-feel's own colour ids with its dotted theme key and give every built-in theme's
 * expected colours. Parameterised tests walk those tables, and lookup tests drive getThemeColour,
 * getThemeVariable and parseThemeColour through edge cases. The last group builds a theme where
 * every key has a different grey, then checks that each JUCE and widget colour id copies its own
 * source id. A fixed fallback colour marks each kind of failure.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "LookAndFeelTestSupport.h"

#include "kestrune_module/lookandfeel/ThemeColour.h"
#include "kestrune_module/services/Toast.h"
#include "widgets/analyser/SpectrumAnalyser.h"
#include "widgets/meters/CorrelationMeter.h"
#include "widgets/meters/GonioMeter.h"
#include "widgets/meters/LevelMeter.h"
#include "widgets/panels/TooltipPanel.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    using LF = KestruneLookAndFeel;

    // Fallback for every theme colour when the theme text has no usable colours section, as with
    // an unknown theme name or text that is not JSON.
    constexpr juce::uint32 yellow = 0xffffff00;
    // Fallback when a colour key cannot be resolved inside the colours section.
    constexpr juce::uint32 green = 0xff008000;
    // Fallback when a variable is asked for but the theme has no variables section.
    constexpr juce::uint32 red = 0xffff0000;
    // Fallback when a referenced variable is absent, including the empty name left by a bare "$".
    constexpr juce::uint32 blue = 0xff0000ff;
    // Fallback when text is found but is not exactly six hexadecimal digits.
    constexpr juce::uint32 orange = 0xffffa500;

    // These two lines and missingKey's result are compared with EXPECT_EQ against captured log
    // lines, so they must match the logged text character for character.
    const juce::String noColours = "Unable to find the theme colours section in theme file";
    const juce::String noVariables = "Unable to find the theme variables section in theme file";

    juce::String missingKey (const juce::String& key)
    {
        // Builds the expected log line for one unresolved key, spacing included, exactly as the
        // look-and-feel writes it.
        return "Unable to find the  colour '" + key + "' section in theme file";
    }

    // Our ids with their theme keys, in the order setTheme looks them up.
    struct IdKey
    {
        // A colour id of the look-and-feel; findColour reads it back after a theme is applied.
        int id;
        // Dotted path into the colours section: the part before the dot names a group and the part
        // after names an entry in it.
        const char* key;
    };

    // Index i here matches index i of BuiltInTheme::colours and the grey level distinctTheme gives
    // key i, so entries must be added or reordered in all three places together. There are 21
    // entries.
    const IdKey ourIds[] = {
        { LF::backgroundColourId, "background.background" },
        { LF::panelColourId, "background.panel" },
        { LF::elementColourId, "elements.element" },
        { LF::elementBorderColourId, "elements.elementborder" },
        { LF::textColourId, "text.text" },
        { LF::highlightedTextColourId, "text.highlightedtext" },
        { LF::disabledTextColourId, "text.disabledtext" },
        { LF::pluginNameColourId, "text.pluginname" },
        { LF::sliderKnobColourId, "slider.knob" },
        { LF::sliderRingColourId, "slider.ring" },
        { LF::sliderDotColourId, "slider.dot" },
        { LF::sliderTrackColourId, "slider.track" },
        { LF::sliderTrackBackgroundColourId, "slider.trackbackground" },
        { LF::primaryColourId, "theme.primary" },
        { LF::secondaryColourId, "theme.secondary" },
        { LF::tertiaryColourId, "theme.tertiary" },
        { LF::warningColourId, "theme.warning" },
        { LF::correlationInPhaseColourId, "correlationmeter.inphase" },
        { LF::correlationOutOfPhaseColourId, "correlationmeter.outofphase" },
        { LF::correlationMiddleColourId, "correlationmeter.middle" },
        { LF::flockPredatorColourId, "flock.predator" },
    };

    // Expected outcome of applying one built-in theme; colours is sized from ourIds so a missing
    // or extra value fails to compile.
    struct BuiltInTheme
    {
        const char* name;
        juce::uint32 colours[std::size (ourIds)];
        // Colours not read through ourIds: the first two through the disabled element drawing, the
        // last two through the ScaleEditor key ids.
        juce::uint32 disabledElement, disabledElementBorder, whiteKey, blackKey;
        // Exact log lines in order; a key the theme lacks shows up both here and as green in
        // colours, e.g. Neon's secondary and tertiary slots.
        std::vector<juce::String> log;
    };

    // Light lacks flock.predator and Neon lacks theme.secondary, theme.tertiary and
    // flock.predator, which is why those slots hold green.
    const BuiltInTheme builtInThemes[] = {
        { "Default",
          { 0xff171b1f, 0xff32363a, 0xff2f3337, 0xff23272b, 0xff8e8e8e, 0xffd5d5d5, 0xff575757, 0xffffffff,
            0xff2f3337, 0xff2f3337, 0xff8e8e8e, 0xff3470b7, 0xff23272b, 0xff3470b7, 0xffe03c26, 0xffe531e9,
            0xffe0624c, 0xff3470b7, 0xff941c1c, 0xff2d2d2d, 0xffaa4500 },
          0xff282c30, 0xff23272b, 0xffc2b8b8, 0xff1c1c1c,
          {} },
        { "Light",
          { 0xffd1d1d1, 0xffe1e1e1, 0xffdfdfdf, 0xff727272, 0xff3b3b3b, 0xff3b3b3b, 0xff666666, 0xff222222,
            0xffdfdfdf, 0xffdfdfdf, 0xffdfdfdf, 0xff2fc29d, 0xff727272, 0xff2fc29d, 0xff2fa2c2, 0xff80ce45,
            0xffe0624c, 0xff5bc95e, 0xff3b3b3b, 0xffd1d1d1, green },
          0xffa1a1a1, 0xff666666, 0xffffffff, 0xff000000,
          { missingKey ("flock.predator") } },
        { "Neon",
          { 0xff111111, 0xff1c1c1c, 0xff1c1c1c, 0xffcccccc, 0xffcccccc, 0xffcccccc, 0xff777777, 0xffcccccc,
            0xff1c1c1c, 0xff1c1c1c, 0xff7d3ddc, 0xff7d3ddc, 0xff111111, 0xff7d3ddc, green, green,
            0xffff2255, 0xff7d3ddc, 0xffdc3c63, 0xff111111, green },
          0xff1c1c1c, 0xff777777, 0xffcccccc, 0xff1c1c1c,
          { missingKey ("theme.secondary"), missingKey ("theme.tertiary"), missingKey ("flock.predator") } },
    };

    /** Reads the members setTheme fills, through the ids and drawing that use them. */
    struct InspectableLookAndFeel : ThemeTextLookAndFeel
    {
        // Draws an element background into a transparent 20 by 20 image with all three flags false
        // and samples the centre pixel, which the tests compare with the theme's disabled element
        // colour.
        juce::Colour disabledFill()
        {
            juce::Image image (juce::Image::ARGB, 20, 20, true);
            juce::Graphics g (image);
            juce::Component component;
            drawElementBackground (g, component, { 0, 0, 20, 20 }, false, false, false);
            return image.getPixelAt (10, 10);
        }

        // Same drawing, but samples pixel (0, 10) on the left edge, which the tests compare with
        // the disabled element border colour.
        juce::Colour disabledBorder()
        {
            juce::Image image (juce::Image::ARGB, 20, 20, true);
            juce::Graphics g (image);
            juce::Component component;
            drawElementBackground (g, component, { 0, 0, 20, 20 }, false, false, false);
            return image.getPixelAt (0, 10);
        }
    };

    // Fixture whose setTheme returns only the log lines written during that one call, because the
    // capture lives just for the call.
    struct ThemeTest : ::testing::Test
    {
        juce::StringArray setTheme (const juce::String& name)
        {
            LogCapture capture;
            lookAndFeel.setTheme (name);
            return capture.getLines();
        }

        InspectableLookAndFeel lookAndFeel;
    };

    // Turns a table's expected log into a StringArray so it compares directly with captured lines;
    // an empty vector gives an empty array.
    juce::StringArray toArray (const std::vector<juce::String>& lines)
    {
        juce::StringArray array;

        for (const auto& line : lines)
            array.add (line);

        return array;
    }
}

// The parameter is an index into builtInThemes.
class BuiltInThemes : public ThemeTest, public ::testing::WithParamInterface<int> {};

TEST_P (BuiltInThemes, SetEveryColourIdFromTheThemeAndLogOnlyTheMissingKeys)
{
    const auto& theme = builtInThemes[GetParam()];
    // The returned log must equal the theme's table entry exactly, so an extra or reordered line
    // fails the test.
    const auto log = setTheme (theme.name);

    EXPECT_EQ (log, toArray (theme.log));
    EXPECT_EQ (lookAndFeel.getThemeName(), theme.name);

    // Streaming the key names the failing id, since all ids share one loop.
    for (size_t i = 0; i < std::size (ourIds); ++i)
        EXPECT_EQ (lookAndFeel.findColour (ourIds[i].id), juce::Colour (theme.colours[i])) << ourIds[i].key;

    EXPECT_EQ (lookAndFeel.disabledFill(), juce::Colour (theme.disabledElement));
    EXPECT_EQ (lookAndFeel.disabledBorder(), juce::Colour (theme.disabledElementBorder));
}

TEST_P (BuiltInThemes, GiveTheScaleEditorsKeysTheThemesKeyColours)
{
    const auto& theme = builtInThemes[GetParam()];
    setTheme (theme.name);

    // These key colours are checked because ourIds does not list them.
    EXPECT_EQ (lookAndFeel.findColour (vesk::ScaleEditor::whiteKeyColourId), juce::Colour (theme.whiteKey));
    EXPECT_EQ (lookAndFeel.findColour (vesk::ScaleEditor::blackKeyColourId), juce::Colour (theme.blackKey));
    // The outline id is never given a colour by any built-in theme.
    EXPECT_FALSE (lookAndFeel.isColourSpecified (vesk::ScaleEditor::outlineColourId));
}

TEST_P (BuiltInThemes, ToastsTakeWarningPrimaryAndPanelWithWhiteText)
{
    setTheme (builtInThemes[GetParam()].name);

    // Toast colours are compared with the look-and-feel's ids rather than table values, so they
    // follow whatever the theme resolved, green fallbacks included.
    EXPECT_EQ (lookAndFeel.findColour (Toast::errorColourId), lookAndFeel.findColour (LF::warningColourId));
    EXPECT_EQ (lookAndFeel.findColour (Toast::successColourId), lookAndFeel.findColour (LF::primaryColourId));
    EXPECT_EQ (lookAndFeel.findColour (Toast::noticeColourId), lookAndFeel.findColour (LF::panelColourId));
    // Toast text stays white in every theme.
    EXPECT_EQ (lookAndFeel.findColour (Toast::textColourId), juce::Colours::white);
}

// Range's end is exclusive, so 0 to 2 covers the three table entries; a new theme needs this bound
// raised. Each theme's name becomes the test suffix, e.g.
// Theme/BuiltInThemes.ToastsTakeWarningPrimaryAndPanelWithWhiteText/Neon.
INSTANTIATE_TEST_SUITE_P (Theme, BuiltInThemes, ::testing::Range (0, 3),
                          [] (const auto& test) { return std::string (builtInThemes[test.param].name); });

TEST_F (ThemeTest, DefaultGivesThePrimaryAndBackgroundColours)
{
    setTheme ("Default");
    EXPECT_EQ (lookAndFeel.findColour (LF::primaryColourId), juce::Colour (0xff3470b7));
    EXPECT_EQ (lookAndFeel.findColour (LF::backgroundColourId), juce::Colour (0xff171b1f));
}

TEST_F (ThemeTest, AnUnknownOrWronglyCasedNameTurnsEveryThemeColourYellow)
{
    // Names must match exactly: wrong case, a trailing space, an empty name and a path-like name
    // all fail to load a theme.
    for (const auto* name : { "Unknown", "default", "", "Neon ", "../Default" })
    {
        const auto log = setTheme (name);

        // 23 is the 21 ids of ourIds plus the two disabled element keys, each logging the missing
        // colours section once.
        EXPECT_EQ (log.size(), 23) << name;

        for (const auto& line : log)
            EXPECT_EQ (line, noColours) << name;

        for (const auto& entry : ourIds)
            EXPECT_EQ (lookAndFeel.findColour (entry.id), juce::Colour (yellow)) << name << " " << entry.key;

        EXPECT_EQ (lookAndFeel.disabledFill(), juce::Colour (yellow)) << name;
        EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (yellow)) << name;
        EXPECT_EQ (lookAndFeel.findColour (vesk::Panel::backgroundColourId), juce::Colour (yellow)) << name;
        EXPECT_EQ (lookAndFeel.findColour (Toast::errorColourId), juce::Colour (yellow)) << name;
        EXPECT_EQ (lookAndFeel.findColour (Toast::textColourId), juce::Colours::white) << name;
        // The ScaleEditor keys fall back to white and black rather than yellow, and add no line to
        // the 23 above.
        EXPECT_EQ (lookAndFeel.findColour (vesk::ScaleEditor::whiteKeyColourId), juce::Colours::white) << name;
        EXPECT_EQ (lookAndFeel.findColour (vesk::ScaleEditor::blackKeyColourId), juce::Colours::black) << name;
    }
}

// Shows that no state survives a setTheme call: an unknown name after Neon leaves no Neon colour
// behind.
TEST_F (ThemeTest, EverySetThemeReplacesAllColoursAndNothingIsCached)
{
    setTheme ("Neon");
    setTheme ("Unknown");
    EXPECT_EQ (lookAndFeel.findColour (LF::primaryColourId), juce::Colour (yellow));

    setTheme ("Light");
    // Loading Light a second time logs the missing key again, so lookups are redone on every call
    // rather than cached.
    EXPECT_EQ (setTheme ("Light"), juce::StringArray (missingKey ("flock.predator")));
    EXPECT_EQ (lookAndFeel.findColour (LF::primaryColourId), juce::Colour (0xff2fc29d));
}

//==============================================================================
namespace
{
    struct LookupCase
    {
        const char* what;
        // With a theme text, applyThemeText parses it under the name "Test".
        const char* themeText;   // null: the built-in Default
        const char* key;
        juce::uint32 expected;
        std::vector<juce::String> log;
    };

    // Default-theme cases show the lookup rules: a string met before the key ends is returned,
    // e.g. whitekey.x gives whitekey's colour; a segment naming nothing is skipped, e.g.
    // nothing.whitekey; empty segments are ignored, so text..text reads text.text. A group is not
    // a colour, so text alone falls back to green.
    const LookupCase lookupCases[] = {
        { "a group key", nullptr, "text.highlightedtext", 0xffd5d5d5, {} },
        { "a reference", nullptr, "slider.track", 0xff3470b7, {} },
        { "a string reached before the key ends", nullptr, "whitekey.x", 0xffc2b8b8, {} },
        { "a first segment naming nothing", nullptr, "nothing.whitekey", 0xffc2b8b8, {} },
        { "a group without its entry", nullptr, "text.missing", green, { missingKey ("text.missing") } },
        { "a group alone", nullptr, "text", green, { missingKey ("text") } },
        { "an empty key", nullptr, "", green, { missingKey ("") } },
        { "empty segments", nullptr, "text..text", 0xff8e8e8e, {} },
        { "a dollar inside the reference",
          R"({"variables": {"theme": "123456"}, "colours": {"a": "$th$eme$"}})", "a", 0xff123456, {} },
        { "a reference without variables",
          R"({"colours": {"a": "$theme"}})", "a", red, { noVariables } },
        { "a reference to a missing variable",
          R"({"variables": {}, "colours": {"a": "$nope"}})", "a", blue, { "Unable to find variable 'nope' in theme file" } },
        { "a bare dollar",
          R"({"variables": {"v": "123456"}, "colours": {"a": "$"}})", "a", blue, { "Unable to find variable '' in theme file" } },
        { "a variable that is no colour",
          R"({"variables": {"v": "12345"}, "colours": {"a": "$v"}})", "a", orange, { "The colour '12345' appears to be invalid" } },
        { "a colour with a hash",
          R"({"colours": {"a": "#123456"}})", "a", orange, { "The colour '#123456' appears to be invalid" } },
        { "mixed case digits",
          R"({"colours": {"g": {"k": "aBcDeF"}}})", "g.k", 0xffabcdef, {} },
        { "a number where a group belongs",
          R"({"colours": {"a": 5}})", "a.b", green, { missingKey ("a.b") } },
        { "colours that are a string",
          R"({"colours": "123456"})", "a", green, { missingKey ("a") } },
        { "a text that is no JSON", "{ not json", "text.text", yellow, { noColours } },
        { "an array", "[1, 2]", "text.text", yellow, { noColours } },
        { "an empty text", "", "text.text", yellow, { noColours } },
    };
}

// Each case gets a fresh look-and-feel so no earlier theme or log carries over.
TEST (ThemeLookup, FollowsTheResolutionRulesAndLogsEachFailureOnce)
{
    for (const auto& c : lookupCases)
    {
        ThemeTextLookAndFeel lookAndFeel;

        {
            // The inner scope keeps the setup's log lines out of the capture checked below.
            LogCapture quiet;

            if (c.themeText == nullptr)
                lookAndFeel.setTheme ("Default");
            else
                lookAndFeel.applyThemeText ("Test", c.themeText);
        }

        LogCapture capture;
        EXPECT_EQ (lookAndFeel.getThemeColour (c.key), juce::Colour (c.expected)) << c.what;
        // Each failing case expects exactly one line, so a failure logged twice would show here.
        EXPECT_EQ (capture.getLines(), toArray (c.log)) << c.what;
    }
}

// Reads variables by name, without a colours key or a "$" prefix.
TEST (ThemeLookup, VariablesResolveDirectly)
{
    KestruneLookAndFeel lookAndFeel;
    LogCapture capture;

    // A fresh look-and-feel has no theme yet, so there is no variables section and the result is
    // red.
    EXPECT_EQ (lookAndFeel.getThemeVariable ("theme"), juce::Colour (red));
    EXPECT_EQ (capture.getLines(), juce::StringArray (noVariables));

    lookAndFeel.setTheme ("Neon");
    // Drops the lines setTheme logged for Neon, leaving only the lookup lines.
    capture.clear();
    EXPECT_EQ (lookAndFeel.getThemeVariable ("background"), juce::Colour (0xff111111));
    // The variable is absent from Neon, so the result is blue and the log names it.
    EXPECT_EQ (lookAndFeel.getThemeVariable ("oldtheme"), juce::Colour (blue));
    EXPECT_EQ (capture.getLines(), juce::StringArray ("Unable to find variable 'oldtheme' in theme file"));
}

TEST (ThemeLookup, ParsesOnlySixHexadecimalDigits)
{
    struct Case
    {
        const char* text;
        juce::uint32 expected;
    };

    // Only exactly six hexadecimal digits in either case parse, with alpha set to opaque. A hash,
    // 0x prefix, space, non-hex letter, five or seven digits or empty text all give orange.
    const Case cases[] = {
        { "3470B7", 0xff3470b7 }, { "aBcDeF", 0xffabcdef }, { "000000", 0xff000000 }, { "ffffff", 0xffffffff },
        { "#3470B7", orange }, { "3470B", orange }, { "3470B77", orange }, { "", orange },
        { "GGGGGG", orange }, { " 3470B", orange }, { "0x1234", orange }, { "12 456", orange },
    };

    for (const auto& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ (parseThemeColour (c.text), juce::Colour (c.expected)) << "'" << c.text << "'";
        // On success nothing is logged; on failure exactly one line, quoting the text as given.
        EXPECT_EQ (capture.getLines().size(), c.expected == orange ? 1 : 0) << "'" << c.text << "'";

        // The guard keeps index 0 from being read on cases that expect no line.
        if (c.expected == orange)
        {
            EXPECT_EQ (capture.getLines()[0], "The colour '" + juce::String (c.text) + "' appears to be invalid");
        }
    }
}

//==============================================================================
namespace
{
    // A theme in which every key has its own colour, so that a copy from the wrong
    // id shows; the colour of key i is (i + 1) * 8 in each channel.
    juce::String distinctTheme()
    {
        // The result holds a colours section only, with no variables section and no disabled
        // element keys.
        auto* colours = new juce::DynamicObject();

        for (size_t i = 0; i < std::size (ourIds); ++i)
        {
            const auto group = juce::String (ourIds[i].key).upToFirstOccurrenceOf (".", false, false);
            const auto key = juce::String (ourIds[i].key).fromFirstOccurrenceOf (".", false, false);

            // Several keys share a group, e.g. the four text.* keys, so the group object is made
            // once and later keys are added to it.
            if (! colours->hasProperty (group))
                colours->setProperty (group, new juce::DynamicObject());

            // Grey for key i is (i + 1) * 8 as two lowercase hex digits, repeated for each
            // channel: i = 0 gives "080808", because padding turns "8" into "08", and i = 20 gives
            // 168, "a8a8a8". No level passes 255, so two digits always suffice.
            const auto level = juce::String::toHexString ((int) (i + 1) * 8).paddedLeft ('0', 2);
            colours->getProperty (group).getDynamicObject()->setProperty (key, level + level + level);
        }

        auto* root = new juce::DynamicObject();
        root->setProperty ("colours", colours);
        // The var holding root keeps the objects alive until the text is produced.
        return juce::JSON::toString (juce::var (root));
    }

    struct Copy
    {
        int target;
        // Names the id whose colour the target must equal after a theme is applied.
        int source;   // -1: transparent black
        const char* name;
    };

// Stringifies the target expression, so a failure names the JUCE or widget id; both ids are cast
// to int to fit Copy.
#define KESTRUNE_COPY(target, source) Copy { (int) target, (int) source, #target }

    // JUCE ids; each should hold the colour of its source id, and the -1 entries transparent
    // black.
    const Copy juceCopies[] = {
        KESTRUNE_COPY (juce::ResizableWindow::backgroundColourId, LF::backgroundColourId),
        KESTRUNE_COPY (juce::TextButton::buttonOnColourId, LF::primaryColourId),
        KESTRUNE_COPY (juce::TextButton::buttonColourId, LF::elementColourId),
        KESTRUNE_COPY (juce::TextButton::textColourOnId, LF::highlightedTextColourId),
        KESTRUNE_COPY (juce::TextButton::textColourOffId, LF::textColourId),
        KESTRUNE_COPY (juce::Label::textColourId, LF::textColourId),
        KESTRUNE_COPY (juce::Label::textWhenEditingColourId, LF::textColourId),
        KESTRUNE_COPY (juce::Label::backgroundWhenEditingColourId, -1),
        KESTRUNE_COPY (juce::Label::outlineWhenEditingColourId, -1),
        KESTRUNE_COPY (juce::TextEditor::backgroundColourId, LF::elementColourId),
        KESTRUNE_COPY (juce::TextEditor::textColourId, LF::textColourId),
        KESTRUNE_COPY (juce::TextEditor::highlightColourId, LF::primaryColourId),
        KESTRUNE_COPY (juce::TextEditor::highlightedTextColourId, LF::highlightedTextColourId),
        KESTRUNE_COPY (juce::TextEditor::outlineColourId, LF::elementBorderColourId),
        KESTRUNE_COPY (juce::TextEditor::focusedOutlineColourId, LF::elementBorderColourId),
        KESTRUNE_COPY (juce::CaretComponent::caretColourId, LF::textColourId),
        KESTRUNE_COPY (juce::ComboBox::textColourId, LF::textColourId),
        KESTRUNE_COPY (juce::PopupMenu::backgroundColourId, LF::elementColourId),
        KESTRUNE_COPY (juce::PopupMenu::highlightedBackgroundColourId, LF::backgroundColourId),
        KESTRUNE_COPY (juce::PopupMenu::textColourId, LF::textColourId),
        KESTRUNE_COPY (juce::PopupMenu::highlightedTextColourId, LF::highlightedTextColourId),
        KESTRUNE_COPY (juce::PopupMenu::headerTextColourId, LF::highlightedTextColourId),
        KESTRUNE_COPY (juce::Slider::trackColourId, LF::elementBorderColourId),
        KESTRUNE_COPY (juce::Slider::thumbColourId, LF::elementColourId),
        KESTRUNE_COPY (juce::Slider::textBoxOutlineColourId, LF::elementBorderColourId),
        KESTRUNE_COPY (juce::Slider::textBoxTextColourId, LF::highlightedTextColourId),
        KESTRUNE_COPY (juce::Slider::textBoxBackgroundColourId, -1),
        KESTRUNE_COPY (juce::Slider::textBoxHighlightColourId, LF::primaryColourId),
        KESTRUNE_COPY (juce::ScrollBar::thumbColourId, LF::primaryColourId),
        KESTRUNE_COPY (juce::ScrollBar::trackColourId, LF::elementBorderColourId),
        KESTRUNE_COPY (juce::ListBox::backgroundColourId, LF::backgroundColourId),
        KESTRUNE_COPY (juce::ListBox::outlineColourId, LF::textColourId),
        KESTRUNE_COPY (juce::ListBox::textColourId, LF::textColourId),
    };

    // Widget ids from the included headers, checked the same way as the JUCE ids.
    const Copy widgetCopies[] = {
        KESTRUNE_COPY (vesk::Panel::outlineColourId, LF::backgroundColourId),
        KESTRUNE_COPY (vesk::Panel::backgroundColourId, LF::panelColourId),
        KESTRUNE_COPY (vesk::ScaleEditor::buttonOnColourId, LF::primaryColourId),
        KESTRUNE_COPY (vesk::ScaleEditor::buttonOffColourId, LF::backgroundColourId),
        KESTRUNE_COPY (vesk::ScaleEditor::backgroundColourId, LF::backgroundColourId),
        KESTRUNE_COPY (vesk::TooltipPanel::idleTextColourId, LF::warningColourId),
        KESTRUNE_COPY (vesk::SpectrumAnalyser::backgroundColourId, LF::backgroundColourId),
        KESTRUNE_COPY (vesk::SpectrumAnalyser::gridColourId, LF::textColourId),
        KESTRUNE_COPY (vesk::SpectrumAnalyser::outlineColourId, LF::textColourId),
        KESTRUNE_COPY (vesk::SpectrumAnalyser::labelColourId, LF::textColourId),
        KESTRUNE_COPY (vesk::GonioMeter::backgroundColourId, LF::backgroundColourId),
        KESTRUNE_COPY (vesk::GonioMeter::traceColourId, LF::primaryColourId),
        KESTRUNE_COPY (vesk::GonioMeter::guideColourId, LF::textColourId),
        KESTRUNE_COPY (vesk::CorrelationMeter::outOfPhaseColourId, LF::correlationOutOfPhaseColourId),
        KESTRUNE_COPY (vesk::CorrelationMeter::inPhaseColourId, LF::correlationInPhaseColourId),
        KESTRUNE_COPY (vesk::CorrelationMeter::middleColourId, LF::correlationMiddleColourId),
        KESTRUNE_COPY (vesk::CorrelationMeter::textColourId, LF::textColourId),
        KESTRUNE_COPY (vesk::CorrelationMeter::backgroundColourId, LF::backgroundColourId),
        KESTRUNE_COPY (vesk::LevelMeter::backgroundColourId, LF::backgroundColourId),
        KESTRUNE_COPY (vesk::LevelMeter::barColourId, LF::primaryColourId),
        KESTRUNE_COPY (vesk::LevelMeter::peakColourId, LF::textColourId),
        KESTRUNE_COPY (vesk::LevelMeter::clipColourId, LF::warningColourId),
    };

#undef KESTRUNE_COPY
}

// The distinct theme lacks exactly the two disabled element keys, so those are the only expected
// log lines.
TEST (ThemeCopies, EveryJuceAndLibraryIdTakesItsOwnSourceColour)
{
    ThemeTextLookAndFeel lookAndFeel;
    LogCapture capture;
    lookAndFeel.applyThemeText ("Distinct", distinctTheme());

    // The distinct theme holds the id keys only.
    EXPECT_EQ (capture.getLines(), toArray ({ missingKey ("elements.disabledelement"),
                                         missingKey ("elements.disabledelementborder") }));

    for (size_t i = 0; i < std::size (ourIds); ++i)
    {
        const auto level = (juce::uint8) ((i + 1) * 8);
        // ASSERT stops the test here, since every copy below compares against these source
        // colours.
        ASSERT_EQ (lookAndFeel.findColour (ourIds[i].id), juce::Colour (level, level, level)) << ourIds[i].key;
    }

    // Both tables are joined so one loop checks them all.
    std::vector<Copy> copies (std::begin (juceCopies), std::end (juceCopies));
    copies.insert (copies.end(), std::begin (widgetCopies), std::end (widgetCopies));

    for (const auto& copy : copies)
    {
        // Expected values come from findColour on the source id, so a copy from the wrong id shows
        // up as a different grey.
        const auto expected = copy.source < 0 ? juce::Colour (0x00000000) : lookAndFeel.findColour (copy.source);
        // Checking isColourSpecified makes sure the target was set, not just found equal by way of
        // a default colour.
        EXPECT_TRUE (lookAndFeel.isColourSpecified (copy.target)) << copy.name;
        EXPECT_EQ (lookAndFeel.findColour (copy.target), expected) << copy.name;
    }
}

// Until the first setTheme no colour id is specified and the theme name is empty.
TEST (ThemeCopies, NothingIsSetBeforeTheFirstTheme)
{
    KestruneLookAndFeel lookAndFeel;

    for (const auto& entry : ourIds)
        EXPECT_FALSE (lookAndFeel.isColourSpecified (entry.id)) << entry.key;

    // Covers the library ids listed by getLibraryColourIds, which the test support code supplies.
    for (const auto& entry : getLibraryColourIds())
        EXPECT_FALSE (lookAndFeel.isColourSpecified (entry.id)) << entry.name;

    EXPECT_FALSE (lookAndFeel.isColourSpecified (Toast::textColourId));
    EXPECT_TRUE (lookAndFeel.getThemeName().isEmpty());
}
