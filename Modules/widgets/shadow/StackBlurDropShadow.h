#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace vesk
{

/** Soft shadows of any path: an outer shadow (the shape offset, grown by the
    spread and blurred, drawn before the caller draws the shape over it) and an
    inner shadow (the shape's outline offset, blurred and drawn only inside the
    shape). The blur is a stack blur, whose cost per pixel does not depend on the
    radius; the work covers only the part of the shadow that can reach the clip. */
class StackBlurDropShadow
{
public:
    /** radius is limited to 2..254 when blurring; spread grows the outer shadow's
        shape or sets the width of the inner shadow's outline, in pixels. */
    StackBlurDropShadow (juce::Colour colour, juce::Point<int> offset, int radius, int spread);

    /** Draws the shadow of a path given in the graphics' coordinates; a colour
        given here replaces the shadow's own for this call only. */
    void drawOuterShadow (juce::Graphics& g, const juce::Path& shape, std::optional<juce::Colour> colourOverride = {}) const;
    void drawInnerShadow (juce::Graphics& g, const juce::Path& shape, std::optional<juce::Colour> colourOverride = {}) const;

    /** Blurs a single-channel image in place, radius limited to 2..254, edges repeated;
        an image of any other format is left alone. */
    static void applyStackBlur (juce::Image& image, int radius);

    /** The radius the blur uses for a requested one. */
    static int clampRadius (int radius) noexcept { return juce::jlimit (minRadius, maxRadius, radius); }

    juce::Colour getColour() const noexcept        { return colour; }
    juce::Point<int> getOffset() const noexcept    { return offset; }
    int getRadius() const noexcept                 { return radius; }
    int getSpread() const noexcept                 { return spread; }

    static constexpr int minRadius = 2;
    static constexpr int maxRadius = 254;

    /** The blur's published factors: (weighted sum * multiplier) >> shift divides by (radius + 1) squared. */
    static int getMultiplier (int radius) noexcept;
    static int getShift (int radius) noexcept;

private:
    struct RenderedShadow
    {
        juce::Image mask;
        juce::Point<int> position;
    };

    std::optional<RenderedShadow> renderShadow (juce::Graphics& g, const juce::Path& shape, bool inner) const;

    juce::Colour colour;
    juce::Point<int> offset;
    int radius;
    int spread;

    JUCE_LEAK_DETECTOR (StackBlurDropShadow)
};

} // namespace vesk
