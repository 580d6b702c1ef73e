#pragma once

#include "NoteEditor.h"

namespace vesk
{

/** A ruler that labels every quarter note of a note editor's sequence "bar.beat",
    with a tick mark in its lowest quarter. It draws no background. */
class NoteEditorTimeline : public juce::Component
{
public:
    /** The editor is not owned and must outlive the ruler. */
    explicit NoteEditorTimeline (NoteEditor& editorToLabel);
    ~NoteEditorTimeline() override;

    void paint (juce::Graphics& g) override;

private:
    NoteEditor* editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteEditorTimeline)
};

} // namespace vesk
