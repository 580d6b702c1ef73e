/*
 * Checks BoundedJsonReader against juce::JSON::parse. A seeded generator builds 40000 texts from
 * the corners of JUCE's grammar, and both parsers must give the same JSON rendering, or both no
 * value. A second test feeds nesting far past the depth limit and expects no value, while nesting
 * exactly at the limit must match JUCE's result.
 */
#include <gtest/gtest.h>

#include "kestrune_module/network/BoundedJsonReader.h"

#include <random>

using namespace kestrune;

namespace
{
    // Every parse uses this limit: 32 nested brackets are read, 33 are refused.
    constexpr int depthLimit = 32;

    /** Texts from the corners of JUCE's JSON grammar: both quote styles, every
        escape (unknown ones, \u0000, broken \u), numbers with a detached minus,
        exponents and fractions, literals cut short, trailing commas, empty and
        repeated names, whitespace JUCE does and does not skip, text after the
        outer value, then cut or bent at a random place. */
    class GrammarCornerGenerator
    {
    public:
        // The same seed always gives the same text sequence, so a failing text reappears on every
        // run.
        explicit GrammarCornerGenerator (unsigned seed) : random (seed) {}

        // Wraps an array or object in whitespace. About one text in four gets trailing text, one
        // in four is cut at a random point, and one in five gets a character inserted or replacing
        // the one at a random spot.
        juce::String next()
        {
            auto text = whitespace() + (chance (2) ? array (0) : object (0)) + whitespace();

            if (chance (4))
                text += pick ({ "garbage", "]", "}", ",", "[1", "'", "\"" });

            if (chance (4))
                text = text.substring (0, uniform (0, text.length()));

            if (chance (5))
            {
                const auto at = uniform (0, text.length());
                text = text.substring (0, at) + pick ({ "'", "\"", "\\", "[", "{", ",", ":", "-", "}", "]", " ", "\xc2\xa0" })
                     + text.substring (at + (chance (2) ? 1 : 0));
            }

            return text;
        }

    private:
        std::mt19937 random;

        int uniform (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }
        // True with probability 1/oneIn.
        bool chance (int oneIn) { return uniform (1, oneIn) == 1; }

        juce::String pick (std::initializer_list<const char*> choices)
        {
            return juce::String::fromUTF8 (*(choices.begin() + uniform (0, (int) choices.size() - 1)));
        }

        juce::String whitespace()
        {
            juce::String text;

            // Zero to two characters, mixing ASCII whitespace with multi-byte UTF-8 sequences.
            for (int i = uniform (0, 2); --i >= 0;)
                text += pick ({ " ", "\t", "\n", "\r", "\v", "\f", "\xc2\xa0", "\xe2\x80\x83" });

            return text;
        }

        juce::String stringBody (const char* quote)
        {
            juce::String text;

            for (int i = uniform (0, 4); --i >= 0;)
                text += pick ({ "Vorle", "1.6.0", "1.5.1", "a", "\\n", "\\t", "\\a", "\\/", "\\\\", "\\\"", "\\'", "\\x",
                                "\\u0041", "\\u00e9", "\\u0000", "\\u12G4", "\\uD83D", "'", "\"", "\xc3\xa9", "[", "{" });

            // Escapes the enclosing quote so the string still ends where intended; the other quote
            // kind stays unescaped inside.
            return text.replace (quote, juce::String ("\\") + quote);
        }

        juce::String string()
        {
            const auto* quote = chance (2) ? "\"" : "'";
            return quote + stringBody (quote) + quote;
        }

        juce::String number()
        {
            return pick ({ "0", "7", "-3", "- 4", "-\t5", "12", "2147483648", "-2147483649", "4294967295",
                           "1.5", "-0.25", "1e3", "2E-2", "1.", ".5", "01", "1x", "-x", "-]", "1.2.3", "9007199254740993" });
        }

