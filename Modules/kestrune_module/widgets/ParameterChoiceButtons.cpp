#include "ParameterChoiceButtons.h"

namespace kestrune
{

ParameterChoiceButtons::PCButton::PCButton()
{
    setBufferedToImage (true);

    // A choice is clicked, not keyed: a click on it takes the keys away from the
    // knob that had them, and no button holds keys it would not show.
    setWantsKeyboardFocus (false);
}

//==============================================================================
ParameterChoiceButtons::ParameterChoiceButtons (const juce::String& parameterIDToUse,
                                                juce::AudioProcessorValueTreeState& state,
                                                const juce::StringArray& choices)
    : parameterID (parameterIDToUse), valueTreeState (state)
{
    for (int i = 0; i < choices.size(); ++i)
    {
        auto* button = buttons.add (new PCButton());
        addAndMakeVisible (button);
        button->setButtonText (choices[i]);
        button->index = i;
        button->addListener (this);
        button->setClickingTogglesState (true);
    }

    valueTreeState.addParameterListener (parameterID, this);
    setBufferedToImage (true);

    if (const auto* value = valueTreeState.getRawParameterValue (parameterID))
        currentIndex = juce::roundToInt (value->load());

    showCurrentIndex();
}

ParameterChoiceButtons::~ParameterChoiceButtons()
{
    valueTreeState.removeParameterListener (parameterID, this);
    cancelPendingUpdate();

    for (auto* button : buttons)
        button->removeListener (this);
}

void ParameterChoiceButtons::setButtonTooltips (juce::StringArray tooltips)
{
    const auto count = juce::jmin (tooltips.size(), buttons.size());

    for (int i = 0; i < count; ++i)
        buttons[i]->setTooltip (tooltips[i]);
}

void ParameterChoiceButtons::showCurrentIndex()
{
    const auto index = currentIndex.load();

    for (int i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->setToggleState (i == index, juce::dontSendNotification);
        // Only the other choices toggle on a click, so the selected one never goes off.
        buttons[i]->setClickingTogglesState (i != index);
    }
}

void ParameterChoiceButtons::resized()
{
    const auto count = buttons.size();

    if (count == 0)
        return;

    const auto asRow = layoutMode == 2 || (layoutMode == 0 && getWidth() > getHeight());
    const auto cell = (asRow ? getWidth() : getHeight()) / count;

    for (int i = 0; i < count; ++i)
    {
        // Every button after the first starts one pixel early, over its neighbour's edge.
        const auto overlap = i > 0 ? 1 : 0;
        const auto start = i * cell + buttonGap - overlap;
        const auto length = cell - 2 * buttonGap + overlap;

        if (asRow)
            buttons[i]->setBounds (start, 0, length, getHeight());
        else
            buttons[i]->setBounds (0, start, getWidth(), length);
    }
}

void ParameterChoiceButtons::colourChanged()
{
    for (auto* button : buttons)
        copyAllExplicitColoursTo (*button);
}

void ParameterChoiceButtons::buttonClicked (juce::Button* button)
{
    auto* choice = dynamic_cast<PCButton*> (button);
    auto* parameter = valueTreeState.getParameter (parameterID);

    // The selected choice stays as it is, also while the value lies between two choices.
    if (choice == nullptr || parameter == nullptr || choice->index == currentIndex.load())
        return;

    const auto newValue = parameter->convertTo0to1 ((float) choice->index);

    if (newValue == parameter->getValue())
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (newValue);
    parameter->endChangeGesture();
}

void ParameterChoiceButtons::parameterChanged (const juce::String&, float newValue)
{
    currentIndex = juce::roundToInt (newValue);
    triggerAsyncUpdate();
}

void ParameterChoiceButtons::handleAsyncUpdate()
{
    showCurrentIndex();
}

} // namespace kestrune
