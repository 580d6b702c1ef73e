#include "StackBlurDropShadow.h"

#include <array>
#include <cstdint>

namespace vesk
{

namespace
{
    struct BlurFactor
    {
        std::uint16_t multiplier;
        std::uint8_t shift;
    };

    // multiplier / 2^shift is 1 / (r + 1)^2 rounded up, with the smallest shift that
    // leaves the multiplier above 256: the stack blur's published tables.
    constexpr BlurFactor blurFactorFor (int r)
    {
        const auto weight = (std::uint32_t) ((r + 1) * (r + 1));

        for (std::uint8_t shift = 0;; ++shift)
            if (const auto multiplier = ((1u << shift) + weight - 1) / weight; multiplier > 256)
                return { (std::uint16_t) multiplier, shift };
    }

    constexpr auto blurFactors = []
    {
        std::array<BlurFactor, StackBlurDropShadow::maxRadius + 1> factors {};

        for (int r = 0; r <= StackBlurDropShadow::maxRadius; ++r)
            factors[(size_t) r] = blurFactorFor (r);

        return factors;
    }();

    // One row or column in place: each output is the triangle-weighted mean of the
    // 2r + 1 pixels around it, pixels beyond the ends repeating the end pixel. The
    // stack holds the window's pixels, so reads run ahead of writes.
    void blurLine (std::uint8_t* first, std::ptrdiff_t step, int count, int r, std::uint8_t* stack) noexcept
    {
        const auto multiplier = (std::uint64_t) blurFactors[(size_t) r].multiplier;
        const auto shift = blurFactors[(size_t) r].shift;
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
    return blurFactors[(size_t) clampRadius (r)].multiplier;
}

int StackBlurDropShadow::getShift (int r) noexcept
{
    return blurFactors[(size_t) clampRadius (r)].shift;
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
