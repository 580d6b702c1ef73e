#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vesk
{

/** Base of the music-editing components: a grid of note rows (row 0 at the bottom)
    against time in ticks (tick 0 at x = 0), with the conversions between ticks and
    rows on one side and pixels on the other. */
class MusicGridBase : public juce::Component
{
public:
    MusicGridBase();
    ~MusicGridBase() override;

    int getNumRows() const noexcept { return numRows; }

    /** Held within 1..128, the note numbers. Neither repaints nor lays out. */
    void setNumRows (int newNumRows) noexcept;

    int getGridStep() const noexcept { return gridStep; }

    /** A step that is not positive means no grid. Neither repaints nor lays out. */
    void setGridStep (int newGridStep) noexcept { gridStep = newGridStep; }

    /** Clipped to the component's width. */
    int tickToX (int tick) const noexcept;
    int xToTick (int x) const noexcept;

    juce::Rectangle<int> getRowBounds (int row) const noexcept;

    /** A negative row spans the full height. */
    juce::Rectangle<int> getNoteBounds (int startTick, int endTick, int row) const noexcept;

    /** 1 for the top band, numRows for the bottom one. */
    int getRowIndexFromTop (int y) const noexcept;

    int getTickAt (const juce::MouseEvent& e) const noexcept;

    /** The grid cell under the mouse; without a grid, the tick under it twice. */
    juce::Range<int> getSnappedTickRange (const juce::MouseEvent& e) const noexcept;

    int getRowAt (const juce::MouseEvent& e) const noexcept;
    int getRowDragDistance (const juce::MouseEvent& e) const noexcept;

protected:
    float getRowHeight() const noexcept;

    /** Where the mouse is: the mouse-down point plus the drag distance, in whole pixels. */
    static juce::Point<int> getEventPosition (const juce::MouseEvent& e) noexcept;

    int numRows = 128;
    int ticksPerQuarterNote = 960;
    int visibleLength = 960;
    int gridStep = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MusicGridBase)
};

} // namespace vesk
