/*
 * Builds a VST3 instance the way a workstation does. It opens the plug-in binary with dlopen and
 * takes its factory, picks the audio-effect class, then makes a component and a controller for it
 * and connects the two both ways. Finally it asks the controller for an editor view. Each step
 * stops construction when it fails, leaving later members null for the tests to check. The
 * destructor undoes the steps in reverse, and the module is closed only after every interface
 * taken from it has been released.
 */
#include "Vst3PluginView.h"

#include "HostedPlugin.h"

#include <dlfcn.h>

namespace kestrune::test
{

using namespace Steinberg;

Vst3PluginView::Vst3PluginView()
{
    const auto library = HostedPlugin::libraryOf (HostedPlugin::Format::vst3);
    // RTLD_NOW resolves all of the binary's symbols at load, so a missing one fails here.
    module = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW);

    if (module == nullptr)
        return;

    using GetFactory = IPluginFactory* (*)();
    auto* getFactory = reinterpret_cast<GetFactory> (::dlsym (module, "GetPluginFactory"));
    factory.reset (getFactory != nullptr ? getFactory() : nullptr);

    if (factory == nullptr)
        return;

    // When several classes are audio effects, the last one's id is the one kept.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info;

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            std::memcpy (componentId, info.cid, sizeof (TUID));
    }

    component = makeComponent();

    if (component == nullptr)
        return;

    controller = makeControllerFor (*component);

    if (controller == nullptr)
        return;

    componentPoint = queryFrom<Vst::IConnectionPoint> (component.get());
    controllerPoint = queryFrom<Vst::IConnectionPoint> (controller.get());
    // The editor view may be null; tests check it before using it.
    view.reset (controller->createView (Vst::ViewType::kEditor));
}

Vst3PluginView::~Vst3PluginView()
{
    // The view goes first, while the controller that made it still exists.
    view.reset();

    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint.get());
        controllerPoint->disconnect (componentPoint.get());
    }

    controllerPoint.reset();
    componentPoint.reset();

    // The controller is terminated before the component, and both are terminated before either is
    // released.
    if (controller != nullptr)
        controller->terminate();

    if (component != nullptr)
        component->terminate();

    controller.reset();
    component.reset();
    factory.reset();

    // Closing the module comes last, because every released object's code lives in it.
    if (module != nullptr)
        ::dlclose (module);
}

ComPtr<Vst::IComponent> Vst3PluginView::makeComponent() const
{
    Vst::IComponent* made = nullptr;

    if (factory != nullptr)
        factory->createInstance (componentId, Vst::IComponent::iid, (void**) &made);

    ComPtr<Vst::IComponent> result (made);

    // No host context is passed; when initialise fails, the component is released and the caller
    // gets null.
    if (result != nullptr && result->initialize (nullptr) != kResultOk)
        return {};

    return result;
}

ComPtr<Vst::IEditController> Vst3PluginView::makeControllerFor (Vst::IComponent& instance) const
{
    TUID controllerId {};

    // The controller's class comes from the component itself.
    if (factory == nullptr || instance.getControllerClassId (controllerId) != kResultOk)
        return {};

    Vst::IEditController* made = nullptr;
    factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &made);
    ComPtr<Vst::IEditController> result (made);

    if (result == nullptr || result->initialize (nullptr) != kResultOk)
        return {};

    const auto instancePoint = queryFrom<Vst::IConnectionPoint> (&instance);
    const auto resultPoint = queryFrom<Vst::IConnectionPoint> (result.get());

    if (instancePoint == nullptr || resultPoint == nullptr)
        return {};

    // Both sides connect, so messages can flow each way.
    instancePoint->connect (resultPoint.get());
    resultPoint->connect (instancePoint.get());
    return result;
}

juce::Rectangle<int> Vst3PluginView::getSize() const
{
    ViewRect rect;
    // Requires a view, so call it only when construction got that far.
    view->getSize (&rect);
    return { rect.left, rect.top, rect.getWidth(), rect.getHeight() };
}

} // namespace kestrune::test
