/*
 * Implements an in-process JUCE audio device and the device type that creates it. open takes the
 * requested rate and buffer size only when they are offered, otherwise the settings' own, and
 * trims the channel masks to channels that exist. start prepares the callback, installs it under
 * callbackLock, then starts the device's thread if the settings ask for one. Each block, whether
 * from a test's render call or from run, fills the inputs with a continuing 1 kHz sine and the
 * outputs with 0.25, then passes both to the callback while the lock is held. stop ends the
 * thread, takes the callback out under the lock and tells it it stopped.
 */
#include "FakeAudioDevice.h"

namespace kestrune::test
{

namespace
{
    juce::BigInteger firstChannels (const juce::BigInteger& requested, int available)
    {
        auto active = requested;
        // Clears every bit from index available up to the highest requested one. For example, bits
        // 0–3 requested with 2 available clear a count of 3 + 1 − 2 = 2 bits from bit 2, leaving
        // bits 0 and 1. An empty mask has highest bit −1, so jmax makes the count 0.
        active.setRange (available, juce::jmax (0, active.getHighestBit() + 1 - available), false);
        return active;
    }
}

FakeAudioDevice::FakeAudioDevice (const FakeDeviceSettings& settingsToUse)
    : juce::AudioIODevice (FakeAudioDeviceType::deviceName, "Fake"),
      juce::Thread ("fake audio device"),
      settings (settingsToUse),
      currentSampleRate (settingsToUse.sampleRate),
      currentBufferSize (settingsToUse.bufferSize)
{
}

FakeAudioDevice::~FakeAudioDevice()
{
    // close stops the device, so the thread has ended and the callback has been told it stopped
    // before the members go.
    close();
}

juce::AudioBuffer<float> FakeAudioDevice::render (int numSamples)
{
    // Held for the whole block, so render never overlaps start, stop or the own thread's render,
    // and the callback cannot be swapped out mid-block.
    const juce::ScopedLock lock (callbackLock);

    // Channel counts follow the active masks chosen in open; avoiding reallocation keeps the
    // memory when the size does not grow.
    inputs.setSize (activeInputs.countNumberOfSetBits(), numSamples, false, false, true);
    outputs.setSize (activeOutputs.countNumberOfSetBits(), numSamples, false, false, true);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto tone = (float) (0.5 * std::sin (tonePhase));
        // The phase carries over between blocks, so the tone stays continuous; at 48000 Hz it
        // advances 2π·1000/48000 ≈ 0.131 radians per sample.
        tonePhase += juce::MathConstants<double>::twoPi * 1000.0 / currentSampleRate;

        for (int channel = 0; channel < inputs.getNumChannels(); ++channel)
            inputs.setSample (channel, i, tone);
    }

    for (int channel = 0; channel < outputs.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (outputs.getWritePointer (channel), 0.25f, numSamples);

    if (callback != nullptr)
        callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), inputs.getNumChannels(),
                                                    outputs.getArrayOfWritePointers(), outputs.getNumChannels(),
                                                    numSamples, {});

    ++blocksRendered;
    // Returned by value, so the caller keeps this block after the next render reuses the buffer.
    return outputs;
}

void FakeAudioDevice::run()
{
    // deliveredBlockSize lets blocks exceed the announced buffer size; otherwise blocks match the
    // size open chose.
    const auto blockSize = settings.deliveredBlockSize > 0 ? settings.deliveredBlockSize : currentBufferSize;

    while (! threadShouldExit())
    {
        render (blockSize);
        // Waits a millisecond between blocks, so the pace is not tied to the sample rate.
        wait (1);
    }
}

void FakeAudioDevice::stopOwnThread()
{
    // Only the thread stops: the callback stays installed, so isPlaying still reports true while
    // nothing calls back.
    stopThread (5000);
}

juce::StringArray FakeAudioDevice::getOutputChannelNames()
{
    juce::StringArray names;

    for (int i = 1; i <= settings.numOutputs; ++i)
        names.add ("out " + juce::String (i));

    return names;
}

juce::StringArray FakeAudioDevice::getInputChannelNames()
{
    juce::StringArray names;

    for (int i = 1; i <= settings.numInputs; ++i)
        names.add ("in " + juce::String (i));

    return names;
}

