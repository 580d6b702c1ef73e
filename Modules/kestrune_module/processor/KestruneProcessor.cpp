/*
 * Ties a product processor to the host: audio goes to the subclass's process(), programs map onto
 * the preset manager, and state save and restore share one lock. A product constructor adds its
 * parameters through the add helpers, then calls initialiseState(), which gives the parameter
 * state its tree, records the initial patch, forces a preset scan and pushes every value to
 * parameterChanged(). A restore reads the binary block, accepts only this product's root, runs the
 * updater and replaces non-finite values before replacing the state. Its time stamp makes program
 * changes within a second be ignored. The four hooks wrap every accepted save and load.
 */
#include "KestruneProcessor.h"

#include "kestrune_module/services/SafeXml.h"
#include "kestrune_module/services/SettingsFile.h"

namespace kestrune
{

namespace
{
    // Zero decimal places rounds to a whole number, e.g. 439.7 with " Hz" gives "440 Hz";
    // otherwise the digits are fixed, e.g. 440 with one place gives "440.0 Hz". The suffix is
    // appended as is, so any space must be part of it.
    juce::String formatFloat (float value, const juce::String& suffix, int decimalPlaces)
    {
        if (decimalPlaces != 0)
            return juce::String (value, decimalPlaces) + suffix;

        return juce::String (juce::roundToInt (value)) + suffix;
    }
}

// Members are built in declaration order: presetManager gets toastManager's address before that
// member exists, and settingsFileLogLine is built before settings, whose constructor is handed it
// to fill.
KestruneProcessor::KestruneProcessor (const BusesProperties& buses, PresetUpdater* updater)
    : juce::AudioProcessor (buses),
      parameters (*this, nullptr),
      presetManager (*this, updater, &toastManager),
      settings (SettingsFile::getFile(), SettingsFile::getOptions(), settingsFileLogLine),
      presetUpdater (updater)
{
    // The logger member is built after the settings, so the line can only be written here in the
    // body, once every member exists.
    if (settingsFileLogLine.isNotEmpty())
        juce::Logger::writeToLog (settingsFileLogLine);

    SettingsFile::importDesktopFile (settings, SettingsFile::getDesktopFile());
}

KestruneProcessor::~KestruneProcessor()
{
    // While the logger lives, which goes before the settings: a change they
    // cannot write is then logged.
    settings.saveBeforeClosing();

    // The parameter state is the first-declared member and still exists here; only ids added with
    // listen set are in this list.
    for (const auto& id : listenedParameterIds)
        parameters.removeParameterListener (id, this);
}

//==============================================================================
const juce::String KestruneProcessor::getName() const  { return JucePlugin_Name; }

void KestruneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi);
}

double KestruneProcessor::getTailLengthSeconds() const { return 0.0; }
bool KestruneProcessor::acceptsMidi() const            { return false; }
bool KestruneProcessor::producesMidi() const           { return false; }
bool KestruneProcessor::isMidiEffect() const           { return false; }

//==============================================================================
int KestruneProcessor::getNumPrograms()
{
    // This may scan the folders, since the list is rescanned whenever no factory preset is listed.
    return presetManager.getPresetList (false).numPresets;
}

int KestruneProcessor::getCurrentProgram()
{
    return presetManager.getCurrentPresetIndex();
}

void KestruneProcessor::setCurrentProgram (int index)
{
    // Hosts often send a program change right after restoring a project; it must
    // not overwrite the state just restored. Unsigned arithmetic keeps this right
    // across the wrap of the millisecond counter.
    const auto now = juce::Time::getMillisecondCounter();

    // E.g. a restore stamped at 4294967000 and a call at 300 after the wrap give 596, still under
    // a second, so the call is dropped.
    if (now - lastStateRestoreTime.load() < 1000u)
        return;

    // A failed load leaves the state as it was, and the host is not told.
    presetManager.loadPreset (index);
}

const juce::String KestruneProcessor::getProgramName (int index)
{
    return presetManager.getPresetByIndex (index).name;
}

