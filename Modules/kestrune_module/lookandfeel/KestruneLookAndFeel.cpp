/*
 * Turns a JSON colour theme into the look-and-feel's colour ids and uses them to draw the
 * product's buttons, combo boxes, popup menus, labels, scroll bars, text editor outlines, sliders
 * and resizer. applyThemeText parses the theme and reads each of the look-and-feel's own ids from
 * a dotted path under "colours", resolving "$name" through "variables". It then copies those ids
 * onto toast, JUCE and widget colour ids from fixed tables, reading them back with findColour, so
 * the own ids must be set first. The disabled element colours and the scale editor's key colours
 * are kept in members and used directly while drawing. The rotary knob is drawn at fixed
 * coordinates, and getSliderLayout places its value box at a fixed height under it.
 */
#include "KestruneLookAndFeel.h"

#include "InnerShadow.h"
#include "ThemeColour.h"

#include "kestrune_module/Binary/ResourceIndex.h"
#include "kestrune_module/editor/KestruneEditor.h"
#include "kestrune_module/services/Toast.h"
#include "kestrune_module/widgets/DropShadowList.h"
#include "widgets/analyser/SpectrumAnalyser.h"
#include "widgets/meters/CorrelationMeter.h"
#include "widgets/meters/GonioMeter.h"
#include "widgets/meters/LevelMeter.h"
#include "widgets/panels/TooltipPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune
{

namespace
{
    // Colour::brighter (0.1f) lightens each channel to 255 - (255 - c) / 1.1: hover.
    constexpr float hoverLightening = 0.1f;
    // 255 - (255 - c) / 1.15: the top of the knob's gradient.
    constexpr float knobTopLightening = 0.15f;
    // Each channel divided by 1.7: the text of inactive menu items.
    constexpr float inactiveDarkening = 0.7f;

    // Corner radius for element backgrounds; the constructor stores it in cornerSize.
    constexpr float elementCornerSize = 2.5f;
    // Corner radius of the linear slider track and of its fill and border.
    constexpr float trackCornerSize = 2.5f;
    // Corner radius of the scroll bar's track and thumb.
    constexpr float scrollbarCornerSize = 4.0f;

    // The rotary knob is drawn at a fixed place whatever its bounds.
    constexpr float knobCentreX = 30.0f;
    // (30, 33) is the centre of the 44-pixel ring at (8, 11) and of the 36-pixel knob at (12, 15):
    // 8 + 22 = 30 and 11 + 22 = 33.
    constexpr float knobCentreY = 33.0f;
    // The value arc runs 27 pixels from the centre, 5 pixels outside the ring's 22-pixel radius.
    constexpr float arcRadius = 27.0f;
    // The indicator dot's distance from the centre, which keeps it inside the knob's 18-pixel
    // radius.
    constexpr float dotDistance = 9.75f;
    // Diameter of a linear slider's thumb.
    constexpr float thumbSize = 17.0f;

    // Height of every slider's value box.
    constexpr int sliderTextBoxHeight = 15;
    // Top of the rotary knob's value box. The ring ends at y 55 and the 5-wide arc reaches about
    // 62.5 (33 + 27 + 2.5), so the box sits clear of both.
    constexpr int rotaryTextBoxY = 80;

    // A look-and-feel colour id and the dotted path under "colours" where the theme gives it.
    struct ThemeKey
    {
        int id;
        const char* key;
    };

    // Read in this order by applyThemeColours; each path goes through getThemeColour, so a missing
    // one is logged and gets a fallback colour.
    const ThemeKey themeKeys[] = {
        { KestruneLookAndFeel::backgroundColourId,            "background.background" },
        { KestruneLookAndFeel::panelColourId,                 "background.panel" },
        { KestruneLookAndFeel::elementColourId,               "elements.element" },
        { KestruneLookAndFeel::elementBorderColourId,         "elements.elementborder" },
        { KestruneLookAndFeel::textColourId,                  "text.text" },
        { KestruneLookAndFeel::highlightedTextColourId,       "text.highlightedtext" },
        { KestruneLookAndFeel::disabledTextColourId,          "text.disabledtext" },
        { KestruneLookAndFeel::pluginNameColourId,            "text.pluginname" },
        { KestruneLookAndFeel::sliderKnobColourId,            "slider.knob" },
        { KestruneLookAndFeel::sliderRingColourId,            "slider.ring" },
        { KestruneLookAndFeel::sliderDotColourId,             "slider.dot" },
        { KestruneLookAndFeel::sliderTrackColourId,           "slider.track" },
        { KestruneLookAndFeel::sliderTrackBackgroundColourId, "slider.trackbackground" },
        { KestruneLookAndFeel::primaryColourId,               "theme.primary" },
        { KestruneLookAndFeel::secondaryColourId,             "theme.secondary" },
        { KestruneLookAndFeel::tertiaryColourId,              "theme.tertiary" },
        { KestruneLookAndFeel::warningColourId,               "theme.warning" },
        { KestruneLookAndFeel::correlationInPhaseColourId,    "correlationmeter.inphase" },
        { KestruneLookAndFeel::correlationOutOfPhaseColourId, "correlationmeter.outofphase" },
        { KestruneLookAndFeel::correlationMiddleColourId,     "correlationmeter.middle" },
        { KestruneLookAndFeel::flockPredatorColourId,         "flock.predator" },
    };

    // A copy of one of our own ids onto another id; -1 copies transparent black.
    struct ColourCopy
    {
        // The colour id that receives the copy.
        int target;
        // One of this look-and-feel's own ids, already set from the theme, or transparent.
        int source;
    };

    // Marks a copy that sets fully transparent black instead of reading a source id.
    constexpr int transparent = -1;

    // Toasts take the warning, primary and panel colours for error, success and notice.
    const ColourCopy toastColours[] = {
        { Toast::errorColourId,   KestruneLookAndFeel::warningColourId },
        { Toast::successColourId, KestruneLookAndFeel::primaryColourId },
        { Toast::noticeColourId,  KestruneLookAndFeel::panelColourId },
    };

    // JUCE's own components take their colours from the theme through these copies, so the theme
    // needs no keys for them.
    const ColourCopy juceColours[] = {
        { juce::ResizableWindow::backgroundColourId,        KestruneLookAndFeel::backgroundColourId },
        { juce::TextButton::buttonOnColourId,               KestruneLookAndFeel::primaryColourId },
        { juce::TextButton::buttonColourId,                 KestruneLookAndFeel::elementColourId },
        { juce::TextButton::textColourOnId,                 KestruneLookAndFeel::highlightedTextColourId },
        { juce::TextButton::textColourOffId,                KestruneLookAndFeel::textColourId },
        { juce::Label::textColourId,                        KestruneLookAndFeel::textColourId },
        { juce::Label::textWhenEditingColourId,             KestruneLookAndFeel::textColourId },
        { juce::Label::backgroundWhenEditingColourId,       transparent },
        { juce::Label::outlineWhenEditingColourId,          transparent },
        { juce::TextEditor::backgroundColourId,             KestruneLookAndFeel::elementColourId },
        { juce::TextEditor::textColourId,                   KestruneLookAndFeel::textColourId },
        { juce::TextEditor::highlightColourId,              KestruneLookAndFeel::primaryColourId },
        { juce::TextEditor::highlightedTextColourId,        KestruneLookAndFeel::highlightedTextColourId },
        { juce::TextEditor::outlineColourId,                KestruneLookAndFeel::elementBorderColourId },
        { juce::TextEditor::focusedOutlineColourId,         KestruneLookAndFeel::elementBorderColourId },
        { juce::CaretComponent::caretColourId,              KestruneLookAndFeel::textColourId },
        { juce::ComboBox::textColourId,                     KestruneLookAndFeel::textColourId },
        { juce::PopupMenu::backgroundColourId,              KestruneLookAndFeel::elementColourId },
        { juce::PopupMenu::highlightedBackgroundColourId,   KestruneLookAndFeel::backgroundColourId },
        { juce::PopupMenu::textColourId,                    KestruneLookAndFeel::textColourId },
        { juce::PopupMenu::highlightedTextColourId,         KestruneLookAndFeel::highlightedTextColourId },
        { juce::PopupMenu::headerTextColourId,              KestruneLookAndFeel::highlightedTextColourId },
        { juce::Slider::trackColourId,                      KestruneLookAndFeel::elementBorderColourId },
        { juce::Slider::thumbColourId,                      KestruneLookAndFeel::elementColourId },
        { juce::Slider::textBoxOutlineColourId,             KestruneLookAndFeel::elementBorderColourId },
        { juce::Slider::textBoxTextColourId,                KestruneLookAndFeel::highlightedTextColourId },
        { juce::Slider::textBoxBackgroundColourId,          transparent },
        { juce::Slider::textBoxHighlightColourId,           KestruneLookAndFeel::primaryColourId },
        { juce::ScrollBar::thumbColourId,                   KestruneLookAndFeel::primaryColourId },
        { juce::ScrollBar::trackColourId,                   KestruneLookAndFeel::elementBorderColourId },
        { juce::ListBox::backgroundColourId,                KestruneLookAndFeel::backgroundColourId },
        { juce::ListBox::outlineColourId,                   KestruneLookAndFeel::textColourId },
        { juce::ListBox::textColourId,                      KestruneLookAndFeel::textColourId },
    };

    // The same for the shared widgets; the scale editor's key colours are set separately, from
    // their own theme keys.
    const ColourCopy widgetColours[] = {
        { vesk::Panel::outlineColourId,                 KestruneLookAndFeel::backgroundColourId },
        { vesk::Panel::backgroundColourId,              KestruneLookAndFeel::panelColourId },
        { vesk::ScaleEditor::buttonOnColourId,          KestruneLookAndFeel::primaryColourId },
        { vesk::ScaleEditor::buttonOffColourId,         KestruneLookAndFeel::backgroundColourId },
        { vesk::ScaleEditor::backgroundColourId,        KestruneLookAndFeel::backgroundColourId },
        { vesk::TooltipPanel::idleTextColourId,         KestruneLookAndFeel::warningColourId },
        { vesk::SpectrumAnalyser::backgroundColourId,   KestruneLookAndFeel::backgroundColourId },
        { vesk::SpectrumAnalyser::gridColourId,         KestruneLookAndFeel::textColourId },
        { vesk::SpectrumAnalyser::outlineColourId,      KestruneLookAndFeel::textColourId },
        { vesk::SpectrumAnalyser::labelColourId,        KestruneLookAndFeel::textColourId },
        { vesk::GonioMeter::backgroundColourId,         KestruneLookAndFeel::backgroundColourId },
        { vesk::GonioMeter::traceColourId,              KestruneLookAndFeel::primaryColourId },
        { vesk::GonioMeter::guideColourId,              KestruneLookAndFeel::textColourId },
        { vesk::CorrelationMeter::outOfPhaseColourId,   KestruneLookAndFeel::correlationOutOfPhaseColourId },
        { vesk::CorrelationMeter::inPhaseColourId,      KestruneLookAndFeel::correlationInPhaseColourId },
        { vesk::CorrelationMeter::middleColourId,       KestruneLookAndFeel::correlationMiddleColourId },
        { vesk::CorrelationMeter::textColourId,         KestruneLookAndFeel::textColourId },
        { vesk::CorrelationMeter::backgroundColourId,   KestruneLookAndFeel::backgroundColourId },
        { vesk::LevelMeter::backgroundColourId,         KestruneLookAndFeel::backgroundColourId },
        { vesk::LevelMeter::barColourId,                KestruneLookAndFeel::primaryColourId },
        { vesk::LevelMeter::peakColourId,               KestruneLookAndFeel::textColourId },
        { vesk::LevelMeter::clipColourId,               KestruneLookAndFeel::warningColourId },
    };

    // Only the three built-in names give theme text; any other name gives an empty string.
    juce::String getBuiltInThemeText (const juce::String& name)
    {
        struct BuiltIn
        {
            const char* name;
            const char* data;
            int size;
        };

        const BuiltIn themes[] = {
            { "Default", ResourceIndex::Default_json, ResourceIndex::Default_jsonSize },
            { "Light",   ResourceIndex::Light_json,   ResourceIndex::Light_jsonSize },
            { "Neon",    ResourceIndex::Neon_json,    ResourceIndex::Neon_jsonSize },
        };

        // The comparison is case-sensitive, so "light" matches nothing.
        for (const auto& theme : themes)
            if (name == theme.name)
                return juce::String::fromUTF8 (theme.data, theme.size);

        // With an unknown name the parsed theme holds no "colours" section, so each colour lookup
        // then logs and falls back.
        return {};
    }

    // An empty name is no property: juce::Identifier does not take empty names.
    bool holdsProperty (const juce::var& value, const juce::String& name)
    {
        return name.isNotEmpty() && value.isObject() && value.hasProperty (name);
    }

    // Moves each edge in by half a pixel so a 1-pixel stroke lands on whole pixels inside the
    // bounds: (0, 0, 20, 10) becomes (0.5, 0.5, 19, 9). A side shorter than 1 pixel clamps to 0.
    juce::Rectangle<float> insetByHalfPixel (juce::Rectangle<float> bounds)
    {
        return { bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                 juce::jmax (0.0f, bounds.getWidth() - 1.0f), juce::jmax (0.0f, bounds.getHeight() - 1.0f) };
    }

    juce::Path ellipsePath (juce::Rectangle<float> area)
    {
        juce::Path path;
        path.addEllipse (area);
        return path;
    }

    // An arc around the knob's fixed centre at arcRadius, with the angles in radians measured
    // clockwise from 12 o'clock, as addCentredArc takes them.
    juce::Path arcPath (float fromAngle, float toAngle)
    {
        juce::Path path;
        path.addCentredArc (knobCentreX, knobCentreY, arcRadius, arcRadius, 0.0f, fromAngle, toAngle, true);
        return path;
    }

    juce::Path trianglePath (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
    {
        juce::Path path;
        path.addTriangle (a, b, c);
        return path;
    }

    juce::Component& findMenuParent (juce::ComboBox& box)
    {
        // The menu opens inside the plug-in's editor, so it scales with it.
        if (auto* editor = box.findParentComponentOfClass<KestruneEditor>())
            return *editor;

        // Outside a KestruneEditor, the box's top-level window is the parent.
        return *box.getTopLevelComponent();
    }
}

//==============================================================================
KestruneLookAndFeel::KestruneLookAndFeel()
    : ringShadow (makeDefaultDropShadow())
{
    // The base class's cornerSize, used by drawElementBackground for fills and borders.
    cornerSize = elementCornerSize;
}

KestruneLookAndFeel::~KestruneLookAndFeel() = default;

// The text fonts here are all built through this. The height is multiplied by 1.6 and the letters
// set slightly tighter, so getPluginFont (10) is 16 high.
juce::Font KestruneLookAndFeel::getPluginFont (float height)
{
    return juce::Font ("DazFont", "Regular", height * 1.6f).withExtraKerningFactor (-0.027f);
}

//==============================================================================
void KestruneLookAndFeel::setTheme (const juce::String& name)
{
    // Built-in themes only; applyThemeText takes any theme text.
    applyThemeText (name, getBuiltInThemeText (name));
}

void KestruneLookAndFeel::applyThemeText (const juce::String& name, const juce::String& text)
{
    // The name is stored even when the text does not parse.
    themeName = name;
    themeData = juce::JSON::parse (text);

    // Kept in members that drawElementBackground and the slider drawing read directly, so a
    // component's own colours do not override them.
    disabledElementColour = getThemeColour ("elements.disabledelement");
    disabledElementBorderColour = getThemeColour ("elements.disabledelementborder");

    // Read directly and silently: the keys are extras of the theme texts, and the
    // scale editor's keys must never draw transparent.
    whiteKeyColour = readKeyColour ("whitekey", juce::Colours::white);
    blackKeyColour = readKeyColour ("blackkey", juce::Colours::black);

    // The order matters: applyJuceColours and applyWidgetColours copy with findColour from the ids
    // that applyThemeColours sets.
    applyThemeColours();
    applyJuceColours();
    applyWidgetColours();
}

juce::Colour KestruneLookAndFeel::getThemeColour (const juce::String& key) const
{
    // Without a "colours" object every key gets the same fixed fallback colour and a log line.
    if (! holdsProperty (themeData, "colours"))
    {
        juce::Logger::writeToLog ("Unable to find the theme colours section in theme file");
        return juce::Colour (0xffffff00);
    }

    auto current = themeData["colours"];

    // The key is split at the dots and walked from the "colours" object, and the first string met
    // is the answer. A segment missing at the current level is skipped, so "slider.knob" with no
    // "slider" object finds a "knob" entry directly under "colours".
    for (const auto& segment : juce::StringArray::fromTokens (key, ".", {}))
    {
        // A segment the current level does not hold is passed over.
        if (! holdsProperty (current, segment))
            continue;

        auto value = current[juce::Identifier (segment)];

        // A string ends the walk even with segments left: for "a.b" where "a" holds a string, that
        // string is used.
        if (value.isString())
            return resolveThemeText (value.toString());

        current = value;
    }

    // Reached when the walk ends on an object or finds nothing; the key is logged and a fixed
    // fallback colour returned.
    juce::Logger::writeToLog ("Unable to find the  colour '" + key + "' section in theme file");
    return juce::Colour (0xff008000);
}

// Variables sit in a top-level "variables" object, keyed by name.
juce::Colour KestruneLookAndFeel::getThemeVariable (const juce::String& name) const
{
    // A missing section and a missing name each have their own fixed fallback colour and log line.
    if (! holdsProperty (themeData, "variables"))
    {
        juce::Logger::writeToLog ("Unable to find the theme variables section in theme file");
        return juce::Colour (0xffff0000);
    }

    const auto variables = themeData["variables"];

    if (! holdsProperty (variables, name))
    {
        juce::Logger::writeToLog ("Unable to find variable '" + name + "' in theme file");
        return juce::Colour (0xff0000ff);
    }

    return parseThemeColour (variables[juce::Identifier (name)].toString());
}

juce::Colour KestruneLookAndFeel::resolveThemeText (const juce::String& text) const
{
    // removeCharacters drops every "$", not only the first, so "$accent" names the variable
    // "accent".
    if (text.startsWith ("$"))
        return getThemeVariable (text.removeCharacters ("$"));

    return parseThemeColour (text);
}

// Unlike getThemeColour, this looks only one level under "colours", checks the text with
// isThemeColourText, uses no variables and logs nothing; anything else gives the fallback.
juce::Colour KestruneLookAndFeel::readKeyColour (const char* key, juce::Colour fallback) const
{
    const auto section = themeData["colours"];

    if (! holdsProperty (section, key))
        return fallback;

    const auto text = section[key].toString();
    return isThemeColourText (text) ? parseThemeColour (text) : fallback;
}

void KestruneLookAndFeel::applyThemeColours()
{
    for (const auto& entry : themeKeys)
        setColour (entry.id, getThemeColour (entry.key));

    // The toast ids are copied from the own ids just set above.
    for (const auto& copy : toastColours)
        setColour (copy.target, findColour (copy.source));

    // Toast text is white whatever the theme.
    setColour (Toast::textColourId, juce::Colours::white);
}

void KestruneLookAndFeel::applyJuceColours()
{
    // Here findColour reads this look-and-feel's own colours, which applyThemeColours has just
    // set.
    for (const auto& copy : juceColours)
        setColour (copy.target, copy.source == transparent ? juce::Colour (0x00000000) : findColour (copy.source));
}

void KestruneLookAndFeel::applyWidgetColours()
{
    for (const auto& copy : widgetColours)
        setColour (copy.target, findColour (copy.source));

    // The key colours come from readKeyColour, so they fall back to white and black instead of a
    // logged error colour.
    setColour (vesk::ScaleEditor::whiteKeyColourId, whiteKeyColour);
    setColour (vesk::ScaleEditor::blackKeyColourId, blackKeyColour);
}

//==============================================================================
void KestruneLookAndFeel::drawElementBackground (juce::Graphics& g, juce::Component& component,
                                                 juce::Rectangle<float> bounds, bool enabled, bool toggled,
                                                 bool highlighted)
{
    // The fill and the 1-pixel border share the half-pixel-inset box, so the border is drawn
    // wholly inside the bounds.
    const auto box = insetByHalfPixel (bounds);

    if (enabled)
    {
        // A toggled element fills with the primary colour, any other with the element colour, both
        // looked up through the component so its own colours take precedence.
        auto fill = component.findColour (toggled ? primaryColourId : elementColourId);

        if (highlighted)
            fill = fill.brighter (hoverLightening);

        g.setColour (fill);
        g.fillRoundedRectangle (box, cornerSize);
        g.setColour (component.findColour (elementBorderColourId));
        g.drawRoundedRectangle (box, cornerSize, 1.0f);
        return;
    }

    // A disabled element ignores toggle and hover and uses the theme's disabled colours from the
    // members.
    g.setColour (disabledElementColour);
    g.fillRoundedRectangle (box, cornerSize);
    g.setColour (disabledElementBorderColour);
    g.drawRoundedRectangle (box, cornerSize, 1.0f);
}

// Gives the button three recoloured copies of its icon: text colour for normal, over and down;
// highlighted text while on; panel colour while disabled.
void KestruneLookAndFeel::setupIconButton (juce::DrawableButton& button, const char* svgData, int svgSize,
                                           const juce::String& tooltip, bool clickingTogglesState)
{
    const auto source = juce::Drawable::createFromImageData (svgData, (size_t) svgSize);

    // When the data does not parse, the button is left untouched, tooltip included.
    if (source == nullptr)
        return;

    const auto recoloured = [&source] (juce::Colour colour)
    {
        auto copy = source->createCopy();
        copy->replaceColour (juce::Colours::black, colour);
        return copy;
    };

    const auto normal = recoloured (findColour (textColourId));
    const auto on = recoloured (findColour (highlightedTextColourId));
    const auto disabled = recoloured (findColour (panelColourId));

    button.setImages (normal.get(), normal.get(), normal.get(), disabled.get(),
                      on.get(), on.get(), on.get(), disabled.get());
    // The icon is inset 6 pixels from the button's edges.
    button.setEdgeIndent (6);
    button.setClickingTogglesState (clickingTogglesState);
    button.setTooltip (tooltip);
    button.setWantsKeyboardFocus (false);
}

//==============================================================================
juce::Typeface::Ptr KestruneLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    // Every font, whatever its name or style, maps to the one embedded typeface.
    return juce::Typeface::createSystemTypefaceFor (ResourceIndex::NunitoSemiBold_ttf,
                                                   (size_t) ResourceIndex::NunitoSemiBold_ttfSize);
}

// The hover and drag flags are ignored. The track and the thumb are each inset by 1 pixel and
// rounded at scrollbarCornerSize.
void KestruneLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                         bool, bool)
{
    g.setColour (bar.findColour (juce::ScrollBar::trackColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (x, y, width, height).reduced (1).toFloat(), scrollbarCornerSize);

    // The thumb spans the bar's full width across its axis and thumbSize along it, starting at
    // thumbStartPosition.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle (thumb.reduced (1).toFloat(), scrollbarCornerSize);
}

//==============================================================================
void KestruneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted, bool)
{
    // The colour JUCE passes is ignored; drawElementBackground picks the fill from the enabled,
    // toggle and hover states.
    drawElementBackground (g, button, button.getLocalBounds().toFloat(), button.isEnabled(),
                           button.getToggleState(), shouldDrawButtonAsHighlighted);
}

