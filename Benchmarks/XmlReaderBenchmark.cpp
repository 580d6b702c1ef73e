// Milliseconds to read 1 000 user preset files through the reader of outside XML,
// beside the reader it replaced (a hand-written scan in front of JUCE's recursive
// parser), kept here only as the same-run reference. Printed, never judged.

#include "kestrune_module/services/SafeXml.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
    constexpr int presetCount = 1000;
    constexpr int repetitions = 25;

    namespace replacedReader
    {
        // Counts element nesting without parsing. Comments and CDATA sections are not
        // skipped, so a '<' inside them may count too: that only ever errs towards
        // refusing something absurd.
        bool nestsDeeperThan (const juce::String& text, int limit)
        {
            int depth = 0;

            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                if (p.getAndAdvance() != '<')
                    continue;

                const auto next = *p;

                if (next == '/')
                {
                    --depth;
                    continue;
                }

                if (next == '!' || next == '?')
                    continue;

                if (++depth > limit)
                    return true;

                juce::juce_wchar quote = 0, previous = 0;

                while (! p.isEmpty())
                {
                    const auto c = p.getAndAdvance();

                    if (quote != 0)
                    {
                        if (c == quote)
                            quote = 0;
                    }
                    else if (c == '"' || c == '\'')
                    {
                        quote = c;
                    }
                    else if (c == '>')
                    {
                        if (previous == '/')
                            --depth;

                        break;
                    }

                    previous = c;
                }
            }

            return false;
        }

        // Every "<!" must open a comment, and the only "<?" is the XML declaration at
        // the start. A document type definition lets JUCE's parser expand entities
        // without limit, and a processing instruction followed by text inside an
        // element sends it round in circles for ever. Comments are not skipped, so
        // nothing can hide markup from this scan in a place the parser reads
        // differently (a quoted "<!--" in the XML declaration, say); a comment that
        // itself holds such markup is refused as well, which costs nothing.
        bool holdsMarkupNeverWritten (const juce::String& text)
        {
            auto documentStart = text.getCharPointer();
            documentStart.incrementToEndOfWhitespace();

            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto markupStart = p;

                if (p.getAndAdvance() != '<')
                    continue;

                if (*p == '!' && (p[1] != '-' || p[2] != '-'))
                    return true;

                if (*p == '?' && markupStart != documentStart)
                    return true;
            }

            return false;
        }

        bool startsLikeADocument (const juce::String& text)
        {
            auto p = text.getCharPointer();
            p.incrementToEndOfWhitespace();
            return *p == '<';
        }

        std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
        {
            if (! file.existsAsFile() || file.getSize() > kestrune::SafeXml::maximumSize)
                return {};

            const auto text = file.loadFileAsString();

            if ((juce::int64) text.getNumBytesAsUTF8() > kestrune::SafeXml::maximumSize || ! startsLikeADocument (text)
                || holdsMarkupNeverWritten (text) || nestsDeeperThan (text, kestrune::SafeXml::maximumNesting))
                return {};

            return juce::parseXML (text);
        }
    }

    /** User presets as the plug-in writes them, each with its own values. */
    juce::Array<juce::File> writePresets (const juce::File& folder)
    {
        juce::Array<juce::File> files;
        juce::Random random (11);

        for (int i = 0; i < presetCount; ++i)
        {
            juce::XmlElement preset ("vorle");
            preset.setAttribute ("version", "1.5.1");

            for (const auto* id : { "enable", "frequency", "mastergain", "midsidemode", "midsidetilt", "slope", "tiltgain", "tiltmode" })
            {
                auto* param = preset.createNewChildElement ("PARAM");
                param->setAttribute ("id", id);
                param->setAttribute ("value", random.nextDouble() * 100.0);
            }

            const auto file = folder.getChildFile ("Preset " + juce::String (i) + ".vpre");
            preset.writeTo (file);
            files.add (file);
        }

        return files;
    }

    template <typename Reader>
    double millisecondsToRead (const juce::Array<juce::File>& files, Reader&& read)
    {
        int loaded = 0;
        const auto start = std::chrono::steady_clock::now();

        for (const auto& file : files)
            loaded += read (file) != nullptr ? 1 : 0;

        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;

        if (loaded != files.size())
            std::printf ("only %d of %d presets read\n", loaded, files.size());

        return elapsed.count();
    }
}

int main()
{
    const auto folder = juce::File::createTempFile ("xml-reader-benchmark");
    folder.createDirectory();
    const auto files = writePresets (folder);

    // Alternating rounds after one of each to warm the file cache, so neither
    // reader profits from going second; the best round of each counts.
    millisecondsToRead (files, replacedReader::parseFile);
    millisecondsToRead (files, kestrune::SafeXml::parseFile);
    double replaced = 1.0e300, current = 1.0e300;

    for (int r = 0; r < repetitions; ++r)
    {
        current = std::min (current, millisecondsToRead (files, kestrune::SafeXml::parseFile));
        replaced = std::min (replaced, millisecondsToRead (files, replacedReader::parseFile));
    }

    std::printf ("reading %d user presets (best of %d):\n", presetCount, repetitions);
    std::printf ("  replaced reader (scan, then JUCE's parser): %8.2f ms\n", replaced);
    std::printf ("  SafeXml (Expat, tree on its own stack):    %8.2f ms\n", current);
    std::printf ("  ratio SafeXml / replaced reader:           %8.3f\n", current / replaced);

    folder.deleteRecursively();
    return 0;
}
