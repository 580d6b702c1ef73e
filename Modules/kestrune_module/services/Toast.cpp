/*
 * Paints one toast as a rounded strip in its level's colour with its text inset by 5 pixels, plus
 * a "DISMISS" label for a dismissible toast; a press on that label's area sends a change message.
 * Colours come from the toast or its look-and-feel when either sets them, and from fixed fallbacks
 * otherwise.
 */
#include "Toast.h"

namespace kestrune
{

namespace
{
    // Until a look-and-feel supplies the theme's colours, draw in the default
    // theme's rather than black on black.
    juce::Colour getFallbackColour (int colourId)
    {
        switch (colourId)
        {
            case Toast::errorColourId:   return juce::Colour (0xffe0624c);
            case Toast::successColourId: return juce::Colour (0xff3470b7);
            case Toast::noticeColourId:  return juce::Colour (0xff32363a);
            default:                     return juce::Colours::white;
        }
    }

    juce::Colour getToastColour (const juce::Component& toast, int colourId)
    {
        // findColour alone would answer even for an id nobody set, so the fallback is used unless
        // the toast or its look-and-feel sets this id.
        if (toast.isColourSpecified (colourId) || toast.getLookAndFeel().isColourSpecified (colourId))
            return toast.findColour (colourId);

        return getFallbackColour (colourId);
    }
}

Toast::Toast (const juce::String& textToShow, Level levelToUse, bool canBeDismissed)
    : text (textToShow),
      level (levelToUse),
      dismissible (canBeDismissed)
{
}

void Toast::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // persistentError shares the error colour; notice and any other level use the notice colour.
    const auto backgroundId = (level == error || level == persistentError) ? errorColourId
                            : level == success                             ? successColourId
                                                                           : noticeColourId;
    g.setColour (getToastColour (*this, backgroundId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 5.0f);

    // A plain font: the look-and-feel in use chooses its typeface.
    g.setColour (getToastColour (*this, textColourId));
    g.setFont (juce::Font (16.0f));
    // jmax keeps the text box's size at zero or more for toasts under 10 pixels wide or high.
    g.drawText (text, 5, 5, juce::jmax (0, w - 10), juce::jmax (0, h - 10),
                juce::Justification::topLeft, true);

    // The 60-pixel label starts dismissAreaWidth from the right edge, leaving 10 pixels of margin;
    // at width 300 it spans x 230 to 290.
    if (dismissible)
        g.drawText ("DISMISS", w - dismissAreaWidth, 0, 60, h, juce::Justification::centred, true);
}

void Toast::mouseDown (const juce::MouseEvent& e)
{
    // At width 300, a press right of x 230 dismisses, including the margin beyond the label.
    if (dismissible && juce::roundToInt (e.position.x) > getWidth() - dismissAreaWidth)
        sendChangeMessage();
}

} // namespace kestrune
