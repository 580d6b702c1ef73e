/*
 * Lays out the knobs, button rows and panels at fixed positions, then draws a tilt curve and
 * mid/side level bars in the gap between the two panels. The constructor registers a listener for
 * each drawn parameter. Changes from any thread become one queued repaint of drawingArea, the
 * rectangle that resizeContent computes and that both the repaint and paintContent rely on.
 * paintContent reads the live parameter values each time it runs. The destructor removes the
 * listeners before cancelling any queued update.
 */
#include "VorleAudioProcessorEditor.h"

#include "VorleAudioProcessor.h"

namespace
{
    // In the order the editor listens to them; "enable" changes nothing drawn.
    constexpr const char* drawnParameterIds[] { "frequency", "tiltgain", "slope", "mastergain",
                                                "midsidetilt", "tiltmode", "midsidemode" };

    // The curve's base line and the bars, in the editor's unscaled space.
    constexpr float baseLineY = 121.0f;
    // The curve runs from x 349 to 487, and each end moves up to curveRise from the base line at a
    // full 12 dB tilt.
    constexpr float curveLeft = 349.0f;
    constexpr float curveRight = 487.0f;
    constexpr float curveRise = 20.0f;
    // Bars stand on y 275 and grow upward by at most 47, so a full bar's top is at 228.
    constexpr int barFloor = 275;
    constexpr int fullBarHeight = 47;
    constexpr int barWidth = 13;
    constexpr int leftBarX = 383;
    constexpr int midBarX = 412;
    constexpr int rightBarX = 441;
}

VorleAudioProcessorEditor::VorleAudioProcessorEditor (VorleAudioProcessor& owner)
    : KestruneEditor (owner),
      frequencySlider ("Freq", "frequency", owner.parameters),
      tiltSlider ("Tilt", "tiltgain", owner.parameters),
      slopeSlider ("Slope", "slope", owner.parameters),
      outputSlider ("Output", "mastergain", owner.parameters),
      midSideTiltSlider ("M/S Tilt", "midsidetilt", owner.parameters),
      tiltModeButtons ("tiltmode", owner.parameters, owner.tiltModeNames),
      midSideModeButtons ("midsidemode", owner.parameters, owner.midSideModeNames)
{
    addAndMakeVisible (tiltPanel);
    tiltPanel.setName ("Tilt");
    addAndMakeVisible (levelsPanel);
    levelsPanel.setName ("Levels");

    addAndMakeVisible (outputSlider);
    outputSlider.setTooltip ("Output: Apply a final gain before outputting");
    outputSlider.setTextBoxEditable();

    addAndMakeVisible (frequencySlider);
    frequencySlider.setTooltip ("Frequency: Select the frequency of the vorle point");
    frequencySlider.setTextBoxEditable();

    addAndMakeVisible (slopeSlider);
    slopeSlider.setTooltip ("Slope: Adjust the crossover slope of the tilt filter");

    addAndMakeVisible (tiltSlider);
    tiltSlider.setTooltip ("Tilt: Set the tilt amount and direction");

    addAndMakeVisible (midSideTiltSlider);
    midSideTiltSlider.setTooltip ("M/S Tilt: Apply a balance tilt to the mid side channels");

    addAndMakeVisible (tiltModeButtons);
    tiltModeButtons.setButtonTooltips ({ "Cut: The filter only applies the cut part of the tilt",
                                         "Boost: The filter only applies the boost part of the tilt",
                                         "Tilt: The filter applies a full tilt" });

    addAndMakeVisible (midSideModeButtons);
    midSideModeButtons.setButtonTooltips ({ "Mid: The filter only affects the mid channel",
                                            "Side: The filter only affects the side channels",
                                            "All: The filter acts on all stereo channels" });

    addAndMakeVisible (tiltModeLabel);
    tiltModeLabel.setText ("Tilt mode", juce::dontSendNotification);
    tiltModeLabel.setJustificationType (juce::Justification::centredRight);
    tiltModeLabel.setTooltip ("Tilt Mode: Select how the tilt is applied");

    addAndMakeVisible (midSideModeLabel);
    midSideModeLabel.setText ("M/S Mode", juce::dontSendNotification);
    midSideModeLabel.setJustificationType (juce::Justification::centredRight);
    midSideModeLabel.setTooltip ("M/S Mode: Select how the filter affects the mid/side");

    dropShadows.add (midSideModeButtons);
    dropShadows.add (tiltModeButtons);

    // The destructor walks the same list, so every listener added here is removed again.
    for (const auto* id : drawnParameterIds)
        valueTreeState.addParameterListener (id, this);

    // The size is the editor's own at every scale: a host or window that offers
    // another one leaves it unchanged, and a larger window shows it unstretched.
    setResizeLimits (editorWidth, editorHeight, editorWidth, editorHeight);
    setSize (editorWidth, editorHeight);
}

VorleAudioProcessorEditor::~VorleAudioProcessorEditor()
{
    for (const auto* id : drawnParameterIds)
        valueTreeState.removeParameterListener (id, this);

    // With the listeners gone, no new request can arrive; cancelling then drops any repaint still
    // queued for this editor.
    cancelPendingUpdate();
}

