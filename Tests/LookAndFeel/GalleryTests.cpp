#include <gtest/gtest.h>

#include "ControlGallery.h"
#include "GuiTestSupport.h"
#include "LookAndFeelTestSupport.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    using LF = KestruneLookAndFeel;

    const char* const themeNames[] = { "Default", "Light", "Neon" };

    struct GalleryTest : ::testing::TestWithParam<int>
    {
        GalleryTest()
        {
            shared->setTheme (themeNames[GetParam()]);
            gallery = std::make_unique<ControlGallery>();
        }

        juce::Colour colour (int id) const { return shared->findColour (id); }

        SharedKestruneLookAndFeel shared;
        std::unique_ptr<ControlGallery> gallery;
    };
}

class ControlGalleries : public GalleryTest {};

TEST_P (ControlGalleries, DrawEveryControlInTheThemeWithAMenuOpen)
{
    gallery->openMenu();
    auto* menu = gallery->findMenu();
    ASSERT_NE (menu, nullptr);
    ASSERT_TRUE (menu->isVisible());

    const auto image = renderAndSave (*gallery, themeNames[GetParam()]);

    // The page and the panel.
    EXPECT_EQ (image.getPixelAt (3, 3), colour (LF::backgroundColourId));
    EXPECT_EQ (image.getPixelAt (10, 200), colour (LF::backgroundColourId));   // the panel's frame
    EXPECT_EQ (image.getPixelAt (15, 200), colour (LF::panelColourId));

    // Element boxes: normal, toggled and disabled buttons, left of their text.
    EXPECT_EQ (image.getPixelAt (35, 182), colour (LF::elementColourId));
    EXPECT_EQ (image.getPixelAt (145, 182), colour (LF::primaryColourId));
    EXPECT_EQ (image.getPixelAt (255, 182), shared->getThemeColour ("elements.disabledelement"));

    // Knob rings at the fixed place in each knob; the disabled one in the disabled colour.
    EXPECT_EQ (image.getPixelAt (30 + 30, 60 + 14), colour (LF::sliderRingColourId));
    EXPECT_EQ (image.getPixelAt (170 + 30, 60 + 14), shared->getThemeColour ("elements.disabledelement"));
    EXPECT_EQ (image.getPixelAt (100 + 30, 60 + 6), colour (LF::sliderTrackColourId));

    // The menu: its background and its highlighted first item.
    const auto menuArea = menu->getBounds();
    EXPECT_EQ (image.getPixelAt (menuArea.getX() + 2, menuArea.getY() + 2), colour (juce::PopupMenu::backgroundColourId));
    EXPECT_EQ (image.getPixelAt (menuArea.getX() + 8, menuArea.getY() + 8), colour (juce::PopupMenu::highlightedBackgroundColourId));
    EXPECT_GE (menuArea.getWidth(), gallery->combo.getWidth());
    EXPECT_GT (menuArea.getY(), gallery->combo.getY());

    // The scale editor's keys are drawn in the theme's key colours, never transparent.
    EXPECT_NE (colour (vesk::ScaleEditor::whiteKeyColourId).getAlpha(), 0);
}

INSTANTIATE_TEST_SUITE_P (Theme, ControlGalleries, ::testing::Range (0, 3),
                          [] (const auto& test) { return std::string (themeNames[test.param]); });
