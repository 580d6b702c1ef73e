/*
 * Draws library panels and scale-editor cells using only colours looked up on the component being
 * painted. Keys and buttons pick a fill from their state and share drawRoundedCell, which fills a
 * rounded cell and outlines it in the editor's outline colour.
 */
#include "VeskLibLookAndFeel.h"

namespace vesk
{

namespace
{
    // Amounts passed to juce::Colour::brighter and darker for the hover and highlight states.
    constexpr float hoverBrightening = 0.4f;
    constexpr float hoverDarkening = 0.8f;
    constexpr float highlightBrightening = 0.4f;
}

void VeskLibLookAndFeel::drawPanelBackground (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Component& panel)
{
    // Filling everything in the outline colour, then all but a one-pixel rim in the background
    // colour, leaves a one-pixel border.
    g.fillAll (panel.findColour (Panel::outlineColourId));
    g.setColour (panel.findColour (Panel::backgroundColourId));
    g.fillRect (bounds.reduced (1));
}

void VeskLibLookAndFeel::drawScaleEditorButton (juce::Graphics& g, juce::Rectangle<float> area, ScaleEditor& editor,
                                                bool isInScale, bool isHovered)
{
    const auto on = editor.findColour (ScaleEditor::buttonOnColourId);
    juce::Colour fill;

    // An off button under the mouse shows the on colour darkened, previewing what a click would
    // turn on; an on button under the mouse shows it brightened.
    if (isInScale)
        fill = isHovered ? on.brighter (hoverBrightening) : on;
    else
        fill = isHovered ? on.darker (hoverDarkening) : editor.findColour (ScaleEditor::buttonOffColourId);

    drawRoundedCell (g, area, editor, fill);
}

void VeskLibLookAndFeel::drawScaleEditorKey (juce::Graphics& g, juce::Rectangle<float> area, ScaleEditor& editor,
                                             bool isWhite, bool isInButtonOctave, bool isHighlighted)
{
    juce::Colour fill;

    if (isInButtonOctave)
    {
        fill = editor.findColour (isWhite ? ScaleEditor::whiteKeyColourId : ScaleEditor::blackKeyColourId);

        if (isHighlighted)
            fill = fill.brighter (highlightBrightening);
    }
    else
    {
        // Keys outside the buttons' octave blend into the editor background, so only that octave
        // shows white and black keys.
        fill = editor.findColour (ScaleEditor::backgroundColourId);
    }

    drawRoundedCell (g, area, editor, fill);
}

void VeskLibLookAndFeel::drawRoundedCell (juce::Graphics& g, juce::Rectangle<float> area, ScaleEditor& editor,
                                          juce::Colour fill) const
{
    // Half a pixel in, so the one-pixel outline lies on whole pixels.
    const juce::Rectangle<float> cell (area.getX() + 0.5f, area.getY() + 0.5f,
                                       juce::jmax (0.0f, area.getWidth() - 1.0f),
                                       juce::jmax (0.0f, area.getHeight() - 1.0f));

    // The fill goes first so the outline stays on top; a cell under one pixel wide or high is
    // clamped to zero size, not negative.
    g.setColour (fill);
    g.fillRoundedRectangle (cell, cornerSize);
    g.setColour (editor.findColour (ScaleEditor::outlineColourId));
    g.drawRoundedRectangle (cell, cornerSize, 1.0f);
}

} // namespace vesk
