/*
 * Checks StackBlurDropShadow by drawing outer and inner shadows of simple paths into transparent
 * images and reading back alpha. The expected profiles follow from the triangle kernel of the
 * stack blur: a pixel's alpha is 255 times the share of kernel weight inside the shape, scaled by
 * the colour's alpha. The helpers build blank images, draw with an optional clip and compare areas
 * pixel by pixel. The tests then check offset, spread, clamped radii, clipping, a colour given to
 * one call, and that clipped repaints match whole ones.
 */
#include "GuiTestSupport.h"
#include "widgets/shadow/StackBlurDropShadow.h"

#include <gtest/gtest.h>

using namespace kestrune::test;
using vesk::StackBlurDropShadow;

namespace
{
    const juce::Colour black = juce::Colours::black;

    juce::Path square (float x, float y, float size)
    {
        juce::Path p;
        p.addRectangle (x, y, size, size);
        return p;
    }

    // Cleared to transparent, so any non-zero alpha afterwards comes from the shadow.
    juce::Image blankImage (int width = 100, int height = 100)
    {
        return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    }

    int alphaAt (const juce::Image& image, int x, int y)
    {
        return pixelAt (image, x, y).getAlpha();
    }

    // Draws into the image, optionally clipped to a part of it first.
    template <typename Draw>
    juce::Image draw (Draw&& drawing, juce::Rectangle<int> clip = {}, juce::Image image = blankImage())
    {
        // The default image argument is evaluated on each call, so each draw without one gets its
        // own blank 100 x 100 image; an empty clip means no clipping.
        juce::Graphics g (image);
        if (! clip.isEmpty())
            g.reduceClipRegion (clip);
        drawing (g);
        return image;
    }

    bool isTransparent (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (alphaAt (image, x, y) != 0)
                    return false;

        return true;
    }

    // Equal colours, alpha within a tolerance; the first difference is reported.
    ::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int alphaTolerance = 0)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

                // withAlpha (1.0f) on both sides compares only the colour channels, so only alpha
                // gets the tolerance; a pixel whose colour differs fails whatever the tolerance.
                if (std::abs (p.getAlpha() - q.getAlpha()) > alphaTolerance || p.withAlpha (1.0f) != q.withAlpha (1.0f))
                    return ::testing::AssertionFailure() << "at " << x << ", " << y << ": " << p.toString() << " against " << q.toString();
            }

        return ::testing::AssertionSuccess();
    }
}

TEST (StackBlurDropShadow, OuterShadowIsTheBlurredSilhouette)
{
    const StackBlurDropShadow shadow (black, {}, 4, 0);
    const auto image = draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, square (40, 40, 20)); });
    saveTestImage (image);

    // Radius 4: weights 1..5..1 over 25. The edge pixel sees 15 of them inside, the one before it 10.
    struct Case { int x, alpha; };
    // More of the same sums: x = 36 keeps only weight 1, about 10; x = 43 loses the weight 1 at
    // 39, 24 of 25, so 244; from 44 the whole kernel is inside, so 255. Row 50 is 10 pixels inside
    // vertically, so the column pass leaves these values unchanged. 59 and 60 mirror 40 and 39.
    const Case profile[] = { { 34, 0 }, { 35, 0 }, { 36, 10 }, { 39, 102 }, { 40, 153 }, { 43, 244 }, { 44, 255 }, { 50, 255 },
                             { 59, 153 }, { 60, 102 }, { 64, 0 } };

    for (const auto& c : profile)
        EXPECT_NEAR (alphaAt (image, c.x, 50), c.alpha, 1) << "x " << c.x;

    // The square covers 40..59, so 40 - d and 59 + d lie equally far from its centre and must
    // match.
    for (int d = 0; d < 10; ++d)
        EXPECT_EQ (alphaAt (image, 40 - d, 50), alphaAt (image, 59 + d, 50)) << d;

    // The same profile runs vertically: y = 35 is five above the top edge, past the 4-pixel tail,
    // and y = 40 is the top edge pixel.
    EXPECT_EQ (alphaAt (image, 50, 35), 0);
    EXPECT_NEAR (alphaAt (image, 50, 40), 153, 1);
}

