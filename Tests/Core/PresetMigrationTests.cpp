/*
 * Checks VorlePresetUpdater and its free helpers on trees parsed from XML. Legacy p0 to p7
 * attributes must turn into PARAM children in parameterOrder, holding plain values, the version
 * must become 1.4.0, and out-of-range or unreadable values must clamp to the range. Parameterised
 * suites pin down which version strings are left alone, which are migrated exactly once, and that
 * trees already holding PARAM children are never changed.
 */
#include <gtest/gtest.h>

#include "VorlePresetUpdater.h"

namespace
{
    // Attribute p<i> maps to parameterOrder[i], and the migrated children are expected in this
    // order.
    const char* const parameterOrder[] = { "tiltgain", "frequency", "slope", "midsidemode",
                                           "tiltmode", "enable", "mastergain", "midsidetilt" };

    juce::ValueTree makeTree (const juce::String& xml)
    {
        return juce::ValueTree::fromXml (xml);
    }

    // The values of the "PARAM" children, in child order, as id -> value text pairs.
    std::vector<std::pair<juce::String, juce::String>> paramChildren (const juce::ValueTree& tree)
    {
        std::vector<std::pair<juce::String, juce::String>> result;

        // Only PARAM children are gathered, and any other child type is skipped.
        for (const auto& child : tree)
            if (child.hasType ("PARAM"))
                result.emplace_back (child["id"].toString(), child["value"].toString());

        return result;
    }
}

TEST (PresetMigration, LegacyAttributesBecomeParamChildrenInTableOrder)
{
    auto tree = makeTree (R"(<vorle version="1.3.2" p0="0.5" p1="1" p2="0.25" p3="0.5" p4="1" p5="1" p6="0.75" p7="0"/>)");

    VorlePresetUpdater updater;
    auto result = updater.update (tree);

    // The returned tree must be the caller's own tree, not a copy.
    EXPECT_EQ (result, tree) << "the updater edits the caller's tree in place";

    const auto children = paramChildren (tree);
    ASSERT_EQ (children.size(), 8u);

    // Normalised values become plain values. For example, p0=0.5 on the tilt range from -12 to 12
    // gives 0, and p1=1 gives the frequency range's end, 10000.
    const char* const expected[] = { "0", "10000", "25", "1", "2", "1", "3", "-3" };

    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (children[i].first, parameterOrder[i]);
        EXPECT_EQ (children[i].second, expected[i]) << parameterOrder[i];
    }

    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE (tree.hasProperty ("p" + juce::String (k)));

    EXPECT_EQ (tree["version"].toString(), "1.4.0");
}

TEST (PresetMigration, LegacyFrequencyUsesTheOldSkew)
{
    auto tree = makeTree (R"(<vorle p1="0.5"/>)");
    // migrateLegacyState is called directly, with no version check in front of it.
    migrateLegacyState (tree);

    // With skew 0.3, the value 0.5 maps to 200 + 9800 × 0.5^(1/0.3), about 1172 Hz, well below the
    // linear midpoint.
    const juce::NormalisableRange<float> legacy (200.0f, 10000.0f, 0.0f, 0.3f);
    const auto frequency = paramChildren (tree)[1];
    EXPECT_EQ (frequency.first, "frequency");
    EXPECT_EQ (frequency.second, juce::String (legacy.convertFrom0to1 (0.5f)));
    EXPECT_NEAR (frequency.second.getDoubleValue(), 200.0 + 9800.0 * std::pow (0.5, 1.0 / 0.3), 0.01);
}

TEST (PresetMigration, MissingVersionAndAttributesGiveTheRangeStarts)
{
    auto tree = makeTree ("<vorle/>");
    VorlePresetUpdater().update (tree);

    const auto children = paramChildren (tree);
    // Absent attributes are taken as normalised 0, which gives each range's start.
    const char* const expected[] = { "-12", "200", "0", "0", "0", "0", "-6", "-3" };
    ASSERT_EQ (children.size(), 8u);

    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (children[i].second, expected[i]) << parameterOrder[i];

    EXPECT_EQ (tree["version"].toString(), "1.4.0");
}

