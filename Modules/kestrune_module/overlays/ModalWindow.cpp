/*
 * Supplies the shared overlay behaviour: a translucent black veil over the whole area, one panel
 * child whose rectangle layoutPanel computes, and hiding on clicks outside that rectangle.
 * Subclasses place their rows and read the content area from the same stored panelBounds, so
 * layoutPanel must run first in resized.
 */
#include "ModalWindow.h"

namespace kestrune
{

namespace
{
    constexpr int contentWidth = 340;
    constexpr int panelTop = 100;
    constexpr int rowHeight = 20;
    constexpr int titleHeight = 50;
}

ModalWindow::ModalWindow()
{
    addAndMakeVisible (panel);
    setTitle ("Modal Window");
}

ModalWindow::~ModalWindow() = default;

void ModalWindow::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    panel.setName (newTitle);
}

// For an 800-wide overlay the panel spans x 230 to 610, and a contentHeight of 55 makes it 145
// high.
void ModalWindow::layoutPanel (int contentHeight)
{
    // Placed by its content width, so the right edge lies further from the centre than the left.
    panelBounds = { getWidth() / 2 - contentWidth / 2, panelTop,
                    contentWidth + 2 * margin, contentHeight + headerHeight + 2 * margin };
    panel.setBounds (panelBounds);
}

void ModalWindow::placeRow (juce::Component& component, int x, int y, int width)
{
    const auto innerWidth = juce::jmax (0, panelBounds.getWidth() - 2 * margin);
    component.setBounds (panelBounds.getX() + margin + x, panelBounds.getY() + margin + titleHeight + y,
                         width < 0 ? innerWidth : width, rowHeight);
}

juce::Rectangle<int> ModalWindow::getContentArea() const
{
    // Clamped twice, so a panel shorter than its title and margins yields an empty area rather
    // than a negative size; with a contentHeight of 55 this gives back 55.
    const auto belowTitle = juce::jmax (0, panelBounds.getHeight() - titleHeight);
    return { panelBounds.getX() + margin, panelBounds.getY() + margin + titleHeight,
             juce::jmax (0, panelBounds.getWidth() - 2 * margin), juce::jmax (0, belowTitle - 2 * margin) };
}

void ModalWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xbb000000));
}

void ModalWindow::mouseDown (const juce::MouseEvent& e)
{
    const auto x = (int) e.position.x;
    const auto y = (int) e.position.y;

    if (! panelBounds.contains (x, y))
        setVisible (false);
}

} // namespace kestrune
