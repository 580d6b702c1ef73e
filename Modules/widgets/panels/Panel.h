#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** Titled, framed container: an opaque body inside a one-pixel frame, the
    component's name as its title in the top-left corner and a thin separator
    under the title. An unnamed panel shows neither title nor separator.

    The body is drawn by the look-and-feel through LookAndFeelMethods, so a
    product decides the colours; colours set on one panel win for that panel. */
class Panel : public juce::Component,
              public juce::ComponentListener
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x8000020,
        outlineColourId    = 0x8000021
    };

    /** Implemented by every look-and-feel that draws panels. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        virtual void drawPanelBackground (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Component& panel) = 0;
    };

    Panel();
    ~Panel() override;

    /** A 25 x 20 place for a small button in the header row; index 0 is the
        rightmost, each higher index 30 pixels further left. With relativeToParent
        the panel's position is added, for a sibling of the panel. */
    juce::Rectangle<int> getHeaderButtonBounds (bool relativeToParent, int index) const;

    /** The area below the header. Not clamped: a very narrow panel gives a negative width. */
    juce::Rectangle<int> getContentBounds() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void componentNameChanged (juce::Component& component) override;

private:
    juce::Label titleLabel;
    int margin = 20;
    int titleTop = 10;
    int headerHeight = 42;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace vesk
