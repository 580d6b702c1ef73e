#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kestrune
{

/** Draws the shadow inside the path only, as if the path were cut into the surface. */
void drawInnerShadow (juce::Graphics& g, juce::Path path, const juce::DropShadow& shadow);

} // namespace kestrune
