#include <gtest/gtest.h>

// Only read on Linux and BSD, where it brings in JUCE's X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // The tests open real windows on a virtual display that has no window manager
    // and that other test processes share. JUCE treats X errors (a window of
    // another process that vanished while being looked at) as harmless only in an
    // application, so these tests connect to X as the application does; the shared
    // main registers the window-manager atoms the display lacks after this.
    struct StandaloneDisplayEnvironment : ::testing::Environment
    {
        void SetUp() override
        {
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        }
    };

    [[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new StandaloneDisplayEnvironment);
}

// Xlib's own error handler ends the process at the first error.
TEST (StandaloneDisplayOnScreen, AWindowThatVanishedWhileLookedAtLeavesTheProcessRunning)
{
    juce::Component component;
    component.setSize (10, 10);
    component.addToDesktop (0);
    const auto window = (::Window) (juce::pointer_sized_uint) component.getWindowHandle();
    ASSERT_NE (window, (::Window) 0);
    component.removeFromDesktop();

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ::XWindowAttributes attributes {};
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    EXPECT_EQ (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes), 0);
}
