/*
 * Checks vesk::ScaleEditor: a row of note buttons above a keyboard that switch pitch classes of a
 * vesk::Scale. The tests cover the tooltip at each hover position, how the lowest note moves the
 * octave that carries buttons, clicks, drawing colours, removal of the listener, and mouse input
 * through a real window. Hover state comes only from mouse moves: a press acts on what the last
 * move found, and the tooltip changes on the next move. A default Scale has all twelve notes on,
 * so every button starts by offering to disable its note.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "widgets/scale/ScaleEditor.h"

using namespace kestrune::test;

namespace
{
    // The tooltip shown when no button or key within the button octave is hovered.
    const juce::String idleTip = "Scale Editor: Click on notes or buttons to add or remove from scale";

    // The colour TestLookAndFeel assigns to an id, for comparing rendered pixels.
    juce::Colour colourOf (vesk::ScaleEditor::ColourIds id) { return TestLookAndFeel::colourFor (id); }

    /** A 480-pixel editor: 20-pixel key slots, buttons 20 x 20, keys from y 30, black keys to y 120. */
    struct ScaleEditorTest : ::testing::Test
    {
        ScaleEditorTest()
        {
            editor.setLookAndFeel (&lookAndFeel);
            editor.setSize (480, 200);
        }

        ~ScaleEditorTest() override { editor.setLookAndFeel (nullptr); }

        juce::String tooltipAt (float x, float y)
        {
            // sendMouseMove calls the editor directly, so the hover and the tooltip are already
            // updated when it returns.
            sendMouseMove (editor, { x, y });
            return editor.getTooltip();
        }

        TestLookAndFeel lookAndFeel;
        vesk::Scale scale;
        vesk::ScaleEditor editor { scale };
    };

    struct HoverCase
    {
        float x, y;
        const char* tooltip;
        const char* where;
    };
}

