/*
 * Checks vesk::TooltipPanel, a strip whose timer updates it: it shows the tooltip under the
 * pointer, or an optional idle text in a second label laid over the same area while the tooltip
 * text is empty. The fixture builds a 400 x 30 panel with a test look-and-feel, reaches the two
 * labels by child index, and calls tickTimer to run the updates. TooltipWindow then puts the panel
 * under three areas, one with a tooltip, one with none and one with an empty tooltip, and moves
 * the real pointer over them on screen.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "widgets/panels/TooltipPanel.h"

using namespace kestrune::test;

namespace
{
    // Index 1 is taken as the tooltip label and 2 as the idle label. The dynamic_cast result is
    // dereferenced at once, so every test here depends on the panel's child order.
    juce::Label& tooltipLabelOf (vesk::TooltipPanel& panel) { return *dynamic_cast<juce::Label*> (panel.getChildComponent (1)); }
    juce::Label& idleLabelOf (vesk::TooltipPanel& panel)    { return *dynamic_cast<juce::Label*> (panel.getChildComponent (2)); }

    struct TooltipPanelTest : ::testing::Test
    {
        TooltipPanelTest()
        {
            panel.setLookAndFeel (&lookAndFeel);
            panel.setSize (400, 30);
        }

        // lookAndFeel is declared before panel, so it is built first and outlives it; the
        // destructor also detaches it from the panel.
        ~TooltipPanelTest() override { panel.setLookAndFeel (nullptr); }

        juce::Label& tooltipLabel() { return tooltipLabelOf (panel); }
        juce::Label& idleLabel()    { return idleLabelOf (panel); }

        TestLookAndFeel lookAndFeel;
        vesk::TooltipPanel panel;
    };

    /** A component with a tooltip, as JUCE's widgets have. */
    struct TooltipArea : juce::Component, juce::SettableTooltipClient
    {
        explicit TooltipArea (const juce::String& tip) { setTooltip (tip); }
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkslategrey); }
    };

    struct PlainArea : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::dimgrey); }
    };
}

TEST_F (TooltipPanelTest, PollsEvery33MsAndLaysBothTextsOverEachOther)
{
    EXPECT_TRUE (panel.isTimerRunning());
    EXPECT_EQ (panel.getTimerInterval(), 33);
    EXPECT_TRUE (panel.getName().isEmpty());

    EXPECT_TRUE (tooltipLabel().isVisible());
    EXPECT_FALSE (idleLabel().isVisible());
    // Both labels share one area: the 400-wide panel, inset by 8 on each side, leaves 384.
    EXPECT_EQ (tooltipLabel().getBounds(), juce::Rectangle<int> (8, 0, 384, 30));
    EXPECT_EQ (idleLabel().getBounds(), juce::Rectangle<int> (8, 0, 384, 30));
}

TEST_F (TooltipPanelTest, IdleTextShowsOnlyWhileNoTooltipIsShown)
{
    tickTimer (panel);
    EXPECT_FALSE (idleLabel().isVisible()) << "no idle text by default";

    panel.setIdleText (true, "Hover over a control");
    EXPECT_EQ (idleLabel().getText(), "Hover over a control");
    // setIdleText sets the label's text at once, but its visibility is settled only at the next
    // tick.
    tickTimer (panel);
    EXPECT_TRUE (idleLabel().isVisible());

    // Setting the tooltip label's text directly stands for a shown tooltip. With nothing under the
    // pointer the panel keeps that text, and the idle label stays hidden until the text is empty
    // again.
    tooltipLabel().setText ("Tilt", juce::dontSendNotification);
    tickTimer (panel);
    EXPECT_FALSE (idleLabel().isVisible()) << "nothing is under the mouse, so the last tooltip stays";
    EXPECT_EQ (tooltipLabel().getText(), "Tilt");

    tooltipLabel().setText ({}, juce::dontSendNotification);
    tickTimer (panel);
    EXPECT_TRUE (idleLabel().isVisible());
}

TEST_F (TooltipPanelTest, EmptyIdleTextKeepsTheRememberedTextButEmptiesTheLabel)
{
    panel.setIdleText (true, "Hover over a control");
    // An empty text reaches the label but does not replace the remembered one, so getIdleText
    // still returns the earlier text.
    panel.setIdleText (true, {});

    EXPECT_EQ (panel.getIdleText(), "Hover over a control");
    EXPECT_TRUE (idleLabel().getText().isEmpty());
}

TEST_F (TooltipPanelTest, SwitchingIdleTextOffLeavesTheLabelAsItWas)
{
    panel.setIdleText (true, "Idle");
    tickTimer (panel);
    ASSERT_TRUE (idleLabel().isVisible());

    // Once switched off, the idle label keeps its last visibility even while a tooltip shows, yet
    // its text and the remembered text still follow each call.
    panel.setIdleText (false, "Other");
    tooltipLabel().setText ("Tilt", juce::dontSendNotification);
    tickTimer (panel, 3);

    EXPECT_TRUE (idleLabel().isVisible());
    EXPECT_EQ (idleLabel().getText(), "Other");
    EXPECT_EQ (panel.getIdleText(), "Other");
}

