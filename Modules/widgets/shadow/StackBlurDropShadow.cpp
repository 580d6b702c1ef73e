#include "StackBlurDropShadow.h"

#include <array>
#include <cstdint>

namespace vesk
{

namespace
{
    // Indexed by radius: multipliers[r] / 2^shifts[r] is 1 / (r + 1)^2, rounded up.
    constexpr std::uint16_t multipliers[] = {
        512, 512, 456, 512, 328, 456, 335, 512, 405, 328, 271, 456, 388, 335, 292, 512,
        454, 405, 364, 328, 298, 271, 496, 456, 420, 388, 360, 335, 312, 292, 273, 512,
        482, 454, 428, 405, 383, 364, 345, 328, 312, 298, 284, 271, 259, 496, 475, 456,
        437, 420, 404, 388, 374, 360, 347, 335, 323, 312, 302, 292, 282, 273, 265, 512,
        497, 482, 468, 454, 441, 428, 417, 405, 394, 383, 373, 364, 354, 345, 337, 328,
        320, 312, 305, 298, 291, 284, 278, 271, 265, 259, 507, 496, 485, 475, 465, 456,
        446, 437, 428, 420, 412, 404, 396, 388, 381, 374, 367, 360, 354, 347, 341, 335,
        329, 323, 318, 312, 307, 302, 297, 292, 287, 282, 278, 273, 269, 265, 261, 512,
        505, 497, 489, 482, 475, 468, 461, 454, 447, 441, 435, 428, 422, 417, 411, 405,
        399, 394, 389, 383, 378, 373, 368, 364, 359, 354, 350, 345, 341, 337, 332, 328,
        324, 320, 316, 312, 309, 305, 301, 298, 294, 291, 287, 284, 281, 278, 274, 271,
        268, 265, 262, 259, 257, 507, 501, 496, 491, 485, 480, 475, 470, 465, 460, 456,
        451, 446, 442, 437, 433, 428, 424, 420, 416, 412, 408, 404, 400, 396, 392, 388,
        385, 381, 377, 374, 370, 367, 363, 360, 357, 354, 350, 347, 344, 341, 338, 335,
        332, 329, 326, 323, 320, 318, 315, 312, 310, 307, 304, 302, 299, 297, 294, 292,
        289, 287, 285, 282, 280, 278, 275, 273, 271, 269, 267, 265, 263, 261, 259
    };

    constexpr std::uint8_t shifts[] = {
          9,  11,  12,  13,  13,  14,  14,  15,  15,  15,  15,  16,  16,  16,  16,  17,
         17,  17,  17,  17,  17,  17,  18,  18,  18,  18,  18,  18,  18,  18,  18,  19,
         19,  19,  19,  19,  19,  19,  19,  19,  19,  19,  19,  19,  19,  20,  20,  20,
         20,  20,  20,  20,  20,  20,  20,  20,  20,  20,  20,  20,  20,  20,  20,  21,
         21,  21,  21,  21,  21,  21,  21,  21,  21,  21,  21,  21,  21,  21,  21,  21,
         21,  21,  21,  21,  21,  21,  21,  21,  21,  21,  22,  22,  22,  22,  22,  22,
         22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,
         22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  22,  23,
         23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,
         23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,
         23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,  23,
         23,  23,  23,  23,  23,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,
         24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,
         24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,
         24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,
         24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24,  24
    };

    // One row or column in place: each output is the triangle-weighted mean of the
    // 2r + 1 pixels around it, pixels beyond the ends repeating the end pixel. The
    // stack holds the window's pixels, so reads run ahead of writes.
    void blurLine (std::uint8_t* first, std::ptrdiff_t step, int count, int r, std::uint8_t* stack) noexcept
    {
        const auto multiplier = (std::uint64_t) multipliers[r];
        const auto shift = shifts[r];
        const auto div = 2 * r + 1;
        const auto last = count - 1;
        const auto pixel = [first, step] (int i) { return first[i * step]; };

        std::uint32_t sum = 0, sumIn = 0, sumOut = 0;

        for (int i = 0; i <= r; ++i)
        {
            stack[i] = pixel (0);
            sum += pixel (0) * (std::uint32_t) (i + 1);
            sumOut += pixel (0);
        }

        for (int i = 1; i <= r; ++i)
        {
            const auto value = pixel (juce::jmin (i, last));
            stack[i + r] = value;
            sum += value * (std::uint32_t) (r + 1 - i);
            sumIn += value;
        }

        auto stackPointer = r;
        auto readIndex = juce::jmin (r, last);

        for (int x = 0; x < count; ++x)
        {
            first[x * step] = (std::uint8_t) ((sum * multiplier) >> shift);
            sum -= sumOut;

            auto stackStart = stackPointer + div - r;
            if (stackStart >= div)
                stackStart -= div;

            sumOut -= stack[stackStart];

            if (readIndex < last)
                ++readIndex;

            stack[stackStart] = pixel (readIndex);
            sumIn += stack[stackStart];
            sum += sumIn;

            if (++stackPointer >= div)
                stackPointer = 0;

            sumOut += stack[stackPointer];
            sumIn -= stack[stackPointer];
        }
    }