TEST_F (ScaleEditorTest, HoveringNamesWhatAClickWouldDo)
{
    // Note 4 is now off, so its button offers Enable. Tooltips count notes from 1: index 4 reads
    // "note: 5", and index 0 is called the Tonic.
    scale.toggleNote (4);

    // With 20-pixel slots, button n spans x 20n to 20n + 20 in the top 20 rows. So x 90 is button
    // 4, x 230 is button 11, and x 250 is past the twelfth button. Below y 120, white keys reach
    // under the black key between them: x 34 still counts as C, x 36 already as D. At y 100 the
    // same slot is C sharp. Slot 12 onward belongs to the next octave, which has no buttons, so it
    // gives the idle text.
    const HoverCase cases[] = {
        { 10, 10,   "Scale Editor: Disable Tonic",    "button 0" },
        { 90, 10,   "Scale Editor: Enable note: 5",   "button 4, switched off" },
        { 230, 10,  "Scale Editor: Disable note: 12", "button 11" },
        { 250, 10,  idleTip.toRawUTF8(),              "button row right of the buttons" },
        { 10, 25,   idleTip.toRawUTF8(),              "gap between buttons and keys" },
        { 10, 150,  "Scale Editor: Disable Tonic",    "C" },
        { 34, 150,  "Scale Editor: Disable Tonic",    "C under its reach" },
        { 36, 150,  "Scale Editor: Disable note: 3",  "D under its reach" },
        { 30, 100,  "Scale Editor: Disable note: 2",  "C sharp over the reach of C and D" },
        { 30, 150,  "Scale Editor: Disable Tonic",    "below C sharp" },
        { 235, 150, "Scale Editor: Disable note: 12", "B" },
        { 250, 150, idleTip.toRawUTF8(),              "C of the octave without buttons" },
        { 290, 80,  idleTip.toRawUTF8(),              "D of the octave without buttons" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tooltipAt (c.x, c.y), c.tooltip) << c.where;
}

TEST_F (ScaleEditorTest, LowestNoteMovesTheButtonOctave)
{
    // Slots stay at x 20 times the note number, but the buttons and active keys now cover notes 3
    // to 14, from x 60 to 300. Note 3 becomes the tonic and note 14 becomes note 12.
    editor.setLowestNote (3);

    const HoverCase cases[] = {
        { 50, 10,  idleTip.toRawUTF8(),              "left of the buttons" },
        { 70, 10,  "Scale Editor: Disable Tonic",    "button 0 above key 3" },
        { 290, 10, "Scale Editor: Disable note: 12", "button 11 above key 14" },
        { 70, 100, "Scale Editor: Disable Tonic",    "key 3" },
        { 50, 150, idleTip.toRawUTF8(),              "key 2, below the octave" },
        { 290, 150, "Scale Editor: Disable note: 12", "key 14" },
        { 310, 100, idleTip.toRawUTF8(),             "key 15, above the octave" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tooltipAt (c.x, c.y), c.tooltip) << c.where;

    const auto image = renderAndSave (editor);
    // Keys outside the button octave are not drawn: x 50 (key 2) and x 310 (key 15) show
    // background, while x 290 (key 14) shows a white key.
    EXPECT_EQ (pixelAt (image, 50, 10), colourOf (vesk::ScaleEditor::backgroundColourId));
    EXPECT_EQ (pixelAt (image, 70, 10), colourOf (vesk::ScaleEditor::buttonOnColourId));
    EXPECT_EQ (pixelAt (image, 70, 75), colourOf (vesk::ScaleEditor::blackKeyColourId));
    EXPECT_EQ (pixelAt (image, 50, 160), colourOf (vesk::ScaleEditor::backgroundColourId));
    EXPECT_EQ (pixelAt (image, 290, 160), colourOf (vesk::ScaleEditor::whiteKeyColourId));
    EXPECT_EQ (pixelAt (image, 310, 75), colourOf (vesk::ScaleEditor::backgroundColourId));
}

TEST_F (ScaleEditorTest, WithoutAButtonOctaveNothingIsHoveredOrDrawnAsButton)
{
    // With lowest note 24 the octave would start at x 480, the editor's right edge, so no button
    // or key can be hovered or drawn.
    editor.setLowestNote (24);

    EXPECT_EQ (tooltipAt (10, 10), idleTip);
    EXPECT_EQ (tooltipAt (10, 150), idleTip);
    EXPECT_EQ (tooltipAt (30, 100), idleTip);

    sendMouseDown (editor, { 30, 100 });
    // The press finds nothing hovered, so the scale keeps its default notes.
    EXPECT_EQ (scale.getNotes(), vesk::Scale().getNotes());

    const auto image = renderAndSave (editor);
    EXPECT_EQ (pixelAt (image, 10, 10), colourOf (vesk::ScaleEditor::backgroundColourId));
    EXPECT_EQ (pixelAt (image, 0, 0), colourOf (vesk::ScaleEditor::backgroundColourId));
    EXPECT_EQ (pixelAt (image, 10, 160), colourOf (vesk::ScaleEditor::backgroundColourId));
}

TEST_F (ScaleEditorTest, ClickSwitchesTheHoveredPitchClassAndTheTooltipWaitsForTheNextMove)
{
    EXPECT_EQ (tooltipAt (10, 10), "Scale Editor: Disable Tonic");
    sendMouseDown (editor, { 10, 10 });
    EXPECT_FALSE (scale.getNotes()[0]);
    // The press switches the note but leaves the tooltip as it was; only the next move rewrites it
    // to Enable.
    EXPECT_EQ (editor.getTooltip(), "Scale Editor: Disable Tonic");
    EXPECT_EQ (tooltipAt (10, 10), "Scale Editor: Enable Tonic");

    EXPECT_EQ (tooltipAt (30, 100), "Scale Editor: Disable note: 2");
    sendMouseDown (editor, { 30, 100 });
    auto expected = vesk::Scale().getNotes();
    expected.set (0, false);
    expected.set (1, false);
    // The black key at 30, 100 is note 1, C sharp. Note 0 stays off from the first press; only
    // note 1 changes, though x 30 also lies under C's reach lower down.
    EXPECT_EQ (scale.getNotes(), expected) << "C sharp switched, C under its reach left alone";
}

TEST_F (ScaleEditorTest, ClickWithNothingHoveredChangesNothing)
{
    sendMouseDown (editor, { 10, 10 });
    // A press with no earlier move has no hover to act on. After an exit the hover is cleared, so
    // a press changes nothing again.
    EXPECT_EQ (scale.getNotes(), vesk::Scale().getNotes()) << "no move has found a button yet";

    sendMouseMove (editor, { 10, 10 });
    sendMouseExit (editor, { 10, 10 });
    sendMouseDown (editor, { 10, 10 });
    EXPECT_EQ (scale.getNotes(), vesk::Scale().getNotes());
}

TEST_F (ScaleEditorTest, ButtonsShowTheScaleAndTheHoveredKeyLightsUp)
{
    scale.toggleNote (4);
    auto image = renderAndSave (editor, "idle");

    EXPECT_EQ (pixelAt (image, 10, 10), colourOf (vesk::ScaleEditor::buttonOnColourId));
    EXPECT_EQ (pixelAt (image, 90, 10), colourOf (vesk::ScaleEditor::buttonOffColourId));
    // x 0, y 0 lies outside button 0's rounded corner, x 10, y 0 on its outline, and y 25 in the
    // gap between buttons and keys.
    EXPECT_EQ (pixelAt (image, 0, 0), colourOf (vesk::ScaleEditor::backgroundColourId)) << "rounded corner";
    EXPECT_EQ (pixelAt (image, 10, 0), colourOf (vesk::ScaleEditor::outlineColourId));
    EXPECT_EQ (pixelAt (image, 10, 25), colourOf (vesk::ScaleEditor::backgroundColourId));
    EXPECT_EQ (pixelAt (image, 10, 160), colourOf (vesk::ScaleEditor::whiteKeyColourId));
    EXPECT_EQ (pixelAt (image, 30, 75), colourOf (vesk::ScaleEditor::blackKeyColourId));
    EXPECT_EQ (pixelAt (image, 290, 160), colourOf (vesk::ScaleEditor::backgroundColourId)) << "outside the octave";
    EXPECT_EQ (pixelAt (image, 270, 75), colourOf (vesk::ScaleEditor::backgroundColourId)) << "outside the octave";

    sendMouseMove (editor, { 30, 100 });
    image = renderAndSave (editor, "hover-black-key");
    // Hovering a key brightens that key and its button by 0.4 each; the white key elsewhere keeps
    // its plain colour.
    EXPECT_EQ (pixelAt (image, 30, 75), colourOf (vesk::ScaleEditor::blackKeyColourId).brighter (0.4f));
    EXPECT_EQ (pixelAt (image, 30, 10), colourOf (vesk::ScaleEditor::buttonOnColourId).brighter (0.4f));
    EXPECT_EQ (pixelAt (image, 10, 160), colourOf (vesk::ScaleEditor::whiteKeyColourId));

    sendMouseMove (editor, { 90, 10 });
    image = renderAndSave (editor, "hover-switched-off");
    // A hovered button that is switched off is drawn as the on colour darkened by 0.8, and its
    // key, E at x 90, lights up. The earlier hover on C sharp no longer shows.
    EXPECT_EQ (pixelAt (image, 90, 10), colourOf (vesk::ScaleEditor::buttonOnColourId).darker (0.8f));
    EXPECT_EQ (pixelAt (image, 90, 160), colourOf (vesk::ScaleEditor::whiteKeyColourId).brighter (0.4f)) << "E";
    EXPECT_EQ (pixelAt (image, 30, 75), colourOf (vesk::ScaleEditor::blackKeyColourId));

    sendMouseExit (editor, { 90, 10 });
    image = renderComponent (editor);
    // The exit clears the hover, so button and key return to their plain colours.
    EXPECT_EQ (pixelAt (image, 90, 10), colourOf (vesk::ScaleEditor::buttonOffColourId));
    EXPECT_EQ (pixelAt (image, 90, 160), colourOf (vesk::ScaleEditor::whiteKeyColourId));
}

TEST (ScaleEditorWithoutScaleDrawing, DrawsKeysAndButtonsTheLibraryWay)
{
    juce::LookAndFeel_V4 plain;
    vesk::Scale scale;
    vesk::ScaleEditor editor (scale);
    editor.setLookAndFeel (&plain);

    // LookAndFeel_V4 knows none of these ids, so they are set on the editor itself; the fallback
    // drawing then shows the same colours at the same pixels as TestLookAndFeel.
    for (const auto id : { vesk::ScaleEditor::buttonOnColourId, vesk::ScaleEditor::buttonOffColourId,
                           vesk::ScaleEditor::whiteKeyColourId, vesk::ScaleEditor::blackKeyColourId,
                           vesk::ScaleEditor::outlineColourId, vesk::ScaleEditor::backgroundColourId })
        editor.setColour (id, colourOf (id));

    editor.setSize (480, 200);
    const auto image = renderAndSave (editor);

    EXPECT_EQ (pixelAt (image, 10, 10), colourOf (vesk::ScaleEditor::buttonOnColourId));
    EXPECT_EQ (pixelAt (image, 10, 160), colourOf (vesk::ScaleEditor::whiteKeyColourId));
    EXPECT_EQ (pixelAt (image, 30, 75), colourOf (vesk::ScaleEditor::blackKeyColourId));
    EXPECT_EQ (pixelAt (image, 290, 160), colourOf (vesk::ScaleEditor::backgroundColourId));

    editor.setLookAndFeel (nullptr);
}

TEST (ScaleEditorLifetime, LeavesTheScaleWithoutListenerWhenDestroyed)
{
    vesk::Scale scale;
    {
        vesk::ScaleEditor editor (scale);
    }
    // The editor is gone by now, so this toggle must not reach it as a listener. notes[3] being
    // false shows the toggle itself still took effect.
    scale.toggleNote (3);
    EXPECT_FALSE (scale.getNotes()[3]);
}

//==============================================================================
TEST (ScaleEditorOnScreen, MouseThroughTheWindowHoversClicksAndLeaves)
{
    TestLookAndFeel lookAndFeel;
    vesk::Scale scale;
    vesk::ScaleEditor editor (scale);
    editor.setLookAndFeel (&lookAndFeel);
    editor.setSize (480, 200);

    {
        // The editor is shown in a real window for this scope only, so the moves and clicks below
        // go through JUCE's own event handling.
        OnScreen onScreen (editor);

        onScreen.moveTo ({ 30, 100 });
        EXPECT_EQ (editor.getTooltip(), "Scale Editor: Disable note: 2");

        onScreen.click ({ 30, 100 });
        EXPECT_FALSE (scale.getNotes()[1]);

        onScreen.click ({ 30, 100 });
        // Two click calls are separate single clicks, so the second one switches note 1 back on.
        EXPECT_TRUE (scale.getNotes()[1]) << "a second, separate click switches it back";

        onScreen.moveTo ({ 90, 150 });
        // At y 150 only white keys count, so x 90 is E, note index 4, named "note: 5".
        EXPECT_EQ (editor.getTooltip(), "Scale Editor: Disable note: 5");
        EXPECT_EQ (pixelAt (renderComponent (editor), 90, 160),
                   colourOf (vesk::ScaleEditor::whiteKeyColourId).brighter (0.4f));

        onScreen.leave();
        // leave ends the hover, so the E key returns to its plain white colour.
        EXPECT_EQ (pixelAt (renderComponent (editor), 90, 160), colourOf (vesk::ScaleEditor::whiteKeyColourId));
    }

    // Done after the window's scope has closed, so the editor is no longer on screen when its
    // look-and-feel is cleared.
    editor.setLookAndFeel (nullptr);
}
