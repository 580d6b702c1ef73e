#pragma once

#include "MusicGridBase.h"

#include "widgets/sequencing/NoteSequence.h"

namespace vesk
{

/** A piano roll: one note sequence on the grid, 128 rows from bottom to top, time
    from left to right. Every matched note is a child component, every row has a
    loop region child. Users select, add, move and resize notes and set each row's
    loop end; every edit rebuilds the sequence from the children, replaces it with
    setSequence and then tells the listeners.

    Edit modes: 1 select (lasso, double click adds), 2 edit, 3 loop (loop regions
    shown), 4 draw (every click adds). Notes move and resize in modes 1 and 2. */
class NoteEditor : public MusicGridBase,
                   public juce::AsyncUpdater
{
public:
    class Note;
    class LoopRegion;

    enum EditMode
    {
        selectMode = 1,
        editNotesMode = 2,
        loopMode = 3,
        drawMode = 4
    };

    struct Listener
    {
        virtual ~Listener() = default;

        /** After every user edit, with the new sequence in place. */
        virtual void sequenceEdited (NoteEditor& editor) = 0;
    };

    NoteEditor();
    ~NoteEditor() override;

    /** Replaces the sequence and rebuilds the children; the selection survives by
        (start tick, row). Does not tell the listeners. */
    void setSequence (NoteSequence newSequence);
    NoteSequence getSequence() const;

    int getEditMode() const noexcept { return editMode; }

    /** A mode other than 1 or 2 deselects every note; loop regions show in mode 3 only. */
    void setEditMode (int newMode);

    bool isNoteEditingMode() const noexcept;

    /** Null, or adding false, empties the selection first. */
    void selectNote (Note* note, bool addToSelection);
    void selectNotesInLasso();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Where each row's playhead is, in ticks (entry 0 when one playhead serves all rows). */
    void setPlayheadPositions (juce::Array<float> positions);

    //==============================================================================
    /** What a note does with the mouse. */
    void noteMouseDown (const juce::MouseEvent& e, Note& note);
    void dragSelectedNotes (const juce::MouseEvent& e, Note& dragged);

    /** Rebuilds the sequence from the notes and loop regions after a drag or a loop
        change, replacing every child, and tells the listeners. The note or region
        that calls this from its mouse-up no longer exists when it returns. */
    void commitNoteChanges();

    /** A copy of the sequence without the note's two events. */
    NoteSequence getSequenceWithoutNote (Note& note) const;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Triggered by a note click in draw mode; nothing to do yet. */
    void handleAsyncUpdate() override;

private:
    void addNoteAt (juce::Range<int> ticks, int row);
    void dropChildren();
    void notifyListeners();
    int getLoopEndOfRow (int row) const;
    juce::Rectangle<int> getNormalisedLasso() const noexcept;

    NoteSequence sequence;
    juce::OwnedArray<Note> notes;
    juce::OwnedArray<LoopRegion> loopRegions;
    juce::Array<Note*> selectedNotes;
    juce::Rectangle<int> lasso;
    juce::ListenerList<Listener> listeners;
    bool perRowPlayheads = false;
    juce::Array<float> playheadPositions;
    int editMode = selectMode;

    // Only a press that started a lasso may deselect on its release: the release of
    // a double click's second press must keep the note it added selected.
    bool lassoStarted = false;

    // Rows the dragged note has moved: the notes that follow it move as many, so that
    // their rows never depend on how the rows round to pixels.
    int followerRowShift = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteEditor)
};

} // namespace vesk
