#pragma once

#include "widgets/panels/Panel.h"

namespace kestrune
{

/** Base of the editor's overlay dialogs: a child covering the whole editor that
    dims it, shows a titled panel near the top and hides itself on a click
    anywhere outside the panel. Subclasses add their controls, call layoutPanel
    from resized and place the controls relative to panelBounds and margin. */
class ModalWindow : public juce::Component
{
public:
    ModalWindow();
    ~ModalWindow() override;

    /** The dialog's title, shown by the panel. (Hides Component::setTitle, the
        accessibility title, which the overlays do not use.) */
    void setTitle (const juce::String& newTitle);
    const juce::String& getTitle() const noexcept { return title; }

    /** Places the panel: 380 wide, contentHeight plus header and margins high, at
        y 100, its 340-pixel content width centred on the overlay. */
    void layoutPanel (int contentHeight);

    /** A row of 20 pixels at (x, y) inside the panel's content; a negative width
        takes the content's whole width. */
    void placeRow (juce::Component& component, int x, int y, int width);

    /** The panel's area below its header, inside its margin. */
    juce::Rectangle<int> getContentArea() const;

    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

protected:
    juce::String title;
    juce::Rectangle<int> panelBounds;
    int headerHeight = 50;
    int margin = 20;
    vesk::Panel panel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalWindow)
};

} // namespace kestrune
