/*
 * Checks the shared editor shell through the real processor and its editor, which the EditorTest
 * fixture opens with fresh preset folders and settings. The scale and settings tests write the
 * settings file or change the in-memory settings, then run the message loop, because the editor
 * hears the settings broadcast only when messages are delivered. Later groups check several things
 * in turn: the layout bounds, the z-order of the two modal windows over the toasts, the curve and
 * bar geometry from the editor's static helpers, and key focus. The key-focus tests send clicks
 * and key presses through an on-screen window's peer.
 */
#include "EditorTestSupport.h"

#include "kestrune_module/services/ToastManager.h"

#include <cmath>
#include <limits>
#include <map>
#include <tuple>

using namespace kestrune;
using namespace kestrune::test;
using namespace editortest;

namespace
{
    /** A product editor that records the change messages the shell passes on. */
    struct RecordingEditor : KestruneEditor
    {
        using KestruneEditor::KestruneEditor;

        // Counts layout calls in place of laying out any product content.
        void resizeContent() override { ++layouts; }
        // Keeps each broadcaster the shell passes on, in arrival order, so a test can check which
        // ones reached the product's hook.
        void otherChangeReceived (juce::ChangeBroadcaster* source) override { received.push_back (source); }

        std::vector<juce::ChangeBroadcaster*> received;
        int layouts = 0;
    };

    // Higher indices are painted later and so lie above lower ones. JUCE returns -1 when child is
    // not a child of parent.
    int zIndex (juce::Component& parent, juce::Component& child) { return parent.getIndexOfChildComponent (&child); }
}

//==============================================================================
struct ScaleCase
{
    const char* name;
    const char* storedScale;             // nullptr: no "scale" key
    std::vector<float> hostScales;       // the host's calls, in order
    // The clamped user scale times the kept host scale, e.g. 1.5 × 2 = 3.
    float expectedTotal;
};

struct EditorScale : EditorTest, ::testing::WithParamInterface<ScaleCase> {};

TEST_P (EditorScale, TotalIsTheUsersScaleTimesTheLastPositiveHostScale)
{
    const auto& c = GetParam();
    // Without the key the file holds no values, and the user scale falls back to 1.
    writeSettings (c.storedScale != nullptr ? settingsWith ("scale", c.storedScale) : juce::StringPairArray());
    // Opened after writing, so the editor reads the stored scale when it is constructed.
    auto& e = open();

    // Applied in order. A zero, negative, NaN or infinite call leaves the previous host scale in
    // place.
    for (auto host : c.hostScales)
        e.setScaleFactor (host);

    EXPECT_FLOAT_EQ (e.getTotalScale(), c.expectedTotal);
    // The transform must be a plain uniform scale by the same total, with no translation.
    EXPECT_EQ (e.getTransform(), juce::AffineTransform::scale (c.expectedTotal));
}

