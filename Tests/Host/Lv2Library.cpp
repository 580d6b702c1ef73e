/*
 * Opens the built LV2's shared library with dlopen and takes the first plug-in and UI descriptors
 * from its entry points, along with the plug-in's state interface and the UI's idle interface.
 * instantiate and instantiateUi pass the header's features to the plug-in and the UI. Every handle
 * they return must be cleaned up before this object is destroyed, because the destructor unloads
 * the code.
 */
#include "Lv2Library.h"

#include <lv2/instance-access/instance-access.h>

#include <dlfcn.h>

namespace kestrune::test
{

Lv2Library::Lv2Library()
{
    // RTLD_NOW resolves every symbol at open time, so an unresolved symbol fails here rather than
    // in a later call.
    module = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW);

    // If the open fails, every descriptor pointer stays null, and callers check them before use.
    if (module == nullptr)
        return;

    using PluginEntry = const LV2_Descriptor* (*) (uint32_t);
    using UiEntry = const LV2UI_Descriptor* (*) (uint32_t);

    if (auto* entry = reinterpret_cast<PluginEntry> (::dlsym (module, "lv2_descriptor")))
        plugin = entry (0);

    if (auto* entry = reinterpret_cast<UiEntry> (::dlsym (module, "lv2ui_descriptor")))
        ui = entry (0);

    // A plug-in need not provide extension_data, so the state interface is queried only when it
    // does.
    if (plugin != nullptr && plugin->extension_data != nullptr)
        state = static_cast<const LV2_State_Interface*> (plugin->extension_data (LV2_STATE__interface));

    if (ui != nullptr)
        idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
}

Lv2Library::~Lv2Library()
{
    if (module != nullptr)
        ::dlclose (module);
}

LV2_Handle Lv2Library::instantiate()
{
    // The bundle path ends in "/", and the features offer URID mapping, a bounded block length and
    // a maximum block length of 512.
    return plugin->instantiate (plugin, 48000.0, bundlePath.toRawUTF8(), pluginFeatures);
}

LV2UI_Handle Lv2Library::instantiateUi (LV2_Handle instance, unsigned long parentWindow)
{
    const LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, instance };
    const LV2_Feature parent { LV2_UI__parent, (void*) parentWindow };
    const LV2_Feature* const features[] { &instanceAccess, &parent, &mapFeature, nullptr };
    LV2UI_Widget widget = nullptr;

    // The UI's writes to ports go to a lambda that does nothing, so nothing the UI sends reaches
    // the instance through the host.
    return ui->instantiate (ui, JucePlugin_LV2URI, bundlePath.toRawUTF8(),
                            [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                            nullptr, &widget, features);
}

} // namespace kestrune::test
