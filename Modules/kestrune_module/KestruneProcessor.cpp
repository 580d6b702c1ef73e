/*
 * Audio processor that owns a parameter tree and offers helpers to declare float, skewed, choice
 * and toggle parameters, each with its own value-to-text formatting and an optional change
 * listener. Audio blocks go straight to process, while programs and saved state are stubs that
 * report one empty program and store nothing. initialiseState gives the tree a fresh root named
 * after the plug-in, tags it with the version and replays every parameter's current value through
 * parameterChanged. Listener registrations are recorded by ID so the destructor removes exactly
 * those.
 */
#include "KestruneProcessor.h"

namespace kestrune
{

namespace
{
    // With decimalPlaces 1, the arguments 2.54f and " dB" give "2.5 dB". With 0, the value is
    // rounded to a whole number, so 12.7f and " ms" give "13 ms".
    juce::String formatFloat (float value, const juce::String& suffix, int decimalPlaces)
    {
        if (decimalPlaces != 0)
            return juce::String (value, decimalPlaces) + suffix;

        return juce::String (juce::roundToInt (value)) + suffix;
    }
}

// The parameter tree is built on this processor with no undo manager; the preset updater pointer
// is stored as given.
KestruneProcessor::KestruneProcessor (const BusesProperties& buses, PresetUpdater* updater)
    : juce::AudioProcessor (buses),
      parameters (*this, nullptr),
      presetUpdater (updater)
{
}

KestruneProcessor::~KestruneProcessor()
{
    // Only IDs added with listen set were registered, so only those are removed.
    for (const auto& id : listenedParameterIds)
        parameters.removeParameterListener (id, this);
}

//==============================================================================
const juce::String KestruneProcessor::getName() const  { return JucePlugin_Name; }

void KestruneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Each block is handed, with its MIDI, unchanged to process.
    process (buffer, midi);
}

double KestruneProcessor::getTailLengthSeconds() const { return 0.0; }
bool KestruneProcessor::acceptsMidi() const            { return false; }
bool KestruneProcessor::producesMidi() const           { return false; }
bool KestruneProcessor::isMidiEffect() const           { return false; }

// One program and no state until the preset and state services exist.
int KestruneProcessor::getNumPrograms()                                       { return 1; }
int KestruneProcessor::getCurrentProgram()                                    { return 0; }
void KestruneProcessor::setCurrentProgram (int)                               {}
const juce::String KestruneProcessor::getProgramName (int)                    { return {}; }
void KestruneProcessor::changeProgramName (int, const juce::String&)          {}
void KestruneProcessor::getStateInformation (juce::MemoryBlock&)              {}
void KestruneProcessor::setStateInformation (const void*, int)                {}

bool KestruneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Accepts only a main input and output that are the same channel set and not disabled. Stereo
    // in with stereo out passes, mono in with stereo out fails, and a layout with no main input
    // fails.
    const auto input = layouts.getMainInputChannelSet();
    return input == layouts.getMainOutputChannelSet() && ! input.isDisabled();
}

// Empty here. notifyAllParameters and every listened parameter call it with the ID and the new
// value.
void KestruneProcessor::parameterChanged (const juce::String&, float) {}

void KestruneProcessor::aboutToSaveState (bool, bool) {}
void KestruneProcessor::aboutToLoadState (bool, bool) {}
void KestruneProcessor::stateSaved (bool, bool)       {}
void KestruneProcessor::stateLoaded (bool, bool)      {}

//==============================================================================
juce::String KestruneProcessor::getStateType()
{
    // Lower-cases the plug-in name and strips its blanks, so "My Plug" would give "myplug". This
    // becomes the type of the state tree's root.
    return juce::String (JucePlugin_Name).toLowerCase().removeCharacters (" ");
}

void KestruneProcessor::initialiseState()
{
    // Assigning a fresh tree makes the parameter state attach every parameter
    // and append its "PARAM" child.
    parameters.state = juce::ValueTree (juce::Identifier (getStateType()));
    // Set after the assignment, so the version lands on the tree that replaced the old one.
    parameters.state.setProperty ("version", JucePlugin_VersionString, nullptr);

    // Replays the values now held, so whatever parameterChanged keeps starts in step with the new
    // tree.
    notifyAllParameters();
}

