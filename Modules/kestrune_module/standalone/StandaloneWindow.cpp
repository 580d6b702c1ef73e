/*
 * Runs the standalone main window, which owns the plug-in holder and wraps the holder's processor
 * in a content component. The constructor creates the holder, builds the content, places the
 * window and only then adds it to the desktop. Teardown follows a fixed order: close modal
 * dialogs, store the position, stop audio, drop the content, then delete the holder. The content
 * must go before the processor it shows. resetToDefaultState repeats that order to rebuild the
 * processor while the audio devices stay open.
 */
#include "StandaloneWindow.h"

#include "StandaloneContentComponent.h"
#include "WindowFrame.h"

namespace kestrune
{

void dismissModalComponents()
{
    auto* modal = juce::ModalComponentManager::getInstance();

    // Counting down closes the most recently opened modal component first.
    for (int i = modal->getNumModalComponents(); --i >= 0;)
        if (auto* component = modal->getModalComponent (i))
            component->exitModalState (0);
}

StandaloneWindow::StandaloneWindow (const juce::String& title,
                                    juce::Colour backgroundColour,
                                    juce::PropertySet* settings,
                                    bool takeOwnershipOfSettings,
                                    const juce::String& preferredDefaultDeviceName,
                                    const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                    const juce::Array<ChannelConfig>& channels,
                                    std::unique_ptr<juce::AudioIODeviceType> onlyDeviceType)
    // Joins the desktop only once its title bar and size are settled: JUCE maps a
    // window it re-creates for a new style, so one added first would flash up
    // half-made, and a close request sent to it would be lost with it.
    : juce::DocumentWindow (title, backgroundColour, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false)
{
    setConstrainer (&constrainer);
    setUsingNativeTitleBar (true);
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    pluginHolder = std::make_unique<StandalonePluginHolder> (settings, takeOwnershipOfSettings, preferredDefaultDeviceName,
                                                             preferredSetupOptions, channels, std::move (onlyDeviceType));
    updateContent();
    setBoundsConstrained (getInitialWindowBounds());
    addToDesktop();
}

StandaloneWindow::~StandaloneWindow()
{
    // A dialog still open would outlive what it shows: the devices, the processor.
    dismissModalComponents();

    // With no settings file, the position is simply not stored.
    if (auto* settings = pluginHolder->settingsFile.get())
    {
        // Where a window manager puts the frame when the window asks for this place.
        const auto topLeft = WindowFrame::getTopLeft (*this);
        settings->setValue ("windowX", topLeft.x);
        settings->setValue ("windowY", topLeft.y);
    }

    // Audio stops before the content and its editor go, and the content goes before the holder,
    // since the holder owns the processor the editor belongs to.
    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder = nullptr;
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();
}

void StandaloneWindow::closeButtonPressed()
{
    // State is saved before quitting so it can be restored on the next launch.
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

StandalonePluginHolder* StandaloneWindow::getPluginHolder()
{
    return pluginHolder.get();
}

juce::AudioProcessor* StandaloneWindow::getAudioProcessor() const
{
    return pluginHolder->processor.get();
}

void StandaloneWindow::resetToDefaultState()
{
    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder->deletePlugin();

    // Drops the stored processor state entry before the fresh processor is created.
    if (auto* settings = pluginHolder->settingsFile.get())
        settings->removeValue ("filterState");

    pluginHolder->createPlugin();
    updateContent();
    pluginHolder->startPlaying();
}

void StandaloneWindow::updateContent()
{
    // The constrainer is told about the content before the window takes ownership of it. The true
    // flag makes the window resize to fit the content.
    auto* content = new StandaloneContentComponent (*this);
    constrainer.setContentComponent (content);
    setContentOwned (content, true);

    // Resizable exactly when the editor is, never with a corner resizer; a new
    // editor after a reset decides again.
    if (auto* processor = getAudioProcessor())
    {
        auto hasEditor = false, editorIsResizable = false;

        {
            // Only the editor's presence and resizability are read under the callback lock;
            // setResizable runs after the lock is released. With no editor, the window's
            // resizability is left as it was.
            const juce::ScopedLock lock (processor->getCallbackLock());

            if (auto* editor = processor->getActiveEditor())
            {
                hasEditor = true;
                editorIsResizable = editor->isResizable();
            }
        }

        if (hasEditor)
            setResizable (editorIsResizable, false);
    }
}

juce::Rectangle<int> StandaloneWindow::getInitialWindowBounds() const
{
    // This is the size set by updateContent, which the constructor runs first.
    const auto w = getWidth();
    const auto h = getHeight();
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (auto* settings = pluginHolder->settingsFile.get())
    {
        const auto x = settings->getIntValue ("windowX", noStoredPosition);
        const auto y = settings->getIntValue ("windowY", noStoredPosition);

        if (x != noStoredPosition && y != noStoredPosition)
        {
            if (const auto* display = displays.getDisplayForRect ({ x, y, w, h }))
            {
                const auto user = display->userArea;
                // Keeps the window inside the display's user area. For an area spanning x 0 to
                // 1920 and a width of 800, x 1500 becomes 1120 and x −50 becomes 0. A window wider
                // than the area snaps to the area's left edge.
                const auto clampedX = x < user.getX() ? user.getX() : juce::jmin (x, juce::jmax (user.getX(), user.getRight() - w));
                const auto clampedY = y < user.getY() ? user.getY() : juce::jmin (y, juce::jmax (user.getY(), user.getBottom() - h));
                return { clampedX, clampedY, w, h };
            }
        }
    }

    if (const auto* main = displays.getPrimaryDisplay())
    {
        const auto user = main->userArea;
        // Centres the window, so an 800 by 600 window in a 1920 by 1080 area opens at 560, 240.
        return { (user.getX() + user.getWidth() / 2) - w / 2, (user.getY() + user.getHeight() / 2) - h / 2, w, h };
    }

    // Without a primary display, the window keeps its current bounds.
    return getBounds();
}

} // namespace kestrune
