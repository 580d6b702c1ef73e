#include "SafeXml.h"

#include <expat.h>

#include <random>

namespace kestrune
{

namespace
{
    /** Builds JUCE's element tree from Expat's events, on a stack of its own, so
        that the document's nesting never becomes nesting of calls. Text is
        gathered as JUCE's parser gathers it: runs of character data and
        references between two tags make one text element (a comment does not
        split them), runs of white space only are dropped, and a character data
        section is a text element of its own. */
    class TreeBuilder
    {
    public:
        explicit TreeBuilder (int depthLimitToUse) : depthLimit (depthLimitToUse) {}

        std::unique_ptr<juce::XmlElement> build (const char* utf8, size_t numBytes)
        {
            parser = parserOfThisThread();

            if (parser == nullptr || XML_ParserReset (parser, "UTF-8") == XML_FALSE)
                return {};

            XML_SetUserData (parser, this);
            XML_SetElementHandler (parser, startElement, endElement);
            XML_SetCharacterDataHandler (parser, characterData);
            XML_SetCdataSectionHandler (parser, startCdata, endCdata);
            XML_SetProcessingInstructionHandler (parser, refuseInstruction);
            XML_SetStartDoctypeDeclHandler (parser, refuseDocumentType);
            XML_SetHashSalt (parser, saltOfThisThread());

            if (XML_Parse (parser, utf8, (int) numBytes, XML_TRUE) != XML_STATUS_OK || refused || ! open.empty())
                return {};

            return std::move (root);
        }

    private:
        // Making a parser costs more than reading a preset with it: each thread
        // keeps one and resets it for every document.
        static XML_Parser parserOfThisThread()
        {
            struct Owned
            {
                ~Owned() { XML_ParserFree (parser); }
                XML_Parser parser = XML_ParserCreate ("UTF-8");
            };

            thread_local Owned owned;
            return owned.parser;
        }

        // Expat would draw a fresh secret salt for its hash tables from the system
        // for every document; one per thread guards them as well.
        static unsigned long saltOfThisThread()
        {
            thread_local const auto salt = (unsigned long) std::random_device() ();
            return salt;
        }

        // Names go straight into JUCE's pool of identifiers, without a string on the way.
        static juce::String::CharPointerType charactersOf (const XML_Char* text) { return juce::String::CharPointerType (text); }
        static juce::String::CharPointerType endOf (const XML_Char* text)        { return charactersOf (text + std::strlen (text)); }

        static TreeBuilder& from (void* userData) { return *static_cast<TreeBuilder*> (userData); }

        // Expat may still deliver an event or two after being stopped.
        void refuse()
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }

        static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
        {
            auto& builder = from (userData);

            if (builder.refused)
                return;

            if ((int) builder.open.size() >= builder.depthLimit)
                return builder.refuse();

            builder.addText (false);
            auto element = std::make_unique<juce::XmlElement> (charactersOf (name), endOf (name));
            int count = 0;

            for (auto** attribute = attributes; *attribute != nullptr; attribute += 2)
            {
                if (++count > SafeXml::maximumAttributes)
                    return builder.refuse();

                element->setAttribute (juce::Identifier (charactersOf (attribute[0]), endOf (attribute[0])),
                                       juce::String::fromUTF8 (attribute[1]));
            }

            builder.open.push_back ({ std::move (element), builder.children.size() });
        }

        static void XMLCALL endElement (void* userData, const XML_Char*)
        {
            auto& builder = from (userData);

            if (builder.refused)
                return;

            builder.addText (false);
            auto closed = std::move (builder.open.back());
            builder.open.pop_back();

            // Prepending in reverse keeps the document's order at a constant cost
            // per child; appending walks the whole list of children each time.
            while (builder.children.size() > closed.firstChild)
            {
                closed.element->prependChildElement (builder.children.back().release());
                builder.children.pop_back();
            }

            if (builder.open.empty())
                builder.root = std::move (closed.element);
            else
                builder.children.push_back (std::move (closed.element));
        }

        static void XMLCALL characterData (void* userData, const XML_Char* text, int length)
        {
            from (userData).pendingText.append (text, (size_t) length);
        }

        static void XMLCALL startCdata (void* userData)
        {
            from (userData).addText (false);
        }

        static void XMLCALL endCdata (void* userData)
        {
            from (userData).addText (true);
        }

        static void XMLCALL refuseInstruction (void* userData, const XML_Char*, const XML_Char*)
        {
            from (userData).refuse();
        }

        static void XMLCALL refuseDocumentType (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            from (userData).refuse();
        }

        void addText (bool evenWhenOnlyWhiteSpace)
        {
            if (refused || (pendingText.empty() && ! evenWhenOnlyWhiteSpace))
                return;

            // The line breaks and indents between elements are by far the most
            // text there is: dropped without making a string of them.
            if (! evenWhenOnlyWhiteSpace && pendingText.find_first_not_of (" \t\r\n") == std::string::npos)
            {
                pendingText.clear();
                return;
            }

            auto text = juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size());
            pendingText.clear();

            if (! open.empty() && (evenWhenOnlyWhiteSpace || text.containsNonWhitespaceChars()))
                children.push_back (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (text)));
        }

        /** An element whose end tag is still to come; its children read so far
            are the ones from firstChild on in children. */
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            size_t firstChild;
        };

        const int depthLimit;
        XML_Parser parser = nullptr;
        std::unique_ptr<juce::XmlElement> root;
        std::vector<OpenElement> open;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        std::string pendingText;
        bool refused = false;
    };
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text, int depthLimit)
{
    // JUCE's parser skips white space before the XML declaration; Expat would not.
    auto start = text.getCharPointer();
    start.incrementToEndOfWhitespace();
    const auto* utf8 = start.getAddress();
    const auto numBytes = std::strlen (utf8);

    if ((juce::int64) numBytes > maximumSize)
        return {};

    return TreeBuilder (depthLimit).build (utf8, numBytes);
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maximumSize)
        return {};

    return parse (file.loadFileAsString());
}

} // namespace kestrune
