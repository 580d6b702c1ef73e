#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune
{

class StandaloneContentComponent;

/** The standalone window's bounds constrainer: it lets the editor's own size
    rules govern the window, so the window never takes a size the editor would
    refuse. It has no limits of its own. */
struct StandaloneConstrainer : public juce::ComponentBoundsConstrainer
{
    ~StandaloneConstrainer() override;

    void checkBounds (juce::Rectangle<int>& bounds,
                      const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    void setContentComponent (StandaloneContentComponent* content) noexcept { contentComponent = content; }

    /** The owning window's border around its content component. */
    juce::BorderSize<int> getWindowBorder() const;

    /** The editor's constrainer, or null without an editor or when it has none. */
    juce::ComponentBoundsConstrainer* getEditorConstrainer() const;

    StandaloneContentComponent* contentComponent = nullptr;
};

} // namespace kestrune
