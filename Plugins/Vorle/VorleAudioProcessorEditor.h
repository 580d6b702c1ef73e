#pragma once

#include "kestrune_module/editor/KestruneEditor.h"
#include "kestrune_module/widgets/ParameterChoiceButtons.h"
#include "kestrune_module/widgets/ParameterLabelSlider.h"
#include "widgets/panels/Panel.h"

class VorleAudioProcessor;

/** The product's window: five captioned knobs, the tilt-mode and mid/side-mode
    button rows, the "Tilt" and "Levels" panels, and between them a drawing of
    the tilt curve and of the mid/side balance that follows the parameters. */
class VorleAudioProcessorEditor : public kestrune::KestruneEditor,
                                  public juce::AudioProcessorValueTreeState::Listener,
                                  public juce::AsyncUpdater
{
public:
    explicit VorleAudioProcessorEditor (VorleAudioProcessor& owner);
    ~VorleAudioProcessorEditor() override;

    void resizeContent() override;
    void paintContent (juce::Graphics& g) override;

    /** Any thread: asks for one repaint of the drawing, whatever changed. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    /** The tilt curve for a tilt in dB, a slope of 0 to 100 and a tilt mode
        (0 cut, 1 boost, 2 tilt), around the bend point's x. */
    static juce::Path makeCurve (float tiltGain, float slope, int tiltMode, int centreX);

    /** Heights of the mid bar and of the two side bars for a balance tilt of -3 to 3. */
    static std::pair<int, int> getBarHeights (float midSideTilt);

    juce::Rectangle<int> getDrawingArea() const noexcept { return drawingArea; }

    static constexpr int editorWidth = 670;
    static constexpr int editorHeight = 357;

    kestrune::ParameterLabelSlider frequencySlider;
    kestrune::ParameterLabelSlider tiltSlider;
    kestrune::ParameterLabelSlider slopeSlider;
    kestrune::ParameterLabelSlider outputSlider;
    kestrune::ParameterLabelSlider midSideTiltSlider;
    kestrune::ParameterChoiceButtons tiltModeButtons;
    kestrune::ParameterChoiceButtons midSideModeButtons;
    juce::Label tiltModeLabel;
    juce::Label midSideModeLabel;
    vesk::Panel tiltPanel;
    vesk::Panel levelsPanel;

private:
    float readParameter (const char* parameterID) const;

    juce::Rectangle<int> drawingArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorleAudioProcessorEditor)
};
