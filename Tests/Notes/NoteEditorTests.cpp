/*
 * Renders vesk::NoteEditor to images and compares pixels with the colours expected for rows, grid
 * lines, loop ends, playheads and notes. It also checks that a partial repaint matches a full one.
 * The second half tests the model side without drawing: one component per paired note, one loop
 * region per row, mode rules, selection kept across sequences by start and row, removing one note,
 * an empty sequence, and listener registration. The drawing fixture uses 16 rows of 30 pixels at 4
 * ticks a pixel.
 */
#include "NoteTestHelpers.h"

using namespace kestrune::test;
using namespace vesk::test;
using vesk::NoteEditor;
using Notes = std::vector<TestNote>;

namespace
{
    // whiteRow and blackRow are the backgrounds of white-key and black-key rows; rows 5 and 6 (F
    // and F sharp) show them.
    const juce::Colour whiteRow (0xff808080), blackRow (0xff555555), gridColour (0xff556b2f);
    const juce::Colour noteColour (0xfff08080);

    /** 960 x 480 with 16 rows of 30 pixels: row r spans y 450 - 30 r to 480 - 30 r; 4 ticks a pixel. */
    struct NoteEditorDrawing : ::testing::Test
    {
        NoteEditorDrawing()
        {
            editor.setNumRows (16);
            editor.setSize (960, 480);
        }

        int yOf (int row) const { return editor.getRowBounds (row).getCentreY(); }

        NoteEditor editor;
    };
}

TEST_F (NoteEditorDrawing, RowsGridLoopEndsPlayheadAndNotes)
{
    // The first note is on row 4 at velocity 127; the second, on row 6 at velocity 64, is drawn at
    // x 480 to 600. Row 8 loops to 1920, x 480. A 960-tick step puts grid lines at x 240, 480 and
    // 720.
    auto sequence = makeSequence ({ { 0, 960, 4, 127 }, { 1920, 2400, 6, 64 } });
    sequence.setLoopEnd (8, 1920);
    editor.setGridStep (960);
    editor.setSequence (sequence);
    editor.selectNote (findNote (editor, 0, 4), false);

    const auto image = renderAndSave (editor);

    EXPECT_EQ (pixelAt (image, 700, yOf (5)), whiteRow) << "F";
    EXPECT_EQ (pixelAt (image, 700, yOf (6)), blackRow) << "F sharp";
    // The line at x 240 also covers pixel 239.
    EXPECT_EQ (pixelAt (image, 240, yOf (5)), gridColour);
    EXPECT_EQ (pixelAt (image, 239, yOf (5)), gridColour);
    EXPECT_EQ (pixelAt (image, 700, 0), gridColour);
    // Row 8 is plain before its loop end at x 480. Past it, the row is darkened by black at alpha
    // 0xcc.
    EXPECT_EQ (pixelAt (image, 300, yOf (8)), blackRow) << "inside row 8's loop";
    expectNear (pixelAt (image, 700, yOf (8)), blackRow.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0xcc)));
    EXPECT_EQ (pixelAt (image, 700, yOf (9)), whiteRow) << "a row looping on the whole pattern";
    // At x 0 the playhead is checked for a grey, with equal red, green and blue.
    const auto playhead = pixelAt (image, 0, yOf (15));
    EXPECT_TRUE (playhead.getRed() == playhead.getGreen() && playhead.getGreen() == playhead.getBlue())
        << "row 8 loops on its own, so every row has a grey playhead: " << playhead.toString();

    // The selected note gets a brighter, hue-rotated fill, and its top edge shows a darker
    // outline.
    const auto selectedFill = noteColour.brighter (0.4f).withRotatedHue (-0.1f);
    EXPECT_EQ (pixelAt (image, 60, yOf (4)), selectedFill);
    EXPECT_EQ (pixelAt (image, 60, editor.getRowBounds (4).getY()), selectedFill.darker (0.4f)) << "outline";

    // Velocity 64 darkens the fill by 1 - 64 / 127.
    const auto quieterFill = noteColour.darker (1.0f - 64.0f / 127.0f);
    EXPECT_EQ (pixelAt (image, 540, yOf (6)), quieterFill);
    EXPECT_EQ (pixelAt (image, 540, editor.getRowBounds (6).getY()), quieterFill.darker (0.4f));
}

