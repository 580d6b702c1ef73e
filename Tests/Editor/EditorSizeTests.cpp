#include "EditorTestSupport.h"

using namespace kestrune::test;
using namespace editortest;

// Plug-in wrappers and the standalone window hand the editor the size of the
// area they hold for it through its constrainer. Whatever they offer, the editor
// keeps its own size and layout at every scale; a larger area shows it unstretched.
TEST_F (EditorTest, AnotherSizeOfferedLeavesTheEditorItsOwnAtEveryScale)
{
    for (const auto* scale : { "0.5", "0.75", "1.0", "1.25", "1.5", "2.0" })
    {
        juce::StringPairArray values;
        values.set ("scale", scale);
        writeSettings (values);
        auto& e = open();

        // A host's window at its own minimum width, one larger, one smaller.
        for (const auto offered : { juce::Rectangle<int> (0, 0, 784, 392), juce::Rectangle<int> (0, 0, 1200, 800),
                                    juce::Rectangle<int> (0, 0, 300, 200) })
        {
            e.setBoundsConstrained (offered);
            EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 670, 357)) << scale << " " << offered.toString();
            EXPECT_EQ (e.tiltPanel.getBounds(), juce::Rectangle<int> (0, 38, 308, 289)) << scale;
            EXPECT_EQ (e.levelsPanel.getBounds(), juce::Rectangle<int> (522, 38, 148, 289)) << scale;
            EXPECT_EQ (e.getDrawingArea(), juce::Rectangle<int> (308, 38, 214, 289)) << scale;
        }

        EXPECT_FALSE (e.isResizable()) << scale;
    }
}
