/*
 * Parses JSON without recursion. Reader::read accepts only an object or array at the top, then
 * readContainers runs a three-step loop over a vector of open containers. Each container holds its
 * var under construction and, for an object, the name waiting for its value. add hands each
 * finished value to the innermost container, and a closed container is popped and added to its
 * parent. open refuses once the vector holds maximumDepth containers, which bounds the nesting,
 * and any syntax error or excess depth makes the whole parse give void.
 */
#include "BoundedJsonReader.h"

#include <optional>
#include <vector>

namespace kestrune
{

namespace
{
    /** JUCE's JSON grammar, step for step, with the nesting kept in a list of
        open containers instead of on the call stack. Each read uses the same
        character primitives JUCE's parser uses, so both agree on every byte. */
    class Reader
    {
    public:
        // Reads straight through the string's characters, so the text must outlive the reader;
        // parse keeps it alive for its single call.
        Reader (const juce::String& text, int maximumDepthToAllow)
            : location (text.getCharPointer()), maximumDepth (maximumDepthToAllow) {}

        // Empty text, a top-level scalar or any other leading character gives void, and text after
        // the outer container closes is never read.
        juce::var read()
        {
            skipWhitespace();

            // A maximumDepth of zero or less makes open refuse here, so every text gives void.
            if (matchIf ('{'))
                return open (true) ? readContainers() : juce::var();

            if (matchIf ('['))
                return open (false) ? readContainers() : juce::var();

            return {};
        }

    private:
        // pendingName is set by startProperty before the value is read, and each container keeps
        // its own, so a nested object never overwrites its parent's name.
        struct Container
        {
            juce::var value;
            bool isObject;
            juce::Identifier pendingName;
        };

        // firstOrNextItem expects a closer or the start of an item (a name for objects), value
        // reads one value, and afterItem expects a comma or the closer.
        enum class Step { firstOrNextItem, value, afterItem };

        juce::String::CharPointerType location;
        const int maximumDepth;
        std::vector<Container> containers;

        void skipWhitespace() { location = location.findEndOfWhitespace(); }
        juce::juce_wchar peekChar() const { return *location; }
        bool isEOF() const { return peekChar() == 0; }

        // Unlike JUCE's, never steps past the terminating null.
        juce::juce_wchar readChar() { return isEOF() ? 0 : location.getAndAdvance(); }

        // At the end of the text peekChar is 0, which never equals the char asked for, so this
        // never steps past the terminator.
        bool matchIf (char c)
        {
            if (peekChar() != (juce::juce_wchar) c)
                return false;

            ++location;
            return true;
        }

        // A partial match consumes what it matched; callers treat the failure as a syntax error,
        // so the position no longer matters.
        bool matchString (const char* t)
        {
            while (*t != 0)
                if (! matchIf (*t++))
                    return false;

            return true;
        }

        // For example, with maximumDepth 2 the text "[[[" opens two arrays, then refuses the third
        // because two are already open.
        bool open (bool isObject)
        {
            if ((int) containers.size() >= maximumDepth)
                return false;

            if (isObject)
                containers.push_back ({ juce::var (new juce::DynamicObject()), true, {} });
            else
                containers.push_back ({ juce::var (juce::Array<juce::var>()), false, {} });

            return true;
        }

        // Hands a finished value to the innermost open container.
        void add (juce::var value)
        {
            // Object items use the pendingName set by startProperty; a repeated name overwrites
            // the earlier value through NamedValueSet::set, so the last one wins.
            auto& container = containers.back();

            if (container.isObject)
                container.value.getDynamicObject()->getProperties().set (container.pendingName, std::move (value));
            else
                container.value.getArray()->add (std::move (value));
        }

        juce::var readContainers()
        {
            auto step = Step::firstOrNextItem;

            for (;;)
            {
                if (step == Step::value)
                {
                    // readValue pushes a nested container itself, and the loop then starts on that
                    // container's first item.
                    const auto openedContainer = readValue();

                    if (! openedContainer.has_value())
                        return {};

                    step = *openedContainer ? Step::firstOrNextItem : Step::afterItem;
                    continue;
                }

                // This branch is reached with step firstOrNextItem or afterItem only, because the
                // value step always continues above.
                const auto closed = step == Step::afterItem ? endItem()
                                  : containers.back().isObject ? startProperty()
                                                               : startElement();

                if (! closed.has_value())
                    return {};

                if (! *closed)
                {
                    // After a comma the next item starts, so "[1,]" is accepted: startElement then
                    // sees the closing bracket.
                    step = step == Step::afterItem ? Step::firstOrNextItem : Step::value;
                    continue;
                }

                // The outermost container returns at once, which is why trailing text is ignored;
                // an inner one goes to its parent, which then waits for a comma or its own closer.
                auto finished = std::move (containers.back().value);
                containers.pop_back();

                if (containers.empty())
                    return finished;

                add (std::move (finished));
                step = Step::afterItem;
            }
        }

        // At the start of an object's item: true when the object closed, false when
        // a value follows its name, nothing on a syntax error.
        std::optional<bool> startProperty()
        {
            // Only double-quoted names are accepted here, even though values may use single
            // quotes; the end of the text gives 0 and fails.
            skipWhitespace();
            const auto c = readChar();

            if (c == '}')
                return true;

            if (c != '"')
                return {};

            const auto name = readString ('"');

            // Empty names are refused, so {"":1} gives void.
            if (! name.has_value() || name->isEmpty())
                return {};

            containers.back().pendingName = juce::Identifier (*name);
            skipWhitespace();

            if (readChar() != ':')
                return {};

            return false;
        }

