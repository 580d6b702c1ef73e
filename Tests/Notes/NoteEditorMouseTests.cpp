/*
 * Drives an on-screen vesk::NoteEditor with simulated presses, drags, releases and a held shift
 * key. It then checks the resulting NoteSequence, the note child components and how many commits a
 * listener heard. The fixture maps ticks and rows to pixels through xOf and yOf. show installs the
 * step, mode and sequence for a case and creates the OnScreen wrapper only once. expectNotes
 * checks the model and each note component's bounds together. The tests cover adding notes by
 * mode, lasso selection, snapped and clamped moves and resizes, overlap removal, kept non-note
 * data, odd row heights, loop regions, and a seeded random session that looks for notes with no
 * length.
 */
#include "NoteTestHelpers.h"

#include <random>

using namespace kestrune::test;
using namespace vesk::test;
using vesk::NoteEditor;
using Notes = std::vector<TestNote>;

namespace
{
    /** A 960 x 512 editor of a 3840-tick pattern on the screen: 4 ticks a pixel, rows 4 pixels high. */
    struct NoteEditorOnScreen : ::testing::Test
    {
        // The listener counts each commit, so edits.count tells how many edits a gesture made.
        NoteEditorOnScreen()
        {
            editor.setSize (960, 512);
            editor.addListener (&edits);
        }

        // The screen is dropped before the listener goes. juce::ModifierKeys::currentModifiers is
        // static, so resetting it stops a held shift from reaching the next test.
        ~NoteEditorOnScreen() override
        {
            screen.reset();
            editor.removeListener (&edits);
            juce::ModifierKeys::currentModifiers = {};
        }

        // The step and mode are set before the sequence. Later calls reuse the existing screen, so
        // cases inside one test run on the same component.
        void show (vesk::NoteSequence sequence, int mode = NoteEditor::selectMode, int step = -1)
        {
            editor.setGridStep (step);
            editor.setEditMode (mode);
            editor.setSequence (std::move (sequence));

            if (screen == nullptr)
                screen = std::make_unique<OnScreen> (editor);
        }

        // 3840 ticks over 960 pixels is 4 ticks a pixel, so tick 600 is x 150.
        float xOf (int tick) const  { return (float) tick / 4.0f; }
        // The band's centre keeps a press inside the row even when row heights are not whole
        // pixels.
        float yOf (int row) const   { return (float) editor.getRowBounds (row).getCentreY(); }
        juce::Point<float> at (int tick, int row) const { return { xOf (tick), yOf (row) }; }

        void clickAt (juce::Point<float> p, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
        {
            screen->moveTo (p);
            screen->click (p, buttons);
        }

        void doubleClickAt (juce::Point<float> p)
        {
            screen->moveTo (p);
            screen->doubleClick (p);
        }

        void drag (juce::Point<float> from, juce::Point<float> by)
        {
            screen->moveTo (from);
            screen->dragTo (from, from + by);
        }

        // Changes JUCE's static modifier state, not the modifiers of any single event.
        void holdShift (bool shouldHold)
        {
            juce::ModifierKeys::currentModifiers = shouldHold ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys();
        }

        Notes notes() const { return notesOf (editor.getSequence()); }

        /** The model holds exactly these notes, each shown by a note of its own bounds. */
        void expectNotes (Notes expected)
        {
            // Sorting by start puts the expected list in start order, which is the order the
            // model's note list is compared in.
            std::sort (expected.begin(), expected.end(), [] (auto& a, auto& b) { return a.start < b.start; });
            EXPECT_EQ (notes(), expected);
            // An ASSERT stops the bounds loop from running when the two sets of notes already
            // differ in count.
            ASSERT_EQ (noteComponents (editor).size(), expected.size());

            for (const auto& n : expected)
                if (auto* note = findNote (editor, n.start, n.row))
                    EXPECT_EQ (note->getBounds(), editor.getNoteBounds (n.start, n.end, n.row));
                else
                    ADD_FAILURE() << "no note at " << n.start << " on row " << n.row;

            expectNoHangingNotes (editor.getSequence());
        }

        NoteEditor editor;
        EditCounter edits;
        std::unique_ptr<OnScreen> screen;
    };

