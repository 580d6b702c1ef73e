#include "EditorTestSupport.h"

#include "kestrune_module/services/ToastManager.h"

using namespace kestrune;
using namespace kestrune::test;
using namespace editortest;

namespace
{
    juce::Colour themeColour (juce::Component& c, int id) { return c.findColour (id); }

    /** Colours match when no channel differs by more than a little antialiasing. */
    ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };

        if (diff (actual.getRed(), expected.getRed()) <= tolerance
            && diff (actual.getGreen(), expected.getGreen()) <= tolerance
            && diff (actual.getBlue(), expected.getBlue()) <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not "
                                             << expected.toDisplayString (true);
    }

    /** A colour as seen through a black overlay of that alpha. */
    juce::Colour dimmed (juce::Colour c, juce::uint32 overlay)
    {
        return c.overlaidWith (juce::Colour (overlay));
    }

    struct EditorPictures : EditorTest, ::testing::WithParamInterface<const char*> {};

    // A spot of plain background in the strip between the panels, clear of the drawing.
    const juce::Point<int> plainStripPoint { 415, 315 };

    /** Clicks a top-bar button and checks that its window shows its panel over the dimmed editor. */
    void expectWindowOverDimmedEditor (VorleAudioProcessorEditor& e, juce::Button& button, juce::Component& window)
    {
        sendMouseDown (button, { 12.0f, 10.0f });
        sendMouseUp (button, { 12.0f, 10.0f });
        ASSERT_TRUE (window.isVisible());

        const auto image = renderAndSave (e);
        const auto background = e.findColour (KestruneLookAndFeel::backgroundColourId);

        EXPECT_TRUE (near (pixelAt (image, plainStripPoint.x, plainStripPoint.y), dimmed (background, 0xbb000000)));
        EXPECT_TRUE (near (pixelAt (image, 190, 235), e.findColour (vesk::Panel::backgroundColourId)));
    }
}

TEST_P (EditorPictures, EachThemeDrawsTheWholeEditor)
{
    writeSettings (settingsWith ("theme", GetParam()));
    auto& e = open();
    const auto image = renderAndSave (e, GetParam());

    ASSERT_EQ (image.getWidth(), 670);
    ASSERT_EQ (image.getHeight(), 357);

    const auto background = themeColour (e, KestruneLookAndFeel::backgroundColourId);
    const auto text = themeColour (e, juce::Label::textColourId);
    const auto primary = themeColour (e, KestruneLookAndFeel::primaryColourId);

    // The strip between the panels: background, the flat curve over the base line,
    // the mid bar in the primary colour between two side bars in the text colour.
    EXPECT_TRUE (near (pixelAt (image, 415, 160), background));
    EXPECT_TRUE (near (pixelAt (image, 360, 121), primary));
    EXPECT_TRUE (near (pixelAt (image, 418, 250), primary));
    EXPECT_TRUE (near (pixelAt (image, 389, 250), text));
    EXPECT_TRUE (near (pixelAt (image, 447, 250), text));
}

INSTANTIATE_TEST_SUITE_P (Themes, EditorPictures, ::testing::Values ("Default", "Light", "Neon"));

TEST_F (EditorTest, TheSettingsWindowOpensOverTheDimmedEditor)
{
    auto& e = open();
    expectWindowOverDimmedEditor (e, e.topBar.settingsButton, e.settingsModal);
}

TEST_F (EditorTest, TheSaveWindowOpensOverTheDimmedEditor)
{
    auto& e = open();
    expectWindowOverDimmedEditor (e, e.topBar.saveButton, e.savePresetModal);
}

TEST_F (EditorTest, AToastShowsOverTheDimmedEditor)
{
    auto& e = open();
    processor->toastManager.showNotice ("Preset saved where you asked");

    const auto image = renderAndSave (e);
    const auto background = e.findColour (KestruneLookAndFeel::backgroundColourId);

    EXPECT_TRUE (near (pixelAt (image, plainStripPoint.x, plainStripPoint.y), dimmed (background, 0xcc000000)));
    EXPECT_TRUE (near (pixelAt (image, 400, 62), e.findColour (Toast::noticeColourId)));
}

TEST_F (EditorTest, AtTwiceTheScaleEverythingIsTwiceAsLarge)
{
    writeSettings (settingsWith ("scale", "2.0"));
    auto& e = open();

    EXPECT_EQ (e.getTransform(), juce::AffineTransform::scale (2.0f));
    EXPECT_EQ (e.getLocalArea (nullptr, e.getLocalBounds()).getWidth(), 335);   // a parent sees it twice as wide

    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f);
    saveTestImage (image);
    ASSERT_EQ (image.getWidth(), 1340);
    ASSERT_EQ (image.getHeight(), 714);

    EXPECT_TRUE (near (pixelAt (image, 2 * 418, 2 * 250), e.findColour (KestruneLookAndFeel::primaryColourId)));
    EXPECT_TRUE (near (pixelAt (image, 2 * 389, 2 * 250), e.findColour (juce::Label::textColourId)));
    EXPECT_TRUE (near (pixelAt (image, 2 * plainStripPoint.x, 2 * plainStripPoint.y),
                       e.findColour (KestruneLookAndFeel::backgroundColourId)));
}

TEST_F (EditorTest, AFullTiltBendsBothHalvesInTheDefaultMode)
{
    auto& e = open();
    setParameter (*processor, "tiltgain", 12.0f);
    setParameter (*processor, "slope", 100.0f);
    setParameter (*processor, "midsidetilt", -1.5f);

    const auto image = renderAndSave (e);
    const auto primary = e.findColour (KestruneLookAndFeel::primaryColourId);
    const auto text = e.findColour (juce::Label::textColourId);
    const auto background = e.findColour (KestruneLookAndFeel::backgroundColourId);

    // Slope 100 keeps each half flat at its outer level until near the centre.
    // A tilt to the right raises the low end, as the manual says.
    EXPECT_EQ (processor->parameters.getParameter ("tiltgain")->getCurrentValueAsText(), "100% R");
    EXPECT_TRUE (near (pixelAt (image, 352, 101), primary));
    EXPECT_TRUE (near (pixelAt (image, 484, 141), primary));

    // The mid bar is 23 pixels high (from y 252), the side bars 47 (from y 228).
    EXPECT_TRUE (near (pixelAt (image, 418, 253), primary));
    EXPECT_TRUE (near (pixelAt (image, 418, 250), background));
    EXPECT_TRUE (near (pixelAt (image, 389, 229), text));
}
