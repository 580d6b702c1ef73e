/*
 * Builds the standalone window's content: a strip at the top with the Options button, the
 * transport labels and a caption, and the processor's editor placed below it. The editor is
 * watched as a component listener, so when it resizes itself this component resizes to fit it.
 * When the window is resized from outside, resized() gives the editor the area below the strip.
 * keepEditorSize tells the two paths apart. A 33 ms timer repaints the strip when the theme colour
 * changes and refreshes the labels from the processor's play head. Menu choices go to the owning
 * window's plug-in holder.
 */
#include "StandaloneContentComponent.h"

#include "StandaloneWindow.h"
#include "kestrune_module/lookandfeel/KestruneLookAndFeel.h"

namespace kestrune
{

namespace
{
    // A processor that reports no editor still gets JUCE's generic parameter editor, so the window
    // always has something to show.
    juce::AudioProcessorEditor* createEditorFor (juce::AudioProcessor& processor)
    {
        if (processor.hasEditor())
            return processor.createEditorIfNeeded();

        return new juce::GenericAudioProcessorEditor (processor);
    }
}

StandaloneContentComponent::StandaloneContentComponent (StandaloneWindow& ownerWindow)
    : owner (ownerWindow),
      editor (createEditorFor (*ownerWindow.getAudioProcessor()))
{
    if (editor != nullptr)
    {
        editor->addComponentListener (this);

        {
            // keepEditorSize is true while setSize runs, so the resized() that setSize triggers
            // only positions the editor and does not resize it to the component.
            const juce::ScopedValueSetter<bool> keepSize (keepEditorSize, true);
            const auto area = getSizeToContainEditor();
            setSize (area.getWidth(), area.getHeight() + stripHeight);
        }

        addAndMakeVisible (editor.get());
    }

    addAndMakeVisible (optionsButton);
    optionsButton.setButtonText ("Options");
    optionsButton.addListener (this);
    optionsButton.setTriggeredOnMouseDown (true);

    addAndMakeVisible (timeSignatureLabel);
    timeSignatureLabel.setText ("x/x", juce::dontSendNotification);
    addAndMakeVisible (tempoLabel);
    tempoLabel.setText ("x BPM", juce::dontSendNotification);

    for (auto* label : { &barLabel, &beatLabel, &tickLabel })
    {
        addAndMakeVisible (*label);
        label->setText ("x.", juce::dontSendNotification);
        label->setJustificationType (juce::Justification::right);
    }

    // Remembered so the timer can tell when the theme's background changes and repaint the strip.
    stripBackground = findColour (KestruneLookAndFeel::backgroundColourId);
    startTimer (33);
}

StandaloneContentComponent::~StandaloneContentComponent()
{
    // The timer stops first, so no callback reads the editor or the processor while they are being
    // torn down.
    stopTimer();

    if (editor != nullptr)
    {
        // Stop listening before the editor goes, so its removal does not call
        // componentMovedOrResized on a half-destroyed component.
        editor->removeComponentListener (this);

        // The processor is told before the editor is deleted, so it does not keep a pointer to the
        // editor after that.
        if (auto* processor = owner.getAudioProcessor())
            processor->editorBeingDeleted (editor.get());

        editor = nullptr;
    }
}

//==============================================================================
void StandaloneContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (KestruneLookAndFeel::backgroundColourId));

    g.setColour (juce::Colours::white);
    const auto* processor = owner.getAudioProcessor();
    // The caption depends only on whether the processor is a MIDI effect; without a processor it
    // reads "Audio Plugin".
    const auto caption = processor != nullptr && processor->isMidiEffect() ? "Midi Effect" : "Audio Plugin";
    g.drawText (caption, juce::Rectangle<int> (0, 40, getWidth(), 50), juce::Justification::centred, true);
}

// For an editor scaled by 2, the inverse transform maps (0, 100) to (0, 50): placed at 50 in its
// own coordinates, the editor appears at 100, just below the strip.
juce::Point<float> StandaloneContentComponent::getEditorTopLeft() const
{
    // The editor's position is taken before its transform; the strip's bottom edge,
    // taken back through the transform, is where a scaled editor has to start.
    return juce::Point<float> (0.0f, (float) stripHeight).transformedBy (editor->getTransform().inverted());
}

void StandaloneContentComponent::resized()
{
    optionsButton.setBounds (0, 0, 60, 20);
    timeSignatureLabel.setBounds (70, 0, 30, 20);
    tempoLabel.setBounds (100, 0, 40, 20);
    barLabel.setBounds (160, 0, 30, 20);
    beatLabel.setBounds (175, 0, 30, 20);
    tickLabel.setBounds (200, 0, 30, 20);

    if (editor == nullptr)
        return;

    const auto topLeft = getEditorTopLeft();
    // Rounded up, so a fractional start never lets the editor reach into the strip.
    const auto x = juce::roundToInt (topLeft.x);
    // The small offset keeps float error from adding a pixel: 50.0004 gives 50, while 50.3 gives
    // 51.
    const auto y = (int) std::ceil (topLeft.y - 0.001f);

    // When the editor resized itself, only its position is updated; its size already decides this
    // component's size.
    if (keepEditorSize)
    {
        editor->setTopLeftPosition (x, y);
        return;
    }

    // The window was resized from outside: the editor takes the area below the strip.
    const auto area = editor->getLocalArea (this, getLocalBounds().withTrimmedTop (stripHeight).toFloat());
    // setBoundsConstrained lets the editor's own constrainer adjust the requested size before it
    // is applied.
    editor->setBoundsConstrained ({ x, y, juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) });
}

void StandaloneContentComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    if (editor == nullptr)
        return;

    // Resizing this component from here must not push a size back onto the editor that is driving
    // the change.
    const juce::ScopedValueSetter<bool> keepSize (keepEditorSize, true);
    const auto area = getSizeToContainEditor();

    // Tall enough for the editor's bottom edge wherever its transform puts it.
    const auto width = area.getWidth();
    const auto height = juce::jmax (area.getHeight() + stripHeight, area.getBottom());

    // setSize does not call resized() when the size stays the same, so the editor is repositioned
    // directly. This covers a scale change that keeps the outer size but moves the top-left point.
    if (width == getWidth() && height == getHeight())
        resized();
    else
        setSize (width, height);
}

juce::Rectangle<int> StandaloneContentComponent::getSizeToContainEditor() const
{
    if (editor == nullptr)
        return {};

    // The editor's bounds are mapped through its transform, so a scale of 2 on a 300 by 200 editor
    // reports 600 by 400.
    return getLocalArea (editor.get(), editor->getLocalBounds());
}

//==============================================================================
juce::PopupMenu StandaloneContentComponent::createOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettingsItem, juce::translate ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (saveStateItem, juce::translate ("Save current state..."));
    menu.addItem (loadStateItem, juce::translate ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (resetItem, juce::translate ("Reset to default state"));
    return menu;
}

void StandaloneContentComponent::buttonClicked (juce::Button*)
{
    // The menu runs asynchronously; menuCallback receives the choice later.
    createOptionsMenu().showMenuAsync (juce::PopupMenu::Options(),
                                       juce::ModalCallbackFunction::forComponent (menuCallback, this));
}

void StandaloneContentComponent::menuCallback (int result, StandaloneContentComponent* component)
{
    // forComponent passes null when this component was deleted while the menu was open. A result
    // of 0 means the menu closed without a choice.
    if (component != nullptr && result != 0)
        component->handleMenuResult (result);
}

void StandaloneContentComponent::handleMenuResult (int itemId)
{
    auto* holder = owner.getPluginHolder();

    switch (itemId)
    {
        case audioSettingsItem: holder->showAudioSettingsDialog(); break;
        case saveStateItem:     holder->askUserToSaveState ({}); break;
        case loadStateItem:     holder->askUserToLoadState ({}); break;
        // Deletes this component: nothing of it may be used afterwards.
        case resetItem:         owner.resetToDefaultState(); break;
        default:                break;
    }
}

//==============================================================================
StandaloneContentComponent::TransportTexts StandaloneContentComponent::describePosition (const juce::AudioPlayHead::PositionInfo& position)
{
    const auto signature = position.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature { 4, 4 });
    const auto bpm = position.getBpm().orFallback (120.0);
    auto ppq = position.getPpqPosition().orFallback (0.0);

    if (! std::isfinite (ppq))
        ppq = 0.0;

    // Bar and beat are counted in fours from ppq. For ppq 5.25: beatIndex 5, bar 5 / 4 + 1 = 2,
    // beat 5 % 4 + 1 = 2, ticks 250, giving "2." "2." "250".
    const auto beatIndex = (juce::int64) std::floor (ppq);
    const auto ticks = (int) (std::fmod (ppq, 1.0) * 1000.0);

    return { juce::String (signature.numerator) + "/" + juce::String (signature.denominator),
             juce::String (bpm) + " BPM",
             juce::String (beatIndex / 4 + 1) + ".",
             juce::String (beatIndex % 4 + 1) + ".",
             juce::String (ticks).paddedLeft ('0', 3) };
}

void StandaloneContentComponent::timerCallback()
{
    // A theme chosen in the editor repaints only the editor; the strip follows here.
    if (const auto background = findColour (KestruneLookAndFeel::backgroundColourId); background != stripBackground)
    {
        stripBackground = background;
        repaint();
    }

    auto* processor = owner.getAudioProcessor();
    auto* playHead = processor != nullptr ? processor->getPlayHead() : nullptr;

    // A processor with no play head leaves the labels with their last text.
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();

    // The labels keep their last text when the play head reports no position.
    if (! position.hasValue())
        return;

    const auto texts = describePosition (*position);
    timeSignatureLabel.setText (texts.timeSignature, juce::dontSendNotification);
    tempoLabel.setText (texts.tempo, juce::dontSendNotification);
    barLabel.setText (texts.bar, juce::dontSendNotification);
    beatLabel.setText (texts.beat, juce::dontSendNotification);
    tickLabel.setText (texts.tick, juce::dontSendNotification);
}

} // namespace kestrune
