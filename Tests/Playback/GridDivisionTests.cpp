#include "PlaybackTestHelpers.h"
#include "widgets/sequencing/GridDivisionSet.h"

using namespace vesk;
using namespace vesk::test;

TEST (GridDivisions, TheTableHoldsEightBasesPlainDottedAndTriplet)
{
    const std::vector<std::pair<const char*, int>> expected {
        { "1/1", 3840 }, { "1/1d", 5760 }, { "1/1t", 2560 },  { "1/2", 1920 },  { "1/2d", 2880 },  { "1/2t", 1280 },
        { "1/4", 960 },  { "1/4d", 1440 }, { "1/4t", 640 },   { "1/8", 480 },   { "1/8d", 720 },   { "1/8t", 320 },
        { "1/16", 240 }, { "1/16d", 360 }, { "1/16t", 160 },  { "1/32", 120 },  { "1/32d", 180 },  { "1/32t", 80 },
        { "1/64", 60 },  { "1/64d", 90 },  { "1/64t", 40 },   { "1/128", 30 },  { "1/128d", 45 },  { "1/128t", 20 } };

    GridDivisionSet set;
    const auto names = set.getDivisionNames();
    ASSERT_EQ (names.size(), (int) expected.size());

    for (int id = 0; id < (int) expected.size(); ++id)
    {
        set.selectById (id);
        const auto division = set.getCurrentDivision();
        EXPECT_EQ (names[id], expected[(size_t) id].first);
        EXPECT_EQ (division.name, expected[(size_t) id].first);
        EXPECT_EQ (division.ticks, expected[(size_t) id].second) << division.name;
        EXPECT_EQ (division.id, id);
    }

    set.selectById (18);
    EXPECT_EQ (set.getCurrentDivision().beats, 0.0625f);
    set.selectById (21);
    EXPECT_EQ (set.getCurrentDivision().beats, 0.03125f);
}

TEST (GridDivisions, TheQuarterIsCurrentUntilAKnownIdIsSelected)
{
    GridDivisionSet set;
    EXPECT_EQ (set.getCurrentDivision().name, "1/4");

    set.selectById (99);
    EXPECT_EQ (set.getCurrentDivision().name, "1/4");

    set.selectById (13);
    EXPECT_EQ (set.getCurrentDivision().name, "1/16d");
    EXPECT_EQ (set.getCurrentDivision().ticks, 360);
}

namespace
{
    /** The timing of a block that starts at the tick (120 BPM, 44.1 kHz). */
    BlockTiming blockAt (double startTick, int numSamples)
    {
        return BlockTiming::compute ({}, numSamples, playingAt (startTick / 960.0));
    }

    std::vector<int> linesOf (const BlockTiming& timing, int divisionId = 6)
    {
        GridDivisionSet set;
        set.selectById (divisionId);
        juce::Array<int> offsets { -1 };

        if (! set.getGridLines (timing, offsets))
        {
            EXPECT_EQ (offsets.size(), 1);
            return {};
        }

        EXPECT_EQ (offsets[0], -1);   // appended to, never cleared
        return { offsets.begin() + 1, offsets.end() };
    }
}

TEST (GridDivisions, LinesAreFoundFromTheBlockStartUpToItsEnd)
{
    EXPECT_EQ (linesOf (blockAt (900, 2297)), std::vector<int> { 1379 });   // the line at 960
    EXPECT_EQ (linesOf (blockAt (1000, 20672)), std::vector<int> {});        // 1000 to 1900: none

    // A line at the block start belongs to that block, at sample 0, and not to the one before.
    EXPECT_EQ (linesOf (blockAt (960, 100)), std::vector<int> { 0 });
    EXPECT_EQ (linesOf (blockAt (960 - 100 / samplesPerTick, 100)), std::vector<int> {});

    // After the first, each offset counts from the line before.
    EXPECT_EQ (linesOf (blockAt (0, 22969), 12), (std::vector<int> { 0, 5513, 5512, 5513, 5512 }));

    // A line in the block's last fraction of a sample is on its last sample.
    EXPECT_EQ (linesOf (blockAt (960 - 511.5 / samplesPerTick, 512)), std::vector<int> { 511 });
}

TEST (GridDivisions, LinesBeforePositionZeroAreWhereTheyBelong)
{
    EXPECT_EQ (linesOf (blockAt (-100, 4594)), std::vector<int> { 2297 });    // the line at 0
    EXPECT_EQ (linesOf (blockAt (-1000, 2297)), std::vector<int> { 919 });    // the line at -960
    EXPECT_EQ (linesOf (blockAt (-959, 100)), std::vector<int> {});
}
