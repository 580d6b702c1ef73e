#pragma once

#include "NoteEditor.h"

namespace vesk
{

/** A row's loop length, as a bar from tick 0 to the row's loop end. Its edges drag;
    the editor stores the end when the mouse is released. */
class NoteEditor::LoopRegion : public juce::Component
{
public:
    /** Keeps a loop at least one tick long and no longer than the sequence,
        snapping to the editor's grid unless Shift is held. */
    class LoopConstrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        explicit LoopConstrainer (LoopRegion& owner);
        ~LoopConstrainer() override;

        /** The drag runs from tick 0 to the end. */
        void setDragEnd (int endTick) noexcept;

        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                          const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                          bool isStretchingBottom, bool isStretchingRight) override;

    private:
        LoopRegion* region;
        int dragStartTick = 0;
        int dragEndTick = 0;
    };

    LoopRegion (NoteEditor& owner, int rowOfRegion);
    ~LoopRegion() override;

    NoteEditor* getEditor() const noexcept { return editor; }

    int getStartTick() const noexcept { return startTick; }
    int getEndTick() const noexcept   { return endTick; }
    int getRow() const noexcept       { return row; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    friend class NoteEditor;

    int startTick = 0;
    int endTick = 0;
    int row;
    LoopConstrainer constrainer { *this };
    NoteEditor* editor;
    juce::Rectangle<int> dragStartBounds;
    int resizeMode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopRegion)
};

} // namespace vesk
