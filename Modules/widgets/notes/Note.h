#pragma once

#include "NoteEditor.h"

namespace vesk
{

/** One note of a note editor's sequence. It forwards the mouse to its editor,
    which moves and resizes every selected note together and commits the result. */
class NoteEditor::Note : public juce::Component
{
public:
    /** Turns a requested rectangle into the note's start, end and row: rows and,
        unless Shift is held or the note follows another, the editor's grid snap;
        notes stay at least 30 ticks long and inside the sequence. */
    class NoteConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit NoteConstrainer (Note& owner);
        ~NoteConstrainer() override;

        /** Also records the note's row and top edge, from which vertical drags count. */
        void setDragStart (int startTick, int length) noexcept;
        int getDragStartRow() const noexcept { return dragStartRow; }

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

    private:
        int snapRow (int requestedY) const noexcept;

        Note* note;
        int dragStartTick = -1;
        int dragStartLength = -1;
        int dragStartRow = 0;
        int dragStartY = 0;
    };

    static constexpr int minimumLength = 30;

    explicit Note (NoteEditor& owner);
    ~Note() override;

    NoteEditor* getEditor() const noexcept { return editor; }

    int getStartTick() const noexcept  { return startTick; }
    int getEndTick() const noexcept    { return endTick; }
    int getRow() const noexcept        { return row; }
    int getVelocity() const noexcept   { return velocity; }
    bool isSelected() const noexcept   { return selected; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    friend class NoteEditor;

    juce::Colour getBaseColour() const;

    int isFollower = 0;
    NoteConstrainer constrainer { *this };
    NoteEditor* editor;
    int startTick = 0;
    int row = 0;
    int length = 0;
    int endTick = 0;
    int velocity = 0;
    bool selected = false;
    juce::Rectangle<int> dragStartBounds;
    int resizeMode = 0;

    // The note's two events in the editor's sequence, whose channel and other fields
    // a commit carries into the rebuilt sequence. Valid as long as the note: the
    // editor replaces its notes whenever it replaces the sequence.
    const NoteSequence::EventHolder* noteOnEvent = nullptr;
    const NoteSequence::EventHolder* noteOffEvent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Note)
};

} // namespace vesk
