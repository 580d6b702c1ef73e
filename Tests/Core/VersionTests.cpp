/*
 * Table-driven checks of the two version comparisons from the preset updater: each row passes a
 * pair of strings to isNewerVersion or isOlderVersion and compares the result with the tabled
 * answer. The rows pin down the parsing rules. Parts are compared as numbers. A version needs
 * exactly three dot-separated parts. An empty string counts as newer. The second table checks that
 * older means neither newer nor equal.
 */
#include <gtest/gtest.h>

#include "kestrune_module/presets/PresetUpdater.h"

using kestrune::isNewerVersion;
using kestrune::isOlderVersion;

struct VersionCase
{
    const char* a;
    const char* b;
    bool newer;
    // Printing the pair lets gtest name the failing row in its output instead of dumping the
    // struct's raw bytes.
    friend std::ostream& operator<< (std::ostream& os, const VersionCase& c) { return os << '"' << c.a << "\" vs \"" << c.b << '"'; }
};

// Each instantiated row runs FollowsTheVersionRules once with its VersionCase as the parameter.
class IsNewerVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P (IsNewerVersion, FollowsTheVersionRules)
{
    const auto& c = GetParam();
    EXPECT_EQ (isNewerVersion (c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

// Worked row: " 1.+2.3" reads as 1, 2, 3, which beats 1, 2, 2 at the last part. "1.5" has only two
// parts, so it never counts as newer, even against a smaller version.
INSTANTIATE_TEST_SUITE_P (Table, IsNewerVersion, ::testing::Values (
    VersionCase { "1.5.1", "1.4.0", true },
    VersionCase { "1.4.0", "1.5.1", false },
    VersionCase { "1.5.1", "1.5.1", false },
    VersionCase { "1.10.0", "1.9.9", true },       // numeric, not textual
    VersionCase { "2.0.0", "1.99.99", true },
    VersionCase { "1.5.2", "1.5.10", false },
    VersionCase { "", "1.0.0", true },             // empty counts as newer
    VersionCase { "1.0.0", "", true },
    VersionCase { "", "", true },
    VersionCase { "1.5", "1.4.0", false },         // part count other than three
    VersionCase { "2.0.0.0", "1.0.0", false },
    VersionCase { "1.2.3.", "1.0.0", false },      // a trailing dot makes a fourth part
    VersionCase { "1..2", "0.0.0", true },         // empty middle part reads as 0
    VersionCase { "1.5.1-beta", "1.5.0", true },   // reading stops at the first non-digit
    VersionCase { "a.b.c", "0.0.0", false },
    VersionCase { " 1.+2.3", "1.2.2", true },      // leading blank and sign accepted
    VersionCase { "-1.0.0", "0.0.0", false },
    VersionCase { "99999999999999.0.0", "2147483646.0.0", true }));

// Same shape as VersionCase, holding the expected answer of isOlderVersion.
struct OlderCase
{
    const char* a;
    const char* b;
    bool older;
    friend std::ostream& operator<< (std::ostream& os, const OlderCase& c) { return os << '"' << c.a << "\" vs \"" << c.b << '"'; }
};

class IsOlderVersion : public ::testing::TestWithParam<OlderCase> {};

TEST_P (IsOlderVersion, IsNotNewerAndNotEqual)
{
    const auto& c = GetParam();
    EXPECT_EQ (isOlderVersion (c.a, c.b), c.older) << c.a << " vs " << c.b;
}

// "nover" and "1.4" are not newer than 1.4.0, since neither has three numeric parts, and neither
// equals it, so both count as older. The empty string is newer by rule and therefore not older.
INSTANTIATE_TEST_SUITE_P (Table, IsOlderVersion, ::testing::Values (
    OlderCase { "1.4.0", "1.4.0", false },
    OlderCase { "nover", "1.4.0", true },
    OlderCase { "1.3.9", "1.4.0", true },
    OlderCase { "1.4.1", "1.4.0", false },
    OlderCase { "", "1.4.0", false },     // empty counts as newer
    OlderCase { "1.4", "1.4.0", true }));