// Through getPluginFont, 10 becomes 16 high.
juce::Font KestruneLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return getPluginFont (10.0f);
}

void KestruneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    // Disabled text uses the theme's disabled text colour; otherwise the button's on or off
    // colour, chosen by toggle state.
    if (! button.isEnabled())
        g.setColour (button.findColour (disabledTextColourId));
    else
        g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                : juce::TextButton::textColourOffId));

    // Text that does not fit is cut off without an ellipsis.
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}

void KestruneLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Only the background is painted here; the colour argument is unused.
    drawButtonBackground (g, button, juce::Colours::transparentBlack, shouldDrawButtonAsHighlighted,
                          shouldDrawButtonAsDown);
}

//==============================================================================
void KestruneLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // No outline is drawn inside an AlertWindow or on a disabled editor.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    // A read-only editor keeps the plain outline even when it has the focus.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
}

//==============================================================================
void KestruneLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    // A plain fill with no border; the size arguments are unused.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void KestruneLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool, bool hasSubMenu,
                                             const juce::String& text, const juce::String&, const juce::Drawable*,
                                             const juce::Colour*)
{
    if (isSeparator)
    {
        // The separator is the text colour at alpha 76 of 255, a 1-pixel line inset 5 pixels at
        // each end. For a 15-high item, roundToInt (7.5 - 0.5) puts it 7 pixels down.
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 76));
        g.fillRect (area.getX() + 5, area.getY() + juce::roundToInt ((float) area.getHeight() * 0.5f - 0.5f),
                    juce::jmax (0, area.getWidth() - 10), 1);
        return;
    }

    juce::Colour textColour;

    // An inactive item is drawn darker and is never highlighted.
    if (! isActive)
    {
        textColour = findColour (juce::PopupMenu::textColourId).darker (inactiveDarkening);
    }
    else if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
        textColour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        textColour = findColour (juce::PopupMenu::textColourId);
    }

    g.setColour (textColour);
    g.setFont (getPopupMenuFont());
    // The text starts 12 pixels in and is fitted to one line.
    g.drawFittedText (text, area.getX() + 12, area.getY(), juce::jmax (0, area.getWidth() - 12), area.getHeight(),
                      juce::Justification::centredLeft, 1);

    // The sub-menu arrow is a small right-pointing triangle 12 to 15 pixels from the right edge,
    // in the item's text colour.
    if (hasSubMenu)
    {
        const auto right = (float) (area.getX() + area.getWidth());
        const auto middle = (float) (area.getY() + area.getHeight() / 2);
        g.fillPath (trianglePath ({ right - 15.0f, middle - 3.0f }, { right - 15.0f, middle + 3.0f },
                                  { right - 12.0f, middle }));
    }
}

