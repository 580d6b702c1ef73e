#pragma once

#include "widgets/panels/Panel.h"
#include "widgets/scale/ScaleEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune::test
{

/** One of each control the editor draws, in its states, laid out like an editor
    page: knobs (normal, full, disabled), linear sliders, a scrollbar, text
    buttons (normal, toggled, disabled), icon buttons (off, on), a caption, combo
    boxes (one disabled), a text editor, a scale editor, a resizable frame and a
    corner resizer, all on a titled panel. Uses the default look-and-feel. */
class ControlGallery : public juce::Component
{
public:
    ControlGallery();
    ~ControlGallery() override;

    /** Opens the combo box's menu inside the gallery and highlights its first item. */
    void openMenu();

    /** The open menu, or null. */
    juce::Component* findMenu() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider knob, fullKnob, disabledKnob;
    juce::Slider horizontal, twoValue, vertical;
    juce::ScrollBar scrollBar { true };
    juce::TextButton normalButton { "Normal" }, toggledButton { "Toggled" }, disabledButton { "Disabled" };
    juce::DrawableButton iconButton { "cog", juce::DrawableButton::ImageFitted };
    juce::DrawableButton iconOnButton { "save", juce::DrawableButton::ImageFitted };
    juce::Label caption { "caption", "GUI Scale" };
    juce::ComboBox combo, disabledCombo;
    juce::TextEditor textEditor;
    vesk::Scale scale;
    vesk::ScaleEditor scaleEditor { scale };
    vesk::Panel panel;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableBorderComponent frame { &scaleEditor, &constrainer };
    juce::ResizableCornerComponent corner { this, &constrainer };
};

} // namespace kestrune::test
