/*
 * Three tests share one pattern. Each builds a known-good byte image from the real writer:
 * getStateInformation, savePreset, or a JUCE PropertiesFile. A seeded Mutator then damages that
 * image a fixed number of times, and each result goes to the matching reader and is counted as
 * refused or read. A refusal must leave the earlier values or the original bytes untouched. Each
 * test ends by requiring at least one refusal and at least one readable result, so a reader that
 * rejects everything, or accepts everything, fails.
 */
#include "../Presets/PresetTestSupport.h"

#include "Mutator.h"
#include "kestrune_module/presets/PresetManager.h"
#include "kestrune_module/services/PropertiesFileCheck.h"
#include "kestrune_module/services/SettingsFile.h"

// Seeded damage to every kind of outside input the plug-in reads: a host's state
// block, a preset file and the settings file. Whatever the damage, nothing
// crashes, every parameter stays a finite number inside its range, and input
// that is refused changes nothing.

using namespace presettest;
using kestrune::test::Mutator;

namespace
{
    // Iterations per test; the closing checks need both outcomes somewhere among these passes.
    constexpr int mutationsPerReader = 300;

    std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return Mutator::bytesOf (block);
    }

    // Deleting first means an empty mutation still leaves an existing, empty file, made by
    // create(), and never a stale one.
    void writeBytes (const juce::File& file, const std::string& bytes)
    {
        file.deleteFile();
        ASSERT_TRUE (bytes.empty() ? file.create().wasOk() : file.replaceWithData (bytes.data(), bytes.size()));
    }

    // NaN fails isfinite and both bounds, while an infinity fails one bound.
    void expectFiniteAndInRange (kestrune::KestruneProcessor& processor)
    {
        for (const auto& id : parameterIds)
        {
            const auto value = valueOf (processor, id);
            const auto range = processor.parameters.getParameterRange (id);
            EXPECT_TRUE (std::isfinite (value)) << id;
            EXPECT_GE (value, range.start) << id;
            EXPECT_LE (value, range.end) << id;
        }
    }

    // The saved image then differs from the defaults, so a refused input that quietly reset
    // parameters would break the equality with the earlier values.
    void moveAwayFromTheDefaults (kestrune::KestruneProcessor& processor)
    {
        setValue (processor, "tiltgain", -4.5f);
        setValue (processor, "frequency", 3200.0f);
        setValue (processor, "slope", 35.0f);
        setValue (processor, "midsidemode", 0.0f);
        setValue (processor, "mastergain", 1.5f);
    }
}

TEST (OutsideInputFuzz, DamagedStateBlocksAreRefusedOrApplyFiniteValues)
{
    HookCountingVorle processor;
    moveAwayFromTheDefaults (processor);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto good = Mutator::bytesOf (saved);

    Mutator mutator (0x5eed0001);
    int refused = 0;

    for (int i = 0; i < mutationsPerReader; ++i)
    {
        // This cycles midsidetilt through -3..3 (i=0 gives -3, i=6 gives 3, i=7 gives -3 again),
        // so a refused block that restored the saved values would not match 'before'.
        setValue (processor, "midsidetilt", (float) (i % 7) - 3.0f);
        const auto before = valuesOf (processor);
        // Clearing the hook log lets the refusal branch demand that no hook at all fired for this
        // block.
        processor.calls.clear();

        const auto block = mutator.mutateBlock (good);
        SCOPED_TRACE (juce::String (i) + ": " + mutator.describe());
        processor.setStateInformation (block.data(), (int) block.size());

        expectFiniteAndInRange (processor);
        EXPECT_EQ (processor.parameters.state.getType().toString(), "vorle");

        // A block counts as refused only when no stateLoaded hook was logged.
        if (processor.countOf ("stateLoaded") == 0)
        {
            ++refused;
            EXPECT_EQ (valuesOf (processor), before);
            EXPECT_TRUE (processor.calls.empty());
        }
    }

    EXPECT_GT (refused, 0);
    EXPECT_LT (refused, mutationsPerReader) << "some damage leaves a readable state";
}

