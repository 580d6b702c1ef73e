/*
 * Builds a fixed 640 by 470 page holding one of each control in several states, so tests can
 * render it under a theme and sample pixels at known places. The constructor sets ranges, values,
 * enabled flags and combo items, and shows every child. resized() then puts each child at
 * hard-coded coordinates that the pixel checks read back. openMenu() opens the combo's popup and
 * uses findMenu(), which finds the popup only if it is a direct child of the gallery named "menu".
 * The destructor closes any popup still open.
 */
#include "ControlGallery.h"

#include "kestrune_module/Binary/ResourceIndex.h"
#include "kestrune_module/lookandfeel/KestruneLookAndFeel.h"

namespace kestrune::test
{

ControlGallery::ControlGallery()
{
    panel.setName ("Controls");
    addAndMakeVisible (panel);

    // Every knob gets a 0..1 range and asks for a 500-wide text box below it; the slider layout
    // trims the box to the knob's width, so a 60 by 95 knob gets box {0, 80, 60, 15}.
    for (auto* k : { &knob, &fullKnob, &disabledKnob })
    {
        k->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        k->setTextBoxStyle (juce::Slider::TextBoxBelow, true, 500, 20);
        k->setRange (0.0, 1.0);
        addAndMakeVisible (*k);
    }

    // The values show a partial arc, a full arc and a mid arc; the third knob is then disabled so
    // the disabled colours can be sampled.
    knob.setValue (0.3);
    fullKnob.setValue (1.0);
    disabledKnob.setValue (0.6);
    disabledKnob.setEnabled (false);

    horizontal.setSliderStyle (juce::Slider::LinearHorizontal);
    twoValue.setSliderStyle (juce::Slider::TwoValueHorizontal);
    vertical.setSliderStyle (juce::Slider::LinearVertical);

    // The linear sliders and the two-value slider have no text box, so the whole bounds hold the
    // track.
    for (auto* s : { &horizontal, &twoValue, &vertical })
    {
        s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s->setRange (0.0, 1.0);
        addAndMakeVisible (*s);
    }

    horizontal.setValue (0.4);
    // A two-value slider is set through its min and max thumbs rather than setValue.
    twoValue.setMinAndMaxValues (0.2, 0.7);
    vertical.setValue (0.6);

    // Limits of 0..100 with a current range of 20..30 give a thumb a tenth of the track long that
    // starts a fifth of the way down.
    scrollBar.setRangeLimits (0.0, 100.0);
    scrollBar.setCurrentRange (20.0, 30.0);
    addAndMakeVisible (scrollBar);

    toggledButton.setToggleState (true, juce::dontSendNotification);
    disabledButton.setEnabled (false);

    for (auto* b : { &normalButton, &toggledButton, &disabledButton })
        addAndMakeVisible (*b);

    // Icon buttons only get images when the component's look-and-feel is a KestruneLookAndFeel.
    // Under any other look-and-feel they are still shown, but without images.
    if (auto* kestrune = dynamic_cast<KestruneLookAndFeel*> (&getLookAndFeel()))
    {
        // The last flag sets click-to-toggle: the cog button does not toggle and the save button
        // does.
        kestrune->setupIconButton (iconButton, ResourceIndex::cog_svg, ResourceIndex::cog_svgSize, "Settings", false);
        kestrune->setupIconButton (iconOnButton, ResourceIndex::save_svg, ResourceIndex::save_svgSize, "Save", true);
    }

    iconOnButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (iconButton);
    addAndMakeVisible (iconOnButton);

    addAndMakeVisible (caption);

    // Ids 1 to 4 with a separator after id 2, id 4 disabled and a "More" sub-menu holding id 5, so
    // the open menu shows every kind of item.
    combo.addItem ("Tiny", 1);
    combo.addItem ("Small", 2);
    combo.addSeparator();
    combo.addItem ("Normal", 3);
    combo.addItem ("Big", 4);
    combo.setItemEnabled (4, false);
    juce::PopupMenu more;
    more.addItem (5, "Massive");
    combo.getRootMenu()->addSubMenu ("More", more);
    combo.setSelectedId (3, juce::dontSendNotification);
    addAndMakeVisible (combo);

    disabledCombo.addItem ("Disabled", 1);
    disabledCombo.setSelectedId (1, juce::dontSendNotification);
    disabledCombo.setEnabled (false);
    addAndMakeVisible (disabledCombo);

    textEditor.setText ("My preset");
    addAndMakeVisible (textEditor);

    // Notes 1 and 3 are toggled on in the scale the editor shares, so the editor is drawn with
    // selected notes.
    scale.toggleNote (1);
    scale.toggleNote (3);
    addAndMakeVisible (scaleEditor);
    addAndMakeVisible (frame);
    addAndMakeVisible (corner);

    // Giving the component its size triggers resized(), which lays out every child.
    setSize (640, 470);
}

ControlGallery::~ControlGallery()
{
    // Closes any popup opened by openMenu() before the combo and the gallery go away.
    juce::PopupMenu::dismissAllActiveMenus();
}

void ControlGallery::openMenu()
{
    combo.showPopup();

    // This only finds the popup if it was added as a child of this gallery. The down key
    // highlights the first item, which the gallery test samples.
    if (auto* menu = findMenu())
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
}

juce::Component* ControlGallery::findMenu() const
{
    // Only direct children are searched, and the first one named "menu" is returned.
    for (auto* child : getChildren())
        if (child->getName() == "menu")
            return child;

    return nullptr;
}

void ControlGallery::paint (juce::Graphics& g)
{
    g.fillAll (findColour (KestruneLookAndFeel::backgroundColourId));
}

void ControlGallery::resized()
{
    // The positions do not depend on the size because tests sample at these coordinates. For
    // example, the normal button spans x 30..130 and y 170..194, so (35, 182) lies in its box left
    // of its text.
    panel.setBounds (10, 10, 620, 450);

    knob.setBounds (30, 60, 60, 95);
    fullKnob.setBounds (100, 60, 60, 95);
    disabledKnob.setBounds (170, 60, 60, 95);

    horizontal.setBounds (250, 60, 200, 30);
    twoValue.setBounds (250, 100, 200, 30);
    vertical.setBounds (480, 60, 40, 140);
    scrollBar.setBounds (560, 60, 12, 140);

    normalButton.setBounds (30, 170, 100, 24);
    toggledButton.setBounds (140, 170, 100, 24);
    disabledButton.setBounds (250, 170, 100, 24);
    iconButton.setBounds (360, 170, 30, 24);
    iconOnButton.setBounds (400, 170, 30, 24);

    caption.setBounds (30, 210, 150, 20);
    combo.setBounds (210, 210, 150, 20);
    disabledCombo.setBounds (370, 210, 100, 20);
    textEditor.setBounds (30, 245, 200, 20);

    scaleEditor.setBounds (30, 300, 480, 140);
    // The frame is the scale editor's bounds grown by 4 on each side: (26, 296, 488, 148).
    frame.setBounds (scaleEditor.getBounds().expanded (4));
    // The corner resizer fills the bottom-right 20 by 20 square, at (620, 450) for the 640 by 470
    // size.
    corner.setBounds (getWidth() - 20, getHeight() - 20, 20, 20);
}

} // namespace kestrune::test
