/*
 * Keeps the standalone window's size within the editor's own size rules. For each resize it takes
 * the window border from the owning window, removes it from the requested bounds, lets the
 * editor's constrainer judge what is left, and adds the border back. The window's position stays
 * where it was asked for, and an edge being dragged keeps its opposite edge fixed. A content
 * component must be set with setContentComponent before the editor's rules apply; until then
 * JUCE's default checks run.
 */
#include "StandaloneConstrainer.h"

#include "StandaloneContentComponent.h"
#include "StandaloneWindow.h"

namespace kestrune
{

StandaloneConstrainer::~StandaloneConstrainer() = default;

juce::BorderSize<int> StandaloneConstrainer::getWindowBorder() const
{
    if (contentComponent == nullptr)
        return {};

    return contentComponent->getOwner().getContentComponentBorder();
}

juce::ComponentBoundsConstrainer* StandaloneConstrainer::getEditorConstrainer() const
{
    if (contentComponent == nullptr)
        return nullptr;

    if (auto* editor = contentComponent->getEditor())
        return editor->getConstrainer();

    return nullptr;
}

void StandaloneConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                         const juce::Rectangle<int>& previousBounds,
                                         const juce::Rectangle<int>& limits,
                                         bool isStretchingTop, bool isStretchingLeft,
                                         bool isStretchingBottom, bool isStretchingRight)
{
    auto* editorConstrainer = getEditorConstrainer();

    // With no content component, no editor, or an editor without a constrainer, JUCE's own checks
    // apply with this object's default limits.
    if (editorConstrainer == nullptr)
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
                                                       isStretchingLeft, isStretchingBottom, isStretchingRight);
        return;
    }

    const auto border = getWindowBorder();
    const auto requested = bounds.getPosition();

    // An editor of fixed size fixes the window at what holds it: its size rules
    // speak of the editor's unscaled size, not of the strip and the scale around it.
    if (! contentComponent->getEditor()->isResizable())
    {
        // Any resize of a fixed-size editor snaps back to the content component's current size
        // plus the border; only the position changes.
        bounds = border.addedTo (contentComponent->getLocalBounds()).withPosition (requested);
        return;
    }

    // The editor's constrainer judges the area inside the window border, in the same window-sized
    // coordinates, with the same limits and drag flags.
    auto editorBounds = border.subtractedFrom (bounds);
    editorConstrainer->checkBounds (editorBounds, border.subtractedFrom (previousBounds), limits,
                                    isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight);

    // The size follows the editor's rules; the position is the one asked for.
    bounds = border.addedTo (editorBounds).withPosition (requested);

    // Anchor the edge opposite the one being dragged: previous y 100 and height 400 give bottom
    // 500; if the top is dragged and the editor allows only 420, y becomes 500 - 420 = 80.
    if (isStretchingTop && ! isStretchingBottom)
        bounds.setY (previousBounds.getBottom() - bounds.getHeight());
    else if (isStretchingBottom && ! isStretchingTop)
        bounds.setY (previousBounds.getY());

    if (isStretchingLeft && ! isStretchingRight)
        bounds.setX (previousBounds.getRight() - bounds.getWidth());
    else if (isStretchingRight && ! isStretchingLeft)
        bounds.setX (previousBounds.getX());
}

} // namespace kestrune
