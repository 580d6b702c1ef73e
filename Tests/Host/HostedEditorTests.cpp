#include <gtest/gtest.h>

#include <dlfcn.h>

#include "GuiTestSupport.h"
#include "HostedPlugin.h"
#include "TestDisplay.h"
#include "TestEnvironment.h"
#include "kestrune_module/editor/TopBar.h"
#include "kestrune_module/presets/PresetManager.h"
#include "kestrune_module/services/SettingsFile.h"


using kestrune::test::HostedPlugin;
using Format = HostedPlugin::Format;

namespace
{
    // The Default theme's background, which the editor fills itself with.
    const juce::Colour defaultBackground { 0xff171b1f };

    juce::File factoryPresetFolder() { return juce::File (kestrune::PresetManager::getDefaultFactoryPresetFolder()); }

    /** Pixels at most this bright in every channel: the editor under the toasts' dimming. */
    int countDarkPixels (const std::vector<std::uint32_t>& pixels, int limit)
    {
        return (int) std::count_if (pixels.begin(), pixels.end(), [limit] (std::uint32_t p)
        {
            const juce::Colour c (p);
            return c.getRed() <= limit && c.getGreen() <= limit && c.getBlue() <= limit;
        });
    }

    void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    void writeSettings (const juce::String& key, const juce::String& value)
    {
        const auto file = kestrune::SettingsFile::getFile();
        file.deleteFile();
        juce::PropertiesFile settings (file, kestrune::SettingsFile::getOptions());
        settings.setValue (key, value);
        ASSERT_TRUE (settings.save());
    }