// Host renames are ignored.
void KestruneProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void KestruneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Serialises this save against a restore arriving on another host thread.
    const juce::ScopedLock lock (stateLock);

    // The editor may replace the live tree on another thread at any moment; only a
    // copy, taken under the parameter state's own lock, can be looked at here.
    if (! parameters.copyState().isValid())
        return;

    aboutToSaveState (false, false);

    // The name and version go onto the copy only: the live tree belongs to the
    // message thread, and this runs on whichever thread the host saves from. The
    // live tree always carries "version", so the attribute order is unchanged.
    auto copy = parameters.copyState();
    copy.setProperty ("PresetName", presetManager.getCurrentPreset().name, nullptr);
    copy.setProperty ("version", JucePlugin_VersionString, nullptr);

    // If the copy yields no XML, destData stays as it was, yet stateSaved() is still called.
    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);

    stateSaved (false, false);
}

std::unique_ptr<juce::XmlElement> KestruneProcessor::readStateBlock (const void* data, int sizeInBytes)
{
    // The layout is four bytes of magic, four bytes of little-endian text length, then the text;
    // the length counts text bytes only.
    constexpr juce::uint32 magic = 0x21324356;

    // Eight bytes or fewer cannot hold both fields and any text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    // A field of 0xFFFFFFFF becomes -1 after the cast and is refused below with the other
    // non-positive lengths.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // E.g. a 20-byte block allows at most 12 text bytes; the size cap bounds the copy before
    // anything is allocated.
    if (length <= 0 || length > sizeInBytes - 8 || length > SafeXml::maximumSize)
        return {};

    const auto textSize = (size_t) length;
    juce::MemoryBlock text (juce::addBytesToPointer (data, 8), textSize);
    // The copy gets its own terminating zero, so a block that ends right after the text still
    // yields a terminated C string.
    text.append ("\0", 1);

    const auto* utf8 = static_cast<const char*> (text.getData());

    // Invalid UTF-8 anywhere within the stated length refuses the whole block.
    if (! juce::CharPointer_UTF8::isValidString (utf8, (int) textSize))
        return {};

    return SafeXml::parse (juce::String::fromUTF8 (utf8, (int) textSize));
}

void KestruneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);

    // Every call, also a rejected one, holds off program changes for a while.
    lastStateRestoreTime = juce::Time::getMillisecondCounter();

    auto xml = readStateBlock (data, sizeInBytes);

    // A block that cannot be read, or whose root names another state, leaves the state untouched
    // and calls no hooks.
    if (xml == nullptr || ! normaliseStateRoot (*xml))
        return;

    aboutToLoadState (false, false);

    auto tree = juce::ValueTree::fromXml (*xml);

    // The updater runs before the values are checked, so anything it writes is checked too;
    // without an updater the tree is applied as saved.
    if (presetUpdater != nullptr)
        presetUpdater->update (tree);

    replaceInvalidParameterValues (tree);

    // The name belongs to the saved block, not to the live state.
    const auto presetName = tree.getProperty ("PresetName").toString();
    tree.removeProperty ("PresetName", nullptr);

    parameters.replaceState (tree);
    // An empty name, as from a block that has none, leaves the current preset unchanged.
    presetManager.setCurrentPresetByName (presetName);

    stateLoaded (false, false);
}

// E.g. stereo in and out is accepted, mono in with stereo out is refused, and a layout with the
// main input disabled is refused.
bool KestruneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    return input == layouts.getMainOutputChannelSet() && ! input.isDisabled();
}

// A subclass override receives every change of a listened parameter; this default ignores them.
void KestruneProcessor::parameterChanged (const juce::String&, float) {}

// The default hooks do nothing; the host state paths in this class pass false for both forPreset
// and isInitialPatch.
void KestruneProcessor::aboutToSaveState (bool, bool) {}
void KestruneProcessor::aboutToLoadState (bool, bool) {}
void KestruneProcessor::stateSaved (bool, bool)       {}
void KestruneProcessor::stateLoaded (bool, bool)      {}