void KestruneProcessor::notifyAllParameters()
{
    for (auto* parameter : getParameters())
    {
        // Parameters without an ID are skipped, and so are IDs the tree does not hold, for which
        // getRawParameterValue gives null.
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
        {
            if (auto* raw = parameters.getRawParameterValue (withId->paramID))
                parameterChanged (withId->paramID, raw->load());
        }
    }
}

//==============================================================================
void KestruneProcessor::addParameterWithListener (const juce::String& id, const juce::String& name,
                                                  juce::NormalisableRange<float> range, float defaultValue,
                                                  ValueToText valueToText, TextToValue textToValue, bool listen)
{
    // Every parameter made here is automatable, continuous, not meta, not boolean and has no unit
    // label; only the text functions below differ.
    auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                          .withLabel ({})
                          .withMeta (false)
                          .withAutomatable (true)
                          .withDiscrete (false)
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withBoolean (false);

    // The stored function takes only the value; the wrapper drops the maximum-length argument JUCE
    // passes along.
    if (valueToText != nullptr)
        attributes = attributes.withStringFromValueFunction ([f = std::move (valueToText)] (float v, int) { return f (v); });

    // Every helper in this file passes null here, so none supplies its own text parsing.
    if (textToValue != nullptr)
        attributes = attributes.withValueFromStringFunction (std::move (textToValue));

    // Each parameter's ID carries version hint 1.
    parameters.createAndAddParameter (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
        juce::ParameterID { id, 1 }, name, range, defaultValue, attributes));

    if (listen)
    {
        // Registered and recorded together, so the destructor can undo exactly this registration.
        parameters.addParameterListener (id, this);
        listenedParameterIds.add (id);
    }
}

void KestruneProcessor::addChoiceParameter (const juce::String& id, const juce::String& name,
                                            const juce::StringArray& choices, int defaultIndex, bool listen)
{
    // The range runs from 0 to the last index in steps of 1. With three choices it is 0 to 2, and
    // a value of 1.2 rounds to show choices[1].
    addParameterWithListener (id, name, { 0.0f, (float) (choices.size() - 1), 0.0f, 1.0f }, (float) defaultIndex,
                              [choices] (float v) { return choices[juce::roundToInt (v)]; },
                              nullptr, listen);
}

void KestruneProcessor::addSkewedFloatParameter (const juce::String& id, const juce::String& name,
                                                 float minimum, float maximum, float defaultValue, float skew,
                                                 const juce::String& suffix, int decimalPlaces, bool listen)
{
    // Snaps to steps of 0.01 and applies the given skew, so control travel is not linear in the
    // value.
    addParameterWithListener (id, name, { minimum, maximum, 0.01f, skew }, defaultValue,
                              [suffix, decimalPlaces] (float v) { return formatFloat (v, suffix, decimalPlaces); },
                              nullptr, listen);
}

void KestruneProcessor::addFloatParameter (const juce::String& id, const juce::String& name,
                                           float minimum, float maximum, float defaultValue,
                                           const juce::String& suffix, int decimalPlaces, bool listen)
{
    // No step and skew 1: any value in range, spread evenly along the control.
    addParameterWithListener (id, name, { minimum, maximum, 0.0f, 1.0f }, defaultValue,
                              [suffix, decimalPlaces] (float v) { return formatFloat (v, suffix, decimalPlaces); },
                              nullptr, listen);
}

void KestruneProcessor::addToggleParameter (const juce::String& id, const juce::String& name,
                                            const juce::String& offText, const juce::String& onText,
                                            bool defaultValue, bool listen)
{
    // A continuous 0 to 1 range whose text rounds, so 0.4 shows offText and 0.6 shows onText.
    addParameterWithListener (id, name, { 0.0f, 1.0f, 0.0f, 1.0f }, defaultValue ? 1.0f : 0.0f,
                              [offText, onText] (float v) { return juce::roundToInt (v) == 0 ? offText : onText; },
                              nullptr, listen);
}

} // namespace kestrune
