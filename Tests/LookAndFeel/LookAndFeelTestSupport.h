#pragma once

#include "LogCapture.h"

#include "kestrune_module/lookandfeel/KestruneLookAndFeel.h"
#include "kestrune_module/lookandfeel/SharedKestruneLookAndFeel.h"

#include <gtest/gtest.h>

namespace kestrune::test
{

/** Lets a test load a theme from any text. */
struct ThemeTextLookAndFeel : KestruneLookAndFeel
{
    using KestruneLookAndFeel::applyThemeText;
};

/** The shared look-and-feel, JUCE's default for the test, in the Default theme. */
struct SharedLookAndFeelTest : ::testing::Test
{
    SharedLookAndFeelTest() { lookAndFeel.setTheme ("Default"); }

    juce::Colour colour (int id) const { return lookAndFeel.findColour (id); }

    SharedKestruneLookAndFeel shared;
    KestruneLookAndFeel& lookAndFeel = shared.get();
};

/** True when some pixel inside the area has exactly that colour. */
inline bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    const auto clipped = area.getIntersection (image.getBounds());

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;

    return false;
}

/** The largest difference of one channel between two colours. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()),
                       std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

} // namespace kestrune::test
