#pragma once

#include "NoteEditorTimeline.h"
#include "ScrollableNoteEditor.h"

namespace vesk
{

/** A strip above a scrollable note editor that holds a ruler of its note editor and
    keeps it aligned with the editor whenever the editor is resized, zoomed or
    scrolled sideways. The ruler stays at the top of the strip. */
class ScrollableNoteEditorTimeline : public juce::Viewport,
                                     public ScrollableNoteEditor::Listener
{
public:
    /** The followed editor is not owned and must outlive the strip. */
    explicit ScrollableNoteEditorTimeline (ScrollableNoteEditor& editorToFollow);
    ~ScrollableNoteEditorTimeline() override;

    void resized() override;
    void editorViewChanged (ScrollableNoteEditor& changed) override;

private:
    NoteEditorTimeline timeline;
    ScrollableNoteEditor* followedEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollableNoteEditorTimeline)
};

} // namespace vesk