juce::Font KestruneLookAndFeel::getPopupMenuFont()
{
    return getPluginFont (10.0f);
}

void KestruneLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                     int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // A separator is always 50 by 15.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 15;
        return;
    }

    auto font = getPopupMenuFont();

    // A standard height below 1 means none was given, so the height is 1.4 times the font's: 16 ×
    // 1.4 = 22.4, rounded to 22.
    if (standardMenuItemHeight < 1)
    {
        idealHeight = juce::roundToInt (font.getHeight() * 1.4f);
    }
    else
    {
        // Otherwise the standard height is kept and the text is measured with the font capped at
        // that height / 1.3: for 15 the cap is about 11.5, so the 16-high menu font is measured at
        // 11.5.
        const auto tallest = (float) standardMenuItemHeight / 1.3f;

        if (font.getHeight() > tallest)
            font.setHeight (tallest);

        idealHeight = standardMenuItemHeight;
    }

    // The width is the measured text rounded up plus twice the item height.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

// A 5-pixel border around every popup menu.
int KestruneLookAndFeel::getPopupMenuBorderSize()
{
    return 5;
}

//==============================================================================
void KestruneLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = box.getWidth();
    const auto h = box.getHeight();

    // Enabled or not, the box itself always looks enabled; only its text follows.
    drawElementBackground (g, box, { 0.0f, 0.0f, (float) w, (float) h }, true, false, false);

    // The arrow uses the look-and-feel's text colour, not the box's. It points down: for a 183 by
    // 20 box its points are (168, 8), (174, 8) and (171, 12).
    g.setColour (findColour (textColourId));
    g.fillPath (trianglePath ({ (float) (w - 15), (float) (h / 2 - 2) }, { (float) (w - 9), (float) (h / 2 - 2) },
                              { (float) (w - 12), (float) (h / 2 + 2) }));
}

