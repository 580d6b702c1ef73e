#include "ScrollableNoteEditorTimeline.h"

namespace vesk
{

ScrollableNoteEditorTimeline::ScrollableNoteEditorTimeline (ScrollableNoteEditor& editorToFollow)
    : timeline (editorToFollow.getEditor()),
      followedEditor (&editorToFollow)
{
    addAndMakeVisible (timeline);
    followedEditor->addListener (this);
    setScrollBarsShown (false, false, false, false);
}

ScrollableNoteEditorTimeline::~ScrollableNoteEditorTimeline()
{
    followedEditor->removeListener (this);
}

void ScrollableNoteEditorTimeline::resized()
{
    juce::Viewport::resized();

    // Only the horizontal scroll moves the ruler: it keeps to the strip when the editor scrolls vertically.
    const auto& noteEditor = followedEditor->getEditor();
    timeline.setBounds (noteEditor.getX(), 0, noteEditor.getWidth(), juce::jmax (0, getHeight()));

    if (getViewedComponent() != nullptr)
        setViewPosition (followedEditor->getViewPosition());
}

void ScrollableNoteEditorTimeline::editorViewChanged (ScrollableNoteEditor&)
{
    resized();
}

} // namespace vesk