// Zero, negative, non-numeric and NaN stored values count as 1. Other stored values are clamped to
// 0.25–4, e.g. 1e30 gives 4 and 0.01 gives 0.25. The total stays bounded: 2 × 1000 gives 8, not
// 2000.
INSTANTIATE_TEST_SUITE_P (Cases, EditorScale, ::testing::Values (
    ScaleCase { "NoKeyNoHost", nullptr, {}, 1.0f },
    ScaleCase { "NoKeyIsTheHostScale", nullptr, { 2.0f }, 2.0f },
    ScaleCase { "UserScaleAlone", "1.5", {}, 1.5f },
    ScaleCase { "UserTimesHost", "1.5", { 2.0f }, 3.0f },
    ScaleCase { "HostZeroKeepsTheLastHostScale", "1.5", { 2.0f, 0.0f }, 3.0f },
    ScaleCase { "HostNegativeKeepsIt", "1.5", { 2.0f, -1.0f }, 3.0f },
    ScaleCase { "HostNaNKeepsIt", "1.5", { 2.0f, std::numeric_limits<float>::quiet_NaN() }, 3.0f },
    ScaleCase { "HostInfinityKeepsIt", "1.5", { 2.0f, std::numeric_limits<float>::infinity() }, 3.0f },
    ScaleCase { "StoredZeroIsOne", "0", { 2.0f }, 2.0f },
    ScaleCase { "StoredNegativeIsOne", "-2", {}, 1.0f },
    ScaleCase { "StoredTextIsOne", "big", {}, 1.0f },
    ScaleCase { "StoredNaNIsOne", "nan", {}, 1.0f },
    ScaleCase { "StoredHugeIsClamped", "1e30", {}, 4.0f },
    ScaleCase { "StoredTinyIsClamped", "0.01", {}, 0.25f },
    ScaleCase { "AbsurdHostScaleIsBounded", "2", { 1000.0f }, 8.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (EditorTest, ChoosingAScaleInTheSettingsWindowRescalesAtOnceKeepingTheHostScale)
{
    auto& e = open();
    // The host scale is set first; choosing a user scale must keep it rather than reset it to 1.
    e.setScaleFactor (2.0f);

    e.settingsModal.getScaleBox().setSelectedId (5);    // "Bigger": 1.5
    // The choice reaches the editor through a message, so the loop must run before the check.
    deliverMessages();

    // 1.5 from the box times the host's 2.
    EXPECT_FLOAT_EQ (e.getTotalScale(), 3.0f);
}

TEST_F (EditorTest, AChoiceThatIsNotSavedYetSurvivesTheSettingsBroadcast)
{
    writeSettings (settingsWith ("scale", "1.0"));
    auto& e = open();

    // As after a failed save: the value is in memory, the file still says 1.0.
    processor->settings.setValue ("scale", 1.5);
    // The unsaved 1.5 must win over the file's 1.0 when the editor reacts to the broadcast.
    deliverMessages();

    EXPECT_FLOAT_EQ (e.getTotalScale(), 1.5f);
}

TEST_F (EditorTest, AChangeOnDiskIsReadWhenNothingIsUnsaved)
{
    auto& e = open();
    // Written after open(), so the editor sees the new value only after the broadcast below.
    writeSettings (settingsWith ("scale", "0.75"));

    // sendChangeMessage posts asynchronously; deliverMessages lets the editor's listener run.
    processor->settings.sendChangeMessage();
    deliverMessages();

    EXPECT_FLOAT_EQ (e.getTotalScale(), 0.75f);
}

TEST_F (EditorTest, TheThemeFollowsTheSettingsFile)
{
    auto& e = open();
    const auto darkBackground = e.findColour (KestruneLookAndFeel::backgroundColourId);

    writeSettings (settingsWith ("theme", "Light"));
    processor->settings.sendChangeMessage();
    deliverMessages();

    EXPECT_EQ (e.sharedLookAndFeel->getThemeName(), "Light");
    EXPECT_NE (e.findColour (KestruneLookAndFeel::backgroundColourId), darkBackground);
    // (415, 315) lies inside the drawing area between the panels (x 308–522, y 38–327), so the
    // repaint must use the new theme's background there.
    EXPECT_EQ (pixelAt (renderComponent (e), 415, 315), e.findColour (KestruneLookAndFeel::backgroundColourId));
}

//==============================================================================
TEST_F (EditorTest, HardwareAccelerationFollowsTheGpuSetting)
{
    {
        // Default settings leave the GPU off, so the context is attached to no component.
        auto& e = open();
        EXPECT_EQ (e.openGLContext.getTargetComponent(), nullptr);
    }

    // The editor is destroyed first, so the next open() reads gpu=1 during construction.
    editor.reset();
    writeSettings (settingsWith ("gpu", "1"));
    auto& e = open();

    // No parent yet: the context goes on the editor itself...
    EXPECT_EQ (e.openGLContext.getTargetComponent(), &e);

    // ...and moves to the window's top level when the settings are applied there.
    juce::Component window;
    window.addAndMakeVisible (e);
    // After reparenting, applySettings moves the context up to the top-level component.
    e.applySettings();
    EXPECT_EQ (e.openGLContext.getTargetComponent(), &window);

    writeSettings (settingsWith ("gpu", "0"));
    e.applySettings();
    // gpu=0 detaches the context again.
    EXPECT_EQ (e.openGLContext.getTargetComponent(), nullptr);
    window.removeChildComponent (&e);
}

TEST_F (EditorTest, TwoEditorsShareOneLookAndFeelUntilTheLastCloses)
{
    auto& first = open();
    VorleAudioProcessor otherProcessor;
    auto second = std::make_unique<VorleAudioProcessorEditor> (otherProcessor);

    // Each open editor counts as one holder, and both share the same instance.
    EXPECT_EQ (SharedKestruneLookAndFeel::getNumHolders(), 2);
    EXPECT_EQ (&first.getLookAndFeel(), &second->getLookAndFeel());

    editor.reset();
    // While one holder is left, Kestrune's look-and-feel stays the default, and the remaining
    // editor still paints its own background.
    EXPECT_NE (dynamic_cast<KestruneLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    const auto image = renderComponent (*second);
    EXPECT_EQ (pixelAt (image, 415, 315), second->findColour (KestruneLookAndFeel::backgroundColourId));

    second.reset();
    // With no holders left, the count is zero and the default look-and-feel is no longer
    // Kestrune's.
    EXPECT_EQ (SharedKestruneLookAndFeel::getNumHolders(), 0);
    EXPECT_EQ (dynamic_cast<KestruneLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (EditorTest, AfterALayoutTheSaveWindowLiesOverTheSettingsWindowOverTheToasts)
{
    auto& e = open();
    processor->toastManager.showError ("first");
    e.savePresetModal.setVisible (true);
    e.settingsModal.setVisible (true);
    // Raising the settings window last puts it above the save window before the layout runs.
    e.settingsModal.toFront (false);

    // One pixel more height forces a resize and so a layout pass. That pass must set the order to
    // save window, then settings window, then toasts, whatever order they were raised in.
    e.setSize (e.getWidth(), e.getHeight() + 1);

    const auto last = e.getNumChildComponents() - 1;
    EXPECT_EQ (zIndex (e, e.savePresetModal), last);
    EXPECT_EQ (zIndex (e, e.settingsModal), last - 1);
    EXPECT_EQ (zIndex (e, processor->toastManager), last - 2);
}

TEST_F (EditorTest, ToastsArrivingOrRepaintingStayUnderAnOpenWindow)
{
    auto& e = open();
    // Clicking the top bar's settings button opens the settings window.
    sendMouseDown (e.topBar.settingsButton, { 12.0f, 10.0f });

    // A toast that arrives while the window is open must not be raised above it.
    processor->toastManager.showError ("arrives while the window is open");
    EXPECT_LT (zIndex (e, processor->toastManager), zIndex (e, e.settingsModal));

    // Painting changes no order.
    const auto image = renderAndSave (e);
    EXPECT_LT (zIndex (e, processor->toastManager), zIndex (e, e.settingsModal));
    // The settings window's panel colour shows at this pixel, so nothing from the toasts is drawn
    // over the window.
    EXPECT_EQ (pixelAt (image, 190, 235), e.findColour (vesk::Panel::backgroundColourId));
}

TEST_F (EditorTest, PaintingTheToastsRaisesNothing)
{
    auto& e = open();
    processor->toastManager.showError ("shown");

    // A sibling added later lies above the toasts; painting must leave it there.
    juce::Component above;
    // Added after the toasts, so it gets a higher index.
    e.addAndMakeVisible (above);
    above.setBounds (0, 0, 10, 10);
    const auto toastsIndex = zIndex (e, processor->toastManager);
    // ASSERT stops the test here, since the paint check below means nothing if the order is not
    // set up.
    ASSERT_LT (toastsIndex, zIndex (e, above));

    renderComponent (e);
    EXPECT_EQ (zIndex (e, processor->toastManager), toastsIndex);
    // Removed while the editor still exists, before the local goes out of scope.
    e.removeChildComponent (&above);
}

TEST_F (EditorTest, ToastsRaisedWithoutAnEditorAppearInTheNextOne)
{
    // Made without open(), so the toast is raised while no editor exists.
    processor = std::make_unique<VorleAudioProcessor>();
    processor->toastManager.showNotice ("waiting");

    auto& e = open();
    EXPECT_TRUE (processor->toastManager.isVisible());
    EXPECT_EQ (processor->toastManager.getParentComponent(), &e);
    // open() adopts the toast manager: it becomes visible, a child of the editor, and covers the
    // whole editor.
    EXPECT_EQ (processor->toastManager.getBounds(), e.getLocalBounds());

    editor.reset();
    EXPECT_EQ (processor->toastManager.getParentComponent(), nullptr);
    // Closing the editor detaches the manager but keeps the pending toast for the next editor.
    EXPECT_EQ (processor->toastManager.getNumToasts(), 1);
}

TEST_F (EditorTest, OtherBroadcastersReachTheProductsHook)
{
    processor = std::make_unique<VorleAudioProcessor>();
    // Built directly rather than through open(), so the fixture's editor pointer stays empty.
    RecordingEditor e (*processor);
    juce::ChangeBroadcaster other;
    other.addChangeListener (&e);

    other.sendSynchronousChangeMessage();
    // Synchronous sends need no message loop. Only the foreign broadcaster may reach the hook, so
    // one record is expected from two sends.
    processor->settings.sendSynchronousChangeMessage();

    ASSERT_EQ (e.received.size(), 1u);
    EXPECT_EQ (e.received[0], &other);
    // Unregistered before the locals are destroyed.
    other.removeChangeListener (&e);
}

//==============================================================================
TEST_F (EditorTest, LayoutAtTheProductSize)
{
    auto& e = open();

    // Bounds at scale 1 in a 670×357 editor. The top bar is 38 high and the tooltip strip 30, so
    // the content spans y 38–327. The tilt panel is 308 wide and the levels panel 148 wide at x
    // 522, which leaves 214 for the drawing between them.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &e.topBar,             { 0, 0, 670, 38 } },
        { &e.tooltipPanel,       { 0, 327, 670, 30 } },
        { &e.tiltPanel,          { 0, 38, 308, 289 } },
        { &e.levelsPanel,        { 522, 38, 148, 289 } },
        { &e.frequencySlider,    { 38, 104, 60, 95 } },
        { &e.slopeSlider,        { 125, 104, 60, 95 } },
        { &e.tiltSlider,         { 212, 104, 60, 95 } },
        { &e.outputSlider,       { 566, 104, 60, 95 } },
        { &e.midSideTiltSlider,  { 566, 218, 60, 95 } },
        { &e.tiltModeButtons,    { 101, 237, 165, 20 } },
        { &e.midSideModeButtons, { 101, 275, 165, 20 } },
        { &e.tiltModeLabel,      { 15, 237, 72, 20 } },
        { &e.midSideModeLabel,   { 15, 275, 72, 20 } },
        { &e.settingsModal,      { 0, 0, 670, 357 } },
        { &e.savePresetModal,    { 0, 0, 670, 357 } },
        { &processor->toastManager, { 0, 0, 670, 357 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (e.getDrawingArea(), juce::Rectangle<int> (308, 38, 214, 289));
    EXPECT_EQ (e.getContentBounds(), juce::Rectangle<int> (0, 38, 670, 289));
    // The editor has a fixed size and offers no resizer.
    EXPECT_FALSE (e.isResizable());
}

TEST_F (EditorTest, CaptionsTooltipsAndEditableValueBoxes)
{
    auto& e = open();

    EXPECT_EQ (e.frequencySlider.label.getText(), "Freq");
    EXPECT_EQ (e.midSideTiltSlider.label.getText(), "M/S Tilt");
    EXPECT_EQ (e.tiltPanel.getName(), "Tilt");
    EXPECT_EQ (e.levelsPanel.getName(), "Levels");
    EXPECT_EQ (e.outputSlider.slider.getTooltip(), "Output: Apply a final gain before outputting");
    EXPECT_EQ (e.frequencySlider.slider.getTooltip(), "Frequency: Select the frequency of the vorle point");
    EXPECT_EQ (e.tiltModeButtons.getButton (0)->getTooltip(), "Cut: The filter only applies the cut part of the tilt");
    EXPECT_EQ (e.midSideModeButtons.getButton (2)->getTooltip(), "All: The filter acts on all stereo channels");
    EXPECT_EQ (e.midSideModeLabel.getTooltip(), "M/S Mode: Select how the filter affects the mid/side");

    EXPECT_TRUE (e.frequencySlider.slider.isTextBoxEditable());
    EXPECT_TRUE (e.outputSlider.slider.isTextBoxEditable());

    for (auto* readOnly : { &e.slopeSlider, &e.tiltSlider, &e.midSideTiltSlider })
        EXPECT_FALSE (readOnly->slider.isTextBoxEditable());

    // "tiltmode" at its default of 1.66667 reads as Tilt.
    EXPECT_EQ (e.tiltModeButtons.getCurrentIndex(), 2);
}

TEST_F (EditorTest, EveryDrawnParameterAsksForOneRepaintButEnableDoesNot)
{
    auto& e = open();
    // Delivers any update already pending from construction, so the flag starts false.
    deliverMessages();
    ASSERT_FALSE (e.isUpdatePending());

    // enable draws nothing, so changing it must not schedule a repaint.
    setParameter (*processor, "enable", 0.0f);
    EXPECT_FALSE (e.isUpdatePending());

    for (const auto* id : { "mastergain", "tiltgain", "frequency", "slope", "midsidetilt", "tiltmode", "midsidemode" })
    {
        // Each drawn parameter sets the pending flag. Delivering messages clears it before the
        // next one, so each check sees only its own request.
        setParameter (*processor, id, 1.0f);
        EXPECT_TRUE (e.isUpdatePending()) << id;
        deliverMessages();
    }
}

//==============================================================================
struct CurveCase
{
    const char* name;
    float tilt;
    int mode;
    // Screen y of the left end; y grows downwards, so 101 lies above the centre line at 121.
    float leftEndY;
    // True when the left half is a quadratic bend rather than a straight line.
    bool leftBent;
    float rightEndY;
    bool rightBent;
};

struct TiltCurve : ::testing::TestWithParam<CurveCase> {};

TEST_P (TiltCurve, HalvesBendOnlyWhereTheModeActs)
{
    const auto& c = GetParam();
    // Slope 50 and a centre x of 415, the middle of the drawing area: 308 + 214 / 2.
    const auto curve = VorleAudioProcessorEditor::makeCurve (c.tilt, 50.0f, c.mode, 415);

    std::vector<juce::Path::Iterator::PathElementType> kinds;
    std::vector<juce::Point<float>> ends;
    juce::Path::Iterator it (curve);

    while (it.next())
    {
        kinds.push_back (it.elementType);
        // For a quadratic the end point is x2,y2; for a start point or line it is x1,y1.
        ends.push_back (it.elementType == juce::Path::Iterator::quadraticTo ? juce::Point<float> (it.x2, it.y2)
                                                                           : juce::Point<float> (it.x1, it.y1));
    }

    // A start point, then the left half, then the right half.
    ASSERT_EQ (kinds.size(), 3u);
    EXPECT_EQ (ends[0], juce::Point<float> (349.0f, c.leftEndY));
    EXPECT_EQ (kinds[1] == juce::Path::Iterator::quadraticTo, c.leftBent);
    // The halves meet at the centre (415, 121) in every case.
    EXPECT_EQ (ends[1], juce::Point<float> (415.0f, 121.0f));
    EXPECT_EQ (kinds[2] == juce::Path::Iterator::quadraticTo, c.rightBent);
    EXPECT_EQ (ends[2], juce::Point<float> (487.0f, c.rightEndY));
}

// Modes 0, 1 and 2 are cut, boost and tilt, as the case names show. A positive tilt moves the left
// end up and the right end down, 20 pixels per 12 of tilt, so -6 moves each end 10. Cut bends only
// the half that goes down, boost only the half that goes up, and tilt bends both.
INSTANTIATE_TEST_SUITE_P (Cases, TiltCurve, ::testing::Values (
    CurveCase { "FlatInCut", 0.0f, 0, 121.0f, false, 121.0f, false },
    CurveCase { "FlatInTilt", 0.0f, 2, 121.0f, false, 121.0f, false },
    CurveCase { "UpInCut", 12.0f, 0, 121.0f, false, 141.0f, true },
    CurveCase { "UpInBoost", 12.0f, 1, 101.0f, true, 121.0f, false },
    CurveCase { "UpInTilt", 12.0f, 2, 101.0f, true, 141.0f, true },
    CurveCase { "DownInCut", -12.0f, 0, 141.0f, true, 121.0f, false },
    CurveCase { "DownInBoost", -12.0f, 1, 121.0f, false, 101.0f, true },
    CurveCase { "HalfDownInTilt", -6.0f, 2, 131.0f, true, 111.0f, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (TiltCurveControlPoint, SlopeMovesItFromTheOuterEndTowardTheCentre)
{
    // The control x moves linearly from the left end (349) at slope 0 to the centre (415) at slope
    // 100. At slope 50 that gives 349 + 0.5 × 66 = 382.
    for (const auto& [slope, controlX] : { std::pair<float, float> { 0.0f, 349.0f }, { 50.0f, 382.0f }, { 100.0f, 415.0f } })
    {
        const auto curve = VorleAudioProcessorEditor::makeCurve (12.0f, slope, 2, 415);
        juce::Path::Iterator it (curve);
        it.next();
        // The first element is skipped. The second is the left half's quadratic, and its x1,y1 are
        // the control point.
        it.next();
        EXPECT_FLOAT_EQ (it.x1, controlX) << slope;
        // The control point sits at the left end's height: 101 for a tilt of 12 in tilt mode.
        EXPECT_FLOAT_EQ (it.y1, 101.0f) << slope;
    }
}

TEST (MidSideBars, HeightsFollowTheBalanceTiltTruncated)
{
    // Full height is 47. A positive tilt shortens the side bar and a negative one the mid bar,
    // each reaching 0 at ±3. Results are truncated, e.g. tilt 1 gives 47 × (1 − 1/3) = 31.3, so
    // 31, and tilt 1.5 gives 23.5, so 23.
    const struct { float tilt; int mid; int side; } cases[] = {
        { 0.0f, 47, 47 }, { 3.0f, 47, 0 }, { -3.0f, 0, 47 }, { -1.5f, 23, 47 }, { 1.5f, 47, 23 }, { 1.0f, 47, 31 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VorleAudioProcessorEditor::getBarHeights (c.tilt), std::make_pair (c.mid, c.side)) << c.tilt;
}

TEST_F (EditorTest, ComboBoxMenusOpenInsideTheEditorAndScaleWithIt)
{
    auto& e = open();
    juce::Component window;
    window.addAndMakeVisible (e);

    juce::Label label;
    auto& lookAndFeel = e.getLookAndFeel();
    EXPECT_EQ (lookAndFeel.getOptionsForComboBoxPopupMenu (e.topBar.presetBox, label).getParentComponent(), &e);
    // Menus from the editor's combo boxes get the editor as parent, so they are drawn at its
    // scale.
    EXPECT_EQ (lookAndFeel.getOptionsForComboBoxPopupMenu (e.settingsModal.getScaleBox(), label).getParentComponent(), &e);

    // Another kind of plug-in editor is no parent for them: the menu goes to the top level.
    struct PlainEditor : juce::AudioProcessorEditor
    {
        explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
    };

    juce::Component otherWindow;
    PlainEditor plain (*processor);
    juce::ComboBox box;
    otherWindow.addAndMakeVisible (plain);
    plain.addAndMakeVisible (box);
    // Outside a Kestrune editor the same look-and-feel parents the menu to the top-level
    // component.
    EXPECT_EQ (lookAndFeel.getOptionsForComboBoxPopupMenu (box, label).getParentComponent(), &otherWindow);

    plain.removeChildComponent (&box);
    otherWindow.removeChildComponent (&plain);
    // Children are detached before the locals that hold them are destroyed.
    window.removeChildComponent (&e);
}

//==============================================================================
// The arrow keys go to the knob the user last clicked or tabbed to, and to no
// control after a click on one that takes no keys; clicks and keys come through
// the editor's window as the user's do.
struct EditorKeysOnScreen : EditorTest
{
    struct Knob
    {
        const char* parameterID;
        juce::Point<float> centre;
    };

    // Centres in editor coordinates, 30 right of and 33 below each 60×95 slider's top-left corner,
    // e.g. frequency at (38, 104) gives (68, 137).
    static constexpr Knob knobs[] { { "frequency", { 68.0f, 137.0f } }, { "slope", { 155.0f, 137.0f } },
                                    { "tiltgain", { 242.0f, 137.0f } }, { "mastergain", { 596.0f, 137.0f } },
                                    { "midsidetilt", { 596.0f, 251.0f } } };

    // A snapshot of every parameter's normalised value, keyed by ID; parameters without an ID are
    // left out.
    std::map<juce::String, float> values() const
    {
        std::map<juce::String, float> result;

        for (auto* parameter : processor->getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
                result[withId->paramID] = parameter->getValue();

        return result;
    }

    /** The parameters whose values differ between the two snapshots. */
    static juce::StringArray moved (const std::map<juce::String, float>& before, const std::map<juce::String, float>& after)
    {
        juce::StringArray ids;

        for (const auto& [id, value] : after)
            if (before.at (id) != value)
                ids.add (id);

        return ids;
    }

    // Sent through the peer, so the key takes the route a user's key press takes to the focused
    // component.
    static void pressUp (OnScreen& window) { window.getPeer().handleKeyPress (juce::KeyPress (juce::KeyPress::upKey)); }
};

TEST_F (EditorKeysOnScreen, UpMovesOnlyTheKnobLastClickedOrTabbedTo)
{
    auto& e = open();
    OnScreen window (e);

    for (const auto& knob : knobs)
    {
        window.click (knob.centre);
        const auto before = values();
        pressUp (window);
        EXPECT_EQ (moved (before, values()), juce::StringArray (knob.parameterID)) << knob.parameterID;
        // Up must move exactly the clicked knob's parameter, and raise it.
        EXPECT_GT (values()[knob.parameterID], before.at (knob.parameterID)) << knob.parameterID;
    }

    // Places that take no keys: a caption, a mode button, the drawing between the panels.
    for (const auto place : { juce::Point<float> (51.0f, 247.0f), juce::Point<float> (128.0f, 247.0f),
                              juce::Point<float> (415.0f, 150.0f) })
    {
        // Slope is clicked first, so a key that stays with a knob after a click elsewhere shows up
        // as a moved "slope".
        window.click (knobs[1].centre);
        window.click (place);
        const auto before = values();
        pressUp (window);
        // On failure, the IDs that moved are listed.
        EXPECT_TRUE (moved (before, values()).isEmpty()) << place.toString() << ": " << moved (before, values()).joinIntoString (" ");
    }

    // Tab goes on from Slope to Tilt, the next knob along.
    window.click (knobs[1].centre);
    // Tab moves focus on from Slope, so Up must then move only tiltgain.
    window.getPeer().handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    const auto before = values();
    pressUp (window);
    EXPECT_EQ (moved (before, values()), juce::StringArray ("tiltgain"));
}

// A host that embeds the editor's window takes the focus on every click and gives
// it back only after the editor has handled the click. As in the plug-in
// wrappers, the window's own component holds the editor.
TEST_F (EditorKeysOnScreen, KeysFollowTheClickWhenTheWindowRegainsTheFocusAfterIt)
{
    auto& e = open();
    juce::Component wrapper;
    wrapper.setSize (e.getWidth(), e.getHeight());
    wrapper.addAndMakeVisible (e);
    OnScreen window (wrapper);
    auto& peer = window.getPeer();

    const auto clickInHost = [&] (juce::Point<float> position)
    {
        peer.handleFocusLoss();
        window.click (position);
        // The focus loss before the click and the gain after it copy the embedding host's order.
        peer.handleFocusGain();
    };

    struct Step
    {
        juce::Point<float> place;
        juce::StringArray moves;
    };

    // Tilt, Slope, Output, Tilt again, then a place that takes no keys.
    for (const auto& step : { Step { knobs[2].centre, { "tiltgain" } }, Step { knobs[1].centre, { "slope" } },
                              Step { knobs[3].centre, { "mastergain" } }, Step { knobs[2].centre, { "tiltgain" } },
                              Step { { 30.0f, 200.0f }, {} } })
    {
        clickInHost (step.place);
        const auto before = values();
        pressUp (window);
        EXPECT_EQ (moved (before, values()), step.moves) << step.place.toString();
    }

    // The value boxes of Freq and Output take what is typed.
    for (const auto& [box, typed, parameterID, value] : { std::tuple (juce::Point<float> (68.0f, 191.0f), "2500", "frequency", 2500.0f),
                                                          std::tuple (juce::Point<float> (596.0f, 191.0f), "1,5", "mastergain", 1.5f) })
    {
        clickInHost (box);

        for (const auto character : juce::String (typed))
            peer.handleKeyPress (juce::KeyPress (character, {}, character));

        peer.handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

        // The box hands its text on through a message.
        const auto& parameter = *processor->parameters.getRawParameterValue (parameterID);
        // Polls the message loop until the parameter is within 0.01 of the typed value.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return std::abs (parameter.load() - value) < 0.01f; }))
            << typed << " gave " << parameter.load();
    }
}

struct KnobWithKeysOnScreen : EditorKeysOnScreen, ::testing::WithParamInterface<const char*> {};

TEST_P (KnobWithKeysOnScreen, ShowsItInItsRing)
{
    writeSettings (settingsWith ("theme", GetParam()));
    auto& e = open();
    OnScreen window (e);
    window.click (knobs[1].centre);

    const auto image = renderComponent (e);
    saveTestImage (image);

    // The top of the ring's border, on the clicked knob and on its neighbour.
    const auto primary = e.findColour (KestruneLookAndFeel::primaryColourId);
    const auto border = e.findColour (KestruneLookAndFeel::elementBorderColourId);
    // If a theme gave both colours the same value, the pixel checks could not tell the knobs
    // apart.
    ASSERT_NE (primary, border);
    // y 116 is 21 pixels above the centres at y 137, on the top of each knob's ring; (155, 116)
    // belongs to Slope and (242, 116) to Tilt. Colours must match within a tolerance of 2.
    EXPECT_PRED3 (isNear, pixelAt (image, 155, 116), primary, 2);
    EXPECT_PRED3 (isNear, pixelAt (image, 242, 116), border, 2);

    // The knob that had the keys shows it no more once another has them.
    window.click (knobs[2].centre);
    const auto next = renderComponent (e);
    saveTestImage (next, "next");
    // Once Tilt is clicked, Slope's ring goes back to the border colour and Tilt's shows the
    // primary colour.
    EXPECT_PRED3 (isNear, pixelAt (next, 155, 116), border, 2);
    EXPECT_PRED3 (isNear, pixelAt (next, 242, 116), primary, 2);
}

// Each theme is run, since the ring colours come from the theme.
INSTANTIATE_TEST_SUITE_P (Themes, KnobWithKeysOnScreen, ::testing::Values ("Default", "Light", "Neon"));
