/*
 * Hosts the processor in the standalone application and feeds it from the device manager. Settings
 * keep the device setup, the mute flag, the processor's state and the last chosen state file.
 * Construction creates the plug-in, then sets up the devices, reloads state and hands the
 * processor to the player, then loads and resamples the demo loop. Device callbacks arrive at
 * sizeEnforcer, which cuts each block into slices no longer than the buffer size seen at start.
 * Each slice goes to this holder's callback, which writes the resampled loop into the outputs. The
 * player then processes those buffers in place, and the play head advances. Destruction removes
 * the callbacks before the processor is deleted.
 */
#include "StandalonePluginHolder.h"

#include "DemoLoop.h"
#include "StandaloneSettingsComponent.h"
#include "kestrune_module/processor/KestruneProcessor.h"
#include "kestrune_module/services/CheckedFileWriter.h"
#include "kestrune_module/services/SafeXml.h"

namespace kestrune
{

namespace
{
    // Null channel pointers are skipped, so a device may leave some outputs unset.
    void clearOutputs (float* const* outputs, int numOutputs, int numSamples) noexcept
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            if (outputs[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputs[channel], numSamples);
    }

    // JUCE's decoder trusts the byte count before the dot and allocates it; a damaged
    // value ("-1.A") would ask for exabytes. Only text exactly as the encoder writes
    // it, for a sane size, is decoded.
    bool decodeStateText (const juce::String& text, juce::MemoryBlock& data)
    {
        // The expected text is "<byte count>.<characters>", as toBase64Encoding writes it.
        const auto dot = text.indexOfChar ('.');

        // At most 9 digits before the dot keeps the count below 10^9, so getLargeIntValue cannot
        // overflow.
        if (dot <= 0 || dot > 9 || ! text.substring (0, dot).containsOnly ("0123456789"))
            return false;

        const auto numBytes = text.substring (0, dot).getLargeIntValue();
        const auto body = text.substring (dot + 1);

        // The body length must match the byte count: each character holds 6 bits, so 3 bytes need
        // (24 + 5) / 6 = 4 characters and 1 byte needs 2.
        if (numBytes <= 0 || numBytes > (juce::int64) StandalonePluginHolder::maximumStateBytes
            || (juce::int64) body.length() != (numBytes * 8 + 5) / 6
            || ! body.containsOnly (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"))
            return false;

        // Only text that passed the checks above reaches JUCE's decoder.
        return data.fromBase64Encoding (text);
    }

    void showWarning (const juce::String& title, const juce::String& message)
    {
        // Asynchronous, so the caller returns at once while the box is shown.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                juce::translate (title), juce::translate (message));
    }
}

//==============================================================================
StandalonePluginHolder::StandalonePluginHolder (juce::PropertySet* settings,
                                                bool takeOwnershipOfSettings,
                                                const juce::String& preferredDefaultDeviceName,
                                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                const juce::Array<ChannelConfig>& channels,
                                                std::unique_ptr<juce::AudioIODeviceType> onlyDeviceType)
    : settingsFile (settings, takeOwnershipOfSettings),
      channelConfiguration (channels)
{
    // The setup is copied, so the caller's object need not outlive the holder.
    if (preferredSetupOptions != nullptr)
        preferredSetup = std::make_unique<juce::AudioDeviceManager::AudioDeviceSetup> (*preferredSetupOptions);

    // Setting the value after adding the listener runs valueChanged, so muteInput starts true.
    muteInputValue.addListener (this);
    muteInputValue = true;

    // A device manager that already has a type creates none of the system's.
    if (onlyDeviceType != nullptr)
        deviceManager.addAudioDeviceType (std::move (onlyDeviceType));

    // Order matters: the channel counts used to open the device come from the processor, and the
    // loop is resampled for the rate the device reports.
    createPlugin();
    initAudioAndState (getNumInputChannels() > 0, preferredDefaultDeviceName);
    loadDemoLoop();
}

StandalonePluginHolder::~StandalonePluginHolder()
{
    stopTimer();
    // settingsDialog is a pointer to the dialog's component; it is null when no dialog is open,
    // and then this line deletes nothing.
    delete settingsDialog.getComponent();
    // The chooser's callback captures this holder, so the chooser is released here and cannot
    // outlive it.
    stateFileChooser.reset();

    // No block may run while the processor goes: the callbacks leave first.
    shutDownAudioDevices();
    // deletePlugin also takes the processor away from the player before freeing it.
    deletePlugin();
    muteInputValue.removeListener (this);
}

//==============================================================================
void StandalonePluginHolder::initAudioAndState (bool enableInput, const juce::String& preferredDefaultDeviceName)
{
    // The device is opened first, then the saved state is loaded into the processor, and only then
    // is the processor given to the player, so no block runs with the default state.
    setupAudioDevices (enableInput, preferredDefaultDeviceName, preferredSetup.get());
    reloadPluginState();
    startPlaying();

    // MIDI inputs are polled every 500 ms, so devices plugged in later are enabled.
    if (autoOpenMidiInputs)
        startTimer (500);
}

void StandalonePluginHolder::setupAudioDevices (bool enableInput, const juce::String& preferredDefaultDeviceName,
                                                const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    // Callbacks are registered before the device manager is initialised, so the device's start
    // reaches sizeEnforcer and, through it, this holder.
    deviceManager.addAudioCallback (&sizeEnforcer);
    // An empty identifier subscribes the player to every enabled MIDI input.
    deviceManager.addMidiInputDeviceCallback ({}, &player);
    reloadAudioDeviceState (enableInput, preferredDefaultDeviceName, preferredSetupOptions);
}

void StandalonePluginHolder::shutDownAudioDevices()
{
    // The setup is saved while the device is still open, so createStateXml describes the device
    // actually in use.
    saveAudioDeviceState();
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (&sizeEnforcer);
}

void StandalonePluginHolder::reloadAudioDeviceState (bool enableInput, const juce::String& preferredDefaultDeviceName,
                                                     const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<juce::XmlElement> savedState;

    if (settingsFile != nullptr)
    {
        // The setup text goes through SafeXml, like the settings file. A setup that is missing or
        // unparsable leaves savedState null, and the device manager then picks its default device.
        savedState = SafeXml::parse (settingsFile->getValue ("audioSetup"));

        // A setup the device manager wrote always names its device type.
        if (savedState != nullptr && ! savedState->hasAttribute ("deviceType"))
            savedState.reset();

        // A missing entry means muted.
        muteInputValue.setValue (settingsFile->getBoolValue ("shouldMuteInput", true));
    }

    const auto inputs = getNumInputChannels();
    auto outputs = getNumOutputChannels();

    // A MIDI effect still needs a device that calls back.
    if (inputs == 0 && outputs == 0 && processor->isMidiEffect())
        outputs = 1;

    // The last three arguments select a default device when the saved one fails, prefer the named
    // device, and apply the preferred setup when given.
    deviceManager.initialise (enableInput ? inputs : 0, outputs, savedState.get(), true,
                              preferredDefaultDeviceName, preferredSetupOptions);
}

void StandalonePluginHolder::saveAudioDeviceState()
{
    if (settingsFile == nullptr)
        return;

    settingsFile->setValue ("audioSetup", deviceManager.createStateXml().get());
    settingsFile->setValue ("shouldMuteInput", (bool) muteInputValue.getValue());
}

int StandalonePluginHolder::getNumInputChannels() const
{
    if (processor == nullptr)
        return 0;

    // A given channel configuration takes precedence over the main bus: its first entry sets the
    // count.
    return channelConfiguration.isEmpty() ? processor->getMainBusNumInputChannels()
                                          : (int) channelConfiguration.getReference (0).numIns;
}

int StandalonePluginHolder::getNumOutputChannels() const
{
    if (processor == nullptr)
        return 0;

    return channelConfiguration.isEmpty() ? processor->getMainBusNumOutputChannels()
                                          : (int) channelConfiguration.getReference (0).numOuts;
}

//==============================================================================
void StandalonePluginHolder::createPlugin()
{
    if (processor != nullptr)
        deletePlugin();

    // The wrapper type is set only around this one creation and cleared right after, so processors
    // created later are not marked standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor.reset (createPluginFilter());   // the product's entry, as for the plug-in wrappers
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    processor->disableNonMainBuses();
    // Provisional figures, used until a device starts.
    processor->setRateAndBufferSizeDetails (44100.0, 512);
    // The play head is reset and the loop resampled for the current device rate before the
    // processor is handed the play head.
    prepareLoopPlayback();
    processor->setPlayHead (&playhead);

    // Cached in atomics, so the audio thread reads flags instead of calling into the processor.
    processorProducesMidi = processor->producesMidi();
    feedbackLoopPossible = getNumInputChannels() > 0 && getNumOutputChannels() > 0;
}

void StandalonePluginHolder::deletePlugin()
{
    // The player lets go of the processor before it is freed, so no block can run on a deleted
    // processor.
    stopPlaying();
    processor = nullptr;
}

void StandalonePluginHolder::startPlaying()
{
    player.setProcessor (processor.get());
    // The audio callback reads this flag to decide whether a block may run at all.
    playerHasProcessor = processor != nullptr;
}

void StandalonePluginHolder::stopPlaying()
{
    // The flag is cleared before the player lets go, so the audio callback stops feeding blocks
    // first.
    playerHasProcessor = false;
    player.setProcessor (nullptr);
}

//==============================================================================
void StandalonePluginHolder::savePluginState()
{
    if (settingsFile == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    // Stored as base64 text under "filterState"; reloadPluginState reads it back through
    // decodeStateText.
    settingsFile->setValue ("filterState", data.toBase64Encoding());
}

void StandalonePluginHolder::reloadPluginState()
{
    if (settingsFile == nullptr || processor == nullptr)
        return;

    juce::MemoryBlock data;

    // Text that is missing, damaged or too large leaves the processor in its default state.
    if (decodeStateText (settingsFile->getValue ("filterState"), data) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

//==============================================================================
juce::String StandalonePluginHolder::getFilePatterns (const juce::String& fileSuffix)
{
    if (fileSuffix.isEmpty())
        return {};

    // "xml" and ".xml" both become "*.xml"; an empty suffix means no filter.
    return (fileSuffix.startsWithChar ('.') ? "*" : "*.") + fileSuffix;
}

juce::File StandalonePluginHolder::getLastFile() const
{
    if (settingsFile != nullptr)
    {
        // A value that is not an absolute path names no file.
        const auto path = settingsFile->getValue ("lastStateFile");

        // A relative or empty value falls back to the documents folder.
        if (juce::File::isAbsolutePath (path))
            return juce::File (path);
    }

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void StandalonePluginHolder::setLastFile (const juce::FileChooser& chooser)
{
    if (settingsFile != nullptr)
        settingsFile->setValue ("lastStateFile", chooser.getResult().getFullPathName());
}

void StandalonePluginHolder::askUserToLoadState (const juce::String& fileSuffix)
{
    // Replacing the chooser drops any earlier one, so only one state dialog is tracked at a time.
    stateFileChooser = std::make_unique<juce::FileChooser> (juce::translate ("Load a saved state"),
                                                            getLastFile(), getFilePatterns (fileSuffix));
    stateFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [this] (const juce::FileChooser& chooser) { loadStateFromChosenFile (chooser); });
}

void StandalonePluginHolder::askUserToSaveState (const juce::String& fileSuffix)
{
    stateFileChooser = std::make_unique<juce::FileChooser> (juce::translate ("Save current state"),
                                                            getLastFile(), getFilePatterns (fileSuffix));
    stateFileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::warnAboutOverwriting,
                                   [this] (const juce::FileChooser& chooser) { saveStateToChosenFile (chooser); });
}

void StandalonePluginHolder::loadStateFromChosenFile (const juce::FileChooser& chooser)
{
    // A cancelled chooser returns an empty File: nothing is loaded and the last folder is kept.
    if (chooser.getResult() == juce::File())
        return;

    setLastFile (chooser);
    loadStateFromFile (chooser.getResult());
}

void StandalonePluginHolder::saveStateToChosenFile (const juce::FileChooser& chooser)
{
    // A cancelled chooser returns an empty File: nothing is saved and the last folder is kept.
    if (chooser.getResult() == juce::File())
        return;

    setLastFile (chooser);
    saveStateToFile (chooser.getResult());
}

void StandalonePluginHolder::loadStateFromFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (file.existsAsFile())
    {
        // Never more than a state can be, whatever the file has grown to.
        juce::FileInputStream in (file);

        // Reading one byte past the limit lets a file that is too large be recognised by its size
        // below, without reading all of it.
        if (in.openedOk())
            in.readIntoMemoryBlock (data, (ssize_t) maximumStateBytes + 1);
    }

    // A missing or unreadable file gives an empty block, which isLoadableState refuses, so it gets
    // the same warning.
    if (processor == nullptr || data.getSize() > maximumStateBytes || ! isLoadableState (data))
    {
        showWarning ("Error whilst loading", "Couldn't read from the specified file!");
        return;
    }

    processor->setStateInformation (data.getData(), (int) data.getSize());
}

void StandalonePluginHolder::saveStateToFile (const juce::File& file)
{
    juce::MemoryBlock data;

    if (processor != nullptr)
        processor->getStateInformation (data);

    // An empty state is not written, and a failed write leaves the result for the warning.
    if (data.isEmpty() || CheckedFileWriter::replace (file, data).failed())
        showWarning ("Error whilst saving", "Couldn't write to the specified file!");
}

void StandalonePluginHolder::showAudioSettingsDialog()
{
    auto maxInputs = 0, maxOutputs = 0;

    if (! channelConfiguration.isEmpty())
    {
        // A channel configuration sets the first limits; the buses' default layouts below override
        // them when present.
        maxInputs = juce::jmax (0, (int) channelConfiguration.getReference (0).numIns);
        maxOutputs = juce::jmax (0, (int) channelConfiguration.getReference (0).numOuts);
    }

    if (processor != nullptr)
    {
        if (auto* bus = processor->getBus (true, 0))
            maxInputs = juce::jmax (0, bus->getDefaultLayout().size());

        if (auto* bus = processor->getBus (false, 0))
            maxOutputs = juce::jmax (0, bus->getDefaultLayout().size());
    }

    // The dialog owns the content once it is released into options.content.
    auto content = std::make_unique<StandaloneSettingsComponent> (*this, deviceManager, maxInputs, maxOutputs);
    content->setSize (500, 550);
    content->setToRecommendedSize();

    juce::DialogWindow::LaunchOptions options;
    options.dialogBackgroundColour = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.content.setOwned (content.release());
    options.dialogTitle = juce::translate ("Audio/MIDI Settings");
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // Kept so the destructor can close a dialog that is still open.
    settingsDialog = options.launchAsync();
}

bool StandalonePluginHolder::isLoadableState (const juce::MemoryBlock& data) const
{
    // The block must parse as the product's state document before anything else is checked.
    auto xml = KestruneProcessor::readStateBlock (data.getData(), (int) data.getSize());

    if (xml == nullptr)
        return false;

    // A processor of another kind judges its own state.
    if (dynamic_cast<KestruneProcessor*> (processor.get()) == nullptr)
        return true;

    // The result decides whether a Kestrune state is accepted.
    return KestruneProcessor::normaliseStateRoot (*xml);
}

//==============================================================================
void StandalonePluginHolder::timerCallback()
{
    // Inputs that vanished are disabled and new ones enabled; an unchanged list costs only the
    // comparison.
    const auto current = juce::MidiInput::getAvailableDevices();

    if (current == knownMidiInputs)
        return;

    for (const auto& known : knownMidiInputs)
        if (! current.contains (known))
            deviceManager.setMidiInputDeviceEnabled (known.identifier, false);

    for (const auto& device : current)
        if (! knownMidiInputs.contains (device))
            deviceManager.setMidiInputDeviceEnabled (device.identifier, true);

    knownMidiInputs = current;
}

void StandalonePluginHolder::valueChanged (juce::Value& value)
{
    // Mirrors the Value into a plain flag.
    muteInput = (bool) value.getValue();
}

//==============================================================================
void StandalonePluginHolder::loadDemoLoop()
{
    const auto file = DemoLoop::getFile();

    if (file.existsAsFile())
        loopBuffer = loadAudioFileIntoBuffer (file, &loopFileSampleRate);

    prepareLoopPlayback();
}

void StandalonePluginHolder::prepareLoopPlayback()
{
    // loopReady stays false when any check below fails, and the audio callback then plays silence.
    loopReady = false;
    // The play head restarts at quarter note 0 whenever the loop is prepared, so it matches the
    // loop's start.
    playhead.setSampleRate (deviceSampleRate);

    if (loopBuffer.getNumSamples() == 0
        || ! DemoLoop::isUsableSampleRate (loopFileSampleRate)
        || ! DemoLoop::isUsableSampleRate (deviceSampleRate))
        return;

    const auto ratio = loopFileSampleRate / deviceSampleRate;
    // The new length is the source length divided by the ratio: a 96000-sample loop at 48000 Hz on
    // a 44100 Hz device gives a ratio of about 1.088 and 88200 samples.
    const auto newLength = (int) (loopBuffer.getNumSamples() / ratio);

    // A loop shorter than one step of the ratio resamples to nothing: no loop.
    if (newLength <= 0)
        return;

    // The audio thread never reads the back slot; it takes the new loop at its next block.
    auto& target = resampledLoop.back();
    target.setSize (loopBuffer.getNumChannels(), newLength, false, false, true);

    for (int channel = 0; channel < loopBuffer.getNumChannels(); ++channel)
    {
        // A fresh interpolator for each channel, so no channel starts with another channel's
        // history.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, loopBuffer.getReadPointer (channel), target.getWritePointer (channel), newLength);
    }

    // Published before loopReady is set, so the audio callback finds a complete loop once the flag
    // is true.
    resampledLoop.publish();
    loopReady = true;
}

void StandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    player.audioDeviceAboutToStart (device);
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
    // The device's rate drives the resampling and the play head's beat count.
    deviceSampleRate = device->getCurrentSampleRate();
    prepareLoopPlayback();
}

void StandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
}

void StandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const*, int,
                                                               float* const* outputChannelData, int numOutputChannels,
                                                               int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // Without a loop or a processor nothing runs, and the device gets silence, not
    // whatever its buffers held.
    if (! loopReady.load() || ! playerHasProcessor.load())
    {
        clearOutputs (outputChannelData, numOutputChannels, numSamples);
        return;
    }

