#include "InnerShadow.h"

namespace kestrune
{

void drawInnerShadow (juce::Graphics& g, juce::Path path, const juce::DropShadow& shadow)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (path);

    // A frame around the path with the path cut out: its shadow falls inwards.
    auto frame = path;
    frame.addRectangle (path.getBounds().expanded (10.0f));
    frame.setUsingNonZeroWinding (false);
    shadow.drawForPath (g, frame);
}

} // namespace kestrune
