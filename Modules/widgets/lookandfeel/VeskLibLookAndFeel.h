#pragma once

#include "widgets/panels/Panel.h"
#include "widgets/scale/ScaleEditor.h"

namespace vesk
{

/** The library's default drawing of panels and scale editors, mixed into a
    product's look-and-feel next to a juce::LookAndFeel. It sets no colours:
    every colour is looked up on the component being drawn, so the product's
    look-and-feel fills the colour ids and one widget can override them. */
class VeskLibLookAndFeel : public ScaleEditor::LookAndFeelMethods,
                           public Panel::LookAndFeelMethods
{
public:
    VeskLibLookAndFeel() = default;

    void drawPanelBackground (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Component& panel) override;

    void drawScaleEditorButton (juce::Graphics& g, juce::Rectangle<float> area, ScaleEditor& editor,
                                bool isInScale, bool isHovered) override;

    void drawScaleEditorKey (juce::Graphics& g, juce::Rectangle<float> area, ScaleEditor& editor,
                             bool isWhite, bool isInButtonOctave, bool isHighlighted) override;

protected:
    /** Corner radius of scale-editor keys and buttons. */
    float cornerSize = 3.0f;

private:
    void drawRoundedCell (juce::Graphics& g, juce::Rectangle<float> area, ScaleEditor& editor, juce::Colour fill) const;
};

} // namespace vesk
