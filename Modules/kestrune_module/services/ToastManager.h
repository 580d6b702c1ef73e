#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Toast.h"

#include <vector>

namespace kestrune
{

/** Overlay that stacks message toasts over the editor and dims it while any is
    shown. Toasts have no time-out; they wait, also while no editor holds the
    overlay, until they are dismissed.

    The show calls may come from any thread: the message is written to the log
    at once on the calling thread, and the toast is added on the message thread
    (at once when called there). The calls never block. Everything else runs on
    the message thread. */
class ToastManager : public juce::Component,
                     public juce::ChangeListener,
                     private juce::AsyncUpdater
{
public:
    ToastManager();
    ~ToastManager() override;

    /** Logs the message ("ERROR: " + text for the error levels) and adds a toast. */
    void showMessage (const juce::String& text, Toast::Level level, bool dismissible);

    void showError (const juce::String& text);
    void showSuccess (const juce::String& text);
    void showNotice (const juce::String& text);
    void showPersistentError (const juce::String& text);

    /** Removes and deletes the toast at that index (oldest first); any other index does nothing. */
    void removeToast (int index);

    int getNumToasts() const noexcept             { return toasts.size(); }
    Toast* getToast (int index) const noexcept    { return toasts[index]; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    struct PendingToast
    {
        juce::String message;
        Toast::Level level;
        bool dismissible;
    };

    void handleAsyncUpdate() override;
    void addPendingToasts();
    void addToast (const juce::String& message, Toast::Level level, bool dismissible);
    void layoutToasts();

    juce::OwnedArray<Toast> toasts;

    // Toasts raised off the message thread, waiting to be added there.
    juce::CriticalSection pendingLock;
    std::vector<PendingToast> pending;

    // Dismissed toasts are deleted later: a toast cannot be deleted while its
    // own change broadcast is still running.
    juce::OwnedArray<Toast> dismissedToasts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToastManager)
};

} // namespace kestrune
