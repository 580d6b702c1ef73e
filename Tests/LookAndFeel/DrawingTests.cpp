/*
 * Checks KestruneLookAndFeel's fonts, the lifetime of its shared instance and its drawing methods.
 * The tests either call those methods directly or render real JUCE components, then compare
 * metrics and pixels with exact theme colours. Most tests use SharedLookAndFeelTest, which makes
 * the shared look-and-feel JUCE's default in the Default theme, so colour(id) returns the colours
 * the drawing code reads. Images are first filled with magenta or a known background, so any pixel
 * the code leaves untouched can be detected. Sample points sit inside drawn parts, away from
 * anti-aliased edges, so exact equality holds.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "LookAndFeelTestSupport.h"

#include "VorleAudioProcessor.h"
#include "kestrune_module/Binary/ResourceIndex.h"

using namespace kestrune;
using namespace kestrune::test;

namespace
{
    using LF = KestruneLookAndFeel;

    // The true argument clears the image, and filling it then makes every pixel the code under
    // test leaves alone read back as the fill colour.
    juce::Image blankImage (int width, int height, juce::Colour fill)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics (image).fillAll (fill);
        return image;
    }
}

//==============================================================================
TEST (PluginFont, IsTheNamedTypefaceAtOnePointSixTimesTheHeight)
{
    // The returned height is 1.6 times the request: 10 gives 16, and 6 gives 9.6.
    const auto font = LF::getPluginFont (10.0f);
    EXPECT_EQ (font.getTypefaceName(), "DazFont");
    EXPECT_EQ (font.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (font.getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), -0.027f);
    EXPECT_FLOAT_EQ (LF::getPluginFont (6.0f).getHeight(), 9.6f);
}

TEST_F (SharedLookAndFeelTest, ControlsUseTheirFixedFontSizes)
{
    juce::TextButton button;
    juce::ComboBox box;

    // Button and popup menu fonts are 16 high, the same as getPluginFont(10), and the combo font
    // is 9.6 high, the same as getPluginFont(6). The button height of 40 passed in does not change
    // the result.
    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 40).getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 9.6f);

    struct LabelCase
    {
        float fontHeight, expected;
    };

    // This table pins how label heights map: 15, 14 and 10 all give 16, while 20 gives 32 (1.6 ×
    // 20) and 14.5 gives 23.2 (1.6 × 14.5). Every result uses the plugin typeface.
    for (const auto& c : { LabelCase { 15.0f, 16.0f }, LabelCase { 14.0f, 16.0f }, LabelCase { 20.0f, 32.0f },
                           LabelCase { 10.0f, 16.0f }, LabelCase { 14.5f, 23.2f } })
    {
        juce::Label label;
        label.setFont (juce::Font (c.fontHeight));
        const auto font = lookAndFeel.getLabelFont (label);
        EXPECT_FLOAT_EQ (font.getHeight(), c.expected) << c.fontHeight;
        EXPECT_EQ (font.getTypefaceName(), "DazFont");
    }
}

TEST_F (SharedLookAndFeelTest, EveryFontRequestRendersInTheEmbeddedTypeface)
{
    // Loads the embedded font straight from binary data to get its name and style, which each font
    // below must resolve to.
    const auto embedded = juce::Typeface::createSystemTypefaceFor (ResourceIndex::NunitoSemiBold_ttf,
                                                                   (size_t) ResourceIndex::NunitoSemiBold_ttfSize);
    ASSERT_NE (embedded, nullptr);
    EXPECT_EQ (embedded->getName(), "Nunito");

    // The set covers a plugin font, a default font, a named bold family and a family that does not
    // exist. getTypefacePtr goes through JUCE's default look-and-feel, which the fixture has made
    // this one, so all four must come back as the embedded typeface.
    for (const auto& font : { LF::getPluginFont (10.0f), juce::Font (12.0f),
                              juce::Font ("DejaVu Serif", 20.0f, juce::Font::bold), juce::Font ("No Such Family", 9.0f, 0) })
    {
        const auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), embedded->getName()) << font.getTypefaceName();
        EXPECT_EQ (typeface->getStyle(), embedded->getStyle()) << font.getTypefaceName();
    }

    // Each call builds a new typeface object.
    EXPECT_NE (lookAndFeel.getTypefaceForFont ({}), lookAndFeel.getTypefaceForFont ({}));
}

// This test uses no fixture because it counts holders itself and needs to start from none.
TEST (SharedLookAndFeel, IsJucesDefaultWhileAnyHolderLives)
{
    // This is a precondition: a holder left alive by another test would throw off every count
    // below.
    ASSERT_EQ (SharedKestruneLookAndFeel::getNumHolders(), 0);

    {
        SharedKestruneLookAndFeel first;
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first.get());

        {
            // A second holder shares the same instance and raises the count to 2.
            SharedKestruneLookAndFeel second;
            EXPECT_EQ (&second.get(), &first.get());
            EXPECT_EQ (SharedKestruneLookAndFeel::getNumHolders(), 2);
        }

        // Dropping the inner holder leaves the look-and-feel as the default while the first holder
        // lives.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first.get());
    }

    EXPECT_EQ (SharedKestruneLookAndFeel::getNumHolders(), 0);
    // Once the last holder is gone, JUCE's default is no longer a KestruneLookAndFeel.
    EXPECT_EQ (dynamic_cast<KestruneLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST (LookAndFeelConstruction, StartsWithTheSmallerCornerAndNoTheme)
{
    // This subclass exposes the protected cornerSize so its starting value of 2.5 can be read
    // before any theme is set.
    struct Corner : KestruneLookAndFeel
    {
        float corner() const { return cornerSize; }
    };

    Corner lookAndFeel;
    EXPECT_FLOAT_EQ (lookAndFeel.corner(), 2.5f);
    EXPECT_FALSE (lookAndFeel.isColourSpecified (LF::primaryColourId));
}

//==============================================================================
TEST_F (SharedLookAndFeelTest, ElementBoxesFollowStateInTheComponentsColours)
{
    juce::TextButton button;
    button.setSize (100, 30);

    struct Case
    {
        const char* what;
        bool enabled, toggled, highlighted;
        juce::Colour fill, border;
    };

    const auto element = colour (LF::elementColourId);
    const auto border = colour (LF::elementBorderColourId);

    // The fill is element or primary depending on the toggled state, brightened by 0.1 when
    // highlighted. When disabled, toggled and highlighted are ignored and both fill and border
    // take fixed colours rather than theme ids.
    const Case cases[] = {
        { "normal",              true,  false, false, element,                          border },
        { "toggled",             true,  true,  false, colour (LF::primaryColourId),     border },
        { "highlighted",         true,  false, true,  element.brighter (0.1f),          border },
        { "toggled highlighted", true,  true,  true,  colour (LF::primaryColourId).brighter (0.1f), border },
        { "disabled",            false, true,  true,  juce::Colour (0xff282c30),        juce::Colour (0xff23272b) },
    };

    for (const auto& c : cases)
    {
        // The magenta background is what makes the rounded corner at (0, 0) detectable.
        auto image = blankImage (100, 30, juce::Colours::magenta);
        juce::Graphics g (image);
        lookAndFeel.drawElementBackground (g, button, { 0, 0, 100, 30 }, c.enabled, c.toggled, c.highlighted);

        // The checks sample the centre for the fill, and the middle of the left edge and the
        // bottom row for the one-pixel border.
        EXPECT_EQ (image.getPixelAt (50, 15), c.fill) << c.what;
        EXPECT_EQ (image.getPixelAt (0, 15), c.border) << c.what;
        EXPECT_EQ (image.getPixelAt (50, 29), c.border) << c.what;
        // The rounded corner leaves the background showing.
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::magenta) << c.what;
    }

    // The hover lightening is exact: 255 - (255 - c) * 0.9090909, truncated.
    EXPECT_EQ (element.brighter (0.1f), juce::Colour (0x41, 0x45, 0x49));

    // A colour set on the component wins over the theme.
    button.setColour (LF::elementColourId, juce::Colours::orange);
    // This image is drawn enabled, not toggled and not highlighted, so only the override on the
    // button can change the fill.
    auto image = blankImage (100, 30, juce::Colours::magenta);
    juce::Graphics g (image);
    lookAndFeel.drawElementBackground (g, button, { 0, 0, 100, 30 }, true, false, false);
    EXPECT_EQ (image.getPixelAt (50, 15), juce::Colours::orange);
}

// The button sits in a parent so that disabling the parent disables it. The text is searched for
// in a central region rather than at exact glyph pixels.
TEST_F (SharedLookAndFeelTest, ButtonsDrawTheirBoxFromTheirStateAndTextInTheStateColour)
{
    juce::Component parent;
    juce::TextButton button ("HHHH");
    parent.setSize (120, 40);
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 120, 40);

    auto image = renderComponent (button);
    // (5, 20) lies in the box, left of the text.
    EXPECT_EQ (image.getPixelAt (5, 20), colour (LF::elementColourId));
    EXPECT_TRUE (containsColour (image, { 20, 5, 80, 30 }, colour (LF::textColourId)));

    button.setToggleState (true, juce::dontSendNotification);
    image = renderComponent (button);
    EXPECT_EQ (image.getPixelAt (5, 20), colour (LF::primaryColourId));
    EXPECT_TRUE (containsColour (image, { 20, 5, 80, 30 }, colour (LF::highlightedTextColourId)));

    // Disabled through the parent: the disabled box and text.
    parent.setEnabled (false);
    image = renderComponent (button);
    EXPECT_EQ (image.getPixelAt (5, 20), juce::Colour (0xff282c30));
    EXPECT_TRUE (containsColour (image, { 20, 5, 80, 30 }, colour (LF::disabledTextColourId)));
    // The toggle state stays true here, yet the disabled look replaces the toggled text colour.
    EXPECT_FALSE (containsColour (image, { 20, 5, 80, 30 }, colour (LF::highlightedTextColourId)));
}

TEST_F (SharedLookAndFeelTest, IconButtonsGetTheirImagesInTheThemeColours)
{
    juce::DrawableButton button ("cog", juce::DrawableButton::ImageFitted);
    button.setSize (40, 40);
    // The true flag makes clicking toggle the button. The button takes no keyboard focus and its
    // image is inset 6 pixels.
    lookAndFeel.setupIconButton (button, ResourceIndex::cog_svg, ResourceIndex::cog_svgSize, "Settings", true);

    EXPECT_EQ (button.getTooltip(), "Settings");
    EXPECT_TRUE (button.getClickingTogglesState());
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_EQ (button.getEdgeIndent(), 6);

    auto image = renderComponent (button);
    EXPECT_TRUE (containsColour (image, image.getBounds(), colour (LF::textColourId)));
    // (1, 20) lies inside the 6-pixel edge indent, so it shows the element box rather than the
    // icon.
    EXPECT_EQ (image.getPixelAt (1, 20), colour (LF::elementColourId));

    button.setToggleState (true, juce::dontSendNotification);
    image = renderComponent (button);
    EXPECT_TRUE (containsColour (image, image.getBounds(), colour (LF::highlightedTextColourId)));
    // When toggled, the icon is drawn in the highlighted text colour instead of the normal text
    // colour.
    EXPECT_FALSE (containsColour (image, image.getBounds(), colour (LF::textColourId)));

    button.setEnabled (false);
    image = renderComponent (button);
    // When disabled, the icon is drawn in the panel colour.
    EXPECT_TRUE (containsColour (image, image.getBounds(), colour (LF::panelColourId)));

    // Calling setup again replaces the earlier settings: an empty tooltip and false clear both.
    lookAndFeel.setupIconButton (button, ResourceIndex::cog_svg, ResourceIndex::cog_svgSize, {}, false);
    EXPECT_TRUE (button.getTooltip().isEmpty());
    EXPECT_FALSE (button.getClickingTogglesState());
}

//==============================================================================
TEST_F (SharedLookAndFeelTest, PopupMenuItemsAskForTheirFontSizes)
{
    struct Case
    {
        const char* what;
        bool separator;
        int standardHeight;
        int expectedHeight;
        float fontHeight;
    };

    // A separator is 15 high and 50 wide. With no standard height an item is 22 high with a
    // 16-high font. With a standard height the item takes that height, and in these cases the font
    // is the smaller of 16 and height / 1.3: 20 gives about 15.4, and 30 gives 16.
    const Case cases[] = {
        { "separator",                 true,  0,  15, 0.0f },
        { "no standard height",        false, 0,  22, 16.0f },
        { "a short standard height",   false, 20, 20, 20.0f / 1.3f },
        { "a tall standard height",    false, 30, 30, 16.0f },
    };

    for (const auto& c : cases)
    {
        int width = 0, height = 0;
        lookAndFeel.getIdealPopupMenuItemSize ("Massive", c.separator, c.standardHeight, width, height);
        EXPECT_EQ (height, c.expectedHeight) << c.what;

        if (c.separator)
        {
            EXPECT_EQ (width, 50);
            continue;
        }

        auto font = lookAndFeel.getPopupMenuFont();
        font.setHeight (c.fontHeight);
        // Width is the ceiling of the text width plus twice the item height, so a 22-high item
        // adds 44.
        EXPECT_EQ (width, (int) std::ceil (font.getStringWidthFloat ("Massive")) + 2 * c.expectedHeight) << c.what;
    }

    EXPECT_EQ (lookAndFeel.getPopupMenuBorderSize(), 5);
}

TEST_F (SharedLookAndFeelTest, PopupMenuItemsDrawTheirStateWithoutTicksShortcutsOrIcons)
{
    const auto background = colour (juce::PopupMenu::backgroundColourId);
    const auto text = colour (LF::textColourId);
    const juce::Rectangle<int> area (0, 0, 200, 24);

    // Each image is drawn with a "Ctrl+S" shortcut, no icon and a red tick colour, so the checks
    // can look for text pixels where a tick or shortcut would go.
    const auto draw = [&] (bool separator, bool active, bool highlighted, bool ticked, bool subMenu)
    {
        auto image = blankImage (200, 24, background);
        juce::Graphics g (image);
        const auto tickColour = juce::Colours::red;
        lookAndFeel.drawPopupMenuItem (g, area, separator, active, highlighted, ticked, subMenu, "HHHH", "Ctrl+S",
                                       nullptr, &tickColour);
        return image;
    };

    // Highlighted: the background colour and the highlighted text.
    auto image = draw (false, true, true, false, false);
    // A highlighted item fills with the look-and-feel's background colour, not the popup menu's
    // background colour.
    EXPECT_EQ (image.getPixelAt (2, 2), colour (LF::backgroundColourId));
    EXPECT_TRUE (containsColour (image, { 12, 0, 60, 24 }, colour (LF::highlightedTextColourId)));

    // Ticked: no tick mark left of the text, no shortcut at the right.
    image = draw (false, true, false, true, false);
    // Columns 0..12 are where a tick would sit, and the right half is where the shortcut would
    // sit.
    EXPECT_FALSE (containsColour (image, { 0, 0, 12, 24 }, text));
    EXPECT_FALSE (containsColour (image, { 100, 0, 100, 24 }, text));
    EXPECT_TRUE (containsColour (image, { 12, 0, 60, 24 }, text));

    // Inactive, even when hovered: darker text and no highlight.
    image = draw (false, false, true, false, false);
    EXPECT_EQ (image.getPixelAt (2, 2), background);
    // Inactive text is the text colour darkened by 0.7, and the exact value is pinned below.
    EXPECT_TRUE (containsColour (image, { 12, 0, 60, 24 }, text.darker (0.7f)));
    EXPECT_FALSE (containsColour (image, { 12, 0, 60, 24 }, text));
    EXPECT_EQ (text.darker (0.7f), juce::Colour (0x53, 0x53, 0x53));

    // A sub-menu arrow at the right end in the text colour.
    image = draw (false, true, false, false, true);
    // x 185 falls on the arrow, and x 190 lies past its tip.
    EXPECT_EQ (image.getPixelAt (185, 11), text);
    EXPECT_EQ (image.getPixelAt (190, 11), background);

    // A separator: one faint line across, five pixels in from each end.
    image = draw (true, true, false, false, false);
    // The line is the text colour at alpha 76 over the background, allowed 1 step of blending
    // error. It runs from x 5 to 194 on row 12 only.
    const auto line = background.overlaidWith (text.withAlpha ((juce::uint8) 76));
    EXPECT_LE (channelDistance (image.getPixelAt (5, 12), line), 1);
    EXPECT_LE (channelDistance (image.getPixelAt (194, 12), line), 1);
    EXPECT_EQ (image.getPixelAt (4, 12), background);
    EXPECT_EQ (image.getPixelAt (195, 12), background);
    EXPECT_EQ (image.getPixelAt (100, 11), background);
    EXPECT_EQ (image.getPixelAt (100, 13), background);
}

TEST_F (SharedLookAndFeelTest, PopupMenuBackgroundHasNoBorder)
{
    // The magenta prefill shows that the fill reaches all corners, with no border or rounding.
    auto image = blankImage (50, 50, juce::Colours::magenta);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuBackground (g, 50, 50);

    for (const auto& point : { juce::Point<int> (0, 0), juce::Point<int> (25, 25), juce::Point<int> (49, 49) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y), colour (juce::PopupMenu::backgroundColourId));
}

//==============================================================================
TEST_F (SharedLookAndFeelTest, ComboBoxesAlwaysDrawAnEnabledBoxWithTheArrowAtTheRight)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 150, 20);
    box.addItem ("Normal", 1);
    box.setSelectedId (1, juce::dontSendNotification);

    // Enabled and disabled look the same here. The checks sample the fill at (3, 10), the border
    // at (0, 10), an arrow pixel at (137, 9) and the fill right of the arrow at (141, 10).
    for (const auto enabled : { true, false })
    {
        box.setEnabled (enabled);
        const auto image = renderComponent (box);
        EXPECT_EQ (image.getPixelAt (3, 10), colour (LF::elementColourId)) << enabled;
        EXPECT_EQ (image.getPixelAt (0, 10), colour (LF::elementBorderColourId)) << enabled;
        EXPECT_EQ (image.getPixelAt (137, 9), colour (LF::textColourId)) << enabled;
        EXPECT_EQ (image.getPixelAt (141, 10), colour (LF::elementColourId)) << enabled;
    }

    // The combo's first child is its text label.
    const auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // The label is inset 6 from the left, is 138 of the 150 pixels wide, takes the full height and
    // uses the 9.6-high combo font.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (6, 0, 138, 20));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 9.6f);
}

TEST_F (SharedLookAndFeelTest, ComboBoxMenusOpenInsideThePluginEditor)
{
    // A bare editor built on a real processor gives the menu options an editor ancestor to find.
    struct Editor : juce::AudioProcessorEditor
    {
        explicit Editor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
    };

    VorleAudioProcessor processor;
    juce::Component holder, row;
    juce::ComboBox box;
    juce::Label label;
    box.setSize (150, 20);
    label.setSize (138, 17);
    row.addAndMakeVisible (box);
    holder.addAndMakeVisible (row);

    // Minimum width follows the box (150) and item height follows the label (17). With nothing
    // selected, item 0 must be visible. Without an editor, the parent is the topmost ancestor,
    // holder.
    auto options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getMinimumWidth(), 150);
    EXPECT_EQ (options.getMaximumNumColumns(), 4);
    EXPECT_EQ (options.getStandardItemHeight(), 17);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 0);
    EXPECT_EQ (options.getParentComponent(), &holder);

    {
        Editor editor (processor);
        editor.addAndMakeVisible (holder);
        // Once the hierarchy is inside an editor, the editor becomes the menu's parent.
        options = lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getParentComponent(), &editor);
        editor.removeChildComponent (&holder);
    }
}

//==============================================================================
TEST_F (SharedLookAndFeelTest, LabelsFillTheirBackgroundAndDrawNoOutline)
{
    juce::Component parent;
    juce::Label label ("caption", "HHHH");
    parent.setSize (100, 30);
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 100, 30);
    // The navy background is expected to fill the label, and the red outline must never appear.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::navy);
    label.setColour (juce::Label::outlineColourId, juce::Colours::red);

    auto image = renderComponent (label);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::navy);
    EXPECT_EQ (image.getPixelAt (99, 29), juce::Colours::navy);
    EXPECT_TRUE (containsColour (image, image.getBounds(), colour (LF::textColourId)));
    EXPECT_FALSE (containsColour (image, image.getBounds(), juce::Colours::red));
    // A zero border lets the text use the whole label.
    EXPECT_EQ (lookAndFeel.getLabelBorderSize (label), juce::BorderSize<int> (0));

    // Disabling the parent switches the text to the disabled text colour.
    parent.setEnabled (false);
    image = renderComponent (label);
    EXPECT_TRUE (containsColour (image, image.getBounds(), colour (LF::disabledTextColourId)));
    EXPECT_FALSE (containsColour (image, image.getBounds(), colour (LF::textColourId)));
}

TEST_F (SharedLookAndFeelTest, TextEditorsOutlineInOnePixelExceptInAlertWindowsOrWhenDisabled)
{
    juce::TextEditor editor;
    editor.setSize (120, 24);
    // The red outline must sit in column 0 only, with the element fill from column 1.
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::red);

    auto image = renderComponent (editor);
    EXPECT_EQ (image.getPixelAt (0, 12), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (1, 12), colour (LF::elementColourId));

    editor.setEnabled (false);
    image = renderComponent (editor);
    EXPECT_NE (image.getPixelAt (0, 12), juce::Colours::red);

    // A text editor inside an AlertWindow must not draw the outline at the middle of its left edge
    // or its top edge.
    juce::AlertWindow alert ("Title", "Message", juce::MessageBoxIconType::NoIcon);
    alert.addTextEditor ("name", "text");
    auto* inAlert = alert.getTextEditor ("name");
    ASSERT_NE (inAlert, nullptr);
    inAlert->setColour (juce::TextEditor::outlineColourId, juce::Colours::red);
    image = renderComponent (*inAlert);
    EXPECT_NE (image.getPixelAt (0, image.getHeight() / 2), juce::Colours::red);
    EXPECT_NE (image.getPixelAt (image.getWidth() / 2, 0), juce::Colours::red);
}

TEST_F (SharedLookAndFeelTest, ScrollbarsDrawARoundedTrackAndThumbWhateverTheMouse)
{
    // A 12-wide vertical bar shows a thumb over the top quarter. (6, 10) is the thumb, (6, 80) is
    // the track, and column 0 stays transparent because the track is narrower than the bar.
    juce::ScrollBar bar (true);
    bar.setBounds (0, 0, 12, 100);
    bar.setRangeLimits (0.0, 100.0);
    bar.setCurrentRange (0.0, 25.0);

    auto image = renderComponent (bar);
    EXPECT_EQ (image.getPixelAt (6, 80), colour (LF::elementBorderColourId));
    EXPECT_EQ (image.getPixelAt (6, 10), colour (LF::primaryColourId));
    EXPECT_EQ (image.getPixelAt (0, 80).getAlpha(), 0);

    auto drawn = blankImage (100, 12, juce::Colours::magenta);
    juce::Graphics g (drawn);
    // This draws directly with the mouse both over and down: the thumb starts at 50 and is 30
    // long, so (65, 6) is still plain primary. Row 0 stays magenta.
    lookAndFeel.drawScrollbar (g, bar, 0, 0, 100, 12, false, 50, 30, true, true);
    EXPECT_EQ (drawn.getPixelAt (20, 6), colour (LF::elementBorderColourId));
    EXPECT_EQ (drawn.getPixelAt (65, 6), colour (LF::primaryColourId));
    EXPECT_EQ (drawn.getPixelAt (65, 0), juce::Colours::magenta);
}

TEST_F (SharedLookAndFeelTest, ResizersDrawATriangleAndFramesAOnePixelBorder)
{
    // The triangle fills the bottom-right corner, white under the mouse and the text colour
    // otherwise, and leaves the top-left corner untouched.
    for (const auto over : { false, true })
    {
        auto image = blankImage (20, 20, juce::Colours::magenta);
        juce::Graphics g (image);
        lookAndFeel.drawCornerResizer (g, 20, 20, over, false);
        EXPECT_EQ (image.getPixelAt (17, 17), over ? juce::Colours::white : colour (LF::textColourId)) << over;
        EXPECT_EQ (image.getPixelAt (3, 3), juce::Colours::magenta) << over;
    }

    auto image = blankImage (40, 30, juce::Colours::magenta);
    juce::Graphics g (image);
    // The frame is drawn one pixel wide even though the border asks for 5, so column 1 stays
    // magenta.
    lookAndFeel.drawResizableFrame (g, 40, 30, juce::BorderSize<int> (5));
    EXPECT_EQ (image.getPixelAt (0, 15), colour (LF::elementBorderColourId));
    EXPECT_EQ (image.getPixelAt (39, 29), colour (LF::elementBorderColourId));
    EXPECT_EQ (image.getPixelAt (1, 15), juce::Colours::magenta);
}
