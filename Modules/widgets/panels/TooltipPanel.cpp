/*
 * Polls the mouse on the timer and copies the tooltip of the component under it into a label. A
 * second label for the idle text lies over the same inset area and is shown or hidden by the
 * timer.
 */
#include "TooltipPanel.h"

namespace vesk
{

namespace
{
    constexpr int textInset = 8;
}

TooltipPanel::TooltipPanel()
{
    addAndMakeVisible (tooltipLabel);
    addChildComponent (idleLabel);
    startTimer (pollIntervalMs);
}

void TooltipPanel::setIdleText (bool showWhenIdle, const juce::String& text)
{
    if (text.isNotEmpty())
        idleText = text;

    showIdleText = showWhenIdle;
    idleLabel.setText (text, juce::dontSendNotification);
    lookAndFeelChanged();
}

void TooltipPanel::lookAndFeelChanged()
{
    // The idle colour is looked up on the panel, so it is applied again whenever the look-and-feel
    // changes.
    idleLabel.setColour (juce::Label::textColourId, findColour (idleTextColourId));
}

void TooltipPanel::resized()
{
    const auto textArea = juce::Rectangle<int> (textInset, 0, getWidth() - 2 * textInset, getHeight());
    tooltipLabel.setBounds (textArea);
    idleLabel.setBounds (textArea);
}

void TooltipPanel::timerCallback()
{
    // While the mouse is over no component, the last tooltip text stays shown.
    if (auto* underMouse = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse())
    {
        // A component without a settable tooltip clears the label.
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (underMouse);
        tooltipLabel.setText (client != nullptr ? client->getTooltip() : juce::String(), juce::dontSendNotification);
    }

    if (showIdleText)
        idleLabel.setVisible (tooltipLabel.getText().isEmpty());
}

} // namespace vesk
