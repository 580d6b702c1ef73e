#include "PropertiesFileCheck.h"

#include "SafeXml.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrune
{

namespace
{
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

    using Reading = PropertiesFileCheck::Reading;
    using Outcome = Reading::Outcome;

    Reading found (Outcome outcome, const juce::String& problem = {})
    {
        return { outcome, {}, problem };
    }

    Reading unreadable (const juce::File& file, int error)
    {
        return found (Outcome::unreadable, file.getFullPathName() + " (" + juce::String (std::strerror (error)) + ")");
    }

    // The whole file as one descriptor sees it: its size and its bytes come
    // from that descriptor, never from the path, which a save may rename a new
    // file to meanwhile. Only a file that was read is refused.
    Reading readText (const juce::File& file, juce::String& text)
    {
        struct Descriptor
        {
            ~Descriptor() { if (number >= 0) ::close (number); }
            const int number;
        } descriptor { ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) };

        if (descriptor.number < 0)
            return errno == ENOENT || errno == ENOTDIR ? found (Outcome::missing) : unreadable (file, errno);

        struct stat status {};

        if (::fstat (descriptor.number, &status) != 0)
            return unreadable (file, errno);

        if (S_ISDIR (status.st_mode))
            return found (Outcome::missing);

        if (! S_ISREG (status.st_mode) || status.st_size > SafeXml::maximumSize)
            return found (Outcome::refused);

        // A file that grew since fstat is read to its end all the same.
        std::vector<char> bytes ((size_t) status.st_size + 1);
        size_t length = 0;

        for (;;)
        {
            if (length == bytes.size())
                bytes.resize (bytes.size() * 2);

            const auto count = ::read (descriptor.number, bytes.data() + length, bytes.size() - length);

            if (count == 0)
                break;

            if (count < 0)
            {
                if (errno == EINTR)
                    continue;

                return unreadable (file, errno);
            }

            length += (size_t) count;

            if ((juce::int64) length > SafeXml::maximumSize)
                return found (Outcome::refused);
        }

        text = juce::String::createStringFromData (bytes.data(), (int) length);
        return found (Outcome::accepted);
    }
}

PropertiesFileCheck::Reading PropertiesFileCheck::read (const juce::File& file, bool ignoreCaseOfKeyNames)
{
    juce::String text;
    auto reading = readText (file, text);

    if (reading.outcome != Outcome::accepted)
        return reading;

    const auto xml = SafeXml::parse (text);

    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES"))
        return found (Outcome::refused);

    reading.keys = juce::StringPairArray (ignoreCaseOfKeyNames);

    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto held = valueAsJuceReadsIt (*value);

        if (! isSafeValue (held))
            return found (Outcome::refused);

        const auto name = value->getStringAttribute ("name");

        if (name.isNotEmpty())
            reading.keys.set (name, held);
    }

    return reading;
}

bool PropertiesFileCheck::setAside (const juce::File& file, juce::String& whatHappened)
{
    const juce::String refusedText { "Settings file refused (not a settings file this program writes)" };
    const auto refused = file.getParentDirectory().getNonexistentChildFile (file.getFileName() + ".refused", {}, false);

    if (file.moveFileTo (refused))
    {
        whatHappened = refusedText + ", moved to " + refused.getFullPathName();
        return true;
    }

    // Another instance starting at the same moment may have moved it first.
    if (! file.exists())
    {
        whatHappened = {};
        return true;
    }

    whatHappened = refusedText + " and could not be moved: " + file.getFullPathName();
    return false;
}

bool PropertiesFileCheck::isReadable (const juce::File& file)
{
    const auto outcome = read (file).outcome;
    return outcome == Outcome::missing || outcome == Outcome::accepted;
}

juce::File PropertiesFileCheck::checkBeforeOpening (const juce::File& file, juce::String& logLine)
{
    const auto reading = read (file);

    if (reading.outcome == Outcome::unreadable)
    {
        logLine = "Settings file could not be read: " + reading.problem + "; using the default settings without saving them";
        return {};
    }

    if (reading.outcome != Outcome::refused)
        return file;

    juce::String whatHappened;
    const auto moved = setAside (file, whatHappened);

    if (whatHappened.isNotEmpty())
        logLine = whatHappened + (moved ? "; using the default settings" : "; using the default settings without saving them");

    return moved ? file : juce::File();
}

} // namespace kestrune
