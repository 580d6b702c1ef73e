#include <gtest/gtest.h>

#include <dlfcn.h>

#include "TestEnvironment.h"
#include "GuiTestSupport.h"
#include "HostedPlugin.h"
#include "TestDisplay.h"
#include "kestrune_module/services/SettingsFile.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

using kestrune::test::HostedPlugin;

namespace
{
    using namespace Steinberg;

    template <typename Interface>
    struct Released
    {
        void operator() (Interface* p) const { if (p != nullptr) p->release(); }
    };

    template <typename Interface>
    using ComPtr = std::unique_ptr<Interface, Released<Interface>>;

    template <typename Interface>
    ComPtr<Interface> queryFrom (FUnknown* object)
    {
        Interface* result = nullptr;

        if (object != nullptr)
            object->queryInterface (Interface::iid, (void**) &result);

        return ComPtr<Interface> (result);
    }

    /** A view of the built VST3 made as a workstation makes it: component and
        edit controller from the bundle's factory, connected, and the controller's
        editor view, on which the test calls what a host calls. */
    struct PluginView
    {
        PluginView()
        {
            const auto library = kestrune::test::fileAt (VORLE_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Vorle.so");
            module = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW);

            if (module == nullptr)
                return;

            using GetFactory = IPluginFactory* (*)();
            auto* getFactory = reinterpret_cast<GetFactory> (::dlsym (module, "GetPluginFactory"));
            factory.reset (getFactory != nullptr ? getFactory() : nullptr);

            if (factory == nullptr)
                return;

            for (int32 i = 0; i < factory->countClasses(); ++i)
            {
                PClassInfo info;

                if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                {
                    Vst::IComponent* made = nullptr;
                    factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &made);
                    component.reset (made);
                }
            }

            TUID controllerId {};

            if (component == nullptr || component->initialize (nullptr) != kResultOk
                || component->getControllerClassId (controllerId) != kResultOk)
                return;

            Vst::IEditController* made = nullptr;
            factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &made);
            controller.reset (made);

            if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
                return;

            componentPoint = queryFrom<Vst::IConnectionPoint> (component.get());
            controllerPoint = queryFrom<Vst::IConnectionPoint> (controller.get());

            if (componentPoint == nullptr || controllerPoint == nullptr)
                return;

            componentPoint->connect (controllerPoint.get());
            controllerPoint->connect (componentPoint.get());
            view.reset (controller->createView (Vst::ViewType::kEditor));
        }

        ~PluginView()
        {
            view.reset();

            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint.get());
                controllerPoint->disconnect (componentPoint.get());
            }

            controllerPoint.reset();
            componentPoint.reset();

            if (controller != nullptr)
                controller->terminate();

            if (component != nullptr)
                component->terminate();

            controller.reset();
            component.reset();
            factory.reset();

            if (module != nullptr)
                ::dlclose (module);
        }

        juce::Rectangle<int> getSize() const
        {
            ViewRect rect;
            view->getSize (&rect);
            return { rect.left, rect.top, rect.getWidth(), rect.getHeight() };
        }

        void* module = nullptr;
        ComPtr<IPluginFactory> factory;
        ComPtr<Vst::IComponent> component;
        ComPtr<Vst::IEditController> controller;
        ComPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
        ComPtr<IPlugView> view;
    };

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
        PluginView plugView;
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
