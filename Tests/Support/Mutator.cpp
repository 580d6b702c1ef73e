/*
 * Makes repeatable, seeded damage to XML documents and to binary blocks that wrap them, for fuzz
 * tests. mutateDocument draws one of ten mutations, applies it to a copy and stores a short
 * description in last, which describe() returns. The helpers find attribute values and element
 * starts, and garbageValue supplies replacement values. mutateBlock either unwraps the block's
 * text, mutates it through mutateDocument and wraps it again with wrapInBlock, or damages the raw
 * bytes. All randomness comes from one seeded juce::Random, so the same seed and call order give
 * the same outputs.
 */
#include "Mutator.h"

#include <vector>

namespace kestrune::test
{

namespace
{
    const char* const declarations[] = {
        R"(<!DOCTYPE vorle [<!ENTITY a "X&a;">]>)",
        R"(<!DOCTYPE vorle [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>)",
        R"(<!DOCTYPE vorle SYSTEM "/dev/zero">)",
        R"(<!DOCTYPE vorle [<!ENTITY % p "<!ENTITY a 'x'>"> %p;]>)",
        R"(<!DOCTYPE vorle>)",
    };

    // Case 8 of mutateDocument inserts one of these at a random position; the last entry is a lone
    // zero byte, which reads as an empty C string, so that case rebuilds it.
    const char* const insertions[] = {
        "<!-- a comment -->", "<![CDATA[<vorle/>]]>", "<?pi data?>", "<!ELEMENT a ANY>", "<!ENTITY a \"&a;\">",
        "&a;", "&#0;", "&#xFFFFFFFF;", "<", ">", "\"", "</vorle>", "<vorle>", "\xff\xfe", "\xc3", "\0",
    };

    void replaceFirst (std::string& text, size_t at, size_t length, const std::string& with)
    {
        // With length 0 this inserts at `at` instead of replacing; callers pass 0 when no closing
        // quote follows the value.
        text.replace (at, length, with);
    }

    // Positions just after every '="' (where an attribute value starts).
    std::vector<size_t> valueStarts (const std::string& text)
    {
        // Searching resumes two past each match, so for a="1" b="2" the starts are 3 and 9.
        std::vector<size_t> starts;

        for (auto at = text.find ("=\""); at != std::string::npos; at = text.find ("=\"", at + 2))
            starts.push_back (at + 2);

        return starts;
    }

    std::vector<size_t> elementStarts (const std::string& text)
    {
        std::vector<size_t> starts;

        for (auto at = text.find ('<'); at != std::string::npos; at = text.find ('<', at + 1))
            starts.push_back (at);

        return starts;
    }

    // For the failure message: the first characters, anything unprintable as '?'.
    juce::String printable (const std::string& bytes)
    {
        juce::String result;

        // Stops after 20 bytes; a byte of 0x80 or above prints as '?' whether char is signed
        // (negative, below 0x20) or unsigned (at least 0x7f).
        for (size_t i = 0; i < bytes.size() && i < 20; ++i)
            result << (bytes[i] >= 0x20 && bytes[i] < 0x7f ? (juce::juce_wchar) bytes[i] : (juce::juce_wchar) '?');

        return result;
    }

