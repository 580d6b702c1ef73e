#pragma once

#include "TestEnvironment.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <map>
#include <mutex>
#include <string>

namespace kestrune::test
{

/** The built LV2 as a host opens it, by its library's entry points: the
    plug-in's description, with the features it requires, and its UI's. */
struct Lv2Library
{
    Lv2Library();
    ~Lv2Library();

    LV2_Handle instantiate();
    LV2UI_Handle instantiateUi (LV2_Handle instance, unsigned long parentWindow);

    /** The host's id for this URI, as the plug-in maps it. */
    LV2_URID map (const char* uri) { return urids.map (uri); }
    LV2_URID_Map* getUridMap() { return &urids.feature; }

    const juce::File bundle = fileAt (VORLE_LV2_BUNDLE);
    const juce::File library = bundle.getChildFile ("libVorle.so");
    const juce::String bundlePath = bundle.getFullPathName() + "/";
    void* module = nullptr;
    const LV2_Descriptor* plugin = nullptr;
    const LV2UI_Descriptor* ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2_State_Interface* state = nullptr;

private:
    /** The URI map a host hands its plug-ins; any thread may map. */
    struct UridMap
    {
        LV2_URID map (const char* uri)
        {
            const std::lock_guard<std::mutex> guard (lock);
            return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
        }

        LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri)
        {
            return static_cast<UridMap*> (handle)->map (uri);
        } };

    private:
        std::mutex lock;
        std::map<std::string, LV2_URID> ids;
    };

    UridMap urids;
    const int32_t maxBlockLength = 512;
    const LV2_Options_Option options[2]
    {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          urids.map (LV2_ATOM__Int), &maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    const LV2_Feature boundedBlockLength { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, (void*) options };
    const LV2_Feature* const pluginFeatures[4] { &mapFeature, &boundedBlockLength, &optionsFeature, nullptr };
};

} // namespace kestrune::test
