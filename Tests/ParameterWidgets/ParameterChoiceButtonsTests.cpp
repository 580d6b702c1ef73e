/*
 * Tests a row of toggle buttons bound to the "tiltmode" choice parameter, with one button per
 * name. The selected button follows the parameter's value rounded to the nearest index and reaches
 * the row through an asynchronous update. Only a click on another choice sends one begin/set/end
 * gesture, and the selected button does not toggle when clicked. Cells are laid out as a row or
 * column, each overlapping its neighbour by one pixel.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ParameterTestSupport.h"

#include "kestrune_module/widgets/ParameterChoiceButtons.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    struct ChoiceButtonsTest : ::testing::Test
    {
        // Collects each button's toggle state in order, for comparison with expected arrays.
        juce::Array<bool> toggles() const
        {
            juce::Array<bool> states;

            for (int i = 0; i < row.getNumButtons(); ++i)
                states.add (row.getButton (i)->getToggleState());

            return states;
        }

        // A button toggles on click only while it is not selected, so these states are the inverse
        // of the toggle states.
        juce::Array<bool> clickToggles() const
        {
            juce::Array<bool> states;

            for (int i = 0; i < row.getNumButtons(); ++i)
                states.add (row.getButton (i)->getClickingTogglesState());

            return states;
        }

        VorleAudioProcessor processor;
        ParameterChoiceButtons row { "tiltmode", processor.parameters, processor.tiltModeNames };
    };

    struct BoundsCase
    {
        const char* what;
        int layoutMode, gap, width, height;
        std::vector<juce::Rectangle<int>> expected;
    };
}

TEST_F (ChoiceButtonsTest, BuildsOneToggleButtonPerChoiceShowingTheRoundedValue)
{
    ASSERT_EQ (row.getNumButtons(), 3);
    EXPECT_EQ (row.getButton (0)->getButtonText(), "Cut");
    EXPECT_EQ (row.getButton (2)->getButtonText(), "Tilt");
    // Each button knows its own choice index.
    EXPECT_EQ (row.getButton (1)->index, 1);

    // The default 1.66667 reads as the third choice.
    EXPECT_EQ (row.getCurrentIndex(), 2);
    EXPECT_EQ (toggles(), juce::Array<bool> ({ false, false, true }));
    // The selected third button does not toggle on click, so clicking it can't leave the row with
    // nothing selected.
    EXPECT_EQ (clickToggles(), juce::Array<bool> ({ true, true, false }));
}

TEST_F (ChoiceButtonsTest, FollowsTheParameterThroughOneAsynchronousUpdate)
{
    struct Case
    {
        float value;
        int index;
    };

    // Halves round to even.
    for (const auto& c : { Case { 0.5f, 0 }, Case { 1.5f, 2 }, Case { 1.0f, 1 }, Case { 0.49f, 0 }, Case { 2.0f, 2 } })
    {
        // Setting the value only marks an update as pending; handleUpdateNowIfNeeded applies it,
        // which is the one asynchronous step.
        setPlainValue (processor.parameters, "tiltmode", c.value);
        EXPECT_TRUE (row.isUpdatePending()) << c.value;
        row.handleUpdateNowIfNeeded();

        EXPECT_EQ (row.getCurrentIndex(), c.index) << c.value;

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (row.getButton (i)->getToggleState(), i == c.index) << c.value << " button " << i;
            EXPECT_EQ (row.getButton (i)->getClickingTogglesState(), i != c.index) << c.value << " button " << i;
        }
    }
}

TEST_F (ChoiceButtonsTest, AClickOnAnotherChoiceSendsOneGestureAndTheSelectedOneNone)
{
    HostRecorder host (processor);

    // Selected while the value (1.66667) lies between two choices: still nothing.
    row.buttonClicked (row.getButton (2));
    EXPECT_TRUE (host.events.empty());

    // A click on another choice sets its value inside a single begin/end gesture, as recorded by
    // the host.
    row.buttonClicked (row.getButton (0));
    EXPECT_EQ (host.events, (std::vector<juce::String> { "begin 4", "4 = 0.0000", "end 4" }));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("tiltmode")->load(), 0.0f);

    row.handleUpdateNowIfNeeded();
    EXPECT_EQ (toggles(), juce::Array<bool> ({ true, false, false }));

    // Clicking the now-selected first button sends no second gesture.
    row.buttonClicked (row.getButton (0));
    EXPECT_EQ (host.count ("begin"), 1);
}

TEST_F (ChoiceButtonsTest, LaysOutCellsThatOverlapTheirLeftNeighbourByOnePixel)
{
    // Traced for 165 by 20: 165 / 3 = 55, and the second cell starts at 54 and is 56 wide, so each
    // cell after the first overlaps its left neighbour by one pixel. Layout mode 0 picks a column
    // when the area is square, 1 forces a column and 2 forces a row. For 100 wide, 100 / 3
    // truncates to 33.
    const BoundsCase cases[] = {
        { "row of 165",          0, 0, 165, 20,  { { 0, 0, 55, 20 }, { 54, 0, 56, 20 }, { 109, 0, 56, 20 } } },
        { "square is a column",  0, 0, 60, 60,   { { 0, 0, 60, 20 }, { 0, 19, 60, 21 }, { 0, 39, 60, 21 } } },
        { "forced column",       1, 0, 165, 90,  { { 0, 0, 165, 30 }, { 0, 29, 165, 31 }, { 0, 59, 165, 31 } } },
        { "forced row",          2, 0, 30, 90,   { { 0, 0, 10, 90 }, { 9, 0, 11, 90 }, { 19, 0, 11, 90 } } },
        { "row with gaps",       0, 2, 165, 20,  { { 2, 0, 51, 20 }, { 56, 0, 52, 20 }, { 111, 0, 52, 20 } } },
        { "cells not divisible", 0, 0, 100, 20,  { { 0, 0, 33, 20 }, { 32, 0, 34, 20 }, { 65, 0, 34, 20 } } },
    };

    for (const auto& c : cases)
    {
        row.layoutMode = c.layoutMode;
        row.buttonGap = c.gap;
        row.setSize (c.width, c.height);
        row.resized();

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (row.getButton (i)->getBounds(), c.expected[(size_t) i]) << c.what << ", button " << i;
    }
}

TEST_F (ChoiceButtonsTest, TooltipsBeyondTheLastButtonAreIgnored)
{
    // Extra tooltips are ignored, and a shorter list replaces only the first ones, leaving "b" on
    // the second button.
    row.setButtonTooltips ({ "a", "b", "c", "d", "e" });
    EXPECT_EQ (row.getButton (0)->getTooltip(), "a");
    EXPECT_EQ (row.getButton (2)->getTooltip(), "c");

    row.setButtonTooltips ({ "only" });
    EXPECT_EQ (row.getButton (0)->getTooltip(), "only");
    EXPECT_EQ (row.getButton (1)->getTooltip(), "b");

    // The tooltip strip finds a choice's tooltip through the one tooltip-client base.
    auto* client = dynamic_cast<juce::SettableTooltipClient*> (static_cast<juce::Component*> (row.getButton (1)));
    ASSERT_NE (client, nullptr);
    EXPECT_EQ (client->getTooltip(), "b");
}

TEST_F (ChoiceButtonsTest, ColoursSetOnTheRowReachEveryButton)
{
    // Colours set on the row are passed down to each button.
    row.setColour (juce::TextButton::buttonColourId, juce::Colours::orange);

    for (int i = 0; i < row.getNumButtons(); ++i)
        EXPECT_EQ (row.getButton (i)->findColour (juce::TextButton::buttonColourId), juce::Colours::orange);
}

TEST (ChoiceButtonsWithoutParameter, ShowTheFirstChoiceAndIgnoreClicks)
{
    VorleAudioProcessor processor;
    HostRecorder host (processor);
    // With an unknown parameter id, the first button is selected, clicks send nothing and no
    // update is queued.
    ParameterChoiceButtons row ("nosuchparameter", processor.parameters, { "A", "B" });

    EXPECT_EQ (row.getCurrentIndex(), 0);
    EXPECT_TRUE (row.getButton (0)->getToggleState());

    row.buttonClicked (row.getButton (1));
    EXPECT_TRUE (host.events.empty());
    EXPECT_FALSE (row.isUpdatePending());
}

TEST (ChoiceButtonsWithoutChoices, LayOutNothing)
{
    VorleAudioProcessor processor;
    // An empty name list gives no buttons, and the resize has nothing to lay out.
    ParameterChoiceButtons row ("tiltmode", processor.parameters, {});
    row.setSize (100, 20);
    EXPECT_EQ (row.getNumButtons(), 0);
}

//==============================================================================
TEST (ChoiceButtonsOnScreen, RealClicksSetTheParameterOnlyForAnotherChoice)
{
    VorleAudioProcessor processor;
    HostRecorder host (processor);
    ParameterChoiceButtons row ("tiltmode", processor.parameters, processor.tiltModeNames);
    // At 165 wide, the cells start at x 0, 54 and 109, so x 137 hits the third button and x 80 the
    // second.
    row.setSize (165, 20);

    {
        OnScreen window (row);

        window.click ({ 137.0f, 10.0f });
        EXPECT_TRUE (host.events.empty());
        EXPECT_TRUE (row.getButton (2)->getToggleState());

        window.click ({ 80.0f, 10.0f });
        EXPECT_EQ (host.events, (std::vector<juce::String> { "begin 4", "4 = 0.5000", "end 4" }));
        // The toggle states change only after the asynchronous update has run.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! row.isUpdatePending(); }));
        EXPECT_TRUE (row.getButton (1)->getToggleState());
        EXPECT_FALSE (row.getButton (2)->getToggleState());

        // The selected choice stays on when clicked again.
        window.click ({ 80.0f, 10.0f });
        EXPECT_EQ (host.count ("begin"), 1);
        EXPECT_TRUE (row.getButton (1)->getToggleState());
    }
}