TEST_F (TooltipPanelTest, IdleTextColourComesFromThePanelAndAnOwnColourWinsAtTheNextUpdate)
{
    panel.setIdleText (true, "Idle");
    EXPECT_EQ (idleLabel().findColour (juce::Label::textColourId),
               TestLookAndFeel::colourFor (vesk::TooltipPanel::idleTextColourId));

    const auto own = juce::Colour (0xffe0b040);
    // A colour set on the panel reaches the label only at the next update, here through
    // setIdleText, or through lookAndFeelChanged once the colour is removed.
    panel.setColour (vesk::TooltipPanel::idleTextColourId, own);
    EXPECT_NE (idleLabel().findColour (juce::Label::textColourId), own) << "applied only at the next update";

    panel.setIdleText (true, "Idle");
    EXPECT_EQ (idleLabel().findColour (juce::Label::textColourId), own);

    panel.removeColour (vesk::TooltipPanel::idleTextColourId);
    panel.lookAndFeelChanged();
    EXPECT_EQ (idleLabel().findColour (juce::Label::textColourId),
               TestLookAndFeel::colourFor (vesk::TooltipPanel::idleTextColourId));
}

TEST_F (TooltipPanelTest, StripIsAnUnnamedPanelWithTheIdleText)
{
    panel.setIdleText (true, "Hover over a control to see what it does");
    tickTimer (panel);
    const auto image = renderAndSave (panel);

    // Corner pixels carry the panel's outline colour, and points well inside carry its background
    // colour.
    EXPECT_EQ (pixelAt (image, 0, 0), TestLookAndFeel::colourFor (vesk::Panel::outlineColourId));
    EXPECT_EQ (pixelAt (image, 399, 29), TestLookAndFeel::colourFor (vesk::Panel::outlineColourId));
    EXPECT_EQ (pixelAt (image, 2, 2), TestLookAndFeel::colourFor (vesk::Panel::backgroundColourId));
    EXPECT_EQ (pixelAt (image, 390, 15), TestLookAndFeel::colourFor (vesk::Panel::backgroundColourId));
}

//==============================================================================
namespace
{
    /** An editor-like window: three areas above a tooltip strip along the bottom. */
    struct TooltipWindow : juce::Component
    {
        TooltipWindow()
        {
            setLookAndFeel (&lookAndFeel);

            // setSize comes last and triggers resized, which lays out the children added here.
            for (auto* c : std::initializer_list<juce::Component*> { &tilt, &plain, &silent, &strip })
                addAndMakeVisible (c);

            setSize (360, 130);
        }

        ~TooltipWindow() override { setLookAndFeel (nullptr); }

        void resized() override
        {
            tilt.setBounds (10, 10, 100, 80);
            plain.setBounds (130, 10, 100, 80);
            silent.setBounds (250, 10, 100, 80);
            strip.setBounds (0, 100, getWidth(), 30);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        juce::Point<int> screenCentreOf (juce::Component& c) const
        {
            return c.getScreenBounds().getCentre();
        }

        TestLookAndFeel lookAndFeel;
        TooltipArea tilt { "Tilts the spectrum around the centre frequency" };
        PlainArea plain;
        // An empty tooltip string, unlike plain, which is no tooltip client at all.
        TooltipArea silent { {} };
        vesk::TooltipPanel strip;
    };
}

TEST (TooltipPanelOnScreen, ShowsTheTooltipOfWhateverThePointerIsOver)
{
    TooltipWindow window;
    OnScreen onScreen (window);
    auto& shown = tooltipLabelOf (window.strip);
    auto& idle = idleLabelOf (window.strip);
    window.strip.setIdleText (true, "Hover over a control");

    // Each move is asserted, so a failed pointer move stops the test before a stale label is read.
    ASSERT_TRUE (movePointerTo (window.screenCentreOf (window.tilt), &window.tilt));
    tickTimer (window.strip);
    EXPECT_EQ (shown.getText(), "Tilts the spectrum around the centre frequency");
    EXPECT_FALSE (idle.isVisible());
    renderAndSave (window, "over-tooltip");

    ASSERT_TRUE (movePointerTo (window.screenCentreOf (window.plain), &window.plain));
    tickTimer (window.strip);
    EXPECT_TRUE (shown.getText().isEmpty()) << "a component without a tooltip clears the strip";
    EXPECT_TRUE (idle.isVisible());
    renderAndSave (window, "over-plain");

    ASSERT_TRUE (movePointerTo (window.screenCentreOf (window.tilt), &window.tilt));
    tickTimer (window.strip);
    ASSERT_FALSE (shown.getText().isEmpty());

    ASSERT_TRUE (movePointerTo (window.screenCentreOf (window.silent), &window.silent));
    tickTimer (window.strip);
    EXPECT_TRUE (shown.getText().isEmpty()) << "an empty tooltip clears the strip too";

    ASSERT_TRUE (movePointerTo (window.screenCentreOf (window.tilt), &window.tilt));
    tickTimer (window.strip);
    // A point 200 pixels beyond the window's bottom-right corner has no component of this window
    // under it.
    ASSERT_TRUE (movePointerTo (window.getScreenBounds().getBottomRight() + juce::Point<int> (200, 200), nullptr));
    tickTimer (window.strip);
    EXPECT_EQ (shown.getText(), "Tilts the spectrum around the centre frequency")
        << "with nothing under the pointer the last tooltip stays";
}
