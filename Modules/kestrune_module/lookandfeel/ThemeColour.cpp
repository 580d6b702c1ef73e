/*
 * Checks and parses six-digit hex theme colours with full alpha; any other text is logged and
 * gives one fixed colour.
 */
#include "ThemeColour.h"

namespace kestrune
{

bool isThemeColourText (const juce::String& text)
{
    return text.length() == 6 && text.toLowerCase().containsOnly ("0123456789abcdef");
}

juce::Colour parseThemeColour (const juce::String& text)
{
    if (! isThemeColourText (text))
    {
        juce::Logger::writeToLog ("The colour '" + text + "' appears to be invalid");
        return juce::Colour (0xffffa500);
    }

    // For example, "1a2B3c" gives 0xff1a2b3c.
    return juce::Colour (0xff000000u | (juce::uint32) text.getHexValue32());
}

} // namespace kestrune
