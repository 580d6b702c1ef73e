#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** JUCE's properties file reads its own file with JUCE's XML parser (or its
    binary reader), which a hostile file can overflow. Every properties file of
    ours (the plug-in's settings, the standalone application's settings) is
    checked here before JUCE reads it, when it is opened and whenever it is read
    again. A file that is not a properties document this program could have
    written is moved aside, kept as "<name>.refused" beside it (numbered when
    that is taken), never deleted. */
struct PropertiesFileCheck
{
    /** Before JUCE first reads the file. A refused file is moved aside, so the
        properties start from the defaults, and logLine says what happened (it
        stays empty otherwise). Returns the file to open: the same file, or no
        file at all when a refused file could not be moved (then the properties
        live in memory only). */
    static juce::File checkBeforeOpening (const juce::File& file, juce::String& logLine);

    /** Before JUCE reads the file again into properties already in use. True
        when the file may be reloaded; a refused file is moved aside as above (or
        left where it is when it cannot be moved), logLine says so, and the
        properties in memory are to stay as they are. */
    static bool checkBeforeReloading (const juce::File& file, juce::String& logLine);

    /** True when the file is missing, or is an XML properties document that
        SafeXml accepts and none of whose values JUCE would hand to its own
        parser, when it saves them, unless SafeXml accepts them too. */
    static bool isReadable (const juce::File& file);
};

} // namespace kestrune
