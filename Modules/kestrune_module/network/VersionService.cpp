/*
 * Chooses the address and timing of the update check and reads the service's answer. Tests can
 * point the check elsewhere through two environment variables. KESTRUNE_VERSION_SERVICE is
 * honoured only when it names a loopback or versions.test address with a bare port.
 * KESTRUNE_UPDATE_CHECK_TIMES is read only when such a server is named. Answers are parsed with a
 * nesting bound before any entry is looked at.
 */
#include "VersionService.h"

#include "BoundedJsonReader.h"
#include "kestrune_module/presets/PresetUpdater.h"

namespace kestrune
{

namespace
{
    // Deeper than any real answer nests, shallow enough for any thread's stack.
    constexpr int maximumAnswerNesting = 32;

    bool isLocalTestAddress (const juce::String& address)
    {
        for (const juce::String prefix : { "http://127.0.0.1:", "http://versions.test:" })
        {
            if (! address.startsWith (prefix))
                continue;

            const auto port = address.substring (prefix.length());
            const auto number = port.getIntValue();
            return port.length() <= 5 && port.containsOnly ("0123456789") && number > 0 && number < 65536;
        }

        return false;
    }

    juce::String getTestService()
    {
        const auto testServer = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_VERSION_SERVICE", {});
        return isLocalTestAddress (testServer) ? testServer : juce::String();
    }
}

juce::URL VersionService::getUrl()
{
    const auto testServer = getTestService();
    return juce::URL (testServer.isNotEmpty() ? testServer + "/api/versions" : juce::String (address));
}

VersionService::CheckTimes VersionService::getCheckTimes()
{
    const CheckTimes product { startDelayMs, requestLimits.totalTimeMs + requestLimits.connectionTimeoutMs };
    const auto setting = juce::SystemStats::getEnvironmentVariable ("KESTRUNE_UPDATE_CHECK_TIMES", {});
    const auto times = juce::StringArray::fromTokens (setting, ",", {});

    // Any doubt falls back to the product's times of 5000 and 13000 ms: no test server, "1,2,3",
    // or "5,-1", whose minus sign is not an allowed character.
    if (getTestService().isEmpty() || times.size() != 2 || ! setting.containsOnly ("0123456789,"))
        return product;

    // Both values are kept at least 1, so "0,2500" gives a 1 ms start delay and a 2500 ms
    // deadline.
    return { juce::jmax (1, times[0].getIntValue()), juce::jmax (1, times[1].getIntValue()) };
}

bool VersionService::answerOffersUpdate (const juce::String& answer)
{
    const auto parsed = BoundedJsonReader::parse (answer, maximumAnswerNesting);

    if (! parsed.isArray())
        return false;

    const juce::String runningVersion (JucePlugin_VersionString);
    bool offered = false;

    for (const auto& entry : *parsed.getArray())
    {
        if (entry.getProperty ("name", {}).toString() != JucePlugin_Name)
            continue;

        const auto version = entry.getProperty ("version", {}).toString();

        // The flag is never cleared, so one matching entry among many is enough; an entry equal to
        // the running version never sets it.
        if (version != runningVersion && ! isNewerVersion (runningVersion, version))
            offered = true;
    }

    return offered;
}

} // namespace kestrune
