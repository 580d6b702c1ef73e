#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "TestEnvironment.h"
#include <juce_audio_processors/format_types/LV2_SDK/serd/serd/serd.h>

#include <string>
#include <vector>

namespace
{
    struct Statement
    {
        std::string predicate, object;
        SerdType objectType;
    };

    /** Every statement and every IRI as written in one Turtle file, read by serd,
        the reader under lilv and so under LV2 hosts. */
    struct TurtleFile
    {
        explicit TurtleFile (const juce::File& file)
        {
            auto* reader = serd_reader_new (SERD_TURTLE, this, nullptr, nullptr, nullptr, &TurtleFile::onStatement, nullptr);
            serd_reader_set_strict (reader, true);
            const auto uri = "file://" + file.getFullPathName().toStdString();
            status = serd_reader_read_file (reader, reinterpret_cast<const uint8_t*> (uri.c_str()));
            serd_reader_free (reader);
        }

        static SerdStatus onStatement (void* handle, SerdStatementFlags, const SerdNode*, const SerdNode* subject,
                                       const SerdNode* predicate, const SerdNode* object, const SerdNode*, const SerdNode*)
        {
            auto& self = *static_cast<TurtleFile*> (handle);

            for (const auto* node : { subject, predicate, object })
                if (node->type == SERD_URI)
                    self.iris.emplace_back (reinterpret_cast<const char*> (node->buf), node->n_bytes);

            self.statements.push_back ({ std::string (reinterpret_cast<const char*> (predicate->buf), predicate->n_bytes),
                                         std::string (reinterpret_cast<const char*> (object->buf), object->n_bytes),
                                         object->type });
            return SERD_SUCCESS;
        }

        std::vector<std::string> objectsOf (const std::string& predicate) const
        {
            std::vector<std::string> result;

            for (const auto& s : statements)
                if (s.predicate == predicate)
                    result.push_back (s.object);

            return result;
        }

        SerdStatus status = SERD_FAILURE;
        std::vector<std::string> iris;
        std::vector<Statement> statements;
    };

    std::vector<juce::File> bundleTurtleFiles()
    {
        std::vector<juce::File> files;

        for (const auto& entry : juce::RangedDirectoryIterator (kestrune::test::fileAt (VORLE_LV2_BUNDLE), true, "*.ttl"))
            files.push_back (entry.getFile());

        return files;
    }
}

// An empty IRI ("<>") names the file it is read from: hosts showed the maker's
// home page and e-mail address as file:///.../dsp.ttl.
TEST (Lv2Description, NoTurtleFileOfTheBundleHoldsAnEmptyIri)
{
    const auto files = bundleTurtleFiles();
    ASSERT_GE (files.size(), 3u);   // manifest.ttl, dsp.ttl, ui.ttl, presets

    for (const auto& file : files)
    {
        const TurtleFile turtle (file);
        EXPECT_EQ (turtle.status, SERD_SUCCESS) << file.getFileName();
        EXPECT_FALSE (turtle.statements.empty()) << file.getFileName();

        for (const auto& iri : turtle.iris)
            EXPECT_FALSE (iri.empty()) << file.getFileName();
    }
}

TEST (Lv2Description, TheMaintainerIsTheMakerWithItsHomePageAndNoEMailAddress)
{
    const TurtleFile dsp (kestrune::test::fileAt (VORLE_LV2_BUNDLE).getChildFile ("dsp.ttl"));
    ASSERT_EQ (dsp.status, SERD_SUCCESS);

    EXPECT_EQ (dsp.objectsOf ("foaf:name"), std::vector<std::string> { "Kestrune" });
    EXPECT_EQ (dsp.objectsOf ("foaf:homepage"), std::vector<std::string> { "https://kestrune.com/" });
    EXPECT_TRUE (dsp.objectsOf ("foaf:mbox").empty());
}

// What lilv, the library under most LV2 hosts, makes of the installed bundle: the
// class a host's plug-in list sorts it under. lilv names classes from LV2's own
// standard bundles (lv2core and its kin), which JUCE's LV2 SDK carries.
TEST (Lv2Description, HostsListItAsAnEqualiser)
{
    const auto standardBundles = kestrune::test::fileAt (JUCE_LV2_STANDARD_BUNDLES);
    ASSERT_TRUE (standardBundles.getChildFile ("core/lv2core.ttl").existsAsFile()) << standardBundles.getFullPathName();

    juce::ChildProcess lv2info;
    ASSERT_TRUE (lv2info.start (juce::StringArray { "env", "LV2_PATH=" + kestrune::test::fileAt (VORLE_LV2_BUNDLE).getParentDirectory().getFullPathName()
                                                               + ":" + standardBundles.getFullPathName(),
                                                    "lv2info", JucePlugin_LV2URI }));
    const auto output = lv2info.readAllProcessOutput();
    EXPECT_EQ (lv2info.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("Class:             Equaliser Plugin")) << output;
}

// Hosts read a UI's features from the manifest before, or instead of, its own file:
// one that sees the user may not resize the UI sizes its window by the UI's requests
// alone, smaller as well as larger.
TEST (Lv2Description, TheManifestSaysTheUserDoesNotResizeTheUi)
{
    const TurtleFile manifest (kestrune::test::fileAt (VORLE_LV2_BUNDLE).getChildFile ("manifest.ttl"));
    ASSERT_EQ (manifest.status, SERD_SUCCESS);

    EXPECT_EQ (manifest.objectsOf ("lv2:optionalFeature"), std::vector<std::string> { "ui:noUserResize" });
}
