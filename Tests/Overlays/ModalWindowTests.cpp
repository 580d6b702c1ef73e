#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OverlayTestSupport.h"

#include "kestrune_module/overlays/ModalWindow.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    /** A dialog with one full-width row, as a subclass builds one. */
    struct RowWindow : ModalWindow
    {
        RowWindow()
        {
            setTitle ("Rows");
            addAndMakeVisible (row);
        }

        void resized() override
        {
            // Content height 55; the expected panel height is 145, which is 70 above the content,
            // 55 of content and 20 below.
            layoutPanel (55);
            // Width −1 makes the row span the content width, 340 in the first test.
            placeRow (row, 0, 5, -1);
        }

        juce::Label row;
    };

    struct ModalWindowTest : ::testing::Test
    {
        ModalWindowTest()
        {
            lookAndFeel->setTheme ("Default");
            editor.addChildComponent (window);
            window.setBounds (editor.getLocalBounds());
            window.setVisible (true);
        }

        SharedKestruneLookAndFeel lookAndFeel;
        EditorStandIn editor;
        RowWindow window;
    };
}

TEST_F (ModalWindowTest, PlacesItsPanelByTheContentWidthNearTheTop)
{
    // The content sits 20 pixels in from the panel's sides and 70 below its top.
    EXPECT_EQ (window.getPanelBounds(), juce::Rectangle<int> (165, 100, 380, 145));
    EXPECT_EQ (window.getContentArea(), juce::Rectangle<int> (185, 170, 340, 55));
    EXPECT_EQ (window.row.getBounds(), juce::Rectangle<int> (185, 175, 340, 20));

    // Row positions are offsets from the content origin: 185 + 10 and 170 + 30.
    window.placeRow (window.row, 10, 30, 150);
    EXPECT_EQ (window.row.getBounds(), juce::Rectangle<int> (195, 200, 150, 20));

    window.setSize (400, 300);
    // In a 400-wide window only x changes; the panel keeps y 100 and its size.
    EXPECT_EQ (window.getPanelBounds(), juce::Rectangle<int> (30, 100, 380, 145));

    // A content height that leaves nothing below the header.
    window.layoutPanel (-100);
    // The negative height is clamped to zero.
    EXPECT_EQ (window.getContentArea(), juce::Rectangle<int> (50, 170, 340, 0));
}

TEST_F (ModalWindowTest, ShowsItsTitleOnThePanel)
{
    EXPECT_EQ (window.getTitle(), "Rows");
    ModalWindow plain;
    // Without setTitle, the default title is shown.
    EXPECT_EQ (plain.getTitle(), "Modal Window");
}

TEST_F (ModalWindowTest, AClickOutsideThePanelHidesItAndTheEdgesAreHalfOpen)
{
    struct Case
    {
        const char* what;
        float x, y;
        bool staysOpen;
    };

    // The panel spans x 165 to 545 and y 100 to 245, half-open, so its left and top edges are
    // inside and its right and bottom edges are outside.
    const Case cases[] = {
        { "left edge",              165.0f, 150.0f, true },
        { "top edge",               300.0f, 100.0f, true },
        { "last pixel inside",      544.9f, 244.9f, true },
        { "right edge",             545.0f, 150.0f, false },
        { "bottom edge",            300.0f, 245.0f, false },
        { "above the panel",        300.0f, 50.0f,  false },
        { "left of the panel",      100.0f, 150.0f, false },
        { "below the panel",        300.0f, 330.0f, false },
    };

    for (const auto& c : cases)
    {
        // Shown again before each click, because any click outside hides it.
        window.setVisible (true);
        sendMouseDown (window, { c.x, c.y });
        EXPECT_EQ (window.isVisible(), c.staysOpen) << c.what;
    }
}

TEST_F (ModalWindowTest, DimsTheEditorBelow)
{
    const auto image = renderAndSave (editor);

    // Alpha 0xBB of black over the editor's background.
    const auto below = juce::Colour (0xff171b1f);
    // Red is compared within 1 to allow for rounding in the blend.
    EXPECT_LE (std::abs ((int) image.getPixelAt (5, 5).getRed() - (int) below.overlaidWith (juce::Colour (0xbb000000)).getRed()), 1);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 255);
    EXPECT_LT (image.getPixelAt (5, 5).getBrightness(), below.getBrightness());
    // Not opaque, so the editor behind it is painted and shows through the dimming.
    EXPECT_FALSE (window.isOpaque());
}

//==============================================================================
TEST (ModalWindowOnScreen, AClickAboveThePanelReachesOnlyTheOverlay)
{
    SharedKestruneLookAndFeel lookAndFeel;
    lookAndFeel->setTheme ("Default");

    EditorStandIn editor;
    RowWindow window;
    editor.addChildComponent (window);
    window.setBounds (editor.getLocalBounds());
    window.setVisible (true);

    int clicks = 0;
    editor.button.onClick = [&clicks] { ++clicks; };

    {
        OnScreen screen (editor);
        screen.click ({ 180.0f, 330.0f });
        EXPECT_FALSE (window.isVisible());
        EXPECT_EQ (clicks, 0);

        // With the overlay gone the same click reaches the editor.
        screen.click ({ 180.0f, 330.0f });
        EXPECT_EQ (clicks, 1);
    }
}