// Through getPluginFont, 6 becomes 9.6 high.
juce::Font KestruneLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getPluginFont (6.0f);
}

void KestruneLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text label sits 6 pixels in from each side, at full height, in the combo box font.
    label.setBounds (6, 0, box.getWidth() - 12, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options KestruneLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The menu is at least as wide as the box, uses up to four columns, makes its items as tall as
    // the box's label and opens inside the component that findMenuParent picks.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (4)
        .withStandardItemHeight (label.getHeight())
        .withParentComponent (&findMenuParent (box));
}

//==============================================================================
void KestruneLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled even during editing, so the editor sits on the label's background.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the label is being edited, its text editor shows the text, so the label does not draw
    // it as well.
    if (label.isBeingEdited())
        return;

    g.setFont (getLabelFont (label));
    // A disabled label uses the theme's disabled text colour in place of its own.
    g.setColour (label.findColour (label.isEnabled() ? (int) juce::Label::textColourId : (int) disabledTextColourId));

    // With a zero border the text uses the whole bounds and gets an ellipsis when it is too long.
    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    g.drawText (label.getText(), textArea, label.getJustificationType(), true);
}

juce::Font KestruneLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto height = label.getFont().getHeight();

    // JUCE's default label and font heights stand for "no size chosen".
    if (height == 15.0f || height == 14.0f)
        return getPluginFont (10.0f);

    // Any other height is scaled by 1.6 like the other plugin fonts: a 12-high label font is drawn
    // 19.2 high.
    return getPluginFont (height);
}

