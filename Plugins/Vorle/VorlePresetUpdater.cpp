#include "VorlePresetUpdater.h"

namespace
{
    const juce::String currentVersion { "1.5.1" };
    const juce::String migrationThreshold { "1.4.0" };
    const juce::String noVersion { "nover" };

    struct LegacyParameter
    {
        const char* id;
        float start, end, skew;
    };

    // The legacy frequency range was skewed by 0.3, not the 0.7 used today.
    constexpr LegacyParameter legacyParameters[] = {
        { "tiltgain",    -12.0f,    12.0f, 1.0f },
        { "frequency",   200.0f, 10000.0f, 0.3f },
        { "slope",         0.0f,   100.0f, 1.0f },
        { "midsidemode",   0.0f,     2.0f, 1.0f },
        { "tiltmode",      0.0f,     2.0f, 1.0f },
        { "enable",        0.0f,     1.0f, 1.0f },
        { "mastergain",   -6.0f,     6.0f, 1.0f },
        { "midsidetilt",  -3.0f,     3.0f, 1.0f },
    };

    // A tree in the legacy form carries any of "p0" to "p7", or holds no values at
    // all. Values stored as children are the user's, whatever version wrote them:
    // the legacy defaults would be appended after them and win.
    bool isLegacyState (const juce::ValueTree& tree)
    {
        for (size_t k = 0; k < std::size (legacyParameters); ++k)
            if (tree.hasProperty ("p" + juce::String ((int) k)))
                return true;

        return ! tree.getChildWithName ("PARAM").isValid();
    }
}

juce::ValueTree migrateLegacyState (juce::ValueTree tree)
{
    float values[std::size (legacyParameters)] {};

    for (size_t k = 0; k < std::size (legacyParameters); ++k)
    {
        const auto& legacy = legacyParameters[k];
        const auto proportion = (float) static_cast<double> (tree.getProperty ("p" + juce::String ((int) k)));
        const juce::NormalisableRange<float> range (legacy.start, legacy.end, 0.0f, legacy.skew);
        // The range clamps infinities to its ends; only a NaN has no place in it.
        values[k] = range.convertFrom0to1 (std::isnan (proportion) ? 0.0f : proportion);
    }

    for (size_t k = 0; k < std::size (legacyParameters); ++k)
        appendParameterValue (tree, legacyParameters[k].id, juce::String (values[k]));

    for (size_t k = 0; k < std::size (legacyParameters); ++k)
        tree.removeProperty ("p" + juce::String ((int) k), nullptr);

    setStateVersion (tree, migrationThreshold);
    return tree;
}

void appendParameterValue (juce::ValueTree& tree, juce::String parameterId, juce::String value)
{
    juce::ValueTree child ("PARAM");
    child.setProperty ("id", parameterId, nullptr);
    child.setProperty ("value", value, nullptr);
    tree.appendChild (child, nullptr);
}

void setStateVersion (juce::ValueTree tree, juce::String version)
{
    tree.setProperty ("version", version, nullptr);
}

juce::ValueTree VorlePresetUpdater::update (juce::ValueTree tree)
{
    const auto version = tree.getProperty ("version", noVersion).toString();

    if (version == currentVersion)
        return tree;

    if (kestrune::isOlderVersion (version, migrationThreshold) && isLegacyState (tree))
        tree = migrateLegacyState (tree);

    return tree;
}
