#pragma once

#include "Panel.h"

namespace vesk
{

/** A strip that shows, as plain text, the tooltip of whatever component the
    mouse is over, in place of pop-up tooltip windows. It polls the mouse every
    33 ms. An optional idle text can be shown while no tooltip is shown. */
class TooltipPanel : public Panel,
                     public juce::Timer
{
public:
    enum ColourIds
    {
        idleTextColourId = 0x2300030
    };

    TooltipPanel();

    /** Sets the idle text's label to text (also when empty; an empty text keeps the
        remembered idle text). While showWhenIdle is true the timer shows the idle
        label exactly when no tooltip is shown; while false it leaves it alone. */
    void setIdleText (bool showWhenIdle, const juce::String& text);

    /** The last non-empty idle text given to setIdleText. */
    const juce::String& getIdleText() const noexcept { return idleText; }

    void lookAndFeelChanged() override;
    void resized() override;
    void timerCallback() override;

    static constexpr int pollIntervalMs = 33;

private:
    juce::Label tooltipLabel;
    juce::Label idleLabel;
    bool showIdleText = false;
    juce::String idleText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipPanel)
};

} // namespace vesk
