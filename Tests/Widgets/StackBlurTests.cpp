/*
 * Checks the static blur of StackBlurDropShadow on single-channel images against referenceBlur, a
 * direct triangle-weighted sum with edge pixels repeated, run over rows and then columns. Both use
 * the same getMultiplier and getShift factors in place of a division, so the results must match
 * byte for byte. Other tests cover the factor table itself, clamping of radii to 2..254, flat
 * images, row padding and images of other formats.
 */
#include "widgets/shadow/StackBlurDropShadow.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using vesk::StackBlurDropShadow;

namespace
{
    using Pixels = std::vector<std::uint8_t>;

    // Pixels are given row-major with no padding; BitmapData maps each (x, y) to its place in the
    // image, whatever the stride.
    juce::Image makeImage (int width, int height, const Pixels& pixels)
    {
        juce::Image image (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                *data.getPixelPointer (x, y) = pixels[(size_t) (y * width + x)];

        return image;
    }

    Pixels readImage (const juce::Image& image)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        Pixels pixels;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                pixels.push_back (*data.getPixelPointer (x, y));

        return pixels;
    }

    // The blur written out plainly: every output is the triangle-weighted sum of the
    // 2r + 1 pixels around it, edge pixels repeated, scaled by the table's factors;
    // rows first, then columns of the rows' results.
    Pixels referenceBlur (Pixels pixels, int width, int height, int radius)
    {
        const auto r = StackBlurDropShadow::clampRadius (radius);
        const auto multiplier = (std::uint64_t) StackBlurDropShadow::getMultiplier (r);
        const auto shift = StackBlurDropShadow::getShift (r);

        // Each pass reads from a copy taken before it, so values already written in a line don't
        // feed into later ones. index maps (line, position) to a row-major offset, so the one
        // lambda serves both rows and columns.
        const auto pass = [&] (Pixels& p, int count, int lines, auto index)
        {
            const auto source = p;

            for (int line = 0; line < lines; ++line)
                for (int i = 0; i < count; ++i)
                {
                    std::uint64_t sum = 0;

                    // Weight r + 1 - |k| gives the triangle 1, 2, ..., r + 1, ..., 2, 1, whose
                    // total is (r + 1)^2. jlimit repeats the first or last pixel for positions off
                    // the line.
                    for (int k = -r; k <= r; ++k)
                        sum += (std::uint64_t) (r + 1 - std::abs (k)) * source[index (line, juce::jlimit (0, count - 1, i + k))];

                    // Multiply-then-shift stands in for dividing by (r + 1)^2. For the centre of 0
                    // 0 255 0 0 at radius 2: 3 * 255 = 765, 765 * 456 = 348840, and >> 12 gives
                    // 85.
                    p[index (line, i)] = (std::uint8_t) ((sum * multiplier) >> shift);
                }
        };

        pass (pixels, width, height, [width] (int row, int x) { return (size_t) (row * width + x); });
        pass (pixels, height, width, [width] (int column, int y) { return (size_t) (y * width + column); });
        return pixels;
    }

    Pixels randomPixels (int count, unsigned seed)
    {
        std::mt19937 random (seed);
        std::uniform_int_distribution<int> value (0, 255);
        Pixels pixels ((size_t) count);

        for (auto& p : pixels)
            p = (std::uint8_t) value (random);

        return pixels;
    }
}