TEST_F (NoteEditorDrawing, ARepaintOfOneAreaDrawsWhatAFullPaintDrawsThere)
{
    auto sequence = makeSequence ({ { 0, 960, 4, 127 }, { 1920, 2400, 6, 64 } });
    sequence.setLoopEnd (8, 1920);
    editor.setGridStep (960);
    editor.setSequence (sequence);

    const auto full = renderComponent (editor);

    // The area a note moved one cell to the right covers, rows 4 to 9 and beyond.
    const juce::Rectangle<int> area (200, editor.getRowBounds (9).getY(), 400, 6 * 30);
    juce::Image partial (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);

    {
        juce::Graphics g (partial);
        g.reduceClipRegion (area);
        editor.paintEntireComponent (g, false);
    }

    saveTestImage (partial, "area");

    // The points cross the grid line, plain rows, row 8's darkened part, and row 4's note and
    // outline.
    const juce::Point<int> inside[] = { { 239, yOf (5) }, { 300, yOf (6) }, { 560, yOf (8) }, { 500, yOf (9) },
                                        { 220, yOf (4) }, { 300, editor.getRowBounds (4).getY() } };

    for (const auto p : inside)
        EXPECT_EQ (pixelAt (partial, p.x, p.y), pixelAt (full, p.x, p.y)) << p.toString();

    // x 100 and row 12 lie outside the clip, so the partial image must stay untouched there.
    EXPECT_EQ (pixelAt (partial, 100, yOf (5)), juce::Colours::transparentBlack) << "nothing outside the area";
    EXPECT_EQ (pixelAt (partial, 700, yOf (12)), juce::Colours::transparentBlack);
}

TEST_F (NoteEditorDrawing, NoGridCellsWithoutAPositiveStep)
{
    editor.setSequence (makeSequence ({}));

    for (const auto step : { -1, 0 })
    {
        editor.setGridStep (step);
        const auto image = renderAndSave (editor, juce::String (step));

        // A step of -1 or 0 draws no grid lines at cell edges.
        for (const auto x : { 239, 240, 719, 720, 959 })
            EXPECT_EQ (pixelAt (image, x, yOf (5)), whiteRow) << "x " << x;
    }
}

TEST_F (NoteEditorDrawing, RowsWithTheirOwnLoopsGetAPlayheadEachFromThenOn)
{
    // In per-row mode each row shows a grey at x 120. At least one of those greys must differ from
    // the row's own colour at x 130.
    const auto expectRowPlayheads = [this] (const juce::Image& image)
    {
        int differingFromTheirRow = 0;

        for (int row = 0; row < 16; ++row)
        {
            const auto c = pixelAt (image, 120, yOf (row));
            EXPECT_TRUE (c.getRed() == c.getGreen() && c.getGreen() == c.getBlue()) << "row " << row << " " << c.toString();
            differingFromTheirRow += c != pixelAt (image, 130, yOf (row)) ? 1 : 0;
        }

        EXPECT_GT (differingFromTheirRow, 0) << "random greys, not the rows' own colours";
    };

    juce::Array<float> positions;
    // 16 positions at tick 480 place every playhead at x 120.
    positions.insertMultiple (0, 480.0f, 16);

    editor.setSequence (makeSequence ({}));
    editor.setPlayheadPositions (positions);
    auto image = renderAndSave (editor, "one");

    // With no row loops, rows 0, 3 and 15 all show the one playhead colour.
    for (const auto row : { 0, 3, 15 })
        EXPECT_EQ (pixelAt (image, 120, yOf (row)), juce::Colour (0xffffff00));

    auto looped = makeSequence ({});
    looped.setLoopEnd (3, 960);
    editor.setSequence (looped);
    expectRowPlayheads (renderAndSave (editor, "per-row"));

    // Even after a sequence without row loops, per-row greys are still expected.
    editor.setSequence (makeSequence ({}));
    expectRowPlayheads (renderComponent (editor));
}

