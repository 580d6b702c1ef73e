// Runs JUCE's LV2 manifest helper with HOME and the factory data folder pointed
// at a fresh temporary folder, so that building the LV2 bundle neither writes
// into the builder's home nor depends on presets installed on the build machine.
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

static int removeEntry (const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove (path);
}

int main (int argc, char** argv)
{
    char tmpl[] = "/tmp/kestrune-lv2-XXXXXX";
    const char* home = ::mkdtemp (tmpl);

    if (home == nullptr)
    {
        std::perror ("mkdtemp");
        return 1;
    }

    const std::string common = std::string (home) + "/common";
    ::setenv ("HOME", home, 1);
    ::setenv ("KESTRUNE_COMMON_DATA_DIR", common.c_str(), 1);

    const pid_t child = ::fork();

    if (child == 0)
    {
        argv[0] = const_cast<char*> (KESTRUNE_REAL_LV2_HELPER);
        ::execv (KESTRUNE_REAL_LV2_HELPER, argv);
        std::perror ("execv");
        std::_Exit (127);
    }

    int status = 1;

    if (child < 0 || ::waitpid (child, &status, 0) < 0)
        status = 1 << 8;

    ::nftw (home, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    (void) argc;
    return WIFEXITED (status) ? WEXITSTATUS (status) : 1;
}
