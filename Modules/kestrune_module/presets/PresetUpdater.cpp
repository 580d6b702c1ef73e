/*
 * Compares dotted version texts of exactly three parts, part by part from the left, reading each
 * part as a leading integer that saturates instead of wrapping.
 */
#include "PresetUpdater.h"

namespace kestrune
{

namespace
{
    // Reads a leading decimal integer the way juce::String::getIntValue does, but
    // saturates instead of wrapping so an absurdly long part still compares sanely.
    juce::int64 readVersionPart (const juce::String& part)
    {
        auto p = part.getCharPointer();

        while (p.isWhitespace())
            ++p;

        bool negative = false;

        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }

        juce::int64 value = 0;
        constexpr juce::int64 limit = std::numeric_limits<juce::int32>::max();

        // Digits stop at the first other character, so "3rc1" reads 3.
        while (p.isDigit())
        {
            // E.g. "99999999999" stops at 2147483647, and every further digit keeps it there.
            value = juce::jmin (limit, value * 10 + (juce::int64) (*p - '0'));
            ++p;
        }

        return negative ? -value : value;
    }
}

bool isNewerVersion (juce::String a, juce::String b)
{
    // Either text being empty counts as newer, so two empty texts also give true.
    if (a.isEmpty() || b.isEmpty())
        return true;

    const auto partsA = juce::StringArray::fromTokens (a, ".", "");
    const auto partsB = juce::StringArray::fromTokens (b, ".", "");

    // Any other part count is never newer: "1.2" against "1.0.0" gives false.
    if (partsA.size() != 3 || partsB.size() != 3)
        return false;

    for (int i = 0; i < 3; ++i)
    {
        // Numeric, not textual: "1.10.0" is newer than "1.9.3" because 10 > 9.
        const auto na = readVersionPart (partsA[i]);
        const auto nb = readVersionPart (partsB[i]);

        if (na > nb)
            return true;

        if (na < nb)
            return false;
    }

    return false;
}

bool isOlderVersion (juce::String a, juce::String b)
{
    if (a == b)
        return false;

    return ! isNewerVersion (a, b);
}

} // namespace kestrune
