/*
 * Builds a JUCE drawable button whose image is scaled to fit.
 */
#include "DrawableButton.h"

namespace kestrune
{

DrawableButton::DrawableButton (const juce::String& buttonName)
    : juce::DrawableButton (buttonName, juce::DrawableButton::ImageFitted)
{
}

} // namespace kestrune
