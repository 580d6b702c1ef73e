/*
 * Draws and edits a Scale as a 24-key keyboard with a row of buttons over the twelve keys starting
 * at lowestNote. resized builds the key and button rectangles and records firstButtonKey. Mouse
 * moves map the pointer to a pitch-class offset through findHoveredIndex, clicks pass that offset
 * to Scale::toggleNote, and the scale's change callback repaints. Drawing goes through the
 * look-and-feel's LookAndFeelMethods, or a shared library look-and-feel when the current one lacks
 * them. The editor listens to the scale from construction to destruction.
 */
#include "ScaleEditor.h"

#include "widgets/lookandfeel/VeskLibLookAndFeel.h"

namespace vesk
{

namespace
{
    constexpr int pitchClasses = 12;

    // How far a white key reaches under its black neighbours, in quarter slots, by pitch class.
    constexpr int leftReach[pitchClasses]  = { 0, 0, 1, 0, 3, 0, 0, 1, 0, 2, 0, 3 };
    constexpr int rightReach[pitchClasses] = { 3, 0, 1, 0, 0, 3, 0, 2, 0, 1, 0, 0 };
}

ScaleEditor::ScaleEditor (Scale& scaleToEdit) : scale (scaleToEdit)
{
    scale.addListener (this);
    setOpaque (true);
}

ScaleEditor::~ScaleEditor()
{
    scale.removeListener (this);
}

void ScaleEditor::setLowestNote (int keyIndex)
{
    // Changing the tonic key moves the buttons, so the layout is rebuilt at once instead of
    // waiting for a resize.
    lowestNote = keyIndex;
    resized();
    repaint();
}

void ScaleEditor::resized()
{
    numKeys = 24;
    firstButtonKey = -1;
    keys.clearQuick();
    buttons.clearQuick();

    // Integer division: width left over after 24 slots stays unused on the right. A width of 960
    // gives a slot of 40 and a halfSlot of 20.
    const auto slot = getWidth() / numKeys;
    const auto halfSlot = slot / 2;
    const auto keyTop = buttonHeight + keyGap;

    for (int k = 0; k < numKeys; ++k)
    {
        const auto pitchClass = k % pitchClasses;
        // A reach of r quarter slots widens the key by r * halfSlot / 2 pixels: with slot 40,
        // pitch class 0 gets right = 30, so it spans x 0 to 70, while black key 1 spans 40 to 80
        // on top of it.
        const auto left = (int) (leftReach[pitchClass] * 0.5 * halfSlot);
        const auto right = (int) (rightReach[pitchClass] * 0.5 * halfSlot);

        Key key;
        // Only pitch classes with some reach are white, which gives 0, 2, 4, 5, 7, 9 and 11.
        key.isWhite = leftReach[pitchClass] != 0 || rightReach[pitchClass] != 0;
        // True for keys k with lowestNote <= k < lowestNote + 12; fewer than twelve when that
        // range runs past key 23.
        key.isInButtonOctave = juce::isPositiveAndBelow (k - lowestNote, pitchClasses);
        const auto height = key.isWhite ? getHeight() - keyTop : blackKeyLength - keyGap;
        key.area = juce::Rectangle<int> (k * slot - left, keyTop, slot + left + right, height).toFloat();
        keys.add (key);

        if (key.isInButtonOctave)
        {
            buttons.add (juce::Rectangle<int> (k * slot, 0, slot, buttonHeight).toFloat());

            if (firstButtonKey < 0)
                firstButtonKey = k;
        }
    }
}

int ScaleEditor::findHoveredIndex (const juce::MouseEvent& e) const
{
    const auto position = e.position;

    // The button row covers y below buttonHeight; there the result is the button's index, which is
    // the offset from the tonic.
    if (e.y < buttonHeight)
    {
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons.getReference (i).contains (position))
                return i;

        return -1;
    }

    if (firstButtonKey < 0)
        return -1;

    // Keys outside the button octave never count as hovered, so a click on them toggles nothing.
    const auto end = juce::jmin (firstButtonKey + pitchClasses, keys.size());

    // Black keys lie on top of the white keys' reach, so they are asked first.
    for (const auto white : { false, true })
        for (int k = firstButtonKey; k < end; ++k)
            if (keys.getReference (k).isWhite == white && keys.getReference (k).area.contains (position))
                return k - firstButtonKey;

    return -1;
}

juce::String ScaleEditor::describeClick() const
{
    if (hoveredIndex < 0)
        return "Scale Editor: Click on notes or buttons to add or remove from scale";

    const auto action = scale.getNotes()[hoveredIndex] ? "Disable " : "Enable ";
    // Notes after the tonic are numbered from 1 in the text: offset 4 reads as "note: 5".
    const auto note = hoveredIndex == 0 ? juce::String ("Tonic") : "note: " + juce::String (hoveredIndex + 1);
    return "Scale Editor: " + juce::String (action) + note;
}

void ScaleEditor::mouseMove (const juce::MouseEvent& e)
{
    hoveredIndex = findHoveredIndex (e);
    setTooltip (describeClick());
    repaint();
}

void ScaleEditor::mouseExit (const juce::MouseEvent&)
{
    hoveredIndex = -1;
    repaint();
}

void ScaleEditor::mouseDown (const juce::MouseEvent&)
{
    // Only offsets 0 to 11 toggle; -1 from an empty spot does nothing.
    if (juce::isPositiveAndBelow (hoveredIndex, pitchClasses))
        scale.toggleNote (hoveredIndex);
}

// Any change to the scale, made here or elsewhere, triggers a repaint.
void ScaleEditor::scaleChanged (Scale&)
{
    repaint();
}

ScaleEditor::LookAndFeelMethods& ScaleEditor::getDrawer()
{
    if (auto* drawer = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        return *drawer;

    // Any look-and-feel may be set on the editor; one without the scale-editor drawing gets the library's.
    static VeskLibLookAndFeel libraryDrawing;
    return libraryDrawing;
}

void ScaleEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    auto& drawer = getDrawer();
    const auto highlightedKey = firstButtonKey + hoveredIndex;

    // White keys are drawn first so the black keys, drawn second, cover the white keys' reach.
    for (const auto white : { true, false })
        for (int k = 0; k < keys.size(); ++k)
            if (const auto& key = keys.getReference (k); key.isWhite == white)
                drawer.drawScaleEditorKey (g, key.area, *this, key.isWhite, key.isInButtonOctave, k == highlightedKey);

    const auto notes = scale.getNotes();

    // Each button shows whether its pitch class is on; the hovered one is flagged for
    // highlighting.
    for (int i = 0; i < pitchClasses; ++i)
        drawer.drawScaleEditorButton (g, buttons[i], *this, notes[i], i == hoveredIndex);
}

} // namespace vesk