TEST (NoteEditorLooks, AFullPianoRollWithSelectionGridAndLoops)
{
    NoteEditor editor;
    editor.setSize (960, 640);
    editor.setGridStep (240);

    auto sequence = makeSequence ({ { 0, 480, 60, 127 }, { 480, 960, 64, 90 }, { 960, 1920, 67, 60 },
                                    { 1920, 2160, 72, 30 }, { 2400, 3600, 48, 110 } });
    // Row 72 loops to 2880. In loop mode every row's loop region must be visible.
    sequence.setLoopEnd (72, 2880);
    editor.setSequence (sequence);
    editor.selectNote (findNote (editor, 480, 64), false);
    renderAndSave (editor, "select");

    editor.setEditMode (NoteEditor::loopMode);
    renderAndSave (editor, "loop");

    for (int row = 0; row < 128; ++row)
        EXPECT_TRUE (findLoopRegion (editor, row)->isVisible()) << "row " << row;
}

//==============================================================================
TEST (NoteEditorModel, ShowsOneNotePerPairedNoteOnAndOneLoopRegionPerRow)
{
    NoteEditor editor;
    editor.setSize (960, 512);

    auto sequence = makeSequence ({ { 0, 480, 60 }, { 960, 1440, 62, 80, 2 } });
    // A note-on with no note-off gets no component, so only 2 notes are shown.
    sequence.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100), 3000);   // never ends
    sequence.sort();
    sequence.updateMatchedPairs();
    editor.setSequence (sequence);

    ASSERT_EQ (noteComponents (editor).size(), 2u);
    EXPECT_EQ (findNote (editor, 960, 62)->getVelocity(), 80);
    EXPECT_EQ (findNote (editor, 960, 62)->getEndTick(), 1440);
    EXPECT_EQ (findNote (editor, 960, 62)->getBounds(), editor.getNoteBounds (960, 1440, 62));

    int regions = 0;

    // Each loop region is hidden in the default mode and spans ticks 0 to 3840 on its row.
    for (auto* child : editor.getChildren())
        if (auto* region = dynamic_cast<NoteEditor::LoopRegion*> (child))
        {
            ++regions;
            EXPECT_FALSE (region->isVisible());
            EXPECT_EQ (region->getBounds(), editor.getNoteBounds (0, 3840, region->getRow()));
        }

    EXPECT_EQ (regions, 128);

    // After 16 rows are set and the sequence is reloaded, the children are 2 notes and 16 regions.
    editor.setNumRows (16);
    editor.setSequence (sequence);
    EXPECT_EQ (editor.getChildren().size(), 2 + 16);
}

TEST (NoteEditorModel, ModesDecideSelectionAndLoopRegions)
{
    NoteEditor editor;
    editor.setSize (960, 512);
    editor.setSequence (makeSequence ({ { 0, 480, 60 }, { 960, 1440, 62 } }));

    EXPECT_EQ (editor.getEditMode(), NoteEditor::selectMode);
    EXPECT_TRUE (editor.isNoteEditingMode());

    struct ModeCase { int mode; bool editsNotes, keepsSelection, showsLoops; };

    // Numeric modes 1 and 2 edit notes and keep the selection. 3 clears the selection and shows
    // loop regions. 4 and 7 do neither.
    for (const auto& c : { ModeCase { 1, true, true, false }, { 2, true, true, false }, { 3, false, false, true },
                           { 4, false, false, false }, { 7, false, false, false } })
    {
        // Each case starts from select mode with both notes selected.
        editor.setEditMode (NoteEditor::selectMode);
        editor.selectNote (findNote (editor, 0, 60), false);
        editor.selectNote (findNote (editor, 960, 62), true);

        editor.setEditMode (c.mode);
        EXPECT_EQ (editor.getEditMode(), c.mode);
        EXPECT_EQ (editor.isNoteEditingMode(), c.editsNotes);
        EXPECT_EQ (selectedNotes (editor).size(), c.keepsSelection ? 2u : 0u) << "mode " << c.mode;
        EXPECT_EQ (findLoopRegion (editor, 5)->isVisible(), c.showsLoops) << "mode " << c.mode;
    }
}