    // One background-press case: the mode and grid step, whether the press is a double click, the
    // notes expected afterwards, and whether they stay selected.
    struct AddCase
    {
        const char* what;
        int mode, step;
        bool doubleClick;
        Notes expected;
        bool selected;
    };
}

TEST_F (NoteEditorOnScreen, BackgroundClicksAddNotesOnlyWhereTheModeSaysSo)
{
    // Each case presses at tick 600 on row 60. With a 240-tick step the new note fills the cell
    // from 480 to 720. Without a positive step it is 30 ticks long from the pressed tick, 600 to
    // 630.
    const AddCase cases[] = {
        { "select mode: a double click adds a grid cell", NoteEditor::selectMode, 240, true, { { 480, 720, 60 } }, true },
        { "select mode without grid: 30 ticks", NoteEditor::selectMode, -1, true, { { 600, 630, 60 } }, true },
        { "select mode: a single click only deselects", NoteEditor::selectMode, 240, false, {}, false },
        { "edit mode: nothing", NoteEditor::editNotesMode, 240, true, {}, false },
        { "draw mode: a click adds a grid cell", NoteEditor::drawMode, 240, false, { { 480, 720, 60 } }, false },
        { "draw mode without grid: 30 ticks", NoteEditor::drawMode, -1, false, { { 600, 630, 60 } }, false },
        { "draw mode with a zero step: 30 ticks", NoteEditor::drawMode, 0, false, { { 600, 630, 60 } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The fixture lives across the loop, so the counter is reset for each case, and show swaps
        // in a fresh empty sequence.
        edits.count = 0;
        show (makeSequence ({}), c.mode, c.step);

        if (c.doubleClick)
            doubleClickAt (at (600, 60));
        else
            clickAt (at (600, 60));

        expectNotes (c.expected);
        // Adding a note makes exactly one commit; no note means no commit.
        EXPECT_EQ (edits.count, c.expected.empty() ? 0 : 1);
        // Only select mode's double click leaves the new note selected.
        EXPECT_EQ (selectedNotes (editor).empty(), ! c.selected) << "the release of the second click keeps it";
    }
}

TEST_F (NoteEditorOnScreen, EveryClickInDrawModeAddsANote)
{
    show (makeSequence ({}), NoteEditor::drawMode, 240);

    // Ticks 100, 1000 and 3830 fall in the cells 0–240, 960–1200 and 3600–3840. Row 0 is the
    // bottom row.
    clickAt (at (100, 60));
    clickAt (at (1000, 62));
    clickAt (at (3830, 0));

    expectNotes ({ { 0, 240, 60 }, { 960, 1200, 62 }, { 3600, 3840, 0 } });
    EXPECT_EQ (edits.count, 3);
}

TEST_F (NoteEditorOnScreen, ABackgroundClickDeselectsAndARightClickDeselectsInEveryMode)
{
    show (makeSequence ({ { 960, 1200, 60 } }));
    // A click on the note selects it and counts as the one edit at the end.
    clickAt (at (1000, 60));
    EXPECT_EQ (selectedNotes (editor), (std::vector<std::pair<int, int>> { { 960, 60 } }));

    clickAt (at (2000, 30));
    EXPECT_TRUE (selectedNotes (editor).empty());

    for (const auto mode : { NoteEditor::selectMode, NoteEditor::editNotesMode, NoteEditor::drawMode })
    {
        editor.setEditMode (mode);
        // false replaces the selection rather than adding to it.
        editor.selectNote (findNote (editor, 960, 60), false);
        ASSERT_FALSE (selectedNotes (editor).empty());

        // A right click on the background clears the selection in every mode.
        clickAt (at (2000, 30), juce::ModifierKeys::rightButtonModifier);
        EXPECT_TRUE (selectedNotes (editor).empty()) << "mode " << mode;
    }

    expectNotes ({ { 960, 1200, 60 } });
    EXPECT_EQ (edits.count, 1) << "the note click";
}

TEST_F (NoteEditorOnScreen, ALassoSelectsWhatItTouchesWhicheverWayItIsDrawn)
{
    // The lasso spans x 100 to 310, which is ticks 400 to 1240, over rows 59 to 63. It touches the
    // notes on rows 60 and 62, but not the one at 2400.
    show (makeSequence ({ { 480, 720, 60 }, { 960, 1200, 62 }, { 2400, 2640, 70 } }));

    const juce::Point<float> topLeft { 100, yOf (63) }, bottomRight { 310, yOf (59) };
    const juce::Point<float> inside { 200, yOf (61) };
    const auto band = juce::Colour (0xff555555);   // row 61 is a black key

    struct Direction { juce::Point<float> from, to; const char* name; };

    for (const auto& d : { Direction { topLeft, bottomRight, "down-right" }, Direction { bottomRight, topLeft, "up-left" } })
    {
        SCOPED_TRACE (d.name);
        // Each direction starts with nothing selected.
        editor.selectNote (nullptr, false);

        // The pointer is pressed and moved but not released, so the lasso is still drawn when the
        // image is taken.
        screen->moveTo (d.from);
        screen->press (d.from);
        screen->moveTo ((d.from + d.to) / 2.0f);
        screen->moveTo (d.to);

        const auto during = renderAndSave (editor, d.name);
        // Inside the lasso, a translucent red lies over row 61's band colour.
        expectNear (pixelAt (during, (int) inside.x, (int) inside.y), band.overlaidWith (juce::Colour (0x80ff0000)));
        // x 400 is past the lasso's right edge at 310.
        EXPECT_EQ (pixelAt (during, 400, (int) inside.y), band) << "outside the lasso";

        screen->release (d.to);

        EXPECT_EQ (selectedNotes (editor), (std::vector<std::pair<int, int>> { { 480, 60 }, { 960, 62 } }));
        EXPECT_EQ (pixelAt (renderComponent (editor), (int) inside.x, (int) inside.y), band) << "the lasso is gone";
    }

    // Selecting with a lasso commits nothing.
    EXPECT_EQ (edits.count, 0);
}

namespace
{
    // One drag of the note at 960 to 1200 on row 60. A grab at 270 is its middle and moves it; 298
    // is near its right edge and 242 near its left edge, and those resize it. The drag distance
    // `by` is in pixels.
    struct DragCase
    {
        const char* what;
        int step;
        bool shift;
        float grabX;           // the note spans x 240 to 300
        juce::Point<float> by;
        TestNote expected;
    };
}

TEST_F (NoteEditorOnScreen, DraggingANoteMovesOrResizesItWithinThePattern)
{
    // Some worked cases: 35 pixels is 140 ticks, so the start goes 960 → 1100, which snaps to the
    // nearest line, 1200. -12 pixels is 3 rows up, and 5 pixels is 1.25 rows, truncated to 1. A
    // right edge dragged past the start leaves 30 ticks or one step. Dragging the right edge 200
    // ticks gives 1400, which snaps to 1440. Dragging the left edge back 140 ticks gives 820,
    // which snaps to 720.
    const DragCase cases[] = {
        { "a move snaps to the nearest grid line", 240, false, 270, { 35, 0 },    { 1200, 1440, 60 } },
        { "shift turns the snap off",               240, true,  270, { 35, 0 },    { 1100, 1340, 60 } },
        { "no grid, no snap",                       -1,  false, 270, { 35, 0 },    { 1100, 1340, 60 } },
        { "up three rows",                          240, false, 270, { 0, -12 },   { 960, 1200, 63 } },
        { "down a row",                             -1,  false, 270, { 3, 5 },     { 972, 1212, 59 } },
        { "not before the start",                   240, false, 270, { -400, 0 },  { 0, 240, 60 } },
        { "not past the end",                       240, false, 270, { 900, 0 },   { 3600, 3840, 60 } },
        { "not below the lowest row",               -1,  false, 270, { 0, 600 },   { 960, 1200, 0 } },
        { "not above the highest row",              -1,  false, 270, { 0, -600 },  { 960, 1200, 127 } },
        { "right edge left of the start: 30 ticks", -1,  false, 298, { -100, 0 },  { 960, 990, 60 } },
        { "right edge left of the start: a step",   240, false, 298, { -100, 0 },  { 960, 1200, 60 } },
        { "right edge snaps",                       240, false, 298, { 50, 0 },    { 960, 1440, 60 } },
        { "right edge with shift",                  240, true,  298, { 50, 0 },    { 960, 1400, 60 } },
        { "right edge stops at the end",            -1,  false, 298, { 800, 0 },   { 960, 3840, 60 } },
        { "right edge keeps the row",               -1,  false, 298, { 20, 30 },   { 960, 1280, 60 } },
        { "left edge past the end: 30 ticks",       -1,  false, 242, { 100, 0 },   { 1170, 1200, 60 } },
        { "left edge past the end: a step",         240, false, 242, { 100, 0 },   { 960, 1200, 60 } },
        { "left edge snaps",                        240, false, 242, { -35, 0 },   { 720, 1200, 60 } },
        { "left edge not before 0",                 -1,  false, 242, { -400, 0 },  { 0, 1200, 60 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        edits.count = 0;
        show (makeSequence ({ { 960, 1200, 60 } }), NoteEditor::editNotesMode, c.step);

        // Shift is held only for the drag, so it cannot affect how later cases are checked.
        holdShift (c.shift);
        drag ({ c.grabX, yOf (60) }, c.by);
        holdShift (false);

        expectNotes ({ c.expected });
        // Each drag makes one commit and leaves the dragged note selected.
        EXPECT_EQ (edits.count, 1);
        EXPECT_EQ (selectedNotes (editor), (std::vector<std::pair<int, int>> { { c.expected.start, c.expected.row } }));
    }
}

// 240 ticks over 960 pixels is 4 pixels a tick. The grab at x 2 is the left edge of a 20-tick
// note, which is shorter than the 30-tick minimum. The drag is 25 ticks to the right, and the note
// is expected back unchanged.
TEST_F (NoteEditorOnScreen, TheLeftEdgeOfANoteShorterThanTheMinimumStaysAtZero)
{
    // 240 ticks over 960 pixels: the 20-tick note is 80 pixels wide.
    show (makeSequence ({ { 0, 20, 60 } }, 240));

    drag ({ 2, yOf (60) }, { 100, 0 });

    EXPECT_EQ (notes(), (Notes { { 0, 20, 60 } }));
    expectNoHangingNotes (editor.getSequence(), 240);
}

TEST_F (NoteEditorOnScreen, NotesMovedAlongKeepTheirOffsetsAndDoNotSnap)
{
    show (makeSequence ({ { 960, 1200, 60 }, { 1000, 1240, 64 } }), NoteEditor::selectMode, 240);

    // A click selects the first note, and a shift-click adds the second.
    clickAt (at (1080, 60));
    holdShift (true);
    clickAt (at (1120, 64));
    holdShift (false);
    ASSERT_EQ (selectedNotes (editor).size(), 2u);

    // The grabbed note moves 140 ticks and snaps from 1100 to 1200. The other note moves by the
    // same 240 ticks, from 1000 to 1240. Both go up 2 rows, at 4 pixels a row.
    drag (at (1080, 60), { 35, -8 });

    expectNotes ({ { 1200, 1440, 62 }, { 1240, 1480, 66 } });
    EXPECT_EQ (selectedNotes (editor).size(), 2u);

    // The first note's right edge is now 1440, which is x 360. 60 pixels is 240 ticks, so both
    // notes grow by 240.
    drag ({ 358, yOf (62) }, { 60, 0 });   // the right edge of the first

    expectNotes ({ { 1200, 1680, 62 }, { 1240, 1720, 66 } });
}

TEST_F (NoteEditorOnScreen, NotesDoNotMoveOutsideTheEditingModes)
{
    auto sequence = makeSequence ({ { 960, 1200, 60 } });
    // Row 60 loops from 0 to 480 ticks, x 0 to 120, so the press at x 270 misses its loop region.
    sequence.setLoopEnd (60, 480);   // leaves the note uncovered by its row's loop region

    for (const auto mode : { NoteEditor::loopMode, NoteEditor::drawMode })
    {
        SCOPED_TRACE (mode);
        edits.count = 0;
        show (sequence, mode, 240);

        // In loop and draw modes the drag moves nothing. The press still selects the note and
        // commits once, and the loop end stays at 480.
        drag (at (1080, 60), { 100, -20 });

        expectNotes ({ { 960, 1200, 60 } });
        EXPECT_EQ (selectedNotes (editor).size(), 1u) << "a click selects";
        EXPECT_EQ (edits.count, 1);
        EXPECT_EQ (editor.getSequence().getLoopEnds()[60], 480);
    }
}

namespace
{
    // The moved note starts at 2880 on row 60 and is dragged to 480. `other` is the note already
    // on the grid, and `expectedOther` is what is left of it afterwards.
    struct OverlapCase
    {
        const char* what;
        TestNote other;
        int length;       // of the moved note, which starts at 2880 on row 60 and moves to 480
        Notes expectedOther;
    };
}

TEST_F (NoteEditorOnScreen, AMovedNoteDeletesTheNotesItCoversAndCutsTheOnesItOverlaps)
{
    // A note that contains the moved one keeps only its part before it: 0 to 1920 becomes 0 to
    // 480, and the part after is dropped. A note starting exactly where the moved one ends, at
    // 720, is left alone.
    const OverlapCase cases[] = {
        { "cuts the note it lies in",                 { 0, 1920, 60 },  240, { { 0, 480, 60 } } },
        { "deletes a note strictly inside",           { 720, 960, 60 }, 960, {} },
        { "deletes an identical note",                { 480, 720, 60 }, 240, {} },
        { "deletes a shorter note starting with it",  { 480, 600, 60 }, 240, {} },
        { "deletes a note ending with it",            { 600, 720, 60 }, 240, {} },
        { "moves the start of one it overlaps",       { 600, 960, 60 }, 240, { { 720, 960, 60 } } },
        { "moves the end of one it overlaps",         { 240, 600, 60 }, 240, { { 240, 480, 60 } } },
        { "cuts one starting before it and ending with it", { 240, 720, 60 }, 240, { { 240, 480, 60 } } },
        { "leaves one it touches",                    { 720, 960, 60 }, 240, { { 720, 960, 60 } } },
        { "leaves other rows",                        { 480, 720, 61 }, 240, { { 480, 720, 61 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        show (makeSequence ({ { 2880, 2880 + c.length, 60 }, c.other }), NoteEditor::selectMode, 240);

        // The note is grabbed at its middle and moved by -600 pixels, -2400 ticks. 480 already
        // lies on the 240 grid, so snapping keeps it there.
        drag (at (2880 + c.length / 2, 60), { (480.0f - 2880.0f) / 4.0f, 0 });

        auto expected = c.expectedOther;
        expected.push_back ({ 480, 480 + c.length, 60 });
        expectNotes (expected);
    }
}

TEST_F (NoteEditorOnScreen, ACommitKeepsChannelsTransposeSettingsAndOtherEvents)
{
    // The note on channel 3 has velocity 90. A controller event and a text meta event sit beside
    // the notes.
    auto sequence = makeSequence ({ { 960, 1200, 60, 90, 3 }, { 0, 240, 64 } });
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 7, 99), 100);
    sequence.addEvent (juce::MidiMessage::textMetaEvent (1, "intro"), 0);

    // Transpose settings go only on the holder of the channel-3 note-on.
    for (auto* holder : sequence)
    {
        if (holder->message.isNoteOn() && holder->message.getChannel() == 3)
        {
            holder->transposeRange = { 2, 5 };
            holder->transposeChance = 40;
        }
    }

    show (sequence);
    // A click on the note forces a commit that rebuilds the sequence. Every field set above must
    // come through it.
    clickAt (at (1080, 60));
    ASSERT_EQ (edits.count, 1);

    const auto result = editor.getSequence();
    expectNotes ({ { 960, 1200, 60, 90, 3 }, { 0, 240, 64 } });

    bool sawController = false, sawText = false;

    for (auto* holder : result)
    {
        const auto& m = holder->message;

        if (m.isNoteOn() && m.getChannel() == 3)
        {
            EXPECT_EQ (holder->transposeRange, juce::Range<int> (2, 5));
            EXPECT_EQ (holder->transposeChance, 40);
            // The note-off keeps the note-on's channel.
            EXPECT_EQ (holder->noteOffObject->message.getChannel(), 3);
        }

        sawController |= m.isController() && m.getControllerValue() == 99 && m.getTimeStamp() == 100;
        sawText |= m.isTextMetaEvent() && m.getTextFromTextMetaEvent() == "intro";
    }

    EXPECT_TRUE (sawController);
    EXPECT_TRUE (sawText);
}

TEST_F (NoteEditorOnScreen, RowsSnapToTheDrawnBandsWhenTheHeightIsNoMultipleOfTheRows)
{
    // 300 pixels gives rows of about 2.34 pixels, so band centres are not whole multiples of a row
    // height.
    editor.setSize (960, 300);

    for (const auto target : { 0, 1, 5, 63, 126, 127 })
    {
        SCOPED_TRACE (target);
        show (makeSequence ({ { 960, 1200, 10 } }), NoteEditor::editNotesMode);

        // The drag covers the exact distance between the two band centres. The note must land on
        // the target row, with its top on that band's top.
        drag (at (1080, 10), { 0, yOf (target) - yOf (10) });

        expectNotes ({ { 960, 1200, target } });
        EXPECT_EQ (findNote (editor, 960, target)->getY(), editor.getRowBounds (target).getY());
    }
}

TEST_F (NoteEditorOnScreen, ALowerEditorThanRowsStillMovesNotesByRows)
{
    // 100 / 128 is 0.78125 pixels a row. 10 pixels up is 12.8 rows, and the note is expected 13
    // rows higher, on 77. 200 pixels down clamps to row 0.
    editor.setSize (960, 100);   // 0.78 pixels a row
    show (makeSequence ({ { 960, 1200, 64 } }), NoteEditor::editNotesMode);
    const auto noteY = (float) findNote (editor, 960, 64)->getY();

    drag ({ 270, noteY }, { 0, -10 });
    expectNotes ({ { 960, 1200, 77 } });

    drag ({ 270, (float) findNote (editor, 960, 77)->getY() }, { 0, 200 });
    expectNotes ({ { 960, 1200, 0 } });
}

TEST_F (NoteEditorOnScreen, LoopRegionsSetEachRowsLoopEnd)
{
    // storedEnd and expectedEnd of -1 mean the row has no loop end of its own, and its region
    // spans the whole pattern. grabX 957 is near that region's right edge.
    struct LoopCase { const char* what; int storedEnd; float grabX; float by; int expectedEnd; bool shift; };

    // The end moves by the drag, not to the pointer: 3840 - 357 * 4 = 2412, which snaps to 2400,
    // or stays 2412 with shift. A far-left drag leaves one tick. A drag past the pattern's end
    // gives -1. A grab at x 2 is the left edge, and dragging it keeps the end.
    const LoopCase cases[] = {
        { "the right edge snaps",             -1,   957, -357,  2400, false },
        { "shift turns the snap off",         -1,   957, -357,  2412, true },
        { "to the far left: one tick",        -1,   957, -2000, 1,    false },
        { "a middle drag changes nothing",    -1,   480, -200,  -1,   false },
        { "not past the end",                 1920, 477, 900,   -1,   false },
        { "the left edge keeps the end",      2400, 2,   100,   2400, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto sequence = makeSequence ({ { 960, 1200, 62 } });
        sequence.setLoopEnd (60, c.storedEnd);
        edits.count = 0;
        show (sequence, NoteEditor::loopMode, 240);

        holdShift (c.shift);
        drag ({ c.grabX, yOf (60) }, { c.by, 0 });
        holdShift (false);

        // Every other row keeps the loop end an empty sequence has.
        auto expected = makeSequence ({}).getLoopEnds();
        expected.set (60, c.expectedEnd);
        EXPECT_EQ (editor.getSequence().getLoopEnds(), expected);
        EXPECT_EQ (edits.count, 1);
        EXPECT_EQ (notes(), (Notes { { 960, 1200, 62 } }));

        const auto end = editor.getSequence().getLoopEnd (60);
        // The region is redrawn from tick 0 to the new end.
        EXPECT_EQ (findLoopRegion (editor, 60)->getBounds(), editor.getNoteBounds (0, end, 60));
    }
}

TEST_F (NoteEditorOnScreen, TheLeftEdgeOfALoopRegionMovesOnlyWhileDragged)
{
    auto sequence = makeSequence ({});
    sequence.setLoopEnd (60, 2400);
    show (sequence, NoteEditor::loopMode, 240);

    const juce::Point<float> from { 2, yOf (60) }, to { 102, yOf (60) };
    screen->moveTo (from);
    screen->press (from);
    screen->moveTo (to);

    auto* region = findLoopRegion (editor, 60);
    // Mid-drag, the 100-pixel move of the left edge is 400 ticks, shown snapped to 480. On release
    // the start returns to 0 and the stored end stays 2400.
    EXPECT_EQ (region->getStartTick(), 480);
    EXPECT_EQ (region->getEndTick(), 2400);
    EXPECT_EQ (region->getBounds(), editor.getNoteBounds (480, 2400, 60));

    screen->release (to);

    EXPECT_EQ (editor.getSequence().getLoopEnds()[60], 2400);
    EXPECT_EQ (findLoopRegion (editor, 60)->getBounds(), editor.getNoteBounds (0, 2400, 60));
}

TEST_F (NoteEditorOnScreen, APressWhereANoteOfTheRowStartsActsOnThatNote)
{
    struct SecondPressCase
    {
        const char* what;
        int mode, step, clicks;
        Notes expected;
    };

    const SecondPressCase cases[] = {
        { "draw mode, on the grid",          NoteEditor::drawMode,   240, 1, { { 480, 720, 60 } } },
        { "draw mode, without grid",         NoteEditor::drawMode,   -1,  1, { { 600, 630, 60 } } },
        { "select mode, double clicks",      NoteEditor::selectMode, 240, 2, { { 480, 720, 60 } } },
        { "select mode, without grid",       NoteEditor::selectMode, -1,  2, { { 600, 630, 60 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        edits.count = 0;
        show (makeSequence ({}), c.mode, c.step);

        // Presses that reach the background although a note starts there: JUCE keeps
        // the component under a pointer that has not moved, and a press beside a
        // narrow note rounds to its tick.
        for (int press = 0; press < 2; ++press)
        {
            // The events go straight to the editor, skipping the hit test, so the second press
            // reaches the background even though a note now starts there.
            editor.mouseDown (makeMouseEvent (editor, at (600, 60), juce::ModifierKeys::leftButtonModifier, c.clicks));
            editor.mouseUp (makeMouseEvent (editor, at (600, 60), {}, c.clicks));
        }

        expectNotes (c.expected);
        // Only the first press adds a note and commits. The second press selects that note.
        EXPECT_EQ (edits.count, 1);
        EXPECT_EQ (selectedNotes (editor), (std::vector<std::pair<int, int>> { { c.expected[0].start, 60 } }))
            << "the second press selects the note it found";
    }

    // Elsewhere a click still adds: another row, another cell.
    show (makeSequence ({ { 480, 720, 60 } }), NoteEditor::drawMode, 240);
    // A different row, and a tick in the next cell (800, in 720 to 960), each still add a note.
    clickAt (at (600, 61));
    clickAt (at (800, 60));
    expectNotes ({ { 480, 720, 60 }, { 480, 720, 61 }, { 720, 960, 60 } });
}

TEST_F (NoteEditorOnScreen, NoMouseSessionLeavesANoteWithoutLength)
{
    // A fixed seed makes each run replay the same 400 events.
    std::mt19937 random (4200);
    const auto pick = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };
    const int modes[] = { NoteEditor::selectMode, NoteEditor::editNotesMode, NoteEditor::loopMode, NoteEditor::drawMode };
    const int steps[] = { -1, 0, 60, 240 };

    show (makeSequence ({ { 480, 720, 60 }, { 960, 1200, 62 } }), NoteEditor::drawMode, 240);

    // Few rows and cells, so that clicks land again and again on the same spots.
    const auto anyPoint = [&]
    {
        // One tick in three is anywhere; the rest are grid lines, 0 to 3600 in 240s, plus 0, 100
        // or 200, so presses often repeat.
        const auto tick = pick (0, 2) == 0 ? pick (0, 3839) : pick (0, 15) * 240 + pick (0, 2) * 100;
        // x shifts by quarter pixels and y by -2 to +1 pixels. Rows are only 58 to 64, so presses
        // crowd onto a few cells.
        return juce::Point<float> (xOf (tick) + (float) pick (0, 3) * 0.25f, yOf (58 + pick (0, 6)) + (float) pick (-2, 1));
    };

    for (int event = 0; event < 400; ++event)
    {
        // Half of the events are single clicks (5 to 9). 2 and 3 are double clicks, 4 is a drag,
        // and 0 and 1 change the mode or step.
        switch (pick (0, 9))
        {
            case 0:  editor.setEditMode (modes[pick (0, 3)]); break;
            case 1:  editor.setGridStep (steps[pick (0, 3)]); break;
            case 2:
            case 3:  doubleClickAt (anyPoint()); break;
            case 4:  drag (anyPoint(), { (float) pick (-200, 200), (float) pick (-12, 12) }); break;
            default: clickAt (anyPoint()); break;
        }

        // After each event, every note-on must have a note-off that comes strictly later.
        for (auto* holder : editor.getSequence())
        {
            if (holder->message.isNoteOn())
            {
                ASSERT_NE (holder->noteOffObject, nullptr) << "event " << event;
                ASSERT_GT (holder->noteOffObject->message.getTimeStamp(), holder->message.getTimeStamp())
                    << "event " << event << ": a note of no length on row " << holder->message.getNoteNumber();
            }
        }
    }
}
