#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune
{

/** The editor's icon button: a drawable scaled to fit inside the button.
    (juce::Button is already a tooltip client.) */
class DrawableButton : public juce::DrawableButton
{
public:
    explicit DrawableButton (const juce::String& buttonName);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableButton)
};

} // namespace kestrune