    std::unique_ptr<juce::AudioPluginInstance> loadVst3()
    {
        juce::String error;
        auto plugin = HostedPlugin::load (Format::vst3, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    /** The host's editor window: the plug-in's view in a window of its own at a screen position.
        Deleting the editor detaches the view before its window goes. JUCE's embedding
        window answers the plug-in window's moves and resizes with asynchronous calls
        that do not survive its deletion, so those run before it goes. */
    struct HostWindow
    {
        HostWindow (juce::AudioPluginInstance& plugin, juce::Point<int> topLeft)
            : editor (plugin.createEditorIfNeeded())
        {
            if (editor == nullptr)
                return;

            editor->setTopLeftPosition (topLeft);
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        ~HostWindow()
        {
            if (! settleBeforeClosing)
                return;

            pump (100);

            // A call posted by the last event handled above would still run after the
            // window goes: a marker posted now runs after it, so wait for the marker.
            auto drained = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([drained] { *drained = true; });
            kestrune::test::runMessageLoopUntil ([drained] { return *drained; }, 2000);
        }

        /** The screen pixels over the window, read from the X server. */
        std::vector<std::uint32_t> screenPixels() const
        {
            const auto area = editor->getScreenBounds();
            return kestrune::test::readScreenPixels (area.getX(), area.getY(), area.getWidth(), area.getHeight());
        }

        /** Writes what the screen shows of the window to the test-image folder. */
        void saveScreen (const juce::String& suffix = {}) const
        {
            const auto area = editor->getScreenBounds();
            const auto pixels = screenPixels();

            if (pixels.size() != (size_t) (area.getWidth() * area.getHeight()))
                return;

            juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                    image.setPixelAt (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));

            kestrune::test::saveTestImage (image, suffix);
        }

        /** How many of the window's screen pixels show this colour. */
        int countScreenPixels (juce::Colour colour) const
        {
            const auto pixels = screenPixels();
            return (int) std::count (pixels.begin(), pixels.end(), colour.getARGB());
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;

        // Off for a window that closes before any message of its own was handled.
        bool settleBeforeClosing = true;
    };

    bool waitForBackground (const HostWindow& window, int minimumPixels)
    {
        for (int i = 0; i < 100; ++i)
        {
            pump (20);

            if (window.countScreenPixels (defaultBackground) >= minimumPixels)
                return true;
        }

        return false;
    }

    bool processHasLoaded (const char* libraryNamePart)
    {
        return juce::File ("/proc/self/maps").loadFileAsString().contains (libraryNamePart);
    }
}

// Every test here puts windows on the shared display.
// With one factory preset, so that no toast dims the editors unless a test wants one.
struct HostedEditorOnScreen : ::testing::Test
{
    HostedEditorOnScreen()
    {
        kestrune::SettingsFile::getFile().deleteFile();
        factoryPresetFolder().createDirectory();
        factoryPresetFolder().getChildFile ("Warm Bass.vpre")
            .replaceWithText ("<vorle version=\"1.5.1\"><PARAM id=\"tiltgain\" value=\"3\"/></vorle>");
    }

    ~HostedEditorOnScreen() override
    {
        factoryPresetFolder().deleteRecursively();
        kestrune::SettingsFile::getFile().deleteFile();
        kestrune::test::parkPointer();
    }
};

TEST_F (HostedEditorOnScreen, OpensResizesClosesAndReopensManyTimes)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);

    for (int round = 0; round < 8; ++round)
    {
        HostWindow window (*plugin, { 50, 50 });
        ASSERT_NE (window.editor, nullptr) << round;
        EXPECT_EQ (window.editor->getWidth(), 670) << round;
        EXPECT_NEAR (window.editor->getHeight(), 357, 1) << round;

        if (round == 0)
        {
            EXPECT_TRUE (waitForBackground (window, 5000));
            window.saveScreen();
        }
        else
            pump (30);

        const auto expectedWidth = round % 2 == 0 ? 1005 : 670;
        window.editor->setScaleFactor (round % 2 == 0 ? 1.5f : 1.0f);
        EXPECT_TRUE (kestrune::test::runMessageLoopUntil ([&] { return window.editor->getWidth() == expectedWidth; },
                                                          2000)) << round;
    }

    // Audio keeps flowing after all that.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    plugin->prepareToPlay (48000.0, 512);
    plugin->processBlock (buffer, midi);
    plugin->releaseResources();
}

TEST_F (HostedEditorOnScreen, TwoInstancesShowTheirEditorsAtOnce)
{
    auto first = loadVst3();
    auto second = loadVst3();
    ASSERT_TRUE (first != nullptr && second != nullptr);

    auto firstWindow = std::make_unique<HostWindow> (*first, juce::Point<int> { 20, 20 });
    HostWindow secondWindow (*second, { 20, 500 });
    ASSERT_NE (firstWindow->editor, nullptr);
    ASSERT_NE (secondWindow.editor, nullptr);

    EXPECT_TRUE (waitForBackground (*firstWindow, 5000));
    EXPECT_TRUE (waitForBackground (secondWindow, 5000));

    // Closing one leaves the other drawn as before.
    firstWindow.reset();
    secondWindow.editor->repaint();
    EXPECT_TRUE (waitForBackground (secondWindow, 5000));
}

TEST_F (HostedEditorOnScreen, ClosingWhileToastsArePendingLosesNothingAndCrashesNothing)
{
    // Without factory presets every instance raises a toast as it is made.
    factoryPresetFolder().deleteRecursively();
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);

    // Nothing is dispatched between opening and closing: each editor closes while the
    // toasts of the instances are still on their way, with other instances coming and going.
    for (int round = 0; round < 4; ++round)
    {
        auto other = loadVst3();
        ASSERT_NE (other, nullptr);
        HostWindow otherWindow (*other, { 50, 450 });
        HostWindow window (*plugin, { 50, 50 });
        ASSERT_NE (window.editor, nullptr);
        ASSERT_NE (otherWindow.editor, nullptr);
        window.settleBeforeClosing = otherWindow.settleBeforeClosing = false;
    }

    pump (50);

