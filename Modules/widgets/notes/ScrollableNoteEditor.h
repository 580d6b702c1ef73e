#pragma once

#include "NoteEditor.h"

namespace vesk
{

/** A viewport that owns a note editor and zooms it: the editor is the viewport's
    size times the zoom in each direction. Listeners hear of every change of the view. */
class ScrollableNoteEditor : public juce::Viewport
{
public:
    struct Listener
    {
        virtual ~Listener() = default;

        /** After a resize, a zoom or a scroll. */
        virtual void editorViewChanged (ScrollableNoteEditor&) {}
    };

    ScrollableNoteEditor();
    ~ScrollableNoteEditor() override;

    NoteEditor& getEditor() noexcept { return editor; }

    /** A null or already registered listener is ignored. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The editor's largest width and height. JUCE's software renderer keeps pixel
        positions as 24.8 fixed-point ints, which overflow beyond 2^23 pixels from the
        origin; a painted editor spans its own size either side of it, as it scrolls.
        Half that leaves a margin for what is drawn around the positions. */
    static constexpr int largestEditorSize = 1 << 22;

    /** Each doubles the zoom, unless the editor would then outgrow largestEditorSize:
        then it does nothing. */
    void zoomInHorizontally();
    void zoomOutHorizontally();
    void zoomInVertically();
    void zoomOutVertically();

    /** Sizes the editor for the zoom, keeping the point at the middle of the view there. */
    void updateEditorSize();

    /** The ticks the view shows. */
    juce::Range<int> getVisibleTickRange() const;

    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

private:
    void notifyListeners();

    NoteEditor editor;
    float horizontalZoom = 1.0f;
    float verticalZoom = 1.0f;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollableNoteEditor)
};

} // namespace vesk