TEST (StackBlurDropShadow, OffsetMovesTheShadowAndTheColourSetsItsStrength)
{
    // Offset (6, -3) moves the square to x 46..65, y 37..56, and the half-alpha colour halves
    // every value.
    const StackBlurDropShadow shadow (black.withAlpha (0.5f), { 6, -3 }, 4, 0);
    const auto image = draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, square (40, 40, 20)); });

    EXPECT_NEAR (alphaAt (image, 46, 47), 77, 2) << "the edge: 153 of a half-strength colour";
    // Row 47 is 10 below the shifted top edge, so the vertical weight is whole. x = 56 is 10
    // inside the shifted square, giving 255 * 0.5 ≈ 128.
    EXPECT_NEAR (alphaAt (image, 56, 47), 128, 1);
    // x = 41 is five left of the shifted edge at 46, beyond the 4-pixel tail.
    EXPECT_EQ (alphaAt (image, 41, 47), 0);
}

TEST (StackBlurDropShadow, SpreadGrowsTheShapeAndItsTailIsNotCut)
{
    // Spread 10 on a 20-pixel square: a 30-pixel square about the same centre, blurred all round.
    const StackBlurDropShadow shadow (black, {}, 4, 10);
    const auto image = draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, square (40, 40, 20)); });
    saveTestImage (image);

    struct Case { int x, alpha; };
    // The grown square covers 35..64. Edge pixel 35 gives 153, and the tail 34..31 falls from 102
    // to 10, zero from 30. The right side mirrors this at 64..68.
    const Case profile[] = { { 29, 0 }, { 30, 0 }, { 31, 10 }, { 34, 102 }, { 35, 153 }, { 38, 244 }, { 39, 255 },
                             { 64, 153 }, { 65, 102 }, { 68, 10 }, { 69, 0 } };

    for (const auto& c : profile)
        EXPECT_NEAR (alphaAt (image, c.x, 50), c.alpha, 1) << "x " << c.x;

    // y = 31 is four above the grown top edge at 35, the tail's last pixel, so spread grows the
    // shape vertically too.
    EXPECT_NEAR (alphaAt (image, 50, 31), 10, 1);
}

TEST (StackBlurDropShadow, APartialRepaintDrawsTheSamePixelsAsAWholeOne)
{
    struct Case { const char* name; bool inner; int spread; juce::Point<int> offset; };
    // Each case draws the whole 200 x 100 image once, then redraws it under four clips and
    // compares only the clipped area, so any output that depends on the clip shows up as a
    // difference.
    const Case cases[] = {
        { "outer", false, 10, { 3, 2 } },
        { "outer, shrunk", false, -6, { 0, 0 } },
        { "inner", true, 4, { 2, 3 } },
    };

    // The square covers x 130..169, y 30..69, so the clip boundaries at x = 150 and y = 50 below
    // cut through it and its shadow.
    const auto shape = square (130, 30, 40);

    for (const auto& c : cases)
    {
        const StackBlurDropShadow shadow (black, c.offset, 3, c.spread);
        const auto drawShadow = [&] (juce::Graphics& g)
        {
            if (c.inner)
                shadow.drawInnerShadow (g, shape);
            else
                shadow.drawOuterShadow (g, shape);
        };

        const auto whole = draw (drawShadow, {}, blankImage (200, 100));
        // A blank whole image would match any blank part, so the comparison below would prove
        // nothing without this.
        EXPECT_FALSE (isTransparent (whole)) << c.name;

        // Edges falling exactly on half pixels may round one way or the other: a step of 2 in 255 at most.
        for (const auto& part : { juce::Rectangle<int> (0, 0, 150, 100), { 150, 0, 50, 100 }, { 0, 0, 200, 50 }, { 140, 40, 7, 9 } })
            EXPECT_TRUE (samePixels (whole, draw (drawShadow, part, blankImage (200, 100)), part, 2)) << c.name << ", part " << part.toString();
    }
}