    // 1 on an axis where the shape has no extent, where the ratio would be 0 / 0.
    float scaleFor (int extent, int spread, bool inner)
    {
        if (extent == 0)
            return 1.0f;

        const auto ratio = (float) spread / (float) extent;
        return inner ? 1.0f - ratio : 1.0f + ratio;
    }
}

StackBlurDropShadow::StackBlurDropShadow (juce::Colour colourToUse, juce::Point<int> shadowOffset, int blurRadius, int shadowSpread)
    : colour (colourToUse), offset (shadowOffset), radius (blurRadius), spread (shadowSpread)
{
}

int StackBlurDropShadow::getMultiplier (int r) noexcept
{
    return multipliers[clampRadius (r)];
}

int StackBlurDropShadow::getShift (int r) noexcept
{
    return shifts[clampRadius (r)];
}

void StackBlurDropShadow::applyStackBlur (juce::Image& image, int blurRadius)
{
    if (! image.isValid() || image.getFormat() != juce::Image::SingleChannel)
        return;

    const auto r = clampRadius (blurRadius);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    std::array<std::uint8_t, 2 * maxRadius + 1> stack;

    // Rows are padded: step between them by the line stride, never by the width.
    for (int y = 0; y < pixels.height; ++y)
        blurLine (pixels.getLinePointer (y), pixels.pixelStride, pixels.width, r, stack.data());

    for (int x = 0; x < pixels.width; ++x)
        blurLine (pixels.getPixelPointer (x, 0), pixels.lineStride, pixels.height, r, stack.data());
}

std::optional<StackBlurDropShadow::RenderedShadow> StackBlurDropShadow::renderShadow (juce::Graphics& g, const juce::Path& shape,
                                                                                      bool inner) const
{
    const auto margin = clampRadius (radius) + 1;
    const auto bounds = shape.getBounds().getSmallestIntegerContainer();

    // The grown outer shape reaches up to the spread beyond the bounds on each side.
    const auto grow = inner ? 0 : juce::jmax (0, spread);
    const auto reach = margin + grow;
    const juce::Rectangle<int> shadowArea (bounds.getX() + offset.x - reach, bounds.getY() + offset.y - reach,
                                           juce::jmax (0, bounds.getWidth() + 2 * reach),
                                           juce::jmax (0, bounds.getHeight() + 2 * reach));

    const auto area = shadowArea.getIntersection (g.getClipBounds().expanded (margin));

    if (area.getWidth() < 3 || area.getHeight() < 3)
        return std::nullopt;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::NativeImageType());

    {
        juce::Graphics maskGraphics (mask);
        maskGraphics.setColour (juce::Colours::white);

        // Scaled about the shape's own centre (the centre of the whole, unclipped shadow
        // area before the offset), then moved into the mask: the clip changes only the
        // final whole-pixel move, so partial repaints place the shape alike.
        const auto centre = bounds.toFloat().getCentre();
        const auto transform = juce::AffineTransform::scale (scaleFor (bounds.getWidth(), spread, inner),
                                                             scaleFor (bounds.getHeight(), spread, inner),
                                                             centre.x, centre.y)
                                   .translated ((float) (offset.x - area.getX()), (float) (offset.y - area.getY()));

        if (inner)
            maskGraphics.strokePath (shape, juce::PathStrokeType ((float) (2 * spread + 1), juce::PathStrokeType::mitered,
                                                                  juce::PathStrokeType::butt),
                                     transform);
        else if (! maskGraphics.isClipEmpty() && ! shape.isEmpty())
            maskGraphics.fillPath (shape, transform);
    }

    applyStackBlur (mask, radius);
    return RenderedShadow { mask, area.getPosition() };
}

void StackBlurDropShadow::drawOuterShadow (juce::Graphics& g, const juce::Path& shape, std::optional<juce::Colour> colourOverride) const
{
    if (const auto shadow = renderShadow (g, shape, false))
    {
        g.setColour (colourOverride.value_or (colour));
        g.drawImageAt (shadow->mask, shadow->position.x, shadow->position.y, true);
    }
}

void StackBlurDropShadow::drawInnerShadow (juce::Graphics& g, const juce::Path& shape, std::optional<juce::Colour> colourOverride) const
{
    if (const auto shadow = renderShadow (g, shape, true))
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (shape);
        g.setColour (colourOverride.value_or (colour));
        g.drawImageAt (shadow->mask, shadow->position.x, shadow->position.y, true);
    }
}

} // namespace vesk