        juce::String value (int depth)
        {
            // Below depth 20, arrays and objects are possible (cases 6 and 7); from 20 on only
            // scalars, which keeps generated nesting bounded. Strings take three of the eight
            // cases.
            switch (uniform (0, depth < 20 ? 7 : 5))
            {
                case 0:  return string();
                case 1:  return number();
                case 2:  return pick ({ "true", "false", "null", "tru", "nul", "falsey", "True" });
                case 3:  return pick ({ "\"1.6.0\"", "'1.6.0'", "\"1.5.1\"", "2", "1.6", "\"\"", "[]", "{}" });
                case 4:
                case 5:  return string();
                case 6:  return array (depth + 1);
                default: return object (depth + 1);
            }
        }

        juce::String name()
        {
            return pick ({ "\"name\"", "\"version\"", "\"url\"", "\"\"", "'name'", "\"na\\u006de\"", "name", "\"name\"" });
        }

        juce::String object (int depth)
        {
            juce::String text ("{");

            for (int i = uniform (0, 3); --i >= 0;)
            {
                // Half the members get one of a few name-like string values, the rest any value.
                const auto isName = chance (2);
                text += whitespace() + name() + whitespace() + ":" + whitespace()
                      + (isName ? pick ({ "\"Vorle\"", "'Vorle'", "\"vorle\"", "\"Vorle \"" }) : value (depth));
                // The last member gets a trailing comma in about one object in three, as JUCE's
                // grammar allows.
                text += whitespace() + (i > 0 || chance (3) ? "," : "");
            }

            return text + "}";
        }

        juce::String array (int depth)
        {
            juce::String text ("[");

            for (int i = uniform (0, 3); --i >= 0;)
                text += whitespace() + (chance (2) ? object (depth + 1) : value (depth)) + whitespace()
                      + (i > 0 || chance (3) ? "," : "");

            return text + "]";
        }
    };

    // JUCE's parser reads past the end of a text that ends in a minus sign.
    bool endsInALoneMinus (const juce::String& text)
    {
        return text.trimEnd().endsWithChar ('-');
    }

    juce::String describe (const juce::var& value)
    {
        return value.isVoid() ? juce::String ("<no value>") : juce::JSON::toString (value, true);
    }
}

// Texts ending in a lone minus are skipped. accepted counts texts JUCE parses, and its bounds show
// that the generator produces large shares of both accepted and refused texts.
TEST (BoundedJsonReader, ReadsEveryTextAsJucesParserDoes)
{
    GrammarCornerGenerator generator (20261213);
    int accepted = 0;

    for (int i = 0; i < 40000; ++i)
    {
        const auto text = generator.next();

        if (endsInALoneMinus (text))
            continue;

        const auto expected = juce::JSON::parse (text);
        const auto read = BoundedJsonReader::parse (text, depthLimit);
        accepted += expected.isVoid() ? 0 : 1;

        ASSERT_EQ (describe (read), describe (expected)) << text;
    }

    // The generator must reach both sides of the grammar.
    EXPECT_GT (accepted, 5000);
    EXPECT_LT (accepted, 36000);
}

TEST (BoundedJsonReader, RefusesNestingPastItsLimitWithoutRecursing)
{
    // Deep nesting behind a string that holds the other quote kind or an escaped quote checks that
    // the reader tracks strings correctly while counting depth. The last case closes properly but
    // is still one level too deep.
    const struct { const char* name; juce::String text; } cases[] = {
        { "arrays", juce::String::repeatedString ("[", 1000000) },
        { "objects", juce::String::repeatedString ("{\"a\":", 300000) },
        { "behind a single-quoted string", "['\"'," + juce::String::repeatedString ("[", 1000000) },
        { "behind an escaped quote", "[\"\\\"\"," + juce::String::repeatedString ("[", 1000000) },
        { "closed again", juce::String::repeatedString ("[", depthLimit + 1) + juce::String::repeatedString ("]", depthLimit + 1) },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (BoundedJsonReader::parse (c.text, depthLimit).isVoid()) << c.name;

    // At exactly the limit the result must match JUCE's.
    const auto atTheLimit = juce::String::repeatedString ("[", depthLimit) + juce::String::repeatedString ("]", depthLimit);
    EXPECT_EQ (describe (BoundedJsonReader::parse (atTheLimit, depthLimit)), describe (juce::JSON::parse (atTheLimit)));
}
