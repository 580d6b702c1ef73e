#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kestrune::test
{

/** Seeded, repeatable damage to valid input, for the fuzz tests of every reader
    of outside input: bytes changed, the data cut or extended, values replaced by
    garbage, elements nested, repeated or removed, declarations and entities. */
class Mutator
{
public:
    explicit Mutator (juce::int64 seed) : random (seed) {}

    /** One mutation of an XML document's bytes; describe() names what was done. */
    std::string mutateDocument (const std::string& document);

    /** One mutation of a binary state block (magic, length, text, zero byte):
        either its text, wrapped again with a matching header, or its raw bytes. */
    std::string mutateBlock (const std::string& block);

    const juce::String& describe() const noexcept { return last; }

    /** The binary block JUCE's copyXmlToBinary writes for a text. */
    static std::string wrapInBlock (const std::string& text);

    /** A block's bytes, for mutating or comparing. */
    static std::string bytesOf (const juce::MemoryBlock& block);

private:
    std::string garbageValue();
    size_t position (const std::string& text);

    juce::Random random;
    juce::String last;
};

} // namespace kestrune::test
