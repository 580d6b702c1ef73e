#include <gtest/gtest.h>

#include "StandaloneWindowSupport.h"

using namespace kestrune;
using namespace kestrune::test;

// The window on a real (dummy-driven) JACK server, reset again and again from
// its menu while the server's thread keeps calling back.
TEST (JackResetOnScreen, TwentyResetsInARowWhileJackPlays)
{
    writeWavFile (DemoLoop::getFile(), std::vector<float> (20000, 0.25f), 44100.0);
    JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.getProblem();

    juce::PropertySet settings;
    auto window = makeWindow (&settings, nullptr);
    auto* holder = window->getPluginHolder();
    auto* device = holder->deviceManager.getCurrentAudioDevice();

    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_TRUE (device->isPlaying());

    const auto positionNow = [&] { return *window->getAudioProcessor()->getPlayHead()->getPosition()->getPpqPosition(); };

    for (int reset = 0; reset < 20; ++reset)
    {
        contentOf (*window).handleMenuResult (StandaloneContentComponent::resetItem);

        // A minute only proves nothing hangs: a loaded machine may take long to start JACK's next cycle.
        const auto moved = runMessageLoopUntil ([&] { return positionNow() > 0.0; }, 60000);

        ASSERT_TRUE (moved) << "the loop plays through the new processor after reset " << reset;
    }

    contentOf (*window).handleMenuResult (StandaloneContentComponent::audioSettingsItem);

    if (auto* dialog = juce::Component::getCurrentlyModalComponent())
        saveTestImage (dialog->createComponentSnapshot (dialog->getLocalBounds()), "settings-dialog-jack");

    window = nullptr;
    DemoLoop::getFile().deleteFile();
}
