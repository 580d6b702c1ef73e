#pragma once

#include "FakeAudioDevice.h"
#include "GuiTestSupport.h"
#include "kestrune_module/standalone/DemoLoop.h"
#include "kestrune_module/standalone/StandalonePluginHolder.h"

namespace kestrune::test
{

/** Writes a WAV file: each channel holds the given samples, the right one negated. */
void writeWavFile (const juce::File& file, const std::vector<float>& samples, double sampleRate, int numChannels = 2);

/** A holder on a fake device; settings may be null. */
std::unique_ptr<StandalonePluginHolder> makeHolder (juce::PropertySet* settings, const FakeDeviceSettings& device = {});

/** The fake device the holder's device manager opened, or null. */
FakeAudioDevice* getFakeDevice (StandalonePluginHolder& holder);

/** Turns the product's "enable" switch, so that with false the processor passes
    its input through untouched. */
void setProcessorEnabled (StandalonePluginHolder& holder, bool enabled);

/** The value of one of the product's parameters, in its own units. */
float getParameter (StandalonePluginHolder& holder, const juce::String& id);
void setParameter (StandalonePluginHolder& holder, const juce::String& id, float value);

/** Lets Value listeners and other pending messages run. */
void dispatchPendingMessages();

} // namespace kestrune::test
