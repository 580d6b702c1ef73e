#include "PresetTestSupport.h"

#include "kestrune_module/presets/PresetManager.h"

// The factory presets the repository ships (Plugins/Vorle/Presets), which set-up
// installs for all users and the LV2 bundle lists.

using namespace presettest;

namespace
{
    struct ShippedPreset
    {
        const char* name;
        const char* category;
    };

    // In scan order: name order at each level, sub-folders where they are met.
    const ShippedPreset shippedPresets[] = {
        { "Dark Tape", "" },
        { "Crisp Overheads", "Drums" }, { "Thump", "Drums" },
        { "Air Lift", "Master" }, { "Warm Glue", "Master" },
        { "De-Mud", "Vocals" }, { "Presence", "Vocals" },
        { "Wide Sparkle", "" },
    };

    std::string bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }
}

TEST (ShippedFactoryPresets, LoadAsValidPresetsWithTheirCategories)
{
    const auto shipped = kestrune::test::fileAt (KESTRUNE_SOURCE_DIR "/Plugins/Vorle/Presets");
    const auto user = makeFreshFolder ("shipped-presets-user");

    HookCountingVorle processor;
    VorlePresetUpdater updater;
    kestrune::PresetManager presets (processor, &updater, nullptr, shipped.getFullPathName(), user.getFullPathName());
    const auto initialPatch = valuesOf (processor);

    const auto list = presets.getPresetList (true);
    ASSERT_EQ (list.factoryPresets.size(), (int) std::size (shippedPresets));

    for (int i = 0; i < list.factoryPresets.size(); ++i)
    {
        const auto& found = list.factoryPresets.getReference (i);
        const auto& expected = shippedPresets[i];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (found.name, expected.name);
        EXPECT_EQ (found.category, expected.category);
        EXPECT_TRUE (found.isFactory);
        EXPECT_EQ (found.index, i + 1);

        ASSERT_TRUE (presets.loadPreset (found.index));
        const auto values = valuesOf (processor);
        EXPECT_NE (values, initialPatch) << "a preset that changes nothing";

        for (const auto& id : parameterIds)
        {
            const auto range = processor.parameters.getParameterRange (id);
            EXPECT_TRUE (values.at (id) >= range.start && values.at (id) <= range.end) << id;
        }

        // The modes are whole numbers and the effect is on.
        for (const auto* id : { "midsidemode", "tiltmode", "enable" })
            EXPECT_EQ (values.at (id), std::round (values.at (id))) << id;

        EXPECT_EQ (values.at ("enable"), 1.0f);

        // Byte for byte what the plug-in itself writes for these values.
        ASSERT_TRUE (presets.savePreset (found.name));
        EXPECT_EQ (bytesOf (user.getChildFile (found.name + ".vpre")), bytesOf (juce::File (found.filePath)));
    }

    user.deleteRecursively();
}
