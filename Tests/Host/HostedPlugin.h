#pragma once

#include "TestEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace kestrune::test
{

/** The plug-in's folder in the test's home, where a loaded instance keeps its settings. */
inline juce::File productFolder() { return getTestHome().getChildFile (".config/Kestrune/Vorle"); }

/** Loads the built plug-in the way a workstation does: through JUCE's hosting
    classes, from the bundle the build produced. */
struct HostedPlugin
{
    enum class Format { vst3, lv2 };

    static std::unique_ptr<juce::AudioPluginInstance> load (Format format, juce::String& error,
                                                            double sampleRate = 48000.0, int blockSize = 512);

    /** The instance's parameter whose name is this, or nullptr. */
    /** The folder to search for the LV2 bundle: it holds a link to the built bundle
        under the test's home, because JUCE's LV2 host reads the editor library's path
        as ASCII and misses a checkout in a folder named with other letters. */
    static juce::File getLv2SearchFolder();

    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name);

    static const char* nameOf (Format format) { return format == Format::vst3 ? "VST3" : "LV2"; }

    /** The shared library in the built bundle of this format: the file a host opens. */
    static juce::File libraryOf (Format format);

    /** The plug-in's own state block inside what the host saves for its project:
        a VST3's component chunk, an LV2's state string. */
    static juce::MemoryBlock getPluginBlock (juce::AudioPluginInstance& instance, Format format);

    /** The plug-in's own state document inside its block, or nothing. */
    static std::unique_ptr<juce::XmlElement> getPluginState (juce::AudioPluginInstance& instance, Format format);

    /** The parameter values in the plug-in's own state document, by id. */
    static std::map<juce::String, double> getPluginValues (juce::AudioPluginInstance& instance, Format format);

    /** The parameter values in the plug-in's own state block, by id. */
    static std::map<juce::String, double> getValuesInBlock (const juce::MemoryBlock& block);

    /** What a host does when it reopens a project in which the plug-in's block is this. */
    static void restorePluginBlock (juce::AudioPluginInstance& instance, Format format, const juce::MemoryBlock& block);
};

/** Lets test names and failure messages show "VST3" or "LV2". */
inline void PrintTo (HostedPlugin::Format format, std::ostream* os)
{
    *os << HostedPlugin::nameOf (format);
}

} // namespace kestrune::test
