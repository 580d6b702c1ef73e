/*
 * Pins each library colour id to a fixed number, then checks that TestLookAndFeel gives every id
 * its own opaque colour. The table below is the reference: getLibraryColourIds must list the same
 * number of entries, and each listed name must appear in the table with the same value. A colour
 * id that moves, or one added without a table entry, fails here before any drawing test can
 * misread a pixel.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "widgets/analyser/SpectrumAnalyser.h"
#include "widgets/meters/CorrelationMeter.h"
#include "widgets/meters/GonioMeter.h"
#include "widgets/meters/LevelMeter.h"
#include "widgets/panels/TooltipPanel.h"

#include <map>
#include <set>

using namespace kestrune::test;

namespace
{
    // Look-and-feels and saved themes refer to these numbers: they must never move.
    const std::map<juce::String, int> expectedIds {
        { "vesk::Panel::backgroundColourId",                 0x8000020 },
        { "vesk::Panel::outlineColourId",                    0x8000021 },
        { "vesk::TooltipPanel::idleTextColourId",            0x2300030 },
        { "vesk::SpectrumAnalyser::backgroundColourId",      0x2000000 },
        { "vesk::SpectrumAnalyser::outlineColourId",         0x2000001 },
        { "vesk::SpectrumAnalyser::gridColourId",            0x2000002 },
        { "vesk::SpectrumAnalyser::labelColourId",           0x2000003 },
        { "vesk::GonioMeter::backgroundColourId",            0x2000030 },
        { "vesk::GonioMeter::traceColourId",                 0x2000031 },
        { "vesk::GonioMeter::guideColourId",                 0x2000032 },
        { "vesk::CorrelationMeter::inPhaseColourId",         0x2000040 },
        { "vesk::CorrelationMeter::outOfPhaseColourId",      0x2000041 },
        { "vesk::CorrelationMeter::middleColourId",          0x2000042 },
        { "vesk::CorrelationMeter::textColourId",            0x2000043 },
        { "vesk::CorrelationMeter::backgroundColourId",      0x2000044 },
        { "vesk::LevelMeter::backgroundColourId",            0x2000050 },
        { "vesk::LevelMeter::barColourId",                   0x2000051 },
        { "vesk::LevelMeter::peakColourId",                  0x2000052 },
        { "vesk::LevelMeter::clipColourId",                  0x2000053 },
        { "vesk::ScaleEditor::buttonOnColourId",             0x5000020 },
        { "vesk::ScaleEditor::buttonOffColourId",            0x5000021 },
        { "vesk::ScaleEditor::whiteKeyColourId",             0x5000022 },
        { "vesk::ScaleEditor::blackKeyColourId",             0x5000023 },
        { "vesk::ScaleEditor::outlineColourId",              0x5000024 },
        { "vesk::ScaleEditor::backgroundColourId",           0x5000025 },
    };
}

TEST (LibraryColourIds, EveryIdHasItsFixedValue)
{
    const auto& ids = getLibraryColourIds();
    // Comparing sizes first catches a library id that has no table entry, even when every listed
    // name is found.
    ASSERT_EQ (ids.size(), expectedIds.size());

    for (const auto& entry : ids)
    {
        const auto expected = expectedIds.find (entry.name);
        // ASSERT stops this test at the first unknown name, because the line below would otherwise
        // dereference end().
        ASSERT_NE (expected, expectedIds.end()) << entry.name;
        EXPECT_EQ (entry.id, expected->second) << entry.name;
    }
}

TEST (LibraryColourIds, TestLookAndFeelGivesEveryIdItsOwnOpaqueColour)
{
    const TestLookAndFeel lookAndFeel;
    std::set<juce::uint32> seen;

    for (const auto& entry : getLibraryColourIds())
    {
        // findColour goes through the look-and-feel. The next two checks tie that result to both
        // isColourSpecified and the static colourFor mapping the other tests use.
        const auto colour = lookAndFeel.findColour (entry.id);
        EXPECT_TRUE (lookAndFeel.isColourSpecified (entry.id)) << entry.name;
        EXPECT_EQ (colour, TestLookAndFeel::colourFor (entry.id)) << entry.name;
        EXPECT_TRUE (colour.isOpaque()) << entry.name;
        // set::insert returns false for an ARGB value it already holds, so any two ids that share
        // a colour fail here and are named.
        EXPECT_TRUE (seen.insert (colour.getARGB()).second) << entry.name << " shares its colour";
        // The separator tests read the label text colour as the separator line, so a library
        // colour equal to it would make those pixel checks unable to tell the two apart.
        EXPECT_NE (colour, lookAndFeel.findColour (juce::Label::textColourId)) << entry.name;
    }

    // An id outside the library table gets a transparent colour from colourFor, not an opaque one.
    EXPECT_TRUE (TestLookAndFeel::colourFor (0x1000281).isTransparent()) << "not a library id";
}
