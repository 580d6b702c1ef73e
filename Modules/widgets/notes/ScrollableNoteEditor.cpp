/*
 * Zooms a note editor inside a viewport by sizing it to the viewport's size times a zoom for each
 * direction, capped at largestEditorSize. After each resize the view is centred on the same point
 * again. Zooming in checks the doubled size first; zooming out halves freely, and updateEditorSize
 * raises the zoom back to at least 1. Every resize, zoom or scroll ends in notifyListeners.
 */
#include "ScrollableNoteEditor.h"

namespace vesk
{

namespace
{
    /** The size times the zoom, truncated, and never beyond what the renderer draws. */
    int zoomedSize (int size, float zoom) noexcept
    {
        if (size <= 0)
            return size;

        // The jmax keeps the editor at least the viewport's size: 800 pixels at zoom 8 gives 6400,
        // and at a huge zoom the cap of 4194304.
        return juce::jmax (size, (int) juce::jmin ((float) size * zoom, (float) ScrollableNoteEditor::largestEditorSize));
    }

    /** Whether the zoom doubled still gives a size the renderer draws. */
    bool canDouble (int size, float zoom) noexcept
    {
        // An empty viewport counts as one pixel, so the check still has a size to double.
        return (float) juce::jmax (1, size) * zoom * 2.0f <= (float) ScrollableNoteEditor::largestEditorSize;
    }
}

ScrollableNoteEditor::ScrollableNoteEditor()
{
    setViewedComponent (&editor, false);
    getHorizontalScrollBar().setAutoHide (false);
    getVerticalScrollBar().setAutoHide (false);
}

ScrollableNoteEditor::~ScrollableNoteEditor()
{
    setViewedComponent (nullptr, false);
}

void ScrollableNoteEditor::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void ScrollableNoteEditor::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void ScrollableNoteEditor::zoomInHorizontally()
{
    if (! canDouble (getWidth(), horizontalZoom))
        return;

    horizontalZoom *= 2.0f;
    updateEditorSize();
}

void ScrollableNoteEditor::zoomOutHorizontally()
{
    // Halving below 1 is undone by the clamp in updateEditorSize.
    horizontalZoom *= 0.5f;
    updateEditorSize();
}

void ScrollableNoteEditor::zoomInVertically()
{
    if (! canDouble (getHeight(), verticalZoom))
        return;

    verticalZoom *= 2.0f;
    updateEditorSize();
}

void ScrollableNoteEditor::zoomOutVertically()
{
    verticalZoom *= 0.5f;
    updateEditorSize();
}

void ScrollableNoteEditor::updateEditorSize()
{
    horizontalZoom = juce::jmax (1.0f, horizontalZoom);
    verticalZoom = juce::jmax (1.0f, verticalZoom);

    const auto area = getViewArea();
    float centreX = 0, centreY = 0;

    // The view's centre is kept as a fraction of the editor's size; an editor not yet sized leaves
    // the fractions at 0, the top-left.
    if (editor.getWidth() > 0 && editor.getHeight() > 0)
    {
        centreX = (float) (area.getX() + area.getWidth() / 2) / (float) editor.getWidth();
        centreY = (float) (area.getY() + area.getHeight() / 2) / (float) editor.getHeight();
    }

    const auto thickness = getScrollBarThickness();
    // The scroll bars never hide, so their thickness comes off both sizes and at zoom 1 the editor
    // fits beside them.
    const auto width = juce::jmax (0, zoomedSize (getWidth(), horizontalZoom) - thickness);
    const auto height = juce::jmax (0, zoomedSize (getHeight(), verticalZoom) - thickness);
    editor.setBounds (0, 0, width, height);

    // Puts the same fraction back at the middle of the view: a view centred at 0.4 of a 2000-pixel
    // editor stays centred at x 1600 of a 4000-pixel one.
    setViewPosition ((int) ((float) width * centreX) - getViewWidth() / 2,
                     (int) ((float) height * centreY) - getViewHeight() / 2);

    notifyListeners();
}

juce::Range<int> ScrollableNoteEditor::getVisibleTickRange() const
{
    const auto editorWidth = editor.getWidth();

    if (editorWidth <= 0)
        return {};

    const auto area = getViewArea();
    // Ticks map linearly onto the editor's width, from 0 at its left edge to the sequence's end
    // time at its right.
    const auto ticksPerPixel = editor.getSequence().getEndTime() / (double) editorWidth;
    return { juce::roundToInt ((double) area.getX() * ticksPerPixel),
             juce::roundToInt ((double) area.getRight() * ticksPerPixel) };
}

void ScrollableNoteEditor::resized()
{
    juce::Viewport::resized();
    updateEditorSize();
    notifyListeners();
}

void ScrollableNoteEditor::visibleAreaChanged (const juce::Rectangle<int>&)
{
    notifyListeners();
}

void ScrollableNoteEditor::notifyListeners()
{
    listeners.call ([this] (Listener& l) { l.editorViewChanged (*this); });
}

} // namespace vesk
