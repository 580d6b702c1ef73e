#pragma once

#include <gtest/gtest.h>

#include "kestrune_module/lookandfeel/SharedKestruneLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune::test
{

/** Stands in for the editor under an overlay: the editor's size and background
    and a few controls, so a picture shows what the overlay dims. */
class EditorStandIn : public juce::Component
{
public:
    EditorStandIn()
    {
        for (auto* control : { &knob, &otherKnob })
        {
            control->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            control->setTextBoxStyle (juce::Slider::TextBoxBelow, true, 500, 20);
            control->setValue (0.4);
            addAndMakeVisible (*control);
        }

        addAndMakeVisible (button);
        setSize (670, 357);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (findColour (KestruneLookAndFeel::backgroundColourId));
    }

    void resized() override
    {
        knob.setBounds (38, 104, 60, 95);
        otherKnob.setBounds (566, 104, 60, 95);
        button.setBounds (101, 320, 165, 20);
    }

    juce::Slider knob, otherKnob;
    juce::TextButton button { "Underneath" };
};

/** True when this process runs as root, for whom every path reports write access. */
bool runsAsRoot();

/** Runs the current test again, in a child process of this test executable under
    a throw-away user and group id, and succeeds when it passed there; the child's
    output is reported otherwise. The id needs no entry in the user database. */
::testing::AssertionResult rerunAsUnprivilegedUser();

} // namespace kestrune::test