//==============================================================================
juce::String KestruneProcessor::getStateType()
{
    // E.g. a product named "My Synth" gives "mysynth", the root tag a restored state must end up
    // with.
    return juce::String (JucePlugin_Name).toLowerCase().removeCharacters (" ");
}

void KestruneProcessor::initialiseState()
{
    // Assigning a fresh tree makes the parameter state attach every parameter
    // and append its "PARAM" child. From then on its timer writes into the tree
    // on the message thread, which a host need not be making this instance on:
    // the tree carries its "version" before it is handed over.
    juce::ValueTree fresh { juce::Identifier (getStateType()) };
    fresh.setProperty ("version", JucePlugin_VersionString, nullptr);
    parameters.state = fresh;

    // This must follow the tree assignment so that the initial patch captures the parameters'
    // default values.
    presetManager.storeInitialPatch();

    // Forces a scan, so the check reflects the folders as they are now.
    if (presetManager.getPresetList (true).factoryPresets.isEmpty())
        toastManager.showError ("No factory presets found! Please reinstall the plugin.");

    // Comes last, so a subclass sees every starting value, whether listened or not.
    notifyAllParameters();
}

//==============================================================================
namespace
{
    // Ints, int64s and bools pass; a double passes when finite; a string must be a plain decimal
    // from end to end; any other var type fails.
    bool isFiniteNumber (const juce::var& value)
    {
        if (value.isInt() || value.isInt64() || value.isBool())
            return true;

        if (value.isDouble())
            return std::isfinite ((double) value);

        if (! value.isString())
            return false;

        // A plain decimal number: sign, digits with at most one point, exponent.
        const auto text = value.toString().trim();
        auto p = text.getCharPointer();
        int digits = 0;

        if (*p == '+' || *p == '-')
            ++p;

        // E.g. " -.5 " passes with one digit, while ".", "nan" and "inf" have no digits and fail.
        while (p.isDigit()) { ++p; ++digits; }

        if (*p == '.')
        {
            ++p;
            while (p.isDigit()) { ++p; ++digits; }
        }

        if (digits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;

            if (*p == '+' || *p == '-')
                ++p;

            // An exponent needs digits, so "1e" and "1e+" fail.
            if (! p.isDigit())
                return false;

            while (p.isDigit())
                ++p;
        }

        // Trailing text fails, as in "3abc", and a well-formed but overflowing "1e999" fails on
        // its infinite value.
        return p.isEmpty() && std::isfinite (text.getDoubleValue());
    }
}

// E.g. with type "mysynth", "MySynthState" becomes "mysynth" and passes; any other tag is still
// lower-cased on the element but gives false.
bool KestruneProcessor::normaliseStateRoot (juce::XmlElement& xml)
{
    const auto type = getStateType();
    auto tag = xml.getTagName().toLowerCase();

    if (tag == type + "state")
        tag = type;

    xml.setTagName (tag);
    return tag == type;
}

void KestruneProcessor::replaceInvalidParameterValues (juce::ValueTree& tree)
{
    // Only direct children are checked, and a PARAM without a value is left for JUCE.
    for (auto child : tree)
    {
        if (! child.hasType ("PARAM") || ! child.hasProperty ("value"))
            continue;

        // E.g. a value of "nan" or an infinite double is replaced by the parameter's current plain
        // value as a float.
        if (isFiniteNumber (child.getProperty ("value")))
            continue;

        // Keep the parameter as it is; an id we do not know is left to JUCE, which
        // ignores it.
        if (auto* current = parameters.getRawParameterValue (child.getProperty ("id").toString()))
            child.setProperty ("value", current->load(), nullptr);
    }
}

// Calls parameterChanged() directly on the calling thread rather than through the listeners, so
// parameters without a listener are included too.
void KestruneProcessor::notifyAllParameters()
{
    for (auto* parameter : getParameters())
    {
        // Parameters without an id, or not held by the parameter state, are skipped.
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
        {
            if (auto* raw = parameters.getRawParameterValue (withId->paramID))
                parameterChanged (withId->paramID, raw->load());
        }
    }
}

