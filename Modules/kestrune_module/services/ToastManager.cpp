#include "ToastManager.h"

namespace kestrune
{

/** What the manager shares with the messages it posts to the message thread.
    The toasts' change messages reach the manager through it as well, so that a
    toast outliving its manager on the way to deletion calls nothing. */
struct ToastManager::Delivery : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        const juce::ScopedLock sl (lifetimeLock);

        if (manager != nullptr)
            manager->changeListenerCallback (source);
    }

    // Held while the message thread works on the manager, and by its destructor.
    juce::CriticalSection lifetimeLock;
    ToastManager* manager = nullptr;

    // Held only for moments: callers on other threads never wait for the message thread.
    juce::CriticalSection pendingLock;
    std::vector<PendingToast> pending;
};

ToastManager::ToastManager()
    : delivery (std::make_shared<Delivery>())
{
    delivery->manager = this;
    setVisible (false);
    setWantsKeyboardFocus (false);
}

ToastManager::~ToastManager()
{
    {
        const juce::ScopedLock sl (delivery->lifetimeLock);
        delivery->manager = nullptr;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
        return;

    // A toast's change message may be delivered on the message thread at this
    // very moment: delete the toasts there, after it.
    removeAllChildren();
    auto leftovers = std::make_shared<juce::OwnedArray<Toast>>();
    leftovers->swapWith (toasts);
    leftovers->addArray (dismissedToasts);
    dismissedToasts.clear (false);

    // The toasts still report to the shared delivery object until they are gone.
    juce::MessageManager::callAsync ([leftovers, keepListening = delivery] { leftovers->clear(); });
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
        const juce::ScopedLock sl (delivery->pendingLock);
        delivery->pending.push_back ({ message, level, dismissible });
    }

    post (delivery);
}

void ToastManager::post (const std::shared_ptr<Delivery>& d)
{
    // A message that finds nothing pending does nothing; one that is never posted
    // leaves its toasts for the next show on the message thread.
    juce::MessageManager::callAsync ([d] { deliver (d); });
}

void ToastManager::deliver (const std::shared_ptr<Delivery>& d)
{
    const juce::ScopedLock sl (d->lifetimeLock);

    if (auto* manager = d->manager)
    {
        manager->dismissedToasts.clear();
        manager->addPendingToasts();
    }
}

void ToastManager::addPendingToasts()
{
    std::vector<PendingToast> toAdd;

    {
        const juce::ScopedLock sl (delivery->pendingLock);
        toAdd.swap (delivery->pending);
    }

    for (const auto& p : toAdd)
        addToast (p.message, p.level, p.dismissible);
}

void ToastManager::addToast (const juce::String& message, Toast::Level level, bool dismissible)
{
    auto* toast = toasts.add (new Toast (message, level, dismissible));
    toast->addChangeListener (delivery.get());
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
        toast->removeChangeListener (delivery.get());
        removeChildComponent (toast);
        dismissedToasts.add (toasts.removeAndReturn (i));
        post (delivery);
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
    g.fillAll (juce::Colour (0xcc000000));
}

} // namespace kestrune