TEST (OutsideInputFuzz, DamagedPresetFilesAreSkippedOrLoadFiniteValues)
{
    const auto root = makeFreshFolder ("fuzz-presets");
    const auto factory = root.getChildFile ("factory");
    const auto user = root.getChildFile ("user");
    writeFile (factory.getChildFile ("Good.vpre"), presetText ({ { "tiltgain", 2.0f } }));

    HookCountingVorle processor;
    VorlePresetUpdater updater;
    kestrune::PresetManager presets (processor, &updater, nullptr, factory.getFullPathName(), user.getFullPathName());

    // The file form our own saving writes.
    moveAwayFromTheDefaults (processor);
    ASSERT_TRUE (presets.savePreset ("Fuzz"));
    const auto file = user.getChildFile ("Fuzz.vpre");
    // The damage starts from the exact bytes savePreset wrote.
    const auto good = bytesOf (file);

    Mutator mutator (0x5eed0002);
    int skipped = 0;

    for (int i = 0; i < mutationsPerReader; ++i)
    {
        // Each pass starts from a preset that loads, whatever the previous damaged file did.
        ASSERT_TRUE (presets.loadPreset (1));
        const auto before = valuesOf (processor);

        writeBytes (file, mutator.mutateDocument (good));
        SCOPED_TRACE (juce::String (i) + ": " + mutator.describe());

        // A damaged file may be missing from the list or may fail to load, and both count as
        // skipped; the && keeps loadPreset from running on a list without exactly one user preset.
        const auto list = presets.getPresetList (true);
        const auto loaded = list.userPresets.size() == 1 && presets.loadPreset (list.userPresets[0].index);

        expectFiniteAndInRange (processor);
        EXPECT_EQ (processor.parameters.state.getType().toString(), "vorle");

        if (! loaded)
        {
            ++skipped;
            EXPECT_EQ (valuesOf (processor), before);
        }
    }

    EXPECT_GT (skipped, 0);
    EXPECT_LT (skipped, mutationsPerReader) << "some damage leaves a readable preset";
    root.deleteRecursively();
}

TEST (OutsideInputFuzz, DamagedSettingsFilesAreMovedAsideOrRead)
{
    const auto folder = makeFreshFolder ("fuzz-settings");
    const auto file = folder.getChildFile ("settings.settings");
    // checkBeforeOpening moves a rejected file to this name. Each pass deletes it, so an old copy
    // cannot satisfy the byte comparison.
    const auto refused = folder.getChildFile ("settings.settings.refused");

    {
        juce::PropertiesFile settings (file, kestrune::SettingsFile::getOptions());
        settings.setValue ("scale", 1.25);
        settings.setValue ("gpu", 1);
        settings.setValue ("theme", "Neon");
    }

    const auto good = bytesOf (file);
    ASSERT_FALSE (good.empty());

    Mutator mutator (0x5eed0003);
    int movedAside = 0;

    for (int i = 0; i < mutationsPerReader; ++i)
    {
        const auto bytes = mutator.mutateDocument (good);
        writeBytes (file, bytes);
        refused.deleteFile();
        SCOPED_TRACE (juce::String (i) + ": " + mutator.describe());

        juce::String logLine;
        const auto toOpen = kestrune::PropertiesFileCheck::checkBeforeOpening (file, logLine);
        juce::PropertiesFile settings (toOpen, kestrune::SettingsFile::getOptions());

        // A non-empty log line is the only sign that the file was moved aside.
        if (logLine.isNotEmpty())
        {
            ++movedAside;
            EXPECT_FALSE (file.exists());
            EXPECT_EQ (bytesOf (refused), bytes) << "kept as it was";
            EXPECT_EQ (settings.getAllProperties().size(), 0);
        }
        else
        {
            // The file was read, so opening it must not have rewritten the damaged bytes.
            EXPECT_EQ (bytesOf (file), bytes);
        }
    }

    EXPECT_GT (movedAside, 0);
    EXPECT_LT (movedAside, mutationsPerReader) << "some damage leaves a readable file";
    folder.deleteRecursively();
}