//==============================================================================
void KestruneProcessor::createParameter (const juce::String& id, const juce::String& name, const juce::String& label,
                                         juce::NormalisableRange<float> range, float defaultValue,
                                         ValueToText valueToText, TextToValue textToValue)
{
    // Every parameter gets the same fixed flags; only the label and the text conversions vary.
    auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                          .withLabel (label)
                          .withMeta (false)
                          .withAutomatable (true)
                          .withDiscrete (false)
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withBoolean (false);

    // The maximum length is dropped, so texts come back at full length.
    if (valueToText != nullptr)
        attributes = attributes.withStringFromValueFunction ([f = std::move (valueToText)] (float v, int) { return f (v); });

    if (textToValue != nullptr)
        attributes = attributes.withValueFromStringFunction (std::move (textToValue));

    // Every id carries version hint 1.
    parameters.createAndAddParameter (std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
        juce::ParameterID { id, 1 }, name, range, defaultValue, attributes));
}

void KestruneProcessor::addParameterWithListener (const juce::String& id, const juce::String& name,
                                                  juce::NormalisableRange<float> range, float defaultValue,
                                                  ValueToText valueToText, TextToValue textToValue, bool listen)
{
    // Helper-made parameters have no label; units go into the text through a suffix.
    createParameter (id, name, {}, range, defaultValue, std::move (valueToText), std::move (textToValue));

    if (listen)
    {
        // The id is kept so that the destructor can remove this listener.
        parameters.addParameterListener (id, this);
        listenedParameterIds.add (id);
    }
}

void KestruneProcessor::addChoiceParameter (const juce::String& id, const juce::String& name,
                                            const juce::StringArray& choices, int defaultIndex, bool listen)
{
    // E.g. three choices give 0 to 2 in steps of 1, and a value of 1.4 shows the second choice.
    addParameterWithListener (id, name, { 0.0f, (float) (choices.size() - 1), 0.0f, 1.0f }, (float) defaultIndex,
                              [choices] (float v) { return choices[juce::roundToInt (v)]; },
                              nullptr, listen);
}

void KestruneProcessor::addSkewedFloatParameter (const juce::String& id, const juce::String& name,
                                                 float minimum, float maximum, float defaultValue, float skew,
                                                 const juce::String& suffix, int decimalPlaces, bool listen)
{
    // Steps of 0.01 in plain units; the skew sets how the normalised range maps onto them.
    addParameterWithListener (id, name, { minimum, maximum, 0.01f, skew }, defaultValue,
                              [suffix, decimalPlaces] (float v) { return formatFloat (v, suffix, decimalPlaces); },
                              nullptr, listen);
}

void KestruneProcessor::addFloatParameter (const juce::String& id, const juce::String& name,
                                           float minimum, float maximum, float defaultValue,
                                           const juce::String& suffix, int decimalPlaces, bool listen)
{
    // No step and a linear mapping.
    addParameterWithListener (id, name, { minimum, maximum, 0.0f, 1.0f }, defaultValue,
                              [suffix, decimalPlaces] (float v) { return formatFloat (v, suffix, decimalPlaces); },
                              nullptr, listen);
}

void KestruneProcessor::addToggleParameter (const juce::String& id, const juce::String& name,
                                            const juce::String& offText, const juce::String& onText,
                                            bool defaultValue, bool listen)
{
    // The range is continuous from 0 to 1, but the text rounds: 0.4 shows the off text, 0.6 the on
    // text.
    addParameterWithListener (id, name, { 0.0f, 1.0f, 0.0f, 1.0f }, defaultValue ? 1.0f : 0.0f,
                              [offText, onText] (float v) { return juce::roundToInt (v) == 0 ? offText : onText; },
                              nullptr, listen);
}

} // namespace kestrune
