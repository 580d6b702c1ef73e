#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** JUCE's properties file parses its own file with JUCE's XML parser, which a
    hostile file can overflow. Before JUCE opens it, the file's text goes through
    SafeXml; a file it refuses, or one that is not a properties document, is kept
    aside under a new name (never deleted), and JUCE starts from an empty file. */
struct PropertiesFileCheck
{
    /** True when the file is missing, empty or readable; otherwise moves it aside
        and returns false. */
    static bool setAsideIfUnreadable (const juce::File& file);

    /** The name a refused file is kept under: "<name>.refused", numbered when taken. */
    static juce::File getRefusedFile (const juce::File& file);

    static constexpr juce::int64 maximumBytes = 16 * 1024 * 1024;
};

} // namespace kestrune
