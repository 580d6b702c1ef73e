#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

namespace
{
    // The tests open real windows on a virtual display that has no window manager
    // and that other test processes share. JUCE treats X errors (a window of
    // another process that vanished while being looked at) as harmless only in an
    // application, so these tests connect to X as the application does; the shared
    // main has already registered the window-manager atoms the display lacks.
    struct StandaloneDisplayEnvironment : ::testing::Environment
    {
        void SetUp() override
        {
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        }
    };

    [[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new StandaloneDisplayEnvironment);
}
