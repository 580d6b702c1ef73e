/*
 * Renders MidiSequenceThumbnail at 416 × 230 and checks its pixels. The picture has a one-pixel
 * white frame, a key column on the left and a notes area 384 pixels wide. Each note number from 0
 * at the bottom to 75 at the top gets its own 3-pixel row. Notes are scaled from ticks to pixels
 * by the sequence's end time, with bar and beat lines over the rows. An empty sequence shows red
 * text in the middle.
 */
#include "NoteTestHelpers.h"

#include "widgets/notes/MidiSequenceThumbnail.h"

using namespace kestrune::test;
using namespace vesk::test;

namespace
{
    // The palette the thumbnail is expected to paint; most checks compare pixels with it exactly.
    const juce::Colour background (0xff1c1c1c), stripe (0xff292929), noteBlue (0xff3470b7);
    const juce::Colour beatLine (0xff323236), barLine (0xff949494);

    /** 416 x 230: a 414 x 228 picture at (1, 1), rows 3 pixels high, the notes' area 384 pixels wide. */
    struct ThumbnailTest : ::testing::Test
    {
        ThumbnailTest() { thumbnail.setSize (416, 230); }

        /** Component y of the middle of a row's band. */
        static int yOf (int row) { return 1 + 228 - (row + 1) * 3 + 1; }

        // The thresholds are loose, so anti-aliased edges of red text still count.
        static bool isRed (juce::Colour c) { return c.getRed() > 180 && c.getGreen() < 60 && c.getBlue() < 60; }

        bool hasRedIn (const juce::Image& image, juce::Rectangle<int> area) const
        {
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (isRed (pixelAt (image, x, y)))
                        return true;

            return false;
        }

        vesk::MidiSequenceThumbnail thumbnail;
    };
}

TEST_F (ThumbnailTest, DrawsKeysRowsNotesAndBeats)
{
    // 7680 ticks over 384 pixels: 20 ticks a pixel, a beat every 48 pixels from x 31 of the picture.
    thumbnail.setSequence (makeSequence ({ { 0, 960, 60, 127 }, { 960, 1920, 62, 1 }, { 4000, 4010, 64, 127 },
                                           { 0, 960, 0, 127 }, { 0, 960, 76, 127 } }, 7680));
    EXPECT_EQ (thumbnail.getSequenceEndTime(), 7680.0);

    const auto image = renderAndSave (thumbnail);

    EXPECT_EQ (pixelAt (image, 200, yOf (75)), background) << "a black key's row";
    EXPECT_EQ (pixelAt (image, 200, yOf (74)), stripe) << "a white key's row";
    EXPECT_EQ (pixelAt (image, 3, yOf (74)), juce::Colours::white) << "D";
    EXPECT_EQ (pixelAt (image, 3, yOf (73)), juce::Colours::black) << "C sharp";

    // A note at tick 0 starts at x 31 of the picture, where the first bar line lies over it.
    expectNear (pixelAt (image, 33, yOf (60)), noteBlue, 1);
    expectNear (pixelAt (image, 78, yOf (60)), noteBlue, 1);
    EXPECT_EQ (pixelAt (image, 31, yOf (60)), stripe);
    EXPECT_EQ (pixelAt (image, 81, yOf (60)), stripe);

    const auto quiet = pixelAt (image, 100, yOf (62));
    // Brightness scales with 0.5 + 0.5 · velocity / 127. Velocity 127 keeps the full colour,
    // velocity 1 gives about half, and the hue stays the same.
    EXPECT_NEAR (quiet.getBrightness(), noteBlue.getBrightness() * (0.5f + 0.5f / 127.0f), 0.01f);
    EXPECT_NEAR (quiet.getHue(), noteBlue.getHue(), 0.01f);

    // The 10-tick note at 4000 is one pixel wide, at 30 + 200 in the picture.
    expectNear (pixelAt (image, 231, yOf (64)), noteBlue, 1);
    EXPECT_EQ (pixelAt (image, 232, yOf (64)), stripe);

    // The lowest row lies wholly inside the picture, keys and notes alike.
    EXPECT_EQ (pixelAt (image, 3, 226), juce::Colours::white) << "C of row 0";
    expectNear (pixelAt (image, 50, 226), noteBlue, 1);
    expectNear (pixelAt (image, 50, 227), noteBlue, 1);

    // Beats are 960 ticks, 48 pixels, apart, and every 3840 ticks there is a bar line instead, so
    // x 32 and 223 hold bar lines.
    for (const auto& [x, colour] : { std::pair { 32, barLine }, { 79, beatLine }, { 127, beatLine }, { 175, beatLine },
                                    { 223, barLine }, { 271, beatLine }, { 367, beatLine } })
        EXPECT_EQ (pixelAt (image, x, 120), colour) << "x " << x;

    EXPECT_EQ (pixelAt (image, 100, 120), stripe) << "row 36";
    // The one-pixel frame lies on every edge of the component.
    EXPECT_EQ (pixelAt (image, 0, 100), juce::Colours::white);
    EXPECT_EQ (pixelAt (image, 415, 100), juce::Colours::white);
    EXPECT_EQ (pixelAt (image, 200, 0), juce::Colours::white);
    EXPECT_EQ (pixelAt (image, 200, 229), juce::Colours::white);
    EXPECT_FALSE (hasRedIn (image, { 150, 100, 120, 30 })) << "no \"No Sequence\"";
}

