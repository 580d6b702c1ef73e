#include "SafeXml.h"

#include <expat.h>

#include <bitset>
#include <random>
#include <string_view>

namespace kestrune
{

namespace
{
    /** JUCE's writer escapes every character it cannot write as it is as a
        character reference, also those XML 1.0 forbids (U+0001 to U+001F but
        tab, line feed and carriage return; lone surrogates; U+FFFE and U+FFFF),
        and JUCE's parser reads them back; Expat refuses the whole document. Such
        references are rewritten, before Expat reads the text, into references
        to stand-ins: the same offset in a plane of Unicode that nothing in the
        document uses. The tree builder turns the stand-ins back. */
    class ForbiddenReferenceStandIns
    {
    public:
        /** Rewrites the text into rewritten when it holds such references and
            gives the stand-ins' plane (0 when there is nothing to rewrite); false
            when every plane is in use, which no document of ours comes near. */
        static bool rewrite (const char* text, size_t numBytes, std::string& rewritten, int& plane)
        {
            plane = 0;

            if (std::string_view (text, numBytes).find ("&#") == std::string_view::npos)
                return true;

            Scan scan (text, numBytes);

            if (scan.forbidden.empty())
                return true;

            scan.markPlanesOfUtf8();
            plane = scan.unusedPlane();

            if (plane == 0)
                return false;

            const auto base = (juce::uint32) plane << 16;
            size_t copied = 0;
            rewritten.reserve (numBytes + scan.forbidden.size() * 8);

            for (const auto& reference : scan.forbidden)
            {
                rewritten.append (text + copied, reference.start - copied);
                rewritten += "&#" + std::to_string (base + reference.codePoint) + ";";
                copied = reference.end;
            }

            rewritten.append (text + copied, numBytes - copied);
            return true;
        }

        /** Turns the stand-ins of the plane in Expat's UTF-8 back into the
            characters JUCE's parser gives, encoded the way JUCE encodes them. */
        static void restore (std::string& utf8, int plane)
        {
            const auto lead = (unsigned char) (0xf0 | (plane >> 2));
            const auto second = (unsigned char) (0x80 | ((plane & 3) << 4));
            size_t out = 0;

            for (size_t in = 0; in < utf8.size();)
            {
                const auto* bytes = reinterpret_cast<const unsigned char*> (utf8.data() + in);

                if (bytes[0] == lead && in + 3 < utf8.size() && (bytes[1] & 0xf0) == second)
                {
                    const auto codePoint = (juce::uint32) (((bytes[1] & 0x0f) << 12) | ((bytes[2] & 0x3f) << 6) | (bytes[3] & 0x3f));
                    out += encode (codePoint, utf8.data() + out);
                    in += 4;
                    continue;
                }

                utf8[out++] = utf8[in++];
            }

            utf8.resize (out);
        }

    private:
        static bool isForbidden (juce::uint32 c)
        {
            return (c >= 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    || (c >= 0xd800 && c <= 0xdfff) || c == 0xfffe || c == 0xffff;
        }

        // As JUCE's UTF-8 writer does, surrogates included; never longer than the stand-in.
        static size_t encode (juce::uint32 c, char* out)
        {
            if (c < 0x80)
            {
                out[0] = (char) c;
                return 1;
            }

            if (c < 0x800)
            {
                out[0] = (char) (0xc0 | (c >> 6));
                out[1] = (char) (0x80 | (c & 0x3f));
                return 2;
            }

            out[0] = (char) (0xe0 | (c >> 12));
            out[1] = (char) (0x80 | ((c >> 6) & 0x3f));
            out[2] = (char) (0x80 | (c & 0x3f));
            return 3;
        }

        /** The references in character data and attribute values (not those
            in comments, character data sections or processing instructions,
            which are text there), and the planes the document uses. */
        struct Scan
        {
            struct Reference
            {
                size_t start, end;
                juce::uint32 codePoint;
            };

            Scan (const char* textToScan, size_t numBytesToScan) : text (textToScan), numBytes (numBytesToScan)
            {
                for (size_t i = 0; i < numBytes;)
                {
                    if (text[i] == '<')
                        i = skipMarkup (i);
                    else if (text[i] == '&')
                        i = readReference (i);
                    else
                        ++i;
                }
            }

            size_t skipMarkup (size_t i)
            {
                static constexpr std::pair<const char*, const char*> textOnlyMarkup[] {
                    { "<!--", "-->" }, { "<![CDATA[", "]]>" }, { "<?", "?>" }
                };

                for (const auto& [opener, closer] : textOnlyMarkup)
                {
                    if (startsWith (i, opener))
                    {
                        const auto close = std::string_view (text, numBytes).find (closer, i + std::strlen (opener));
                        return close == std::string_view::npos ? numBytes : close + std::strlen (closer);
                    }
                }

                // A tag: references stand only in its quoted values.
                char quote = 0;

                for (++i; i < numBytes;)
                {
                    const auto c = text[i];

                    if (quote != 0 && c == '&')
                    {
                        i = readReference (i);
                        continue;
                    }

                    if (quote != 0)
                        quote = c == quote ? 0 : quote;
                    else if (c == '"' || c == '\'')
                        quote = c;
                    else if (c == '>')
                        return i + 1;

                    ++i;
                }

                return numBytes;
            }

            // "&#digits;" or "&#xhex;" as XML writes them; anything else is left to Expat.
            size_t readReference (size_t i)
            {
                if (! startsWith (i, "&#"))
                    return i + 1;

                const auto hex = i + 2 < numBytes && text[i + 2] == 'x';
                auto end = i + (hex ? 3 : 2);
                juce::uint32 codePoint = 0;

                for (; end < numBytes && codePoint <= 0x10ffff; ++end)
                {
                    const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[end])
                                           : (int) text[end] - '0';

                    if (digit < 0 || digit >= (hex ? 16 : 10))
                        break;

                    codePoint = codePoint * (hex ? 16u : 10u) + (juce::uint32) digit;
                }

                if (end == i + (hex ? 3 : 2) || end >= numBytes || text[end] != ';' || codePoint > 0x10ffff)
                    return i + 1;

                if (isForbidden (codePoint))
                    forbidden.push_back ({ i, end + 1, codePoint });
                else
                    planesInUse.set ((size_t) (codePoint >> 16));

                return end + 1;
            }

            void markPlanesOfUtf8()
            {
                const auto* bytes = reinterpret_cast<const unsigned char*> (text);

                for (size_t i = 0; i + 1 < numBytes; ++i)
                    if ((bytes[i] & 0xf8) == 0xf0)
                        planesInUse.set ((size_t) (((bytes[i] & 7) << 2) | ((bytes[i + 1] & 0x30) >> 4)));
            }

            // The planes above the basic one, all of whose code points XML allows.
            int unusedPlane() const
            {
                for (int candidate = 16; candidate > 0; --candidate)
                    if (! planesInUse.test ((size_t) candidate))
                        return candidate;

                return 0;
            }

            bool startsWith (size_t i, const char* prefix) const
            {
                return std::string_view (text + i, numBytes - i).substr (0, std::strlen (prefix)) == prefix;
            }

            const char* text;
            size_t numBytes;
            std::vector<Reference> forbidden;
            std::bitset<32> planesInUse;
        };
    };

