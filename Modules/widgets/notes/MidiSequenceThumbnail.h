#pragma once

#include "widgets/sequencing/NoteSequence.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** A small piano-roll picture of a note pattern: a key strip with note names,
    shaded white-key rows, the notes as bars whose brightness follows their
    velocity, and beat and bar lines. The picture is rendered when the sequence is
    set or the component resized; paint only draws it. Its colours are fixed. */
class MidiSequenceThumbnail : public juce::Component
{
public:
    MidiSequenceThumbnail();
    ~MidiSequenceThumbnail() override;

    /** Notes are drawn through their note-off links: pairs must be matched. */
    void setSequence (NoteSequence newSequence);

    double getSequenceEndTime() const noexcept;

    void renderImage();

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int keyStripWidth = 30;

private:
    NoteSequence sequence;
    juce::Image image;
    int lowestNote = 0;
    int highestNote = 76;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSequenceThumbnail)
};

} // namespace vesk
