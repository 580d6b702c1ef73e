#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{

/** JUCE's properties file reads its own file with JUCE's XML parser (or its
    binary reader), which a hostile file can overflow. Every properties file of
    ours (the plug-in's settings, the standalone application's settings) is
    checked here before JUCE reads it. A file that is not a properties document
    this program could have written is refused and moved aside, kept as
    "<name>.refused" beside it (numbered when that is taken), never deleted.

    A file that could not be opened or read (no descriptor left, an I/O error,
    no permission) says nothing about what it holds: it is never refused. */
struct PropertiesFileCheck
{
    /** What one read of a properties file found. */
    struct Reading
    {
        enum class Outcome
        {
            missing,      // no file, or a folder in its place
            accepted,     // keys holds what JUCE's properties file would read
            refused,
            unreadable    // problem says why
        };

        Outcome outcome = Outcome::missing;
        juce::StringPairArray keys;
        juce::String problem;
    };

    /** Reads the file through one descriptor, to its end, so that a save that
        renames another file over it meanwhile gives the old document or the
        new one, never a part of either; then checks it. */
    static Reading read (const juce::File& file, bool ignoreCaseOfKeyNames = false);

    /** Moves a refused file aside. True when it is no longer in its place (it
        was moved, here or by another instance first); whatHappened is the
        start of a log line either way. */
    static bool setAside (const juce::File& file, juce::String& whatHappened);

    /** Before JUCE's properties file first reads a file that no other instance
        writes while it is read (the standalone application's settings). A
        refused file is moved aside, so the properties start from the defaults,
        and logLine says what happened (it stays empty otherwise). Returns the
        file to open: the same file, or no file at all when a refused file could
        not be moved or the file could not be read (then the properties live in
        memory only, and the file keeps what it holds). */
    static juce::File checkBeforeOpening (const juce::File& file, juce::String& logLine);

    /** True when the file is missing, or is an XML properties document that
        SafeXml accepts and none of whose values JUCE would hand to its own
        parser, when it saves them, unless SafeXml accepts them too. */
    static bool isReadable (const juce::File& file);
};

} // namespace kestrune