    void putLittleEndian (std::string& block, size_t at, juce::uint32 value)
    {
        // Low byte first: 12 written at offset 4 gives 0C 00 00 00 in bytes 4 to 7; bytes past the
        // block's end are skipped, so the block never grows.
        for (int i = 0; i < 4 && at + (size_t) i < block.size(); ++i)
            block[at + (size_t) i] = (char) (value >> (8 * i));
    }
}

size_t Mutator::position (const std::string& text)
{
    return (size_t) random.nextInt ((int) text.size() + 1);
}

std::string Mutator::garbageValue()
{
    const char* const values[] = {
        "nan", "-inf", "inf", "1e999", "-1e999", "1e-400", "", " ", "0x1p3", "9999999999999999999999",
        "-0", "&amp;", "&a;", "&#65;", "1.2.3", "--3", "e5", "\xff\xfe\xfd", "\xe2\x82", "12abc",
    };

    // Two draws past the table's 20 entries: 20 gives a run of 1 to 20000 nines, 21 a number
    // between -500000 and 500000 as std::to_string prints it.
    const auto pick = random.nextInt (juce::numElementsInArray (values) + 2);

    if (pick == juce::numElementsInArray (values))
        return std::string ((size_t) random.nextInt (20000) + 1, '9');

    if (pick == juce::numElementsInArray (values) + 1)
        return std::to_string (random.nextDouble() * 1.0e6 - 5.0e5);

    return values[pick];
}

std::string Mutator::mutateDocument (const std::string& original)
{
    auto text = original;

    // 0 to 8 each pick a case and 9 falls to default; a case that finds nothing to work on returns
    // the text unchanged and leaves last as it was.
    switch (random.nextInt (10))
    {
        case 0:
        {
            const auto count = random.nextInt (8) + 1;
            last = "changed " + juce::String (count) + " bytes";

            for (int i = 0; i < count && ! text.empty(); ++i)
                text[(size_t) random.nextInt ((int) text.size())] = (char) random.nextInt (256);

            break;
        }

        case 1:
        {
            const auto at = position (text);
            last = "cut at " + juce::String ((int) at);
            text.resize (at);
            break;
        }

        case 2:
        {
            if (random.nextBool())
            {
                const auto count = (size_t) random.nextInt (64) + 1;
                last = "extended by " + juce::String ((int) count) + " random bytes";

                for (size_t i = 0; i < count; ++i)
                    text += (char) random.nextInt (256);
            }
            else
            {
                const auto at = position (text);
                // substr stops at the text's end, so a piece taken at the end position is empty
                // and nothing is appended.
                const auto piece = text.substr (at, (size_t) random.nextInt (40) + 1);
                const auto times = random.nextInt (2000) + 1;
                last = "extended by a piece repeated " + juce::String (times) + " times";

                for (int i = 0; i < times; ++i)
                    text += piece;
            }

            break;
        }

        case 3:
        {
            const auto starts = valueStarts (text);

            if (starts.empty())
                break;

            const auto at = starts[(size_t) random.nextInt ((int) starts.size())];
            const auto end = text.find ('"', at);
            const auto value = garbageValue();
            last = "a value replaced by \"" + printable (value) + "\"";
            replaceFirst (text, at, end == std::string::npos ? 0 : end - at, value);
            break;
        }

        case 4:
        {
            const int depths[] = { 5, 127, 129, 2000, 100000 };
            const auto depth = depths[random.nextInt (juce::numElementsInArray (depths))];
            const auto closed = random.nextBool();
            const auto starts = elementStarts (text);
            const auto at = starts.empty() ? position (text) : starts[(size_t) random.nextInt ((int) starts.size())];
            last = "nested " + juce::String (depth) + (closed ? " closed" : " open") + " levels";

            std::string nest;

            for (int i = 0; i < depth; ++i)
                nest += "<n>";

            // Closed nests put the closers right after the openers, so depth 5 inserts five <n>
            // then five </n>; open ones leave every <n> unclosed.
            if (closed)
                for (int i = 0; i < depth; ++i)
                    nest += "</n>";

            text.insert (at, nest);
            break;
        }

        case 5:
        {
            const auto* declaration = declarations[random.nextInt (juce::numElementsInArray (declarations))];
            last = "declared " + juce::String (declaration).substring (0, 40);

            const auto xmlDeclarationEnd = text.find ("?>");
            // Inserting after the first ?> keeps an XML declaration ahead of the DOCTYPE; without
            // one the declaration goes first.
            text.insert (xmlDeclarationEnd == std::string::npos ? 0 : xmlDeclarationEnd + 2, declaration);

            const auto starts = valueStarts (text);

            if (! starts.empty())
            {
                const auto at = starts[(size_t) random.nextInt ((int) starts.size())];
                const auto end = text.find ('"', at);
                replaceFirst (text, at, end == std::string::npos ? 0 : end - at, random.nextBool() ? "&a;" : "&d;");
            }

            break;
        }

        case 6:
        {
            const auto begin = text.find ("<PARAM");
            const auto end = begin == std::string::npos ? std::string::npos : text.find ("/>", begin);

            if (end == std::string::npos)
                break;

            const auto element = text.substr (begin, end + 2 - begin);
            const auto times = random.nextInt (5000) + 1;
            last = "an element repeated " + juce::String (times) + " times";
            std::string repeated;

            for (int i = 0; i < times; ++i)
                repeated += element;

            text.insert (begin, repeated);
            break;
        }

        case 7:
        {
            const auto starts = elementStarts (text);

            if (starts.size() < 2)
                break;

            // first runs from 0 to n-2 and lastIndex from first+1 to n-1, so at least one start
            // goes: with starts {0, 5, 12}, first 0 and lastIndex 2 erase bytes 0 to 11.
            const auto first = (size_t) random.nextInt ((int) starts.size() - 1);
            const auto lastIndex = first + 1 + (size_t) random.nextInt ((int) (starts.size() - first - 1));
            last = "removed elements " + juce::String ((int) first) + " to " + juce::String ((int) lastIndex);
            text.erase (starts[first], starts[lastIndex] - starts[first]);
            break;
        }

        case 8:
        {
            const auto* insertion = insertions[random.nextInt (juce::numElementsInArray (insertions))];
            const auto length = std::char_traits<char>::length (insertion);
            // The zero-byte entry measures as length 0, so it is built as a one-byte string;
            // std::string from the pointer alone would be empty.
            const auto piece = length == 0 ? std::string (1, '\0') : std::string (insertion);
            last = "inserted \"" + printable (piece) + "\"";
            text.insert (position (text), piece);
            break;
        }

        default:
        {
            // Only the first id=" is changed; at + 4 is the first character of its value.
            const auto at = text.find ("id=\"");

            if (at == std::string::npos)
                break;

            const auto end = text.find ('"', at + 4);
            const auto value = garbageValue();
            last = "an id replaced by \"" + printable (value) + "\"";
            replaceFirst (text, at + 4, end == std::string::npos ? 0 : end - at - 4, value);
            break;
        }
    }

    return text;
}

std::string Mutator::wrapInBlock (const std::string& text)
{
    // Four fixed characters, then four zero bytes that putLittleEndian overwrites with the text
    // length; a 4-byte text gives a 13-byte block: header, text and the closing zero.
    std::string block ("VC2!\0\0\0\0", 8);
    putLittleEndian (block, 4, (juce::uint32) text.size());
    block += text;
    block += '\0';
    return block;
}

std::string Mutator::bytesOf (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

std::string Mutator::mutateBlock (const std::string& block)
{
    // Blocks of 9 bytes or more are unwrapped 7 times in 10; the text lies between the 8-byte
    // header and the final byte, so a 13-byte block yields 4 bytes.
    if (block.size() > 8 && random.nextInt (10) < 7)
    {
        const auto text = mutateDocument (block.substr (8, block.size() - 9));
        last = "text: " + last;
        return wrapInBlock (text);
    }

    auto bytes = block;

    switch (random.nextInt (4))
    {
        case 0:
        {
            // wrapInBlock writes the block size less 9; for a 20-byte block the size-based entries
            // are 12, 13 and 11, the last being the true length.
            const juce::uint32 lengths[] = { 0, 1, 0xffffffffu, 0x7fffffffu, 0x80000000u,
                                             (juce::uint32) bytes.size() - 8, (juce::uint32) bytes.size() - 7,
                                             (juce::uint32) bytes.size() - 9, (juce::uint32) random.nextInt() };
            const auto length = lengths[random.nextInt (juce::numElementsInArray (lengths))];
            last = "length field " + juce::String::toHexString ((int) length);
            putLittleEndian (bytes, 4, length);
            break;
        }

        case 1:
        {
            const auto at = position (bytes);
            last = "block cut at " + juce::String ((int) at);
            bytes.resize (at);
            break;
        }

        case 2:
        {
            const auto count = random.nextInt (4) + 1;
            last = "changed " + juce::String (count) + " header bytes";

            // Only bytes 0 to 7 change: the fixed characters and the length field.
            for (int i = 0; i < count; ++i)
                bytes[(size_t) random.nextInt (8)] = (char) random.nextInt (256);

            break;
        }

        default:
        {
            const auto count = random.nextInt (8) + 1;
            last = "changed " + juce::String (count) + " block bytes";

            for (int i = 0; i < count; ++i)
                bytes[(size_t) random.nextInt ((int) bytes.size())] = (char) random.nextInt (256);

            break;
        }
    }

    return bytes;
}

} // namespace kestrune::test
