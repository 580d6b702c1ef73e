/*
 * Paints the ruler by walking quarter notes of 960 ticks from just left of the clip region up to
 * its right edge or the sequence's end. Each quarter gets a one-pixel mark in the lowest quarter
 * of the height and a "bar.beat" label, with four quarters (3840 ticks) to a bar.
 */
#include "NoteEditorTimeline.h"

#include <cmath>

namespace vesk
{

NoteEditorTimeline::NoteEditorTimeline (NoteEditor& editorToLabel) : editor (&editorToLabel) {}
NoteEditorTimeline::~NoteEditorTimeline() = default;

void NoteEditorTimeline::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);

    const auto endTime = editor->getSequence().getEndTime();

    if (! (endTime > 0))
        return;

    const auto height = getHeight();
    // Pixels for one quarter: a 1920-pixel ruler over a 3840-tick sequence gives 1920 / 3840 * 960
    // = 480.
    const auto pixelsPerQuarter = (float) getWidth() / (float) endTime * 960.0f;

    if (! (pixelsPerQuarter > 0.0f))
        return;

    const auto clip = g.getClipBounds();
    // Starting one quarter left of the clip still draws a label that begins left of it but reaches
    // into it.
    auto quarter = juce::jmax ((juce::int64) 0, (juce::int64) ((float) clip.getX() / pixelsPerQuarter) - 1);

    for (;;)
    {
        const auto t = (float) quarter * 960.0f;

        if (! (t < (float) endTime))
            break;

        const auto x = juce::roundToInt (t / 960.0f * pixelsPerQuarter);

        if (x > clip.getRight())
            break;

        g.fillRect (x, 3 * (height / 4), 1, height / 4);

        const auto tick = (juce::int64) t;
        const auto bar = tick / 3840 + 1;
        // Tick 4800 gives bar 4800 / 3840 + 1 = 2 and beat 960 / 960 + 1 = 2, drawn as "2.2".
        const auto beat = (int) ((float) (tick % 3840) / 960.0f) + 1;
        g.drawText (juce::String (bar) + "." + juce::String (beat),
                    juce::Rectangle<int> (x + 3, 0, (int) pixelsPerQuarter - 3, height),
                    juce::Justification::left, true);

        // Quarters closer than a pixel only mark the same column again: go on from the next one.
        quarter = juce::jmax (quarter + 1, (juce::int64) std::ceil (((float) x + 0.5f) / pixelsPerQuarter));
    }
}

} // namespace vesk