// Labels get no border, so drawLabel and the label's editor use the full bounds.
juce::BorderSize<int> KestruneLookAndFeel::getLabelBorderSize (juce::Label&)
{
    return juce::BorderSize<int> (0);
}

//==============================================================================
void KestruneLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPosProportional,
                                            float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Everything below is drawn at fixed coordinates; the slider's bounds are not used.
    const auto enabled = slider.isEnabled();
    const auto hovered = slider.isMouseOverOrDragging();
    // Start plus the proportion of the sweep: with start -2.5 rad, end 2.5 and proportion 0.75,
    // the angle is -2.5 + 0.75 × 5 = 1.25.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    // A disabled knob takes the border colour from the member, not from the slider.
    const auto border = enabled ? slider.findColour (elementBorderColourId) : disabledElementBorderColour;

    const juce::Rectangle<float> ring (8.0f, 11.0f, 44.0f, 44.0f);
    // The shadow is drawn first, so the ring covers its inner part.
    ringShadow.drawForPath (g, ellipsePath (ring));

    auto ringColour = slider.findColour (sliderRingColourId);
    // The ring is the disabled colour, or the ring colour lightened while hovered or dragged, or
    // the plain ring colour.
    g.setColour (! enabled ? disabledElementColour : hovered ? ringColour.brighter (hoverLightening) : ringColour);
    g.fillEllipse (ring);
    // The knob that has the arrow keys (itself or its value box) says so with its ring's border.
    g.setColour (enabled && slider.hasKeyboardFocus (true) ? slider.findColour (primaryColourId) : border);
    // The 2-pixel border ellipse is 1 pixel inside the 44-pixel ring, so its stroke stays within
    // it.
    g.drawEllipse ({ 9.0f, 12.0f, 42.0f, 42.0f }, 2.0f);

    const juce::Rectangle<float> knob (12.0f, 15.0f, 36.0f, 36.0f);
    // The knob's shadow falls on the ring just drawn, before the knob covers its middle.
    knobShadow.drawForPath (g, ellipsePath (knob));

    if (enabled)
    {
        const auto knobColour = slider.findColour (sliderKnobColourId);
        // A vertical gradient from the lightened colour at y 12 to the plain colour at y 51, the
        // knob's bottom edge.
        g.setGradientFill (juce::ColourGradient (knobColour.brighter (knobTopLightening), 0.0f, 12.0f,
                                                 knobColour, 0.0f, 51.0f, false));
    }
    else
    {
        g.setColour (disabledElementColour);
    }

    g.fillEllipse (knob);
    g.setColour (border);
    // The 1-pixel knob border is inset by half a pixel so it stays inside the knob.
    g.drawEllipse ({ 12.5f, 15.5f, 35.0f, 35.0f }, 1.0f);

    if (enabled)
    {
        // Subtracting half pi makes angle 0 point straight up: at angle 0 the dot is at (30, 33 -
        // 9.75) = (30, 23.25), and at half pi it is at (39.75, 33).
        const juce::Point<float> dot (knobCentreX + dotDistance * std::cos (angle - juce::MathConstants<float>::halfPi),
                                      knobCentreY + dotDistance * std::sin (angle - juce::MathConstants<float>::halfPi));
        g.setColour (slider.findColour (sliderDotColourId));
        // The dot is filled 7 wide and outlined 6 wide, so its outline sits within the fill.
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (dot));
        g.setColour (slider.findColour (elementBorderColourId));
        g.drawEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (dot), 1.0f);
    }

    // The full arc from start to end angle is drawn 5 wide as the track's background, even when
    // the slider is disabled.
    g.setColour (slider.findColour (sliderTrackBackgroundColourId));
    g.strokePath (arcPath (rotaryStartAngle, rotaryEndAngle),
                  { 5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });

    // Only an enabled slider gets the 3-wide value arc from the start angle to the current angle,
    // over the background arc and lightened while hovered.
    if (enabled)
    {
        const auto track = slider.findColour (sliderTrackColourId);
        g.setColour (hovered ? track.brighter (hoverLightening) : track);
        g.strokePath (arcPath (rotaryStartAngle, angle),
                      { 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }
}

void KestruneLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;
    const auto middleY = fy + fh / 2.0f;

    // The thumb follows sliderPos along the slider's axis and sits in the middle across it.
    const auto thumbCentre = slider.isHorizontal() ? juce::Point<float> (sliderPos, middleY)
                                                   : juce::Point<float> (fx + fw / 2.0f, sliderPos);

    juce::Rectangle<float> track;

    // The track is 5 pixels thick, centred across the bounds and full length along them; any other
    // style leaves it an empty rectangle.
    if (style == juce::Slider::LinearHorizontal || style == juce::Slider::TwoValueHorizontal)
        track = { fx, middleY - 2.5f, fw, 5.0f };
    else if (style == juce::Slider::LinearVertical || style == juce::Slider::TwoValueVertical)
        track = { fx + fw / 2.0f - 2.5f, fy, 5.0f, fh };

    juce::Path trackPath;
    trackPath.addRoundedRectangle (track, trackCornerSize);

    g.setColour (slider.findColour (sliderTrackBackgroundColourId));
    g.fillPath (trackPath);

    const auto enabled = slider.isEnabled();

    if (enabled)
    {
        auto filled = track;

        // A vertical slider fills from its bottom up to the thumb.
        if (style == juce::Slider::LinearVertical)
        {
            const auto bottom = fy + fh;
            // With y 0, height 100 and the thumb at 40, the fill runs from 40 to 100; a position
            // below the bottom gives zero height at the bottom.
            filled = { track.getX(), juce::jmin (bottom, sliderPos), track.getWidth(),
                       juce::jmax (0.0f, bottom - sliderPos) };
        }

        g.setColour (slider.findColour (primaryColourId));
        g.fillRoundedRectangle (filled, trackCornerSize);
    }

    // The inner shadow goes over the fill and under the border, clipped to the track's shape.
    drawInnerShadow (g, trackPath, trackShadow);

    g.setColour (slider.findColour (elementBorderColourId));
    g.drawRoundedRectangle (insetByHalfPixel (track), trackCornerSize, 1.0f);

    // A disabled slider shows no fill and no thumb.
    if (! enabled)
        return;

    const auto thumbAt = [] (juce::Point<float> centre)
    {
        return juce::Rectangle<float> (thumbSize, thumbSize).withCentre (centre);
    };

    // The two thumbs of a two-value slider get which -1 and 1 and show one arrow each; a plain
    // linear slider's thumb gets 0 and both arrows.
    if (style == juce::Slider::TwoValueHorizontal)
    {
        drawSliderThumb (g, slider, thumbAt ({ minSliderPos, middleY }), -1);
        drawSliderThumb (g, slider, thumbAt ({ maxSliderPos, middleY }), 1);
    }
    else if (style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearVertical)
    {
        drawSliderThumb (g, slider, thumbAt (thumbCentre), 0);
    }
}

