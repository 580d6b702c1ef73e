#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/lookandfeel/VeskLibLookAndFeel.h"

namespace kestrune
{

/** The editor's one look-and-feel: flat rounded element boxes with a one-pixel
    border, the embedded Nunito SemiBold typeface for every text, and the colours
    of a built-in JSON theme.

    setTheme resolves the theme's colours into this class's ColourIds and copies
    them onto JUCE's widget ids, the widget library's ids and the toast ids, so
    every component drawn with it reads its colours with findColour. A theme
    lookup never fails outward: a missing or malformed entry logs one line and
    yields a conspicuous signal colour.

    The typeface answer only takes effect while this is JUCE's default
    look-and-feel (JUCE's typeface cache asks the default one): editors hold it
    through SharedKestruneLookAndFeel. Message thread only. */
class KestruneLookAndFeel : public juce::LookAndFeel_V4,
                            public vesk::VeskLibLookAndFeel
{
public:
    enum ColourIds
    {
        backgroundColourId            = 0x8000030,
        panelColourId                 = 0x8000031,
        elementColourId               = 0x8000040,
        elementBorderColourId         = 0x8000041,
        textColourId                  = 0x8000050,
        highlightedTextColourId       = 0x8000051,
        disabledTextColourId          = 0x8000052,
        pluginNameColourId            = 0x8000053,
        sliderKnobColourId            = 0x8000060,
        sliderRingColourId            = 0x8000061,
        sliderDotColourId             = 0x8000062,
        sliderTrackColourId           = 0x8000063,
        sliderTrackBackgroundColourId = 0x8000064,
        primaryColourId               = 0x8000016,
        secondaryColourId             = 0x8000017,
        tertiaryColourId              = 0x8000018,
        warningColourId               = 0x8000010,
        correlationInPhaseColourId    = 0x8000070,
        correlationOutOfPhaseColourId = 0x8000071,
        correlationMiddleColourId     = 0x8000072,
        flockPredatorColourId         = 0x8000080
    };

    KestruneLookAndFeel();
    ~KestruneLookAndFeel() override;

    //==============================================================================
    /** The font of every text: the embedded typeface at 1.6 times the height. */
    static juce::Font getPluginFont (float height);

    //==============================================================================
    /** Loads a built-in theme ("Default", "Light" or "Neon", exact case) and writes
        every colour id from it. Any other name leaves no theme: every colour is the
        missing-section signal. Does not repaint: the caller sends the change. */
    void setTheme (const juce::String& name);

    /** Resolves a dotted key such as "text.highlightedtext". */
    juce::Colour getThemeColour (const juce::String& key) const;

    /** Resolves one entry of the theme's "variables" section. */
    juce::Colour getThemeVariable (const juce::String& name) const;

    const juce::String& getThemeName() const noexcept { return themeName; }

    /** The three copying steps of setTheme, in that order. */
    void applyThemeColours();
    void applyJuceColours();
    void applyWidgetColours();

    //==============================================================================
    /** The shared element box of buttons and combo boxes. */
    void drawElementBackground (juce::Graphics& g, juce::Component& component, juce::Rectangle<float> bounds,
                                bool enabled, bool toggled, bool highlighted);

    /** Gives an icon button the SVG in the theme's text colours (highlighted text
        while on, panel colour while disabled). */
    void setupIconButton (juce::DrawableButton& button, const char* svgData, int svgSize,
                          const juce::String& tooltip, bool clickingTogglesState);

    /** One linear-slider thumb: which is -1 (lower of two), 0 (single) or 1 (upper). */
    void drawSliderThumb (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<float> r, int which);

    //==============================================================================
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label& label) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    void drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border) override;

protected:
    /** setTheme with the theme's text given: the built-in text of a name, or any
        other text for tests of broken themes. */
    void applyThemeText (const juce::String& name, const juce::String& text);

private:
    juce::Colour resolveThemeText (const juce::String& text) const;
    juce::Colour readKeyColour (const char* key, juce::Colour fallback) const;

    juce::Colour disabledElementColour { 0x00000000 };
    juce::Colour disabledElementBorderColour { 0x00000000 };
    juce::Colour whiteKeyColour { 0x00000000 };
    juce::Colour blackKeyColour { 0x00000000 };
    juce::DropShadow ringShadow;
    juce::DropShadow knobShadow { juce::Colour (0x3a000000), 6, { 0, 12 } };
    juce::DropShadow trackShadow { juce::Colour (0x3a000000), 1, { 0, 1 } };
    juce::String themeName;
    juce::var themeData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneLookAndFeel)
};

} // namespace kestrune