juce::Array<double> FakeAudioDevice::getAvailableSampleRates()
{
    juce::Array<double> rates { 44100.0, 48000.0, 96000.0 };
    // The settings' rate is offered as well, so open can fall back to it.
    rates.addIfNotAlreadyThere (settings.sampleRate);
    return rates;
}

juce::Array<int> FakeAudioDevice::getAvailableBufferSizes()
{
    juce::Array<int> sizes { 64, 128, 256, 512, 1024 };
    sizes.addIfNotAlreadyThere (settings.bufferSize);
    return sizes;
}

int FakeAudioDevice::getDefaultBufferSize() { return settings.bufferSize; }

juce::String FakeAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                    double sampleRate, int bufferSizeSamples)
{
    // Closing first stops any earlier callback, so reopening starts from a stopped device.
    close();
    // A rate the device does not offer falls back to the settings' rate: asking for 22050 with
    // default settings opens at 48000.
    currentSampleRate = getAvailableSampleRates().contains (sampleRate) ? sampleRate : settings.sampleRate;
    currentBufferSize = getAvailableBufferSizes().contains (bufferSizeSamples) ? bufferSizeSamples : settings.bufferSize;
    activeInputs = firstChannels (inputChannels, settings.numInputs);
    activeOutputs = firstChannels (outputChannels, settings.numOutputs);
    opened = true;
    // An empty string reports success; this open never fails.
    return {};
}

void FakeAudioDevice::close()
{
    stop();
    opened = false;
}

bool FakeAudioDevice::isOpen() { return opened; }

void FakeAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // Ignored unless the device is open, the callback is non-null and none is installed yet.
    if (! opened || newCallback == nullptr || isPlaying())
        return;

    // Prepared before it is installed, so neither render nor the thread can call it unprepared.
    newCallback->audioDeviceAboutToStart (this);

    {
        const juce::ScopedLock lock (callbackLock);
        callback = newCallback;
    }

    if (settings.ownThread)
        startThread();
}

void FakeAudioDevice::stop()
{
    // The thread ends first, so no render from it runs while the callback is taken out.
    stopThread (5000);

    juce::AudioIODeviceCallback* previous = nullptr;

    {
        const juce::ScopedLock lock (callbackLock);
        std::swap (previous, callback);
    }

    // Called outside the lock, so the callback's own work while stopping does not hold up render.
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

bool FakeAudioDevice::isPlaying()
{
    const juce::ScopedLock lock (callbackLock);
    return callback != nullptr;
}

juce::String FakeAudioDevice::getLastError()                      { return {}; }
int FakeAudioDevice::getCurrentBufferSizeSamples()                { return currentBufferSize; }
double FakeAudioDevice::getCurrentSampleRate()                    { return currentSampleRate; }
int FakeAudioDevice::getCurrentBitDepth()                         { return 32; }
juce::BigInteger FakeAudioDevice::getActiveOutputChannels() const { return activeOutputs; }
juce::BigInteger FakeAudioDevice::getActiveInputChannels() const  { return activeInputs; }
int FakeAudioDevice::getOutputLatencyInSamples()                  { return 0; }
int FakeAudioDevice::getInputLatencyInSamples()                   { return 0; }

//==============================================================================
FakeAudioDeviceType::FakeAudioDeviceType (const FakeDeviceSettings& settingsToUse)
    : juce::AudioIODeviceType ("Fake"), settings (settingsToUse)
{
}

juce::StringArray FakeAudioDeviceType::getDeviceNames (bool) const { return { deviceName }; }
int FakeAudioDeviceType::getDefaultDeviceIndex (bool) const        { return 0; }

int FakeAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    // Any FakeAudioDevice is index 0, the one name this type offers.
    return dynamic_cast<FakeAudioDevice*> (device) != nullptr ? 0 : -1;
}

juce::AudioIODevice* FakeAudioDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // A match on either name is enough, and each call creates a fresh device with a copy of the
    // current settings.
    if (outputDeviceName != deviceName && inputDeviceName != deviceName)
        return nullptr;

    return new FakeAudioDevice (settings);
}

} // namespace kestrune::test
