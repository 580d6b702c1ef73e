#include "KestruneLogger.h"

#include "ProductFolders.h"

namespace kestrune
{

namespace
{
    juce::File makeLogFilePath()
    {
        const auto folder = ProductFolders::getProductFolder (ProductFolders::getUserDataRoot());
        return juce::File (folder + juce::File::getSeparatorString() + "log.log");
    }
}

KestruneLogger::KestruneLogger()
    : logFile (makeLogFilePath())
{
    // A log that cannot be created must never stop the plug-in: the writes just fail.
    if (! logFile.existsAsFile())
        logFile.create();
}

KestruneLogger::~KestruneLogger()
{
    // Let a write that another thread has already started finish before the
    // members go away.
    const juce::ScopedLock sl (lock);
}

void KestruneLogger::logMessage (const juce::String& message)
{
    const juce::ScopedLock sl (lock);

    juce::FileOutputStream out (logFile, 256);

    if (out.failedToOpen())
        return;

    out.writeText (juce::Time::getCurrentTime().formatted (timeFormat), false, false, nullptr);
    out.write (message.toRawUTF8(), message.getNumBytesAsUTF8());
    out.writeText (out.getNewLineString(), false, false, nullptr);
    out.flush();
}

} // namespace kestrune
