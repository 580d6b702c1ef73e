/*
 * Renders a sequence as a small piano-roll picture into a cached image, which paint then draws
 * inside a one-pixel white outline. setSequence and resized both re-render, so paint never lays
 * anything out itself. Rendering goes in three passes over the same rows and pixel scale: the key
 * strip and row shading, then the notes as bars, then the beat and bar lines on top. An empty
 * sequence still gets its rows and keys, plus a "No Sequence" label drawn by paint.
 */
#include "MidiSequenceThumbnail.h"

#include "widgets/sequencing/NoteEvents.h"
#include "widgets/sequencing/TickConversion.h"

#include <cmath>

namespace vesk
{

namespace
{
    const juce::Colour backgroundColour (0xff1c1c1c);
    const juce::Colour whiteKeyRowColour (0xff292929);
    const juce::Colour noteColour (0xff3470b7);
    const juce::Colour beatLineColour (0xff323236);
    const juce::Colour barLineColour (0xff949494);
    const juce::Colour textColour (0xffff0000);

    constexpr int ticksPerBeat = 960;
    constexpr int ticksPerBar = 3840;

    /** A pixel count from a product in ticks, truncated, never below 1. */
    int atLeastOnePixel (double pixels) noexcept
    {
        // Truncating can give 0 for a note near tick 0 or a very short one; the floor of 1 keeps
        // every bar visible and shifts tick 0 one pixel right of the key strip.
        return juce::jmax (1, truncateTicks (pixels));
    }

    juce::Colour colourForVelocity (int velocity)
    {
        // Brightness runs from half the base colour's brightness at velocity 0 to the full
        // brightness at 127, capped at 1. For example, velocity 64 gives about 0.75 of it.
        const auto brightness = juce::jmin (1.0f, noteColour.getBrightness()
                                                      * ((float) velocity * (1.0f / 127.0f) * 0.5f + 0.5f));
        return juce::Colour::fromHSV (noteColour.getHue(), noteColour.getSaturation(), brightness, 1.0f);
    }
}

MidiSequenceThumbnail::MidiSequenceThumbnail() = default;
MidiSequenceThumbnail::~MidiSequenceThumbnail() = default;

void MidiSequenceThumbnail::setSequence (NoteSequence newSequence)
{
    sequence = std::move (newSequence);
    renderImage();
    repaint();
}

double MidiSequenceThumbnail::getSequenceEndTime() const noexcept
{
    return sequence.getEndTime();
}

void MidiSequenceThumbnail::resized()
{
    renderImage();
}

void MidiSequenceThumbnail::renderImage()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // A zero-sized component keeps whatever image it had, so a later non-zero size re-renders from
    // scratch.
    if (width == 0 || height == 0)
        return;

    // No room for a picture inside the outline.
    if (width <= 2 || height <= 2)
    {
        image = {};
        return;
    }

    const auto imageHeight = height - 2;
    const auto endTime = sequence.getEndTime();
    // Example: a height of 78 leaves an image 76 high, and with notes 0..76 that makes each row 1
    // pixel, so rowTop (0) is 75 and rowTop (75) is 0.
    const auto rowHeight = (float) imageHeight / (float) (highestNote - lowestNote);
    const auto rh = juce::jmax (1, (int) rowHeight);
    // Computed before the guard further down. An end time of 0 gives an infinite or NaN scale,
    // which that guard's negated comparisons reject.
    const auto pixelsPerTick = (double) ((float) (width - 2) - (float) keyStripWidth) / endTime;

    // Rows are counted up from the picture's own bottom edge.
    const auto rowTop = [&] (int note) { return imageHeight - juce::jmax (1, (int) ((float) (note - lowestNote + 1) * rowHeight)); };

    // The image is two pixels smaller in both directions, matching the outline that paint draws at
    // the component's edge.
    image = juce::Image (juce::Image::ARGB, width - 2, imageHeight, true);
    juce::Graphics g (image);
    g.fillAll (backgroundColour);
    g.setFont (juce::Font (juce::jlimit (1.0f, 12.0f, rowHeight)));

    for (int note = lowestNote; note < highestNote; ++note)
    {
        const auto y = rowTop (note);
        const auto isBlack = juce::MidiMessage::getMidiNoteName (note, true, false, 5).contains ("#");

        g.setColour (isBlack ? juce::Colours::black : juce::Colours::white);
        g.fillRect (1, y, keyStripWidth, rh);

        if (! isBlackKey (note))
        {
            g.setColour (whiteKeyRowColour);
            // The row shading starts at the strip's right edge and runs past the image's width,
            // where the image clips it.
            g.fillRect (keyStripWidth, y, width - keyStripWidth, rh);
        }

        g.setColour (textColour);
        g.drawText (juce::MidiMessage::getMidiNoteName (note, true, true, 5),
                    juce::Rectangle<int> (1, y, keyStripWidth, rh), juce::Justification::centred, true);
    }

    // Written as negated comparisons so that a NaN scale, as well as zero or negative ones, skips
    // the notes and beat lines.
    if (! (endTime > 0) || ! (pixelsPerTick > 0))
        return;

    for (auto* holder : sequence)
    {
        const auto& m = holder->message;

        // Only note-ons linked to a note-off are drawn. Unpaired note-ons, note-offs and all other
        // events are skipped.
        if (! m.isNoteOn() || holder->noteOffObject == nullptr)
            continue;

        const auto t = m.getTimeStamp();
        const auto u = holder->noteOffObject->message.getTimeStamp();

        g.setColour (colourForVelocity (m.getVelocity()));
        g.fillRect (keyStripWidth + atLeastOnePixel (t * pixelsPerTick), rowTop (m.getNoteNumber()),
                    atLeastOnePixel ((u - t) * pixelsPerTick), rh);
    }

    for (double beat = 0; beat < endTime;)
    {
        const auto column = atLeastOnePixel (beat * pixelsPerTick);

        if (column >= width)
            break;

        // A line is a bar line when its tick is a multiple of 3840, and a beat line otherwise.
        g.setColour (std::fmod (beat, (double) ticksPerBar) == 0 ? barLineColour : beatLineColour);
        g.drawVerticalLine (keyStripWidth + column, 0.0f, (float) height);

        // Beats closer than a pixel would only draw over one another: go on from the next column.
        const auto nextColumnBeat = std::ceil ((double) (column + 1) / pixelsPerTick / ticksPerBeat) * ticksPerBeat;
        // The step is always at least one beat. When beats are packed tighter than a pixel, it
        // jumps to the beat before the first beat past the next column. Example: at 0.0001 pixels
        // per tick, beat 0 lands on column 1, the next column's beat is ceil (2 / 0.0001 / 960) *
        // 960 = 20160, and the loop resumes at 19200.
        beat = juce::jmax (beat + ticksPerBeat, nextColumnBeat - ticksPerBeat);
    }
}

void MidiSequenceThumbnail::paint (juce::Graphics& g)
{
    // The image is invalid after a size of 2 pixels or less, or before any render, and then only
    // the outline shows.
    if (image.isValid())
        g.drawImageAt (image, 1, 1);

    const auto width = getWidth(), height = getHeight();
    g.setColour (juce::Colours::white);
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f), 1.0f);
    g.drawRect (0, 0, width, height, 1);

    // The label depends on the event count, so a sequence holding only non-note events does not
    // show it.
    if (sequence.getNumEvents() == 0)
    {
        g.setColour (textColour);
        g.drawText ("No Sequence", getLocalBounds(), juce::Justification::centred, true);
    }
}

} // namespace vesk
