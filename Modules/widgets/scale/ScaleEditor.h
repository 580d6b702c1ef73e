#pragma once

#include "Scale.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** Shows a scale as a two-octave keyboard with a row of twelve toggle buttons
    above the octave that starts at the tonic's key. A click on a button, or on
    a key of that octave, switches the pitch class; the tooltip says what a
    click would do. The scale is not owned and must outlive the editor. */
class ScaleEditor : public juce::Component,
                    public juce::SettableTooltipClient,
                    public Scale::Listener
{
public:
    enum ColourIds
    {
        buttonOnColourId   = 0x5000020,
        buttonOffColourId  = 0x5000021,
        whiteKeyColourId   = 0x5000022,
        blackKeyColourId   = 0x5000023,
        outlineColourId    = 0x5000024,
        backgroundColourId = 0x5000025
    };

    /** Implemented by every look-and-feel that draws scale editors. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        virtual void drawScaleEditorButton (juce::Graphics& g, juce::Rectangle<float> area, ScaleEditor& editor,
                                            bool isInScale, bool isHovered) = 0;

        virtual void drawScaleEditorKey (juce::Graphics& g, juce::Rectangle<float> area, ScaleEditor& editor,
                                         bool isWhite, bool isInButtonOctave, bool isHighlighted) = 0;
    };

    struct Key
    {
        juce::Rectangle<float> area;
        bool isWhite = false;
        bool isInButtonOctave = true;
    };

    explicit ScaleEditor (Scale& scaleToEdit);
    ~ScaleEditor() override;

    /** The key that carries the tonic's button (0 = the first key). */
    void setLowestNote (int keyIndex);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void scaleChanged (Scale& changedScale) override;

private:
    LookAndFeelMethods& getDrawer();
    int findHoveredIndex (const juce::MouseEvent& e) const;
    juce::String describeClick() const;

    juce::Array<Key> keys;
    juce::Array<juce::Rectangle<float>> buttons;
    Scale& scale;
    int buttonHeight = 20;
    int keyGap = 10;
    int hoveredIndex = -1;
    int blackKeyLength = 120;
    int lowestNote = 0;
    int numKeys = 24;
    int firstButtonKey = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleEditor)
};

} // namespace vesk
