#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

#include <memory>

namespace kestrune::test
{

template <typename Interface>
struct Released
{
    void operator() (Interface* p) const { if (p != nullptr) p->release(); }
};

template <typename Interface>
using ComPtr = std::unique_ptr<Interface, Released<Interface>>;

template <typename Interface>
ComPtr<Interface> queryFrom (Steinberg::FUnknown* object)
{
    Interface* result = nullptr;

    if (object != nullptr)
        object->queryInterface (Interface::iid, (void**) &result);

    return ComPtr<Interface> (result);
}

/** A view of the built VST3 made as a workstation makes it, on the calling thread:
    component and edit controller from the bundle's factory, connected, and the
    controller's editor view, on which the test calls what a host calls. */
struct Vst3PluginView
{
    Vst3PluginView();
    ~Vst3PluginView();

    /** Another instance's component from the same factory, initialised as a host
        initialises it; nullptr when the factory made none. */
    ComPtr<Steinberg::Vst::IComponent> makeComponent() const;

    /** The edit controller of that component, made and initialised as a host makes
        it and connected with the component both ways; nullptr when none was made. */
    ComPtr<Steinberg::Vst::IEditController> makeControllerFor (Steinberg::Vst::IComponent& instance) const;

    juce::Rectangle<int> getSize() const;

    void* module = nullptr;
    ComPtr<Steinberg::IPluginFactory> factory;
    Steinberg::TUID componentId {};
    ComPtr<Steinberg::Vst::IComponent> component;
    ComPtr<Steinberg::Vst::IEditController> controller;
    ComPtr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
    ComPtr<Steinberg::IPlugView> view;
};

} // namespace kestrune::test
