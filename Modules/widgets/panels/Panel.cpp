/*
 * Lays out and paints a titled panel. A label shows the component's name at the top left, paint
 * draws the body through the look-and-feel and then a separator under the header, and the panel
 * listens to its own name changes to keep the title and separator current. Since the panel is
 * opaque and cached as an image, anything that changes its look must call repaint.
 */
#include "Panel.h"

namespace vesk
{

namespace
{
    constexpr int titleFontHeight = 19;
    constexpr int titleHeight = 30;
    constexpr int headerButtonWidth = 25;
    constexpr int headerButtonHeight = 20;
    constexpr int headerButtonTop = 15;
    constexpr int headerButtonSpacing = 30;
    constexpr int gapBelowSeparator = 18;
}

Panel::Panel()
{
    addAndMakeVisible (titleLabel);
    titleLabel.setFont (getLookAndFeel().getLabelFont (titleLabel).withHeight ((float) titleFontHeight));
    titleLabel.setJustificationType (juce::Justification::topLeft);
    titleLabel.setText (getName(), juce::dontSendNotification);
    addComponentListener (this);

    setOpaque (true);
    setBufferedToImage (true);
}

Panel::~Panel()
{
    removeComponentListener (this);
}

juce::Rectangle<int> Panel::getHeaderButtonBounds (bool relativeToParent, int index) const
{
    const auto place = juce::jmax (0, index);
    // Buttons step leftwards from the right margin: on a 300-pixel panel, index 1 starts at 300 -
    // 20 - 25 - 30 = 225.
    auto x = getWidth() - margin - headerButtonWidth - headerButtonSpacing * place;
    auto y = headerButtonTop;

    if (relativeToParent)
    {
        x += getX();
        y += getY();
    }

    return { x, y, headerButtonWidth, headerButtonHeight };
}

juce::Rectangle<int> Panel::getContentBounds() const
{
    // An unnamed panel has no header, so its content starts at the margin; a named one starts 18
    // pixels below the separator.
    const auto top = getName().isEmpty() ? margin : headerHeight + gapBelowSeparator;
    return { margin, top, getWidth() - 2 * margin, getHeight() - margin - top };
}

void Panel::paint (juce::Graphics& g)
{
    // Any look-and-feel may be set on a panel; one without the panel drawing still gets a body.
    if (auto* drawer = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        drawer->drawPanelBackground (g, { 0, 0, getWidth(), getHeight() }, *this);
    else
        g.fillAll (findColour (backgroundColourId));

    // The separator takes the label text colour, so it matches the title.
    g.setColour (findColour (juce::Label::textColourId));

    const auto separatorWidth = getWidth() - 2 * margin;

    if (getName().isNotEmpty() && separatorWidth > 0)
        g.fillRect (margin, headerHeight, separatorWidth, 1);
}

void Panel::resized()
{
    // The label reaches the panel's right edge, not the right margin.
    titleLabel.setBounds (margin, titleTop, getWidth() - margin, titleHeight);
}

void Panel::componentNameChanged (juce::Component&)
{
    titleLabel.setText (getName(), juce::dontSendNotification);
    // The separator comes and goes with the name, and the cached image must follow.
    repaint();
}

} // namespace vesk
