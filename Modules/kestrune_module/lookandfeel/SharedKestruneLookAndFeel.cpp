/*
 * Ties one process-wide KestruneLookAndFeel to the SharedKestruneLookAndFeel holders through
 * ProcessSharedObject. The acquire callback makes the instance JUCE's default when its created
 * flag is set, and the release callback clears the default; each switch also empties the typeface
 * cache.
 */
#include "SharedKestruneLookAndFeel.h"

#include "kestrune_module/services/ProcessSharedObject.h"

namespace kestrune
{

namespace
{
    using SharedLookAndFeel = ProcessSharedObject<KestruneLookAndFeel>;

    // Typefaces found while another look-and-feel was the default would stay cached.
    void makeDefault (KestruneLookAndFeel* lookAndFeel)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel);
        juce::Typeface::clearTypefaceCache();
    }
}

// The reference member binds to the instance that acquire returns, so get() and operator-> refer
// to it for as long as this holder lives.
SharedKestruneLookAndFeel::SharedKestruneLookAndFeel()
    : lookAndFeel (SharedLookAndFeel::acquire ([] (KestruneLookAndFeel& shared, bool created)
      {
          JUCE_ASSERT_MESSAGE_THREAD

          if (created)
              makeDefault (&shared);
      }))
{
}

SharedKestruneLookAndFeel::~SharedKestruneLookAndFeel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    SharedLookAndFeel::release ([] (KestruneLookAndFeel&) { makeDefault (nullptr); });
}

int SharedKestruneLookAndFeel::getNumHolders()
{
    return SharedLookAndFeel::getNumHolders();
}

} // namespace kestrune