TEST (NoteEditorModel, SelectionAddsReplacesAndSurvivesANewSequenceByStartAndRow)
{
    NoteEditor editor;
    editor.setSize (960, 512);
    editor.setSequence (makeSequence ({ { 0, 480, 60 }, { 960, 1440, 62 }, { 2000, 2400, 64 } }));

    editor.selectNote (findNote (editor, 0, 60), false);
    editor.selectNote (findNote (editor, 960, 62), true);
    // Adding a note that is already selected adds it no second time.
    editor.selectNote (findNote (editor, 960, 62), true);
    EXPECT_EQ (selectedNotes (editor), (std::vector<std::pair<int, int>> { { 0, 60 }, { 960, 62 } }));

    editor.selectNote (findNote (editor, 2000, 64), false);
    EXPECT_EQ (selectedNotes (editor), (std::vector<std::pair<int, int>> { { 2000, 64 } }));

    editor.selectNote (findNote (editor, 0, 60), true);
    // The new sequence keeps the selection for notes with the same start and row, even though
    // their lengths changed. The note on row 65 is new and not selected.
    editor.setSequence (makeSequence ({ { 0, 960, 60 }, { 2000, 2100, 64 }, { 2000, 2100, 65 } }));
    EXPECT_EQ (selectedNotes (editor), (std::vector<std::pair<int, int>> { { 0, 60 }, { 2000, 64 } }));

    editor.selectNote (findNote (editor, 0, 60), true);
    // A null note with the add flag set still clears the whole selection.
    editor.selectNote (nullptr, true);
    EXPECT_TRUE (selectedNotes (editor).empty());
}

TEST (NoteEditorModel, TheSequenceWithoutANoteLosesOnlyThatNote)
{
    NoteEditor editor;
    editor.setSize (960, 512);

    auto sequence = makeSequence ({ { 0, 480, 60 }, { 480, 960, 60, 70 }, { 0, 480, 61, 90, 5 } });
    sequence.setLoopEnd (61, 960);

    for (auto* holder : sequence)
        if (holder->message.isNoteOn() && holder->message.getChannel() == 5)
            holder->transposeChance = 25;

    editor.setSequence (sequence);

    const auto without = editor.getSequenceWithoutNote (*findNote (editor, 0, 60));
    // Only the note at tick 0 on row 60 goes. The other two notes, their velocity and channel, the
    // loop ends and the 3840 end time stay.
    EXPECT_EQ (notesOf (without), (Notes { { 0, 480, 61, 90, 5 }, { 480, 960, 60, 70 } }));
    EXPECT_EQ (without.getLoopEnds(), sequence.getLoopEnds());
    EXPECT_EQ (without.getEndTime(), 3840.0);

    for (auto* holder : without)
    {
        if (holder->message.isNoteOn() && holder->message.getChannel() == 5)
        {
            EXPECT_EQ (holder->transposeChance, 25);
        }
    }

    NoteEditor other;
    other.setSequence (makeSequence ({ { 0, 480, 60 } }));
    // A note component from another editor matches nothing here, so every note stays.
    EXPECT_EQ (notesOf (editor.getSequenceWithoutNote (*findNote (other, 0, 60))), notesOf (sequence)) << "not its note";
}

TEST (NoteEditorModel, AnEmptySequenceStillSpansTheWidth)
{
    NoteEditor editor;
    editor.setSize (960, 512);
    editor.setSequence (vesk::NoteSequence());

    // An empty sequence counts as one tick wide: tick 1 is x 960.
    EXPECT_EQ (editor.tickToX (1), 960);
    EXPECT_EQ (editor.xToTick (960), 1);
    EXPECT_TRUE (noteComponents (editor).empty());
    // Row 0's loop region is expected to have the bounds of a note from tick 0 to tick 0.
    EXPECT_EQ (findLoopRegion (editor, 0)->getBounds(), editor.getNoteBounds (0, 0, 0));
    renderAndSave (editor);
}

TEST (NoteEditorModel, ListenersHearEveryCommitUntilRemoved)
{
    NoteEditor editor;
    editor.setSize (960, 512);
    editor.setSequence (makeSequence ({ { 0, 480, 60 } }));

    EditCounter first, second;
    // A null listener is accepted, and adding `first` twice still gives it one call per commit.
    editor.addListener (nullptr);
    editor.addListener (&first);
    editor.addListener (&second);
    editor.addListener (&first);

    editor.commitNoteChanges();
    EXPECT_EQ (first.count, 1);
    EXPECT_EQ (second.count, 1);

    editor.removeListener (&first);
    editor.commitNoteChanges();
    EXPECT_EQ (first.count, 1);
    EXPECT_EQ (second.count, 2);

    // setSequence does not notify listeners; only commitNoteChanges does.
    editor.setSequence (makeSequence ({}));
    EXPECT_EQ (second.count, 2) << "setting a sequence is no edit";
    editor.removeListener (&second);

    expectNoHangingNotes (editor.getSequence());
}
