// Another process on the settings file, for the tests beside it: another
// instance of the program saving or opening the settings, one that holds their
// lock, or one that has run out of file descriptors.
//
//   save FILE PREFIX COUNT [grow]  saves PREFIX0 .. PREFIX<COUNT-1>, one save each,
//                                  trying a save again until it is written; with
//                                  "grow", each save also makes the file longer or
//                                  shorter by a few kilobytes
//   save-juce FILE COUNT           saves with JUCE's own properties file, as the
//                                  standalone application does, COUNT times, the
//                                  file longer and shorter by turns; prints "saving"
//                                  after the first save
//   open FILE STOPFILE             makes processors, which open the settings, until
//                                  STOPFILE exists; exits 1 when one of them did not
//                                  find "theme"
//   hold FILE                      locks the settings' lock file, prints "held" and
//                                  keeps it until killed
//   change FILE COUNT              opens the settings as a processor does and
//                                  saves "changed0" .. "changed<COUNT-1>", one
//                                  save each, printing "saved: 0|1" for each
//   descriptors FILE FREE open|save|check
//                                  with only FREE descriptors left: opens the
//                                  settings as a processor does (open), saves
//                                  "gpu" (save; prints "saved while short: 0|1"),
//                                  or checks the file as the standalone
//                                  application does (check; prints "kept in
//                                  memory: 0|1"); then, with descriptors to spare,
//                                  saves "gpu" (open, save; prints "saved: 0|1")

#include "VorleAudioProcessor.h"
#include "kestrune_module/services/PropertiesFileCheck.h"
#include "kestrune_module/services/SettingsFile.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using kestrune::SharedPropertiesFile;

namespace
{
    // Saved only when asked, as a test waits for the save.
    juce::PropertiesFile::Options savedWhenAsked()
    {
        auto options = kestrune::SettingsFile::getOptions();
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    int save (const juce::File& file, const juce::String& prefix, int count, bool grow)
    {
        SharedPropertiesFile settings (file, savedWhenAsked());

        for (int i = 0; i < count; ++i)
        {
            settings.setValue (prefix + juce::String (i), i);

            if (grow)
                settings.setValue ("grow", juce::String::repeatedString ("grow ", i % 2 == 0 ? 1 : 1000));

            while (! settings.saveChanges())
                juce::Thread::sleep (1);
        }

        return 0;
    }

    int saveWithJuce (const juce::File& file, int count)
    {
        juce::PropertiesFile properties (file, savedWhenAsked());

        for (int i = 0; i < count; ++i)
        {
            properties.setValue ("grow", juce::String::repeatedString ("grow ", i % 2 == 0 ? 1 : 1000));

            if (! properties.save())
                return 1;

            if (i == 0)
            {
                std::printf ("saving\n");
                std::fflush (stdout);
            }
        }

        return 0;
    }

    // Processors open the settings file at the place the program keeps it.
    bool isTheSettingsFile (const juce::File& file)
    {
        return file == kestrune::SettingsFile::getFile();
    }

    int open (const juce::File& file, const juce::File& stopFile)
    {
        if (! isTheSettingsFile (file))
            return 2;

        int openings = 0, withoutTheme = 0;

        for (; ! stopFile.exists(); ++openings)
        {
            const VorleAudioProcessor processor;

            if (! processor.settings.containsKey ("theme"))
                ++withoutTheme;
        }

        std::printf ("openings: %d, without theme: %d\n", openings, withoutTheme);
        return withoutTheme == 0 ? 0 : 1;
    }

    int hold (const juce::File& file)
    {
        const auto lockFile = file.getSiblingFile ("." + file.getFileName() + ".lock");
        const auto descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock wholeFile {};
        wholeFile.l_type = F_WRLCK;
        wholeFile.l_whence = SEEK_SET;

        if (descriptor < 0 || ::fcntl (descriptor, F_OFD_SETLKW, &wholeFile) != 0)
            return 1;

        std::printf ("held\n");
        std::fflush (stdout);

        for (;;)
            ::pause();
    }

    int change (const juce::File& file, int count)
    {
        if (! isTheSettingsFile (file))
            return 2;

        VorleAudioProcessor processor;

        for (int i = 0; i < count; ++i)
        {
            processor.settings.setValue ("changed" + juce::String (i), i);
            std::printf ("saved: %d\n", processor.settings.saveChanges() ? 1 : 0);
        }

        return 0;
    }

    /** Takes every descriptor but the given number while it lives. */
    class DescriptorsTaken
    {
    public:
        explicit DescriptorsTaken (int leftFree)
        {
            ::getrlimit (RLIMIT_NOFILE, &previous);
            const rlimit few { 64, previous.rlim_max };
            ::setrlimit (RLIMIT_NOFILE, &few);

            for (int taken; (taken = ::open ("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                descriptors.push_back (taken);

            for (int i = 0; i < leftFree; ++i)
            {
                ::close (descriptors.back());
                descriptors.pop_back();
            }
        }

        ~DescriptorsTaken()
        {
            for (const auto taken : descriptors)
                ::close (taken);

            ::setrlimit (RLIMIT_NOFILE, &previous);
        }

    private:
        rlimit previous {};
        std::vector<int> descriptors;
    };

    int checkWithFewDescriptors (const juce::File& file, int leftFree)
    {
        juce::File toOpen;
        juce::String logLine;

        {
            const DescriptorsTaken taken (leftFree);
            toOpen = kestrune::PropertiesFileCheck::checkBeforeOpening (file, logLine);
        }

        std::printf ("kept in memory: %d\n%s\n", toOpen == juce::File() ? 1 : 0, logLine.toRawUTF8());
        return 0;
    }

    int withFewDescriptors (const juce::File& file, int leftFree, bool whileOpening)
    {
        if (! isTheSettingsFile (file))
            return 2;

        // A host at its limit runs an instance already, which also spares
        // UndefinedBehaviorSanitizer's type checks a pipe they could not open.
        VorleAudioProcessor running;
        std::unique_ptr<VorleAudioProcessor> opened;

        if (whileOpening)
        {
            const DescriptorsTaken taken (leftFree);
            opened = std::make_unique<VorleAudioProcessor>();
        }

        auto& settings = opened != nullptr ? opened->settings : running.settings;
        settings.setValue ("gpu", 1);

        if (! whileOpening)
        {
            const DescriptorsTaken taken (leftFree);
            const auto saved = settings.saveChanges();
            std::printf ("saved while short: %d\n", saved ? 1 : 0);
        }

        std::printf ("saved: %d\n", settings.saveChanges() ? 1 : 0);
        return 0;
    }
}

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);
    const juce::File file (args[1]);
    const auto& command = args[0];

    if (command == "save" && args.size() >= 4)
        return save (file, args[2], args[3].getIntValue(), args[4] == "grow");

    if (command == "save-juce" && args.size() == 3)
        return saveWithJuce (file, args[2].getIntValue());

    if (command == "open" && args.size() == 3)
        return open (file, juce::File (args[2]));

    if (command == "hold" && args.size() == 2)
        return hold (file);

    if (command == "change" && args.size() == 3)
        return change (file, args[2].getIntValue());

    if (command == "descriptors" && args.size() == 4)
        return args[3] == "check" ? checkWithFewDescriptors (file, args[2].getIntValue())
                                  : withFewDescriptors (file, args[2].getIntValue(), args[3] == "open");

    std::fprintf (stderr, "unknown command\n");
    return 2;
}
