#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune
{

/** One message strip of the toast overlay. A dismissible toast shows "DISMISS"
    at its right end; a click there sends a change message to its manager. */
class Toast : public juce::Component,
              public juce::ChangeBroadcaster
{
public:
    enum Level
    {
        error = 0,
        success = 1,
        notice = 2,
        persistentError = 3
    };

    enum ColourIds
    {
        errorColourId   = 0x2000020,
        successColourId = 0x2000021,
        noticeColourId  = 0x2000022,
        textColourId    = 0x2000023
    };

    Toast (const juce::String& text, Level level, bool dismissible);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    const juce::String& getText() const noexcept { return text; }
    Level getLevel() const noexcept              { return level; }
    bool isDismissible() const noexcept          { return dismissible; }

    /** Width of the "DISMISS" area at the right end, margin included. */
    static constexpr int dismissAreaWidth = 70;

private:
    const juce::String text;
    const Level level;
    const bool dismissible;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toast)
};

} // namespace kestrune
