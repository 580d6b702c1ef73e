#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

namespace kestrune::test
{

/** How a fake device behaves; the type hands a copy to every device it opens. */
struct FakeDeviceSettings
{
    /** The rate and buffer size it opens with unless asked for others it offers. */
    double sampleRate = 48000.0;
    int bufferSize = 256;
    int numInputs = 2;
    int numOutputs = 2;
    /** Calls back from a thread of its own, like a sound card, until stopped. */
    bool ownThread = false;
    /** Longer blocks than the buffer size it announces, as some drivers deliver. */
    int deliveredBlockSize = 0;
};

/** An audio device in this process: a test renders blocks by hand, or lets the
    device's own thread call back continuously. Its inputs carry a 1 kHz tone and
    its output buffers start every block full of junk (0.25), so a test sees
    both whether the input leaks and whether silence is really written. */
class FakeAudioDevice : public juce::AudioIODevice,
                        private juce::Thread
{
public:
    explicit FakeAudioDevice (const FakeDeviceSettings& settings);
    ~FakeAudioDevice() override;

    /** Runs one block through the callback and returns the outputs it left. */
    juce::AudioBuffer<float> render (int numSamples);

    /** Blocks the own thread has rendered so far. */
    int getBlocksRendered() const noexcept { return blocksRendered.load(); }

    /** Stops calling back, as a device that loses its driver does. */
    void stopOwnThread();

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;

private:
    void run() override;

    FakeDeviceSettings settings;
    double currentSampleRate;
    int currentBufferSize;
    bool opened = false;
    juce::BigInteger activeInputs, activeOutputs;
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::AudioBuffer<float> inputs, outputs;
    double tonePhase = 0.0;
    std::atomic<int> blocksRendered { 0 };
};

/** The device type that opens fake devices named "Fake Device". */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (const FakeDeviceSettings& settings = {});

    /** Settings for devices opened from now on (the next device change). */
    void setSettings (const FakeDeviceSettings& newSettings) { settings = newSettings; }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    static constexpr const char* deviceName = "Fake Device";

private:
    FakeDeviceSettings settings;
};

} // namespace kestrune::test
