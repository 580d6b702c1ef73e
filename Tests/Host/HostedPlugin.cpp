/*
 * Loads the built VST3 or LV2 plug-in through JUCE's hosting formats and reaches into what the
 * host saves, so tests can read or replace the plug-in's own state. load() finds a description,
 * creates the instance and then pins the bundle's libraries in memory. getPluginBlock() unwraps
 * the host's saved state down to the plug-in's block. getPluginState() and getPluginValues() parse
 * that block. restorePluginBlock() does the reverse, wrapping a block the way each host stores it.
 * LV2 loading and the LV2 unload test both depend on getLv2SearchFolder() keeping its link in
 * place.
 */
#include "HostedPlugin.h"

#include "TestEnvironment.h"

#include <dlfcn.h>

namespace kestrune::test
{

namespace
{
    // The text just before the plug-in's base64 state string in what the LV2 host saves. Both the
    // read and the restore take the text from the end of this key up to the next double quote.
    const juce::String lv2StateKey { "<https://kestrune.com/plugins/vorle:StateString> \"" };

    // GCC 12's LeakSanitizer crashes at exit reading the thread-local slot of a
    // library that was unloaded, so test processes keep the plug-in's library
    // mapped until they end. The host still calls the module's exit function.
    void keepLibrariesLoaded (const juce::File& bundle)
    {
        // RTLD_NOLOAD touches only libraries the host has already mapped, and RTLD_NODELETE keeps
        // them mapped once their reference count drops. The search is recursive, so it reaches
        // every .so in the bundle.
        for (const auto& library : bundle.findChildFiles (juce::File::findFiles, true, "*.so"))
            ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

// Returns null when nothing is found, and then `error` says so. createInstanceFromDescription can
// also return null and fill `error` itself.
std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::load (Format format, juce::String& error,
                                                               double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> found;
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;

    if (format == Format::vst3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        pluginFormat->findAllTypesForFile (found, fileAt (VORLE_VST3_BUNDLE).getFullPathName());
    }
    else
    {
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        // The LV2 format has to scan the linked search folder first, because the lookup below is
        // by URI rather than by file path.
        pluginFormat->searchPathsForPlugins (juce::FileSearchPath (getLv2SearchFolder().getFullPathName()), true, false);
        pluginFormat->findAllTypesForFile (found, JucePlugin_LV2URI);
    }

    if (found.isEmpty())
    {
        error = "no plug-in found in the bundle";
        return {};
    }

    // Only the first description is used.
    auto instance = pluginFormat->createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    // This runs after the instance exists, because RTLD_NOLOAD has no effect on a library that is
    // not mapped yet.
    keepLibrariesLoaded (fileAt (format == Format::vst3 ? VORLE_VST3_BUNDLE : VORLE_LV2_BUNDLE));
    return instance;
}

juce::File HostedPlugin::libraryOf (Format format)
{
    // Fixed paths inside each bundle; the VST3 path names only the x86_64 Linux architecture
    // folder.
    return format == Format::vst3 ? fileAt (VORLE_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Vorle.so")
                                  : fileAt (VORLE_LV2_BUNDLE).getChildFile ("libVorle.so");
}

juce::File HostedPlugin::getLv2SearchFolder()
{
    // Some tests empty the home: the link is made again whenever it is gone.
    const auto folder = getTestHome().getChildFile ("lv2-search");
    const auto link = folder.getChildFile ("Vorle.lv2");

    // The link is rebuilt when it is missing or when something other than a link sits at that
    // path. Passing true to createSymbolicLink overwrites whatever is there.
    if (! link.isSymbolicLink())
    {
        folder.createDirectory();
        fileAt (VORLE_LV2_BUNDLE).createSymbolicLink (link, true);
    }

    return folder;
}

// A linear search where the first exact match wins. Names are compared as the parameter reports
// them truncated to 100 characters.
juce::AudioProcessorParameter* HostedPlugin::findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

juce::MemoryBlock HostedPlugin::getPluginBlock (juce::AudioPluginInstance& instance, Format format)
{
    juce::MemoryBlock hostState, block;
    instance.getStateInformation (hostState);

    if (format == Format::lv2)
    {
        // If the key is absent, fromFirstOccurrenceOf returns an empty string, so nothing is
        // decoded.
        const auto text = hostState.toString().fromFirstOccurrenceOf (lv2StateKey, false, false).upToFirstOccurrenceOf ("\"", false, false);
        block.fromBase64Encoding (text);
        return block;
    }

    // The VST3 host's state is JUCE's binary-wrapped XML, and its IComponent child holds the
    // component chunk as base64. If either step fails, the block stays empty.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
            block.fromBase64Encoding (component->getAllSubText());

    return block;
}

std::unique_ptr<juce::XmlElement> HostedPlugin::getPluginState (juce::AudioPluginInstance& instance, Format format)
{
    const auto block = getPluginBlock (instance, format);
    // Null when the block is empty or is not binary-wrapped XML.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

std::map<juce::String, double> HostedPlugin::getPluginValues (juce::AudioPluginInstance& instance, Format format)
{
    return getValuesInBlock (getPluginBlock (instance, format));
}

std::map<juce::String, double> HostedPlugin::getValuesInBlock (const juce::MemoryBlock& block)
{
    std::map<juce::String, double> values;

    // Each PARAM child maps id to value. A repeated id keeps the last value, a missing value
    // attribute reads as 0.0, and an unparsable block gives an empty map.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

    return values;
}

void HostedPlugin::restorePluginBlock (juce::AudioPluginInstance& instance, Format format, const juce::MemoryBlock& block)
{
    juce::MemoryBlock hostState;

    if (format == Format::lv2)
    {
        // The current state is read first so that only the quoted string changes and everything
        // else the host saved is kept.
        instance.getStateInformation (hostState);
        const auto text = hostState.toString();
        const auto start = text.indexOf (lv2StateKey) + lv2StateKey.length();
        const auto end = text.indexOfChar (start, '"');
        // The new base64 text replaces exactly the characters between the key and the closing
        // quote.
        const auto replaced = text.replaceSection (start, end - start, block.toBase64Encoding());
        instance.setStateInformation (replaced.toRawUTF8(), (int) replaced.getNumBytesAsUTF8());
        return;
    }

    // A minimal wrapper holding only IComponent, which is the one child getPluginBlock reads back.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (block.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

} // namespace kestrune::test