void KestruneLookAndFeel::drawSliderThumb (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<float> r, int which)
{
    // The shadow is drawn first, so the thumb covers its inner part.
    ringShadow.drawForPath (g, ellipsePath (r));

    const auto knob = slider.findColour (sliderKnobColourId);
    g.setColour (knob);
    g.fillEllipse (r);
    g.setColour (slider.findColour (elementBorderColourId));
    g.drawEllipse (insetByHalfPixel (r), 1.0f);

    const auto dot = slider.findColour (sliderDotColourId);

    // Arrows only where they can be told apart from the thumb.
    if (dot == knob)
        return;

    // The centre is truncated to whole pixels so the arrows land on the pixel grid.
    const auto cx = (int) r.getCentreX();
    const auto cy = (float) (int) r.getCentreY();
    // For a single arrow, c shifts 2 pixels so the arrow stays centred: which -1 puts c at cx + 2,
    // and the left arrow runs from cx + 1 to its tip at cx - 2. With which 0, c stays at cx and
    // the two tips are at cx - 4 and cx + 4.
    const auto c = (float) (which == -1 ? cx + 2 : which == 1 ? cx - 2 : cx);

    g.setColour (dot);

    // which <= 0 gets the left-pointing arrow and which >= 0 the right-pointing one, so 0 gets
    // both.
    if (which <= 0)
        g.fillPath (trianglePath ({ c - 1.0f, cy - 3.0f }, { c - 1.0f, cy + 3.0f }, { c - 4.0f, cy }));

    if (which >= 0)
        g.fillPath (trianglePath ({ c + 1.0f, cy - 3.0f }, { c + 1.0f, cy + 3.0f }, { c + 4.0f, cy }));
}

