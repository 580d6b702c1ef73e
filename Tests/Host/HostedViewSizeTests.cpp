#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "GuiTestSupport.h"
#include "HostedPlugin.h"
#include "TestDisplay.h"
#include "Vst3PluginView.h"
#include "kestrune_module/services/SettingsFile.h"

using kestrune::test::HostedPlugin;
using kestrune::test::Vst3PluginView;

namespace
{
    using namespace Steinberg;

    void writeScale (const char* scale)
    {
        const auto file = kestrune::SettingsFile::getFile();
        file.deleteFile();
        juce::PropertiesFile settings (file, kestrune::SettingsFile::getOptions());
        settings.setValue ("scale", scale);
        ASSERT_TRUE (settings.save());
    }
}

// A workstation's window narrower or wider than the editor calls onSize with its
// own size; the view keeps the editor's size, answers a size check with it, and
// at the next scale the user picks reports exactly that scale's size.
TEST (HostedViewSizeOnScreen, AnImposedSizeNeverBecomesTheEditorsOwn)
{
    kestrune::SettingsFile::getFile().deleteFile();

    // A window of JUCE's own host first: the plug-in then serves its messages on
    // this thread through the host's run loop, as in a workstation.
    juce::String error;
    auto plugin = HostedPlugin::load (HostedPlugin::Format::vst3, error);
    ASSERT_NE (plugin, nullptr) << error;
    std::unique_ptr<juce::AudioProcessorEditor> hostWindow (plugin->createEditorIfNeeded());
    ASSERT_NE (hostWindow, nullptr);
    hostWindow->addToDesktop (0);
    hostWindow->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    {
        Vst3PluginView plugView;
        ASSERT_NE (plugView.view, nullptr);
        EXPECT_EQ (plugView.getSize(), juce::Rectangle<int> (0, 0, 670, 357));

        struct Case { const char* scale; int width; int height; };

        for (const auto& c : { Case { "0.5", 335, 179 }, Case { "1.0", 670, 357 }, Case { "2.0", 1340, 714 } })
        {
            writeScale (c.scale);
            EXPECT_TRUE (kestrune::test::runMessageLoopUntil ([&]
            {
                return plugView.getSize() == juce::Rectangle<int> (0, 0, c.width, c.height);
            }, 4000)) << c.scale << ": " << plugView.getSize().toString();

            // The width a workstation's window may have at the smallest size, and a larger window.
            for (const auto offered : { ViewRect (0, 0, 392, c.height), ViewRect (0, 0, c.width + 200, c.height + 100) })
            {
                auto checked = offered;
                EXPECT_EQ (plugView.view->checkSizeConstraint (&checked), kResultTrue);
                EXPECT_EQ (checked.getWidth(), c.width) << c.scale;
                EXPECT_EQ (checked.getHeight(), c.height) << c.scale;

                auto imposed = offered;
                EXPECT_EQ (plugView.view->onSize (&imposed), kResultTrue);
                EXPECT_EQ (plugView.getSize(), juce::Rectangle<int> (0, 0, c.width, c.height))
                    << c.scale << " after onSize " << offered.getWidth() << " x " << offered.getHeight();
            }
        }
    }

    hostWindow.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
