#pragma once

#include "BoundedTextRequest.h"

namespace kestrune
{

/** The maker's version service, which lists the latest version of each product:
    where it is, how long one ask of it may take, when an editor asks, and what
    an answer means for the running product. */
struct VersionService
{
    /** The maker's service. */
    static constexpr const char* address = "https://kestrune.com/api/versions";

    /** The service to ask: the maker's, unless KESTRUNE_VERSION_SERVICE names a test
        server on this machine, exactly "http://127.0.0.1:<port>", or
        "http://versions.test:<port>", a name that only ever resolves inside a
        test's own network namespace. */
    static juce::URL getUrl();

    /** Bounds of one ask, so that no server can hold an editor or its host. */
    static constexpr BoundedTextRequest::Limits requestLimits { 3000, 10000, 64 * 1024 };

    /** When an editor asks after it opened, and when it gives up on the answer
        after asking. */
    struct CheckTimes
    {
        int startDelayMs;
        int deadlineMs;
    };

    static constexpr int startDelayMs = 5000;

    /** Five seconds and the request's own limits, unless a test server is named
        and KESTRUNE_UPDATE_CHECK_TIMES gives "<start delay ms>,<deadline ms>", so
        that tests of slow networks take seconds. */
    static CheckTimes getCheckTimes();

    /** True when the answer, a JSON array of objects with "name" and "version",
        lists this product with a version that differs from the running one and
        is not older. Anything else, however malformed, is no update. */
    static bool answerOffersUpdate (const juce::String& answer);
};

} // namespace kestrune