TEST (StackBlurDropShadow, InnerShadowIsCentredOnTheShapeWhereverItLies)
{
    // Outline scaled by 0.9 about the shape's centre, stroked 9 wide, kept inside the shape: symmetric left and right.
    for (auto left : { 10, 100, 150 })
    {
        // The same shadow at three positions, the last ending near the image's right edge, so the
        // result must not depend on where the shape lies.
        const StackBlurDropShadow shadow (black, {}, 3, 4);
        const auto image = draw ([&] (juce::Graphics& g) { shadow.drawInnerShadow (g, square ((float) left, 40, 40)); }, {},
                                 blankImage (200, 120));
        if (left == 100)
            saveTestImage (image);

        // The square covers left..left+39, so left + d and left + 39 - d mirror each other about
        // its centre; ASSERT stops at the first mismatch.
        for (int d = 0; d < 20; ++d)
            ASSERT_EQ (alphaAt (image, left + d, 60), alphaAt (image, left + 39 - d, 60)) << "shape at " << left << ", " << d;

        // Strong near the rim, absent at the centre, and nothing to the left of the shape.
        EXPECT_GT (alphaAt (image, left + 3, 60), 200) << left;
        EXPECT_EQ (alphaAt (image, left + 20, 60), 0) << left;
        EXPECT_EQ (alphaAt (image, left - 1, 60), 0) << "nothing outside the shape";
    }
}

TEST (StackBlurDropShadow, InnerShadowWithoutSpreadIsABlurredOutlineInside)
{
    // The square covers 20..79. With radius 3 and no spread, alpha falls from the rim at 20 to
    // zero by 24, and the middle stays clear.
    const StackBlurDropShadow shadow (black, {}, 3, 0);
    const auto image = draw ([&] (juce::Graphics& g) { shadow.drawInnerShadow (g, square (20, 20, 60)); });

    EXPECT_EQ (alphaAt (image, 19, 50), 0);
    EXPECT_GT (alphaAt (image, 20, 50), alphaAt (image, 21, 50));
    EXPECT_GT (alphaAt (image, 21, 50), alphaAt (image, 22, 50));
    EXPECT_GT (alphaAt (image, 22, 50), 0);
    EXPECT_EQ (alphaAt (image, 24, 50), 0);
    EXPECT_EQ (alphaAt (image, 50, 50), 0);
}

TEST (StackBlurDropShadow, RadiiZeroAndOneDrawLikeTwoWithTheWholeTail)
{
    // Radii 0 and 1 are expected to draw exactly as radius 2, matching the clamping that the
    // StackBlur tests check for applyStackBlur.
    const auto withRadius = [] (int radius)
    {
        const StackBlurDropShadow shadow (black, { 2, 2 }, radius, 0);
        return draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, square (40, 40, 20)); });
    };

    // Offset (2, 2) puts the square at 42..61, so the tail of radius 2 ends at 40 and 39 stays
    // clear; row 52 is inside the shifted square.
    const auto two = withRadius (2);
    EXPECT_GT (alphaAt (two, 40, 52), 0) << "the tail reaches two pixels beyond the offset shape's edge";
    EXPECT_EQ (alphaAt (two, 39, 52), 0);
    EXPECT_TRUE (samePixels (withRadius (0), two, two.getBounds()));
    EXPECT_TRUE (samePixels (withRadius (1), two, two.getBounds()));

    const auto big = [] (int radius)
    {
        const StackBlurDropShadow shadow (black, {}, radius, 0);
        return draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, square (40, 40, 20)); });
    };
    // Radius 300 is expected to clamp to 254, the largest, so both images match.
    EXPECT_TRUE (samePixels (big (300), big (254), big (254).getBounds()));
}

TEST (StackBlurDropShadow, ShapesWithoutWidthOrHeightDrawNothing)
{
    // Each path is one straight line, so its bounds have zero width or height. Neither spread nor
    // offset may turn that into a shadow, and an empty path draws nothing either.
    juce::Path horizontal, vertical;
    horizontal.startNewSubPath (10, 50);
    horizontal.lineTo (90, 50);
    vertical.startNewSubPath (50, 10);
    vertical.lineTo (50, 90);

    for (const auto* path : { &horizontal, &vertical })
        for (auto spread : { 0, 5 })
        {
            const StackBlurDropShadow shadow (black, { 3, 3 }, 4, spread);
            EXPECT_TRUE (isTransparent (draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, *path); })));
            EXPECT_TRUE (isTransparent (draw ([&] (juce::Graphics& g) { shadow.drawInnerShadow (g, *path); })));
        }

    const StackBlurDropShadow shadow (black, {}, 4, 3);
    EXPECT_TRUE (isTransparent (draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, juce::Path()); })));
}

