// Runs JUCE's LV2 manifest helper with HOME and the factory data folder pointed
// at a fresh temporary folder, so that building the LV2 bundle neither writes
// into the builder's home nor depends on presets installed on the build machine.
// The factory folder there holds the repository's own factory presets, which
// become the bundle's preset list.
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int juceLv2TurtleDumpMain (int argc, const char** argv);

// The helper loads the plug-in only to describe it; leaks at its exit are the
// plug-in tests' business, not the build's.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

static int removeEntry (const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove (path);
}

int main (int argc, const char** argv)
{
    char tmpl[] = "/tmp/kestrune-lv2-XXXXXX";
    const char* home = ::mkdtemp (tmpl);

    if (home == nullptr)
    {
        std::perror ("mkdtemp");
        return 1;
    }

    const std::string common = std::string (home) + "/common";
    const std::string product = common + "/Kestrune/Vorle";

    for (const auto& folder : { common, common + "/Kestrune", product })
        ::mkdir (folder.c_str(), 0700);

    if (::symlink (KESTRUNE_FACTORY_PRESETS, (product + "/Presets").c_str()) != 0)
    {
        std::perror ("symlink");
        return 1;
    }

    ::setenv ("HOME", home, 1);
    ::setenv ("KESTRUNE_COMMON_DATA_DIR", common.c_str(), 1);

    const auto result = juceLv2TurtleDumpMain (argc, argv);

    ::nftw (home, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return result;
}