    // The first instance's toast waited and dims its next editor.
    HostWindow window (*plugin, { 50, 50 });
    pump (300);
    window.saveScreen();
    const auto pixels = window.screenPixels();
    ASSERT_EQ (pixels.size(), (size_t) (window.editor->getWidth() * window.editor->getHeight()));
    const auto at = [&] (int x, int y) { return juce::Colour (pixels[(size_t) (y * window.editor->getWidth() + x)]); };

    // Plain background in the strip between the panels, dimmed to a fifth; the toast itself bright.
    EXPECT_LE (at (415, 315).getBrightness(), 0.03f) << at (415, 315).toDisplayString (true);
    EXPECT_GE (at (400, 62).getBrightness(), 0.5f) << at (400, 62).toDisplayString (true);
    EXPECT_GT (countDarkPixels (pixels, 16), (int) pixels.size() / 2);
    EXPECT_LT (window.countScreenPixels (defaultBackground), 100);
}

// In an LV2 host JUCE's client runs the editor's messages on the host's thread
// in its idle calls, beside the OpenGL render thread. JUCE's LV2 host now and
// then shows a new LV2 editor only at its first resize (see below), so only the
// VST3's picture is checked; jalv shows the LV2 drawn (Tools/desktop-check.sh).
struct HardwareAccelerationOnScreen : HostedEditorOnScreen, ::testing::WithParamInterface<Format> {};