    // acquire() reports a newly published loop; reading restarts at 0, since the old position may
    // lie past the new loop's end.
    if (resampledLoop.acquire())
        loopReadPosition = 0;

    const auto& loop = resampledLoop.front();
    const auto loopLength = loop.getNumSamples();

    if (loopLength == 0)
    {
        clearOutputs (outputChannelData, numOutputChannels, numSamples);
        return;
    }

    // The device's input never reaches the processor: its input is the loop, on every channel.
    if (processorProducesMidi.load())
    {
        // A MIDI-producing processor gets silent buffers as input instead of the loop.
        clearOutputs (outputChannelData, numOutputChannels, numSamples);
    }
    else
    {
        // Only the loop's first channel is read; the same samples go to every output.
        const auto* source = loop.getReadPointer (0);

        // The loop wraps within a block: with length 1000, position 900 and 256 samples, 100 are
        // copied, the position returns to 0, then 156 follow.
        for (int done = 0; done < numSamples;)
        {
            const auto count = juce::jmin (numSamples - done, loopLength - loopReadPosition);

            for (int channel = 0; channel < numOutputChannels; ++channel)
                if (outputChannelData[channel] != nullptr)
                    juce::FloatVectorOperations::copy (outputChannelData[channel] + done, source + loopReadPosition, count);

            done += count;
            loopReadPosition += count;

            if (loopReadPosition >= loopLength)
                loopReadPosition = 0;
        }
    }

