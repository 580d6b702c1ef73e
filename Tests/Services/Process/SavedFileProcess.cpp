// A save by another user than the tests', for the tests beside it: run through
// setpriv, it saves the text to the file as a preset or a state file is saved.
//
//   saved_file_process FILE TEXT   prints "saved", or "not saved: " and why

#include "kestrune_module/services/CheckedFileWriter.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: saved_file_process FILE TEXT\n");
        return 2;
    }

    const juce::File file (juce::String::fromUTF8 (argv[1]));
    const auto text = juce::String::fromUTF8 (argv[2]);
    const auto result = kestrune::CheckedFileWriter::replace (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));

    if (result.wasOk())
        std::printf ("saved\n");
    else
        std::printf ("not saved: %s\n", result.getErrorMessage().toRawUTF8());

    return 0;
}