TEST_F (ThumbnailTest, AnEmptySequenceShowsKeysAndSaysSo)
{
    thumbnail.setSequence ({});
    const auto image = renderAndSave (thumbnail);

    EXPECT_EQ (pixelAt (image, 3, yOf (74)), juce::Colours::white);
    EXPECT_EQ (pixelAt (image, 200, yOf (74)), stripe);
    EXPECT_EQ (pixelAt (image, 32, yOf (75)), background) << "no beat lines";
    EXPECT_TRUE (hasRedIn (image, { 150, 100, 120, 30 })) << "\"No Sequence\" in the middle";
}

TEST_F (ThumbnailTest, APatternOfNothingButItsLengthDrawsItsBeats)
{
    vesk::NoteSequence sequence;
    // The end time alone sets the scale. 3840 ticks is a single bar, so only the first line is a
    // bar line and the rest are beat lines.
    sequence.setEndTime (3840);
    thumbnail.setSequence (sequence);
    const auto image = renderAndSave (thumbnail);

    // 3840 ticks over 384 pixels: beats at 31, 126, 222 and 318 of the picture.
    EXPECT_EQ (pixelAt (image, 32, 120), barLine);
    EXPECT_EQ (pixelAt (image, 127, 120), beatLine);
    EXPECT_EQ (pixelAt (image, 223, 120), beatLine);
    EXPECT_EQ (pixelAt (image, 319, 120), beatLine);
    EXPECT_FALSE (hasRedIn (image, { 150, 100, 120, 30 }));
}

TEST_F (ThumbnailTest, NotesItCannotPlaceAreLeftOut)
{
    vesk::NoteSequence unlinked;
    // A note-on with no matching note-off has no length to draw, so its row stays striped.
    unlinked.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    unlinked.setEndTime (3840);
    thumbnail.setSequence (unlinked);
    auto image = renderAndSave (thumbnail, "unlinked");
    EXPECT_EQ (pixelAt (image, 50, yOf (60)), stripe);

    vesk::NoteSequence atZero;
    atZero.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    atZero.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    // Even with the pair matched, an off at the same tick leaves zero length, which draws nothing,
    // not even one pixel.
    atZero.updateMatchedPairs();
    thumbnail.setSequence (atZero);
    image = renderAndSave (thumbnail, "no-length");
    EXPECT_EQ (pixelAt (image, 32, yOf (60)), stripe);

    // Sizes smaller than the frame and key column, down to zero, must render without failing;
    // nothing else is asserted here.
    for (const auto& [w, h] : { std::pair { 2, 2 }, { 1, 50 }, { 50, 1 }, { 0, 0 }, { 31, 100 } })
    {
        thumbnail.setSize (w, h);
        thumbnail.setSequence (makeSequence ({ { 0, 960, 60 } }));
        renderComponent (thumbnail);
    }
}
