#include "VorleAudioProcessor.h"

namespace
{
    // A balance shown as a whole percentage towards one side, or "C" at the centre.
    juce::String percentText (float value, float fullScale, const char* negativeSide, const char* positiveSide)
    {
        const auto percent = value / fullScale * 100.0f;

        if (percent < 0.0f)
            return juce::String ((int) std::abs (percent)) + "% " + negativeSide;

        if (percent > 0.0f)
            return juce::String ((int) percent) + "% " + positiveSide;

        return "C";
    }

    juce::String tiltGainText (float v)    { return percentText (v, 12.0f, "L", "R"); }
    juce::String midSideTiltText (float v) { return percentText (v, 3.0f, "S", "M"); }
    juce::String frequencyText (float v)   { return juce::String ((int) v) + "Hz"; }
    juce::String enableText (float v)      { return v < 0.5f ? "Bypassed" : "Enabled"; }
    juce::String masterGainText (float v)  { return juce::String (v, 1) + " dB"; }

    juce::String slopeText (float v)
    {
        const auto n = (int) v;

        if (n < 20) return "Flat";
        if (n < 40) return "Flatish";
        if (n < 60) return "Steep";
        if (n < 80) return "Steeper";
        return "Hard";
    }

    juce::NormalisableRange<float> linearRange (float start, float end)
    {
        return { start, end, 0.0f, 1.0f };
    }

    const juce::StringArray listenedIds { "tiltgain", "frequency", "slope" };
}

VorleAudioProcessor::VorleAudioProcessor()
    : KestruneProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                         &productPresetUpdater)
{
    addProductParameter ("tiltgain", "Tilt", {}, linearRange (-12.0f, 12.0f), 0.0f, tiltGainText);
    parameters.addParameterListener ("tiltgain", this);
    addProductParameter ("frequency", "X Frequency", "Hz", { 200.0f, 10000.0f, 0.0f, 0.7f }, 1000.0f, frequencyText);
    parameters.addParameterListener ("frequency", this);
    addProductParameter ("slope", "Slope", {}, linearRange (0.0f, 100.0f), 0.0f, slopeText);
    parameters.addParameterListener ("slope", this);

    midSideModeNames.addArray ({ "Mid", "Side", "All" });
    addProductParameter ("midsidemode", "Mid/Side Mode", {}, linearRange (0.0f, 2.0f), 1.66667f,
                         [this] (float v) { return midSideModeNames[juce::roundToInt (v)]; });

    tiltModeNames.addArray ({ "Cut", "Boost", "Tilt" });
    addProductParameter ("tiltmode", "Tilt Mode", {}, linearRange (0.0f, 2.0f), 1.66667f,
                         [this] (float v) { return tiltModeNames[juce::roundToInt (v)]; });

    addProductParameter ("enable", "Enabled", {}, linearRange (0.0f, 1.0f), 0.75f, enableText);
    addProductParameter ("mastergain", "Master Gain", "dB", linearRange (-6.0f, 6.0f), 0.0f, masterGainText);
    addProductParameter ("midsidetilt", "Mid/Side Tilt", {}, linearRange (-3.0f, 3.0f), 0.0f, midSideTiltText);

    initialiseState();
}

VorleAudioProcessor::~VorleAudioProcessor()
{
    for (const auto& id : listenedIds)
        parameters.removeParameterListener (id, this);
}

void VorleAudioProcessor::addProductParameter (const juce::String& id, const juce::String& name, const juce::String& label,
                                               juce::NormalisableRange<float> range, float defaultValue,
                                               std::function<juce::String (float)> valueToText)
{
    const auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                                .withLabel (label)
                                .withStringFromValueFunction ([f = std::move (valueToText)] (float v, int) { return f (v); })
                                .withMeta (false)
                                .withAutomatable (true)
                                .withDiscrete (false)
                                .withCategory (juce::AudioProcessorParameter::genericParameter)
                                .withBoolean (false);

    parameters.createAndAddParameter (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
        juce::ParameterID { id, 1 }, name, range, defaultValue, attributes));
}

//==============================================================================
void VorleAudioProcessor::prepareToPlay (double, int) {}
void VorleAudioProcessor::releaseResources() {}
double VorleAudioProcessor::getTailLengthSeconds() const { return 0.0; }

juce::AudioProcessorEditor* VorleAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VorleAudioProcessor::hasEditor() const { return true; }

bool VorleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && layouts.inputBuses.getReference (0).size() > 2)
        return false;

    if (! layouts.outputBuses.isEmpty() && layouts.outputBuses.getReference (0).size() > 2)
        return false;

    const auto input = layouts.getMainInputChannelSet();
    return input == layouts.getMainOutputChannelSet() && input.size() > 0;
}

//==============================================================================
// Audio passes through unchanged until the signal path is in place.
void VorleAudioProcessor::process (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void VorleAudioProcessor::parameterChanged (const juce::String&, float) {}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorleAudioProcessor();
}