TEST_P (HardwareAccelerationOnScreen, DrawsTheEditorThroughOpenGL)
{
    // Mesa keeps a few blocks for the life of the process and is unloaded before the
    // leak check runs; kept loaded, its blocks are known by name (lsan.supp).
    for (const auto* library : { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libGLX_mesa.so.0", "libLLVM-15.so.1" })
        ::dlopen (library, RTLD_LAZY | RTLD_NODELETE);

    writeSettings ("gpu", "1");
    juce::String error;
    auto plugin = HostedPlugin::load (GetParam(), error);
    ASSERT_NE (plugin, nullptr) << error;

    HostWindow window (*plugin, { 50, 50 });
    ASSERT_NE (window.editor, nullptr);

    // Mesa's software renderer draws the window; the picture is the editor, not black.
    const auto drawn = waitForBackground (window, 20000);
    EXPECT_TRUE (processHasLoaded ("_dri.so") || processHasLoaded ("libgallium"));
    window.saveScreen();

    if (GetParam() == Format::vst3)
    {
        EXPECT_TRUE (drawn) << "background pixels: " << window.countScreenPixels (defaultBackground);
        const auto pixels = window.screenPixels();
        const auto black = (std::size_t) std::count (pixels.begin(), pixels.end(), 0xff000000u);
        EXPECT_LT (black, pixels.size() / 10);
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HardwareAccelerationOnScreen, ::testing::Values (Format::vst3, Format::lv2));

// The user picks each size in the settings file the running editor watches; the
// host's window follows the editor's own size at every one, in both formats, and
// a window the host makes larger shows the editor unstretched, its own size
// coming back with the next change.
struct HostWindowSizesOnScreen : HostedEditorOnScreen, ::testing::WithParamInterface<Format> {};

TEST_P (HostWindowSizesOnScreen, FollowEverySizeTheUserPicks)
{
    const auto format = GetParam();
    struct Size { const char* name; const char* scale; int width; int height; };
    const Size sizes[] { { "Tiny", "0.5", 335, 179 }, { "Small", "0.75", 503, 268 }, { "Large", "1.25", 838, 446 },
                         { "Huge", "1.5", 1005, 536 }, { "Massive", "2.0", 1340, 714 }, { "Normal", "1.0", 670, 357 } };

    kestrune::SettingsFile::getFile().deleteFile();
    juce::String error;
    auto plugin = HostedPlugin::load (format, error);
    ASSERT_NE (plugin, nullptr) << error;
    HostWindow window (*plugin, { 20, 20 });
    ASSERT_NE (window.editor, nullptr);
    // JUCE's LV2 host does not always show a new LV2 editor before its first resize.
    kestrune::test::runMessageLoopUntil ([&] { return window.countScreenPixels (defaultBackground) >= 5000; }, 3000);

    for (const auto& size : sizes)
    {
        writeSettings ("scale", size.scale);
        const auto reached = kestrune::test::runMessageLoopUntil ([&]
        {
            return std::abs (window.editor->getWidth() - size.width) <= 1
                && std::abs (window.editor->getHeight() - size.height) <= 1;
        }, 4000);

        EXPECT_TRUE (reached) << HostedPlugin::nameOf (format) << " " << size.name << ": "
                              << window.editor->getBounds().toString();
        // Once drawn, the editor's own background fills the window: nothing clipped, no black
        // margin. JUCE's LV2 host learns the size of the plug-in's window from X events that
        // can arrive after the next size was asked for, and then hands the plug-in a stale
        // size (seen on slow sanitizer builds); jalv shows the LV2 on a real desktop instead
        // (Tools/desktop-check.sh).
        const auto filled = kestrune::test::runMessageLoopUntil ([&]
        {
            return window.countScreenPixels (defaultBackground) > size.width * size.height / 5;
        }, 4000);

        if (format == Format::vst3)
        {
            EXPECT_TRUE (filled) << size.name;
        }

        window.saveScreen (juce::String (HostedPlugin::nameOf (format)) + "-" + size.name);
    }

    // A host that imposes a larger window: the editor stays at its size.
    window.editor->setSize (900, 500);
    pump (300);
    window.saveScreen (juce::String (HostedPlugin::nameOf (format)) + "-imposed");
    writeSettings ("scale", "0.5");
    EXPECT_TRUE (kestrune::test::runMessageLoopUntil ([&]
    {
        return std::abs (window.editor->getWidth() - 335) <= 1 && std::abs (window.editor->getHeight() - 179) <= 1;
    }, 4000)) << HostedPlugin::nameOf (format) << ": " << window.editor->getBounds().toString();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostWindowSizesOnScreen, ::testing::Values (Format::vst3, Format::lv2));

// The plug-in's library finds the watcher of the desktop's opener in its own
// bundle: a click on the manual button hands the manual to the opener. JUCE's LV2
// host does not always show a new editor (see above): jalv clicks the LV2's
// button on a real desktop instead (Tools/desktop-check.sh).
struct ManualButtonOnScreen : HostedEditorOnScreen
{
    ManualButtonOnScreen()
    {
        // An "xdg-open" first on PATH that writes its argument into a file in one step.
        stubFolder.createDirectory();
        const auto script = stubFolder.getChildFile ("xdg-open");
        const auto rec = record.getFullPathName().quoted ('\'');
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" > " + rec + ".tmp && mv " + rec + ".tmp " + rec + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        ::setenv ("PATH", (stubFolder.getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
    }

    ~ManualButtonOnScreen() override { ::setenv ("PATH", savedPath.toRawUTF8(), 1); }

    const juce::String savedPath = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
    const juce::File stubFolder = kestrune::test::getTestHome().getChildFile ("stub-opener");
    const juce::File record = stubFolder.getChildFile ("opened.txt");
};

TEST_F (ManualButtonOnScreen, HandsTheManualToTheDesktopsOpener)
{
    const auto manual = kestrune::TopBar::getManualFile();
    ASSERT_TRUE (manual.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (manual.replaceWithText ("%PDF-1.4\n"));

    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);
    HostWindow window (*plugin, { 50, 50 });
    ASSERT_NE (window.editor, nullptr);
    ASSERT_TRUE (waitForBackground (window, 20000));

    // The manual button, the fourth of the icons right of the preset box.
    const auto button = window.editor->getScreenBounds().getTopLeft() + juce::Point<int> (451, 19);
    ASSERT_TRUE (kestrune::test::clickTestPointer (button.x, button.y));

    EXPECT_TRUE (kestrune::test::runMessageLoopUntil ([this] { return record.existsAsFile(); }, 60000));
    EXPECT_EQ (record.loadFileAsString().trimEnd(), manual.getFullPathName());
}
