#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Toast.h"

#include <memory>
#include <vector>

namespace kestrune
{

/** Overlay that stacks message toasts over the editor and dims it while any is
    shown. Toasts have no time-out; they wait, also while no editor holds the
    overlay, until they are dismissed.

    The show calls may come from any thread: the message is written to the log
    at once on the calling thread, and the toast is added on the message thread
    (at once when called there). The calls never block. Everything else runs on
    the message thread.

    A host may destroy the manager on its own thread while the message thread is
    delivering a toast handed over earlier. Delivery and destruction therefore
    meet under one lock in an object the two share: a delivery that arrives
    after the manager has gone finds it gone and does nothing, and a manager
    being destroyed waits for a delivery already running. Toasts still held by
    a manager destroyed off the message thread are deleted on the message
    thread, where their own change messages are delivered. */
class ToastManager : public juce::Component,
                     public juce::ChangeListener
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

    struct Delivery;

    static void post (const std::shared_ptr<Delivery>& delivery);
    static void deliver (const std::shared_ptr<Delivery>& delivery);
    void addPendingToasts();
    void addToast (const juce::String& message, Toast::Level level, bool dismissible);
    void layoutToasts();

    // Shared with the messages on their way to the message thread; outlives the toasts.
    std::shared_ptr<Delivery> delivery;

    juce::OwnedArray<Toast> toasts;

    // Dismissed toasts are deleted later: a toast cannot be deleted while its
    // own change broadcast is still running.
    juce::OwnedArray<Toast> dismissedToasts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToastManager)
};

} // namespace kestrune
