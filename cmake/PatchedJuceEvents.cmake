# juce_events is compiled from a copy of its unit that includes the patched source below.
#
# JUCE 7.0.5's MessageManager::Lock hands the lock to a waiting thread by setting a
# flag and then signalling an event that lives in the lock, on the waiting thread's
# stack. A waiter that found the flag already set returned without waiting for the
# signal, so its caller could destroy the lock while the message thread was still
# signalling it (seen under ThreadSanitizer when a host deleted a VST3 instance
# while the plug-in's message thread was busy). Its ScopedJuceInitialiser_GUI, which
# every plug-in instance holds, counts its holders in a plain integer, and the last
# holder shuts JUCE down: a host deleting instances on two threads at once lost
# counts (reported by ThreadSanitizer), and JUCE could be shut down under a live
# instance (cmake/patches/juce_MessageManager.patch).
kestrune_patch_juce_source(juce_events juce_events/juce_events.cpp juce_events/messages/juce_MessageManager.cpp
    "${CMAKE_SOURCE_DIR}/cmake/patches/juce_MessageManager.patch"
    "Check whether the new JUCE's MessageManager::Lock still returns without waiting for the message thread's signal, and whether ScopedJuceInitialiser_GUI still counts its holders unlocked, then update or drop the patch.")

# JUCE 7.0.5 offers one way to keep the message thread out of its callbacks while
# another thread deletes what they use: MessageManagerLock, which waits for the
# message thread to come round to a message of its own. A plug-in whose messages a
# host's run loop serves may wait for that forever. The message thread here
# delivers each message under a lock that such a thread can take instead, which
# waits only for a callback already running (cmake/patches/juce_linux_Messaging.patch).
kestrune_patch_juce_source(juce_events juce_events/juce_events.cpp juce_events/native/juce_linux_Messaging.cpp
    "${CMAKE_SOURCE_DIR}/cmake/patches/juce_linux_Messaging.patch"
    "Check whether the new JUCE delivers its messages on Linux under a lock that other threads can take, then update or drop the patch.")
