#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kestrune
{

/** Six hexadecimal digits in either case, without '#', as an opaque colour.
    Any other text logs that it is invalid and gives orange. */
juce::Colour parseThemeColour (const juce::String& text);

/** True for exactly six hexadecimal digits, either case. */
bool isThemeColourText (const juce::String& text);

} // namespace kestrune