    // The outputs serve as both input and output, so the player processes the loop in place.
    player.audioDeviceIOCallbackWithContext (outputChannelData, numOutputChannels,
                                             outputChannelData, numOutputChannels, numSamples, context);
    // The play head advances after the block, so the next block's position starts where this one
    // ended.
    playhead.advance (numSamples);
}

//==============================================================================
StandalonePluginHolder::CallbackMaxSizeEnforcer::~CallbackMaxSizeEnforcer() = default;

void StandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The buffer size at start becomes the longest slice the holder is ever given.
    maximumSize = device->getCurrentBufferSizeSamples();
    // The pointer arrays are sized here, outside the audio callback, so slicing never allocates.
    inputPointers.resize ((size_t) device->getActiveInputChannels().countNumberOfSetBits());
    outputPointers.resize ((size_t) device->getActiveOutputChannels().countNumberOfSetBits());
    // The holder is told after the sizes are set, so its own preparation sees a ready enforcer.
    owner.audioDeviceAboutToStart (device);
}

void StandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceStopped()
{
    owner.audioDeviceStopped();
}

void StandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceIOCallbackWithContext (
    const float* const* inputChannelData, int numInputChannels,
    float* const* outputChannelData, int numOutputChannels,
    int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // Before a start, or from a device that reports no buffer size, there is no
    // slice length to split by: play silence instead of looping for ever.
    if (maximumSize <= 0)
    {
        clearOutputs (outputChannelData, numOutputChannels, numSamples);
        return;
    }

    // Never more channels than the call brings, whatever was counted at start.
    const auto numIns = juce::jmin ((int) inputPointers.size(), juce::jmax (0, numInputChannels));
    const auto numOuts = juce::jmin ((int) outputPointers.size(), juce::jmax (0, numOutputChannels));

    for (int position = 0; position < numSamples;)
    {
        // A 1024-sample block with a maximum of 512 reaches the holder as two 512-sample calls.
        const auto length = juce::jmin (numSamples - position, maximumSize);

        for (int k = 0; k < numIns; ++k)
            inputPointers[(size_t) k] = inputChannelData[k] != nullptr ? inputChannelData[k] + position : nullptr;

        for (int k = 0; k < numOuts; ++k)
            outputPointers[(size_t) k] = outputChannelData[k] != nullptr ? outputChannelData[k] + position : nullptr;

        // The pointers are offset by position, so each call sees its slice from sample 0.
        owner.audioDeviceIOCallbackWithContext (inputPointers.data(), numIns, outputPointers.data(), numOuts, length, context);
        position += length;
    }

    // Channels the device added since its start are not passed on: keep them silent.
    clearOutputs (outputChannelData + numOuts, numOutputChannels - numOuts, numSamples);
}

} // namespace kestrune
