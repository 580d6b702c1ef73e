#include "PropertiesFileCheck.h"

#include "SafeXml.h"

namespace kestrune
{

namespace
{
    struct Refusal
    {
        bool refused = false;
        bool leftInPlace = false;
        juce::String whatHappened;
    };

    // What JUCE's properties file keeps for a VALUE element.
    juce::String valueAsJuceReadsIt (const juce::XmlElement& value)
    {
        if (const auto* element = value.getFirstChildElement())
            return element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

        return value.getStringAttribute ("val");
    }

    // JUCE's properties file hands every value to its own parser whenever it
    // saves, which reads an element when the value starts with one after white
    // space, and writes what it read two levels down in the file (inside
    // PROPERTIES and VALUE), where the next opening must still accept it. A value
    // SafeXml refuses goes to JUCE's parser only when the parser can neither
    // recurse deeply on it (each level needs a '<'), nor expand entities (they
    // need a document type), nor circle on a processing instruction: that parser
    // mostly refuses it too ("<3 bass"), and JUCE then keeps it as text.
    bool isSafeValue (const juce::String& value)
    {
        auto start = value.getCharPointer();
        start.incrementToEndOfWhitespace();
        constexpr auto depthInTheFile = SafeXml::maximumNesting - 2;

        if (*start != '<' || SafeXml::parse (value, depthInTheFile) != nullptr)
            return true;

        const auto openings = value.length() - value.removeCharacters ("<").length();

        if (value.contains ("<?") || value.contains ("<!DOCTYPE") || openings > depthInTheFile)
            return false;

        const auto asJuceSavesIt = juce::parseXML (value);

        return asJuceSavesIt == nullptr
                || SafeXml::parse (asJuceSavesIt->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                                   depthInTheFile) != nullptr;
    }

    Refusal setAsideIfRefused (const juce::File& file)
    {
        if (PropertiesFileCheck::isReadable (file))
            return {};

        const juce::String refusedText { "Settings file refused (not a settings file this program writes)" };
        const auto refused = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".refused", {}, false);

        if (file.moveFileTo (refused))
            return { true, false, refusedText + ", moved to " + refused.getFullPathName() };

        // Another instance starting at the same moment may have moved it first.
        if (! file.exists())
            return {};

        return { true, true, refusedText + " and could not be moved: " + file.getFullPathName() };
    }
}

bool PropertiesFileCheck::isReadable (const juce::File& file)
{
    if (! file.existsAsFile())
        return true;

    const auto xml = SafeXml::parseFile (file);

    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return false;

    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (! isSafeValue (valueAsJuceReadsIt (*value)))
            return false;

    return true;
}

juce::File PropertiesFileCheck::checkBeforeOpening (const juce::File& file, juce::String& logLine)
{
    const auto refusal = setAsideIfRefused (file);

    if (! refusal.refused)
        return file;

    if (refusal.leftInPlace)
    {
        logLine = refusal.whatHappened + "; using the default settings without saving them";
        return {};
    }

    logLine = refusal.whatHappened + "; using the default settings";
    return file;
}

bool PropertiesFileCheck::checkBeforeReloading (const juce::File& file, juce::String& logLine)
{
    const auto refusal = setAsideIfRefused (file);

    if (refusal.refused)
        logLine = refusal.whatHappened + "; keeping the settings in use";

    return ! refusal.refused;
}

} // namespace kestrune