TEST (StackBlurDropShadow, OnlyTheTailThatReachesTheClipIsDrawn)
{
    const StackBlurDropShadow shadow (black, {}, 4, 0);
    const auto shape = square (0, 0, 20);

    // The tail ends 4 pixels past the edge at 20.
    const auto reaching = draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, shape); }, { 22, 0, 78, 100 });
    // The square covers 0..19, so 20..23 carry the tail, from 102 down to about 10. With the clip
    // starting at 22, pixels 22 and 23 are drawn, 24 is past the tail, and 21 lies outside the
    // clip.
    EXPECT_GT (alphaAt (reaching, 22, 10), 0);
    EXPECT_GT (alphaAt (reaching, 23, 10), 0);
    EXPECT_EQ (alphaAt (reaching, 24, 10), 0);
    EXPECT_EQ (alphaAt (reaching, 21, 10), 0) << "outside the clip";

    // Each clip lies wholly beyond the tail: from x = 24, from (30, 30), or rows 26..27, below the
    // bottom tail ending at 23.
    for (auto clip : { juce::Rectangle<int> (24, 0, 76, 100), { 30, 30, 70, 70 }, { 0, 26, 100, 2 } })
        EXPECT_TRUE (isTransparent (draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, shape); }, clip))) << clip.toString();
}

TEST (StackBlurDropShadow, AColourGivenToOneCallIsUsedForThatCallOnly)
{
    const StackBlurDropShadow shadow (black, {}, 4, 0);
    // (50, 50) is 10 pixels inside the square, beyond the kernel's reach of 4, so it takes the
    // given colour at full alpha.
    const auto image = draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, square (40, 40, 20), juce::Colours::red); });
    EXPECT_EQ (pixelAt (image, 50, 50), juce::Colours::red);
    EXPECT_EQ (shadow.getColour(), black);

    // Drawing again without a colour uses the one set at construction, so the red did not stick.
    const auto again = draw ([&] (juce::Graphics& g) { shadow.drawOuterShadow (g, square (40, 40, 20)); });
    EXPECT_EQ (pixelAt (again, 50, 50), black);

    const auto inner = draw ([&] (juce::Graphics& g) { shadow.drawInnerShadow (g, square (20, 20, 60), juce::Colours::blue); });
    // (20, 50) is on the square's rim, where alpha is partial, so only the colour is compared.
    EXPECT_EQ (pixelAt (inner, 20, 50).withAlpha (1.0f), juce::Colours::blue);
}

TEST (StackBlurDropShadow, ShadowedShapesOnAPanelLookSoft)
{
    // For a person to look at: raised shapes with drop shadows, a sunken one with an inner shadow.
    auto image = juce::Image (juce::Image::RGB, 320, 160, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const auto panel = juce::Colour (0xffe4e0d8);
    const auto face = juce::Colour (0xfff7f4ee);
    g.fillAll (panel);

    juce::Path card, knob, well;
    card.addRoundedRectangle (30.0f, 30.0f, 90.0f, 90.0f, 10.0f);
    knob.addEllipse (150.0f, 40.0f, 70.0f, 70.0f);
    well.addRoundedRectangle (245.0f, 30.0f, 50.0f, 100.0f, 8.0f);

    // Each shadow is drawn before its shape is filled, so only the part outside the shape stays
    // visible, pushed down and right by offset (3, 5).
    const StackBlurDropShadow raised (juce::Colours::black.withAlpha (0.45f), { 3, 5 }, 9, 2);
    for (const auto* shape : { &card, &knob })
    {
        raised.drawOuterShadow (g, *shape);
        g.setColour (face);
        g.fillPath (*shape);
    }

    g.setColour (panel.darker (0.1f));
    g.fillPath (well);
    const StackBlurDropShadow sunken (juce::Colours::black.withAlpha (0.6f), { 2, 3 }, 5, 3);
    // The inner shadow is drawn after the well's fill, so it darkens that fill; the last check
    // expects the top-left rim to come out darker than the lower part.
    sunken.drawInnerShadow (g, well);

    saveTestImage (image);

    EXPECT_EQ (image.getPixelAt (75, 75), face);
    EXPECT_EQ (image.getPixelAt (5, 5), panel);
    // y = 123 is just below the card's bottom edge at 120, within reach of the shadow's offset and
    // blur.
    const auto belowCard = image.getPixelAt (80, 123);
    EXPECT_LT (belowCard.getBrightness(), panel.getBrightness()) << "shadow under the card";
    EXPECT_LT (image.getPixelAt (248, 40).getBrightness(), image.getPixelAt (270, 110).getBrightness()) << "the well is darker near its top-left rim";
}
