/*
 * Checks vesk::Scale, which holds a name and an on/off pattern over pitch classes: its defaults,
 * toggling one entry at a time, and the listeners it tells after each toggle that changes
 * something. RecordingListener appends its id to a vector shared with the test, so one vector
 * shows which listeners fired and in what order.
 */
#include <gtest/gtest.h>

#include "widgets/scale/Scale.h"

#include <algorithm>
#include <vector>

namespace
{
    // Each instance writes its ident into the log it was given, so several listeners share one
    // record of calls; lastScale keeps the Scale passed to the last call.
    struct RecordingListener : vesk::Scale::Listener
    {
        RecordingListener (std::vector<int>& log, int id) : calls (log), ident (id) {}

        void scaleChanged (vesk::Scale& scale) override
        {
            calls.push_back (ident);
            lastScale = &scale;
        }

        std::vector<int>& calls;
        int ident;
        vesk::Scale* lastScale = nullptr;
    };

    juce::Array<bool> pattern (std::initializer_list<bool> values) { return juce::Array<bool> (values); }
}

TEST (Scale, DefaultIsChromatic)
{
    const vesk::Scale scale;
    EXPECT_EQ (scale.getName(), "Chromatic");
    EXPECT_EQ (scale.getNotes(), juce::Array<bool> (true, true, true, true, true, true, true, true, true, true, true, true));
}

TEST (Scale, KeepsNameAndNotesGiven)
{
    const auto major = pattern ({ true, false, true, false, true, true, false, true, false, true, false, true });
    const vesk::Scale scale ("Major", major);
    EXPECT_EQ (scale.getName(), "Major");
    EXPECT_EQ (scale.getNotes(), major);
}

TEST (Scale, ToggleSwitchesOnePitchClassAndTellsListenersLastAddedFirst)
{
    vesk::Scale scale;
    std::vector<int> calls;
    RecordingListener first (calls, 1), second (calls, 2);
    scale.addListener (&first);
    scale.addListener (&second);

    scale.toggleNote (4);
    const auto notes = scale.getNotes();
    EXPECT_FALSE (notes[4]);
    // All twelve entries start on, so switching off index 4 leaves 11.
    EXPECT_EQ (std::count (notes.begin(), notes.end(), true), 11);
    // second was added last and is expected to be called first, so notification runs in reverse
    // order of adding.
    EXPECT_EQ (calls, (std::vector<int> { 2, 1 }));
    EXPECT_EQ (first.lastScale, &scale);

    scale.toggleNote (4);
    EXPECT_TRUE (scale.getNotes()[4]);

    scale.removeListener (&second);
    calls.clear();
    scale.toggleNote (0);
    EXPECT_EQ (calls, (std::vector<int> { 1 }));
}

TEST (Scale, IgnoresNullAndRepeatedListeners)
{
    vesk::Scale scale;
    std::vector<int> calls;
    RecordingListener listener (calls, 1);
    // Null is expected to be dropped and the second add of the same listener to change nothing, so
    // one toggle gives exactly one entry.
    scale.addListener (nullptr);
    scale.addListener (&listener);
    scale.addListener (&listener);

    scale.toggleNote (1);
    EXPECT_EQ (calls, (std::vector<int> { 1 }));
}

TEST (Scale, PitchClassOutsideTheScaleChangesNothing)
{
    const auto fivePitchClasses = pattern ({ true, false, true, false, true });
    vesk::Scale scale ("Five", fivePitchClasses);
    std::vector<int> calls;
    RecordingListener listener (calls, 1);
    scale.addListener (&listener);

    // With five entries the valid indices are 0..4, so 5, 12 and 1000 are out of range as well as
    // -1; each must leave the pattern unchanged and, per the check below, notify no listener.
    for (const auto index : { -1, 5, 12, 1000 })
    {
        scale.toggleNote (index);
        EXPECT_EQ (scale.getNotes(), fivePitchClasses) << index;
    }

    EXPECT_TRUE (calls.empty());
}