    /** Making a parser costs more than reading a preset with it: each thread
        keeps one and resets it for every document. A reset keeps the buffers
        and pools the parser grew to (about three times the document), so
        after a large document the parser is given back and made anew. */
    struct KeptParser
    {
        static KeptParser& ofThisThread()
        {
            thread_local KeptParser kept;
            return kept;
        }

        ~KeptParser() { release(); }

        XML_Parser get()
        {
            if (parser == nullptr)
                parser = XML_ParserCreate ("UTF-8");

            return parser;
        }

        void release()
        {
            if (parser != nullptr)
                XML_ParserFree (parser);

            parser = nullptr;
        }

        XML_Parser parser = nullptr;
    };

    /** Builds JUCE's element tree from Expat's events, on a stack of its own, so
        that the document's nesting never becomes nesting of calls. Text is
        gathered as JUCE's parser gathers it: runs of character data and
        references between two tags make one text element (a comment does not
        split them), runs of white space only are dropped, and a character data
        section is a text element of its own. */
    class TreeBuilder
    {
    public:
        TreeBuilder (int depthLimitToUse, int standInPlaneToUse)
            : depthLimit (depthLimitToUse), standInPlane (standInPlaneToUse) {}

        std::unique_ptr<juce::XmlElement> build (const char* utf8, size_t numBytes)
        {
            auto& kept = KeptParser::ofThisThread();
            auto tree = buildWith (kept.get(), utf8, numBytes);

            if (numBytes > SafeXml::largestDocumentKeptFor)
                kept.release();

            return tree;
        }

    private:
        std::unique_ptr<juce::XmlElement> buildWith (XML_Parser parserToUse, const char* utf8, size_t numBytes)
        {
            parser = parserToUse;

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
                                       builder.valueOf (attribute[1]));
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

            if (standInPlane != 0)
                ForbiddenReferenceStandIns::restore (pendingText, standInPlane);

            auto text = juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size());
            pendingText.clear();

            if (! open.empty() && (evenWhenOnlyWhiteSpace || text.containsNonWhitespaceChars()))
                children.push_back (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (text)));
        }

        juce::String valueOf (const XML_Char* value) const
        {
            if (standInPlane == 0)
                return juce::String::fromUTF8 (value);

            std::string restored (value);
            ForbiddenReferenceStandIns::restore (restored, standInPlane);
            return juce::String::fromUTF8 (restored.data(), (int) restored.size());
        }

        /** An element whose end tag is still to come; its children read so far
            are the ones from firstChild on in children. */
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            size_t firstChild;
        };

        const int depthLimit;
        const int standInPlane;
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

    std::string rewritten;
    int standInPlane = 0;

    if (! ForbiddenReferenceStandIns::rewrite (utf8, numBytes, rewritten, standInPlane))
        return {};

    if (standInPlane != 0)
        return TreeBuilder (depthLimit, standInPlane).build (rewritten.data(), rewritten.size());

    return TreeBuilder (depthLimit, 0).build (utf8, numBytes);
}

bool SafeXml::keepsAParserOnThisThread()
{
    return KeptParser::ofThisThread().parser != nullptr;
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maximumSize)
        return {};

    return parse (file.loadFileAsString());
}

} // namespace kestrune
