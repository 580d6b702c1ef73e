/*
 * Implements the header's helpers for tests that drive a StandalonePluginHolder directly. A holder
 * is built on a FakeAudioDeviceType, with no plugin name and no channel configurations. Its opened
 * device is reached back through the holder's device manager. Parameters are read and written in
 * their own units through the processor's parameter tree, and the message loop is pumped briefly
 * so that queued Value listeners run.
 */
#include "StandaloneTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "kestrune_module/processor/KestruneProcessor.h"

namespace kestrune::test
{

void writeWavFile (const juce::File& file, const std::vector<float>& samples, double sampleRate, int numChannels)
{
    file.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream writes at the end of an existing file, so deleting first keeps old
    // samples out of the new file.
    file.deleteFile();

    juce::AudioBuffer<float> buffer (numChannels, (int) samples.size());

    for (int channel = 0; channel < numChannels; ++channel)
        for (size_t i = 0; i < samples.size(); ++i)
            buffer.setSample (channel, (int) i, channel == 0 ? samples[i] : -samples[i]);

    juce::WavAudioFormat wav;
    // Each sample is written with 32 bits; the writer owns the output stream.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                          (unsigned int) numChannels, 32, {}, 0));
    jassert (writer != nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

std::unique_ptr<StandalonePluginHolder> makeHolder (juce::PropertySet* settings, const FakeDeviceSettings& device)
{
    return std::make_unique<StandalonePluginHolder> (settings, false, juce::String(), nullptr, juce::Array<ChannelConfig>(),
                                                     std::make_unique<FakeAudioDeviceType> (device));
}

FakeAudioDevice* getFakeDevice (StandalonePluginHolder& holder)
{
    return dynamic_cast<FakeAudioDevice*> (holder.deviceManager.getCurrentAudioDevice());
}

namespace
{
    // Looks the id up in the processor's parameter tree. A wrong id or a processor of another type
    // only trips a debug assertion.
    juce::RangedAudioParameter& parameter (StandalonePluginHolder& holder, const juce::String& id)
    {
        auto* processor = dynamic_cast<KestruneProcessor*> (holder.processor.get());
        jassert (processor != nullptr);
        auto* p = processor->parameters.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }
}

void setProcessorEnabled (StandalonePluginHolder& holder, bool enabled)
{
    setParameter (holder, "enable", enabled ? 1.0f : 0.0f);
}

float getParameter (StandalonePluginHolder& holder, const juce::String& id)
{
    auto& p = parameter (holder, id);
    // Turns the normalised 0 to 1 value back into the parameter's own range, for example decibels
    // for a gain.
    return p.convertFrom0to1 (p.getValue());
}

void setParameter (StandalonePluginHolder& holder, const juce::String& id, float value)
{
    auto& p = parameter (holder, id);
    // The reverse conversion; the host is notified, as it is when a user moves a control.
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

void dispatchPendingMessages()
{
    // Runs the message loop for 20 ms, long enough for messages already posted to be delivered.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

} // namespace kestrune::test