TEST (StackBlur, FactorsDivideByTheKernelsWeightRoundedUp)
{
    struct Case { int radius, multiplier, shift; };
    const Case cases[] = { { 2, 456, 12 }, { 3, 512, 13 }, { 4, 328, 13 }, { 15, 512, 17 }, { 22, 496, 18 },
                           { 90, 507, 22 }, { 181, 507, 24 }, { 254, 259, 24 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (StackBlurDropShadow::getMultiplier (c.radius), c.multiplier) << c.radius;
        EXPECT_EQ (StackBlurDropShadow::getShift (c.radius), c.shift) << c.radius;
    }

    // Every entry: the smallest multiplier above 256 that does not divide short of (r + 1)^2.
    for (int r = 2; r <= 254; ++r)
    {
        // Radius 2: the weight is 9 and the scale 4096. 456 * 9 = 4104 reaches the scale and 455 *
        // 9 = 4095 does not, so 456 is the least multiplier that does.
        const auto weight = (std::uint64_t) ((r + 1) * (r + 1));
        const auto multiplier = (std::uint64_t) StackBlurDropShadow::getMultiplier (r);
        const auto scale = std::uint64_t (1) << StackBlurDropShadow::getShift (r);

        ASSERT_GE (multiplier * weight, scale) << r;
        ASSERT_LT ((multiplier - 1) * weight, scale) << r;
        // A multiplier above 256 means weight < scale / 256. For a flat level v ≤ 255, v * weight
        // * multiplier then lies in [v * scale, v * scale + scale), so the shift returns v
        // exactly, which the flat-image test relies on.
        ASSERT_GT (multiplier, 256u) << r;
        ASSERT_LE (multiplier, 512u) << r;
    }
}

TEST (StackBlur, ASinglePointSpreadsIntoATriangle)
{
    auto image = makeImage (5, 1, { 0, 0, 255, 0, 0 });
    StackBlurDropShadow::applyStackBlur (image, 2);
    // The edge value 28 comes from the 255 two places away at weight 1: 255 * 456 >> 12. The
    // column pass on a one-row image sees each value nine times, and 9 * 456 = 4104 just exceeds
    // 4096, so the row results come through unchanged. The one-column image runs the same numbers
    // in the other order.
    EXPECT_EQ (readImage (image), (Pixels { 28, 56, 85, 56, 28 }));

    auto column = makeImage (1, 5, { 0, 0, 255, 0, 0 });
    StackBlurDropShadow::applyStackBlur (column, 2);
    EXPECT_EQ (readImage (column), (Pixels { 28, 56, 85, 56, 28 }));
}

TEST (StackBlur, MatchesThePlainWeightedSumOnSmallImagesOfOddAndEvenSizes)
{
    // Sizes include 1 x 1 and sides far shorter than the radius, so clamped edge reads dominate.
    // Each case takes its own seed, so each gets its own pixels.
    const int sizes[][2] = { { 1, 1 }, { 1, 7 }, { 3, 3 }, { 5, 2 }, { 7, 5 }, { 13, 9 }, { 4, 4 }, { 33, 17 } };
    const int radii[] = { 2, 3, 5, 8, 31, 254 };
    unsigned seed = 1;

    for (const auto& size : sizes)
        for (auto radius : radii)
        {
            const auto w = size[0], h = size[1];
            const auto pixels = randomPixels (w * h, seed++);
            auto image = makeImage (w, h, pixels);
            StackBlurDropShadow::applyStackBlur (image, radius);
            ASSERT_EQ (readImage (image), referenceBlur (pixels, w, h, radius)) << w << " x " << h << ", radius " << radius;
        }
}

TEST (StackBlur, RadiiOutsideTwoToTwoHundredFiftyFourAreClamped)
{
    const auto pixels = randomPixels (31 * 9, 99);

    const auto blurred = [&] (int radius)
    {
        auto image = makeImage (31, 9, pixels);
        StackBlurDropShadow::applyStackBlur (image, radius);
        return readImage (image);
    };

    // Radii below 2, negative included, are expected to act as 2, and those above 254 as 254. The
    // last check shows that radius 3 differs, so these equalities are not trivially true.
    EXPECT_EQ (blurred (0), blurred (2));
    EXPECT_EQ (blurred (1), blurred (2));
    EXPECT_EQ (blurred (-5), blurred (2));
    EXPECT_EQ (blurred (300), blurred (254));
    EXPECT_NE (blurred (3), blurred (2));
}

TEST (StackBlur, AFlatImageStaysFlatAtEveryRadius)
{
    for (auto level : { 0, 1, 128, 254, 255 })
        for (int radius = 2; radius <= 254; radius += 9)
        {
            auto image = makeImage (6, 3, Pixels (18, (std::uint8_t) level));
            StackBlurDropShadow::applyStackBlur (image, radius);
            ASSERT_EQ (readImage (image), Pixels (18, (std::uint8_t) level)) << "level " << level << ", radius " << radius;
        }
}

TEST (StackBlur, RowsAreSteppedByTheLineStrideAndThePaddingIsLeftAlone)
{
    const int width = 5, height = 4;
    const auto pixels = randomPixels (width * height, 5);
    auto image = makeImage (width, height, pixels);

    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        // Single-channel rows of width 5 take 8 bytes each. The three spare bytes per row are set
        // to 0xab, so a blur that read or wrote them would show up in the result or in the check
        // below.
        ASSERT_EQ (data.lineStride, 8) << "one-channel rows are padded to four bytes";

        for (int y = 0; y < height; ++y)
            for (int x = width; x < data.lineStride; ++x)
                data.getLinePointer (y)[x] = 0xab;
    }

    StackBlurDropShadow::applyStackBlur (image, 3);
    EXPECT_EQ (readImage (image), referenceBlur (pixels, width, height, 3));

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
        for (int x = width; x < data.lineStride; ++x)
            EXPECT_EQ (data.getLinePointer (y)[x], 0xab) << x << ", " << y;
}

TEST (StackBlur, ImagesOfOtherFormatsAreLeftAlone)
{
    // An ARGB image is not blurred: the white pixel keeps its value and its neighbour stays clear.
    juce::Image argb (juce::Image::ARGB, 8, 8, true);
    argb.setPixelAt (4, 4, juce::Colours::white);
    StackBlurDropShadow::applyStackBlur (argb, 3);
    EXPECT_EQ (argb.getPixelAt (4, 4), juce::Colours::white);
    EXPECT_EQ (argb.getPixelAt (3, 4), juce::Colour());

    // An invalid image only has to be accepted; there is nothing to read back.
    juce::Image invalid;
    StackBlurDropShadow::applyStackBlur (invalid, 3);
}