TEST (PresetMigration, OutOfRangeAndNonNumericValuesClampToTheRange)
{
    // p0=7 clamps to 12. 1e999 overflows and clamps to 10000. -inf, -2, nan and abc fall to their
    // range starts, and inf goes to the range's end, 2.
    auto tree = makeTree (R"(<vorle p0="7" p1="1e999" p4="-inf" p6="-2" p7="abc" p2="nan" p3="inf"/>)");
    migrateLegacyState (tree);

    const auto children = paramChildren (tree);
    EXPECT_EQ (children[0].second, "12");
    EXPECT_EQ (children[1].second, "10000");
    EXPECT_EQ (children[2].second, "0");
    EXPECT_EQ (children[3].second, "2");
    EXPECT_EQ (children[4].second, "0");
    EXPECT_EQ (children[6].second, "-6");
    EXPECT_EQ (children[7].second, "-3");

    for (const auto& [id, value] : children)
        EXPECT_TRUE (std::isfinite (value.getDoubleValue())) << id << " = " << value;
}

TEST (PresetMigration, ExistingChildrenStayAndNewOnesFollow)
{
    auto tree = makeTree (R"(<vorle version="1.0.0" p0="1"><PARAM id="tiltgain" value="3"/></vorle>)");
    VorlePresetUpdater().update (tree);

    const auto children = paramChildren (tree);
    // The existing child stays first, and the eight migrated children follow it.
    ASSERT_EQ (children.size(), 9u);
    EXPECT_EQ (children[0], std::make_pair (juce::String ("tiltgain"), juce::String ("3")));
    // p0=1 becomes a second tiltgain child with value 12, so duplicate ids are kept side by side.
    EXPECT_EQ (children[1], std::make_pair (juce::String ("tiltgain"), juce::String ("12")));
}

class UnchangedVersions : public ::testing::TestWithParam<const char*> {};

TEST_P (UnchangedVersions, AreLeftAlone)
{
    const auto xml = juce::String (R"(<vorle version=")") + GetParam() + R"(" p0="1"/>)";
    auto tree = makeTree (xml);
    const auto before = tree.createCopy();

    VorlePresetUpdater().update (tree);
    EXPECT_TRUE (tree.isEquivalentTo (before)) << GetParam();
}

// Even an empty version string leaves the tree untouched.
INSTANTIATE_TEST_SUITE_P (Table, UnchangedVersions, ::testing::Values ("1.4.0", "1.4.1", "1.5.1", "2.0.0", ""));

class MigratedVersions : public ::testing::TestWithParam<const char*> {};

TEST_P (MigratedVersions, AreMigratedOnceOnly)
{
    const auto xml = juce::String (R"(<vorle version=")") + GetParam() + R"(" p0="1"/>)";
    auto tree = makeTree (xml);

    VorlePresetUpdater updater;
    updater.update (tree);
    EXPECT_EQ (paramChildren (tree).size(), 8u) << GetParam();

    const auto migrated = tree.createCopy();
    updater.update (tree);
    // After the first pass the version reads 1.4.0, which is one of the versions left alone, so a
    // second pass changes nothing.
    EXPECT_TRUE (tree.isEquivalentTo (migrated)) << "a second pass changes nothing";
}

// Short, long and non-numeric version strings, and 2.0 or 1.6, are all migrated.
INSTANTIATE_TEST_SUITE_P (Table, MigratedVersions, ::testing::Values ("1.3.9", "0.0.1", "1.5", "1.5.1.0", "nover", "x",
                                                                      "2.0", "1.6", "1.5.1.1"));

// A version the comparison cannot read, or none at all, says nothing about the
// form: values stored as children stay what they are.
class TreesWithValues : public ::testing::TestWithParam<const char*> {};

TEST_P (TreesWithValues, KeepThemWhateverTheirVersionSays)
{
    // nullptr gives a tree with no version attribute at all.
    const auto version = GetParam() != nullptr ? juce::String (R"( version=")") + GetParam() + "\"" : juce::String();
    auto tree = makeTree ("<vorle" + version + R"(><PARAM id="tiltgain" value="5"/><PARAM id="enable" value="1"/></vorle>)");
    const auto before = tree.createCopy();

    VorlePresetUpdater().update (tree);
    EXPECT_TRUE (tree.isEquivalentTo (before)) << tree.toXmlString();
}

INSTANTIATE_TEST_SUITE_P (Table, TreesWithValues, ::testing::Values ("2.0", "1.6", "1.5.1.1", "1.3.9", "", nullptr));

TEST (PresetMigration, HelpersWriteTextProperties)
{
    juce::ValueTree tree ("vorle");
    appendParameterValue (tree, "slope", "42");
    setStateVersion (tree, "9.9.9");

    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_TRUE (tree.getChild (0).hasType ("PARAM"));
    // The value is stored as text, not as a number.
    EXPECT_TRUE (tree.getChild (0)["value"].isString());
    EXPECT_EQ (tree.getChild (0)["id"].toString(), "slope");
    EXPECT_EQ (tree["version"].toString(), "9.9.9");
}