        // Leaves the first character of the value unread for readValue.
        std::optional<bool> startElement()
        {
            skipWhitespace();

            if (matchIf (']'))
                return true;

            if (isEOF())
                return {};

            return false;
        }

        // After an item: true when its container closed, false when another item follows.
        std::optional<bool> endItem()
        {
            // The end of the text matches neither a comma nor the closer, so an unclosed container
            // fails here.
            skipWhitespace();

            if (matchIf (','))
                return false;

            if (matchIf (containers.back().isObject ? '}' : ']'))
                return true;

            return {};
        }

        // A value: true when it opened a container, false when it was a scalar that
        // went into the current one, nothing on a syntax error or too deep a nesting.
        std::optional<bool> readValue()
        {
            skipWhitespace();
            // Remembered so that a leading digit can be read again by readNumber.
            const auto start = location;
            const auto c = readChar();

            if (c == '{' || c == '[')
            {
                if (! open (c == '{'))
                    return {};

                return true;
            }

            std::optional<juce::var> scalar;

            if (c == '"' || c == '\'')
            {
                if (auto text = readString (c))
                    scalar = juce::var (*text);
            }
            else if (c == '-')
            {
                // Whitespace may follow the minus, so "- 5" reads as -5.
                skipWhitespace();
                scalar = readNumber (true);
            }
            else if (c >= '0' && c <= '9')
            {
                location = start;
                scalar = readNumber (false);
            }
            else if (c == 't' && matchString ("rue"))
            {
                scalar = juce::var (true);
            }
            else if (c == 'f' && matchString ("alse"))
            {
                scalar = juce::var (false);
            }
            else if (c == 'n' && matchString ("ull"))
            {
                // Null is stored as a void var; the engaged optional tells it apart from a syntax
                // error.
                scalar = juce::var();
            }

            if (! scalar.has_value())
                return {};

            add (std::move (*scalar));
            return false;
        }

        std::optional<juce::String> readString (juce::juce_wchar quote)
        {
            juce::MemoryOutputStream buffer (256);

            for (;;)
            {
                auto c = readChar();

                if (c == quote)
                    break;

                if (c == '\\')
                {
                    c = readChar();

                    // Any other escaped character stands for itself, so \" gives a quote and \/
                    // gives a slash.
                    switch (c)
                    {
                        case 'a': c = '\a'; break;
                        case 'b': c = '\b'; break;
                        case 'f': c = '\f'; break;
                        case 'n': c = '\n'; break;
                        case 'r': c = '\r'; break;
                        case 't': c = '\t'; break;

                        case 'u':
                        {
                            c = 0;

                            // Runs four times, for i from 3 down to 0, needing exactly four hex
                            // digits.
                            for (int i = 4; --i >= 0;)
                            {
                                const auto digit = juce::CharacterFunctions::getHexDigitValue (readChar());

                                if (digit < 0)
                                    return {};

                                c = (juce::juce_wchar) ((c << 4) + (juce::juce_wchar) digit);
                            }

                            break;
                        }

                        default: break;
                    }
                }

                if (c == 0)
                    return {};

                buffer.appendUTF8Char (c);
            }

            return buffer.toUTF8();
        }

        std::optional<juce::var> readNumber (bool isNegative)
        {
            const auto start = location;

            // JUCE takes whatever character comes first as a digit; it reads past the
            // end of the text when there is none, which this reader refuses instead.
            if (isEOF())
                return {};

            // Wraps as JUCE's signed arithmetic does on this machine for over-long numbers.
            auto value = (juce::uint64) (juce::int64) (readChar() - '0');

            for (;;)
            {
                const auto last = location;
                const auto c = readChar();
                const auto digit = (int) c - '0';

                // Digits accumulate left to right: "123" gives 1, 12, then 123.
                if (juce::isPositiveAndBelow (digit, 10))
                {
                    value = value * 10 + (juce::uint64) digit;
                    continue;
                }

                if (c == 'e' || c == 'E' || c == '.')
                {
                    // Rereads the whole number as a double from its first digit and applies the
                    // sign afterwards, so "-1.5" gives 1.5, then -1.5.
                    location = start;
                    const auto asDouble = juce::CharacterFunctions::readDoubleValue (location);
                    return juce::var (isNegative ? -asDouble : asDouble);
                }

                if (juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0)
                {
                    // The terminator is put back so that the container step sees it.
                    location = last;
                    break;
                }

                // Any other character after the digits fails, so "12x" gives void.
                return {};
            }

            const auto intValue = (juce::int64) value;
            // Negation is done in unsigned arithmetic and then cast back to a signed value.
            const auto corrected = isNegative ? (juce::int64) (0 - value) : intValue;
            // The type is chosen from the magnitude before negation: "2147483647" gives an int,
            // while "2147483648" and "-2147483648" both shift to 1 and give an int64.
            return (intValue >> 31) != 0 ? juce::var (corrected) : juce::var ((int) corrected);
        }
    };
}

// Each call builds a fresh Reader, so no state carries over between parses.
juce::var BoundedJsonReader::parse (const juce::String& text, int maximumDepth)
{
    return Reader (text, maximumDepth).read();
}

} // namespace kestrune
