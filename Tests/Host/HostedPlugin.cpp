#include "HostedPlugin.h"

namespace kestrune::test
{

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::load (Format format, juce::String& error,
                                                               double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> found;
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;

    if (format == Format::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        pluginFormat->findAllTypesForFile (found, VORLE_VST3_BUNDLE);
    }
    else
    {
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        const juce::File bundle (VORLE_LV2_BUNDLE);
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), true, false);
        pluginFormat->findAllTypesForFile (found, JucePlugin_LV2URI);
    }

    if (found.isEmpty())
    {
        error = "no plug-in found in the bundle";
        return {};
    }

    return pluginFormat->createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
}

} // namespace kestrune::test