//==============================================================================
void VorleAudioProcessorEditor::resizeContent()
{
    tiltPanel.setBounds (0, 38, 308, 289);
    levelsPanel.setBounds (522, 38, 148, 289);
    frequencySlider.setBounds (38, 104, 60, 95);
    slopeSlider.setBounds (125, 104, 60, 95);
    tiltSlider.setBounds (212, 104, 60, 95);
    outputSlider.setBounds (566, 104, 60, 95);
    midSideTiltSlider.setBounds (566, 218, 60, 95);
    tiltModeButtons.setBounds (101, 237, 165, 20);
    midSideModeButtons.setBounds (101, 275, 165, 20);
    tiltModeLabel.setBounds (15, 237, 72, 20);
    midSideModeLabel.setBounds (15, 275, 72, 20);

    // The gap between the panels: x 308 and width 670 - 148 - 308 = 214 at the editor's fixed
    // size, so the bend point drawn at its centre is x 415.
    drawingArea = { tiltPanel.getWidth(), 38, getWidth() - levelsPanel.getWidth() - tiltPanel.getWidth(),
                    tiltPanel.getHeight() };
}

void VorleAudioProcessorEditor::parameterChanged (const juce::String&, float)
{
    // Many changes before the message thread runs collapse into one handleAsyncUpdate, so a burst
    // of automation causes a single repaint.
    triggerAsyncUpdate();
}

void VorleAudioProcessorEditor::handleAsyncUpdate()
{
    repaint (drawingArea);
}

//==============================================================================
float VorleAudioProcessorEditor::readParameter (const char* parameterID) const
{
    const auto* value = valueTreeState.getRawParameterValue (parameterID);
    // An id the state does not know yields nullptr, and then 0 is drawn instead.
    return value != nullptr ? value->load() : 0.0f;
}

juce::Path VorleAudioProcessorEditor::makeCurve (float tiltGain, float slope, int tiltMode, int centreX)
{
    // Maps ±12 dB to ±1 and a slope of 0–100 to 0–1. For example, a 6 dB tilt gives l = 0.5, leftY
    // = 111 and rightY = 131, so the left end sits 10 units higher on screen and the right end 10
    // lower.
    const auto l = tiltGain / 12.0f;
    const auto m = slope / 100.0f;
    const auto u = (float) centreX;
    const auto leftY = baseLineY - curveRise * l;
    const auto rightY = baseLineY + curveRise * l;

    // Zero tilt bends neither half. Tilt mode 2 bends both halves. Cut mode (0) bends only the
    // half that ends below the base line, and boost (1) only the half that ends above it. For
    // example, a positive tilt in cut mode bends only the right half.
    const auto leftBent = (l < 0.0f && tiltMode != 1) || (l > 0.0f && tiltMode != 0);
    const auto rightBent = (l < 0.0f && tiltMode != 0) || (l > 0.0f && tiltMode != 1);

    juce::Path curve;

    if (leftBent)
    {
        curve.startNewSubPath (curveLeft, leftY);
        // The control point lies on the end's level, a fraction m of the way toward the bend
        // point. With u = 415 and slope 50 it sits at x 382, so a larger slope widens the bend.
        curve.quadraticTo (curveLeft + (u - curveLeft) * m, leftY, u, baseLineY);
    }
    else
    {
        curve.startNewSubPath (curveLeft, baseLineY);
        curve.lineTo (u, baseLineY);
    }

    if (rightBent)
        curve.quadraticTo (curveRight + (u - curveRight) * m, rightY, curveRight, rightY);
    else
        curve.lineTo (curveRight, baseLineY);

    return curve;
}

std::pair<int, int> VorleAudioProcessorEditor::getBarHeights (float midSideTilt)
{
    const auto k = midSideTilt / 3.0f;
    // k spans -1 to 1; the cast truncates. For example, a tilt of 1.5 gives k = 0.5 and reduced =
    // 23, so mid stays 47 and side drops to 23; a negative tilt shrinks mid instead.
    const auto reduced = (int) ((1.0f - std::abs (k)) * (float) fullBarHeight);
    const auto mid = k >= 0.0f ? fullBarHeight : reduced;
    const auto side = k <= 0.0f ? fullBarHeight : reduced;
    return { mid, side };
}

void VorleAudioProcessorEditor::paintContent (juce::Graphics& g)
{
    using kestrune::KestruneLookAndFeel;

    const auto x0 = drawingArea.getX();
    const auto w = drawingArea.getWidth();
    const auto textColour = findColour (juce::Label::textColourId);
    const auto primary = findColour (KestruneLookAndFeel::primaryColourId);

    g.setColour (textColour);
    g.setFont (KestruneLookAndFeel::getPluginFont (10.0f));
    g.drawText ("Shape", x0, 67, w, 15, juce::Justification::centred, true);
    // The base line is drawn first so the curve's flat parts lie over it.
    g.drawLine (curveLeft, baseLineY, curveRight, baseLineY, 3.0f);

    // The mode's raw value is rounded to pick a branch in makeCurve; the bend point is the drawing
    // area's centre using integer halving.
    const auto curve = makeCurve (readParameter ("tiltgain"), readParameter ("slope"),
                                  juce::roundToInt (readParameter ("tiltmode")), x0 + w / 2);
    g.setColour (primary);
    g.strokePath (curve, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (textColour);
    g.setFont (KestruneLookAndFeel::getPluginFont (10.0f));
    g.drawText ("M/S Levels", x0, 201, w, 15, juce::Justification::centred, true);

    const auto [midHeight, sideHeight] = getBarHeights (readParameter ("midsidetilt"));

    for (const auto& [letter, x] : { std::pair<const char*, int> { "L", leftBarX }, { "M", midBarX }, { "R", rightBarX } })
        g.drawText (letter, x, 285, barWidth, barWidth, juce::Justification::centred, true);

    // Both side bars share one height and the text colour; the mid bar follows in the primary
    // colour. Each rectangle starts at barFloor minus its height so it grows upward.
    g.fillRect (leftBarX, barFloor - sideHeight, barWidth, sideHeight);
    g.fillRect (rightBarX, barFloor - sideHeight, barWidth, sideHeight);

    g.setColour (primary);
    g.fillRect (midBarX, barFloor - midHeight, barWidth, midHeight);
}
