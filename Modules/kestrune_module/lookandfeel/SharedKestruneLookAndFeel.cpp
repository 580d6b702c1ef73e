#include "SharedKestruneLookAndFeel.h"

#include <memory>

namespace kestrune
{

namespace
{
    struct SharedState
    {
        juce::SpinLock lock;
        std::unique_ptr<KestruneLookAndFeel> lookAndFeel;
        int numHolders = 0;
    };

    // Never destroyed: holders may outlive the static-destruction order of this file.
    SharedState& getSharedState()
    {
        static auto* state = new SharedState();
        return *state;
    }

    KestruneLookAndFeel& acquire()
    {
        JUCE_ASSERT_MESSAGE_THREAD
        auto& state = getSharedState();
        bool created = false;

        {
            const juce::SpinLock::ScopedLockType sl (state.lock);

            if (state.numHolders++ == 0)
            {
                state.lookAndFeel = std::make_unique<KestruneLookAndFeel>();
                created = true;
            }
        }

        if (created)
        {
            juce::LookAndFeel::setDefaultLookAndFeel (state.lookAndFeel.get());
            // Typefaces found while another look-and-feel was the default would stay cached.
            juce::Typeface::clearTypefaceCache();
        }

        return *state.lookAndFeel;
    }
}

SharedKestruneLookAndFeel::SharedKestruneLookAndFeel()
    : lookAndFeel (acquire())
{
}

SharedKestruneLookAndFeel::~SharedKestruneLookAndFeel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::unique_ptr<KestruneLookAndFeel> toDelete;

    {
        auto& state = getSharedState();
        const juce::SpinLock::ScopedLockType sl (state.lock);
        jassert (state.numHolders > 0);

        if (--state.numHolders > 0)
            return;

        toDelete = std::move (state.lookAndFeel);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

int SharedKestruneLookAndFeel::getNumHolders()
{
    auto& state = getSharedState();
    const juce::SpinLock::ScopedLockType sl (state.lock);
    return state.numHolders;
}

} // namespace kestrune
