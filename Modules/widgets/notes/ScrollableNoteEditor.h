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
