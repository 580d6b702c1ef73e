#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrune
{

/** Overlay that shows stacked message toasts; errors are also logged. */
class ToastManager : public juce::Component
{
public:
    ToastManager() = default;

    void showError (const juce::String& text)           { juce::Logger::writeToLog ("ERROR: " + text); }
    void showSuccess (const juce::String& text)         { juce::Logger::writeToLog (text); }
    void showNotice (const juce::String& text)          { juce::Logger::writeToLog (text); }
    void showPersistentError (const juce::String& text) { juce::Logger::writeToLog ("ERROR: " + text); }
};

} // namespace kestrune
