#include "ToastManager.h"

namespace kestrune
{

ToastManager::ToastManager()
{
    setVisible (false);
    setWantsKeyboardFocus (false);
}

ToastManager::~ToastManager()
{
    cancelPendingUpdate();

    for (auto* toast : toasts)
        toast->removeChangeListener (this);
}

void ToastManager::showError (const juce::String& text)           { showMessage (text, Toast::error, true); }
void ToastManager::showSuccess (const juce::String& text)         { showMessage (text, Toast::success, true); }
void ToastManager::showNotice (const juce::String& text)          { showMessage (text, Toast::notice, true); }
void ToastManager::showPersistentError (const juce::String& text) { showMessage (text, Toast::persistentError, false); }

void ToastManager::showMessage (const juce::String& text, Toast::Level level, bool dismissible)
{
    const bool isError = level == Toast::error || level == Toast::persistentError;
    const auto message = isError ? "ERROR: " + text : text;

    juce::Logger::writeToLog (message);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Keep the order of arrival with toasts handed over from other threads.
        addPendingToasts();
        addToast (message, level, dismissible);
        return;
    }

    {
        const juce::ScopedLock sl (pendingLock);
        pending.push_back ({ message, level, dismissible });
    }

    triggerAsyncUpdate();
}

void ToastManager::handleAsyncUpdate()
{
    dismissedToasts.clear();
    addPendingToasts();
}

void ToastManager::addPendingToasts()
{
    std::vector<PendingToast> toAdd;

    {
        const juce::ScopedLock sl (pendingLock);
        toAdd.swap (pending);
    }

    for (const auto& p : toAdd)
        addToast (p.message, p.level, p.dismissible);
}

void ToastManager::addToast (const juce::String& message, Toast::Level level, bool dismissible)
{
    auto* toast = toasts.add (new Toast (message, level, dismissible));
    toast->addChangeListener (this);
    layoutToasts();
}

void ToastManager::removeToast (int index)
{
    if (! juce::isPositiveAndBelow (index, toasts.size()))
        return;

    toasts.remove (index);
    layoutToasts();
}

void ToastManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    for (int i = 0; i < toasts.size(); ++i)
    {
        auto* toast = toasts.getUnchecked (i);

        if (static_cast<juce::ChangeBroadcaster*> (toast) != source)
            continue;

        // The toast's broadcast is still running: take it out of view now and
        // delete it once the broadcast has returned.
        toast->removeChangeListener (this);
        removeChildComponent (toast);
        dismissedToasts.add (toasts.removeAndReturn (i));
        triggerAsyncUpdate();
        layoutToasts();
        return;
    }
}

void ToastManager::resized()
{
    layoutToasts();
}

void ToastManager::parentHierarchyChanged()
{
    // A new editor may adopt the overlay without changing its size: lay out here
    // too, so that waiting toasts appear and an empty overlay stays hidden.
    layoutToasts();
}

void ToastManager::layoutToasts()
{
    if (getParentComponent() == nullptr)
        return;

    const auto toastWidth = juce::jmax (0, getWidth() - 20);

    for (int i = 0; i < toasts.size(); ++i)
    {
        auto* toast = toasts.getUnchecked (i);
        addAndMakeVisible (toast);
        toast->setBounds (10, 20 + 60 * i, toastWidth, 50);
    }

    setVisible (! toasts.isEmpty());
    toFront (false);
}

void ToastManager::paint (juce::Graphics& g)
{
    toFront (false);
    g.fillAll (juce::Colour (0xcc000000));
}

} // namespace kestrune