juce::Slider::SliderLayout KestruneLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto position = slider.getTextBoxPosition();
    const auto sideways = position == juce::Slider::TextBoxLeft || position == juce::Slider::TextBoxRight;
    const auto bounds = slider.getLocalBounds();
    const auto width = bounds.getWidth();
    const auto height = bounds.getHeight();
    // The value box is never wider than the slider, and beside the track it leaves at least 30
    // pixels: a width of 100 with an 80-wide box on the left gives 70.
    const auto textBoxWidth = juce::jmax (0, juce::jmin (slider.getTextBoxWidth(), width - (sideways ? 30 : 0)));

    juce::Slider::SliderLayout layout;

    if (position != juce::Slider::NoTextBox)
    {
        // A bar slider's text box covers the whole slider.
        if (slider.isBar())
        {
            layout.textBoxBounds = bounds;
        }
        else
        {
            // The box goes against the left or right edge, or is centred across the slider when
            // above or below. Vertically it goes at the top, at the bottom, or centred when beside
            // the track.
            const auto boxX = position == juce::Slider::TextBoxLeft    ? 0
                            : position == juce::Slider::TextBoxRight   ? width - textBoxWidth
                                                                        : (width - textBoxWidth) / 2;
            auto boxY = position == juce::Slider::TextBoxAbove   ? 0
                      : position == juce::Slider::TextBoxBelow   ? height - sliderTextBoxHeight
                                                                  : (height - sliderTextBoxHeight) / 2;

            // The knob is drawn at a fixed size; its value sits right under it.
            if (slider.getSliderStyle() == juce::Slider::RotaryVerticalDrag)
                boxY = rotaryTextBoxY;

            // Whatever the position, the box is sliderTextBoxHeight high.
            layout.textBoxBounds = { boxX, boxY, textBoxWidth, sliderTextBoxHeight };
        }
    }

    layout.sliderBounds = bounds;

    // A bar keeps all its bounds except a 1-pixel inset and takes no thumb indent.
    if (slider.isBar())
    {
        layout.sliderBounds.reduce (1, 1);
        return layout;
    }

    // The slider loses the box's strip on the box's side; with no text box it keeps its full
    // bounds.
    if (position == juce::Slider::TextBoxLeft)        layout.sliderBounds.removeFromLeft (textBoxWidth);
    else if (position == juce::Slider::TextBoxRight)  layout.sliderBounds.removeFromRight (textBoxWidth);
    else if (position == juce::Slider::TextBoxAbove)  layout.sliderBounds.removeFromTop (sliderTextBoxHeight);
    else if (position == juce::Slider::TextBoxBelow)  layout.sliderBounds.removeFromBottom (sliderTextBoxHeight);

    // The track is shortened by the thumb radius at both ends along its axis, so the thumb stays
    // within bounds at the extremes; rotary styles are neither horizontal nor vertical and keep
    // their bounds.
    const auto thumbIndent = getSliderThumbRadius (slider);

    if (slider.isHorizontal())
        layout.sliderBounds.reduce (thumbIndent, 0);
    else if (slider.isVertical())
        layout.sliderBounds.reduce (0, thumbIndent);

    return layout;
}

//==============================================================================
void KestruneLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto fw = (float) w;
    const auto fh = (float) h;
    // The grip is white while hovered or dragged, otherwise the text colour.
    g.setColour (isMouseOver || isMouseDragging ? juce::Colour (0xffffffff) : findColour (textColourId));
    // A triangle filling the bottom-right corner from 40% of each side: for 16 by 16 its points
    // are (6.4, 16), (16, 6.4) and (16, 16).
    g.fillPath (trianglePath ({ 0.4f * fw, fh }, { fw, 0.4f * fh }, { fw, fh }));
}

void KestruneLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>&)
{
    // A 1-pixel frame in the element border colour; the border size argument is unused.
    g.setColour (findColour (elementBorderColourId));
    g.drawRect (0, 0, w, h, 1);
}

} // namespace kestrune
