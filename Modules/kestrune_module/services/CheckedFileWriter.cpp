#include "CheckedFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune
{

namespace
{
    // A temporary file is named ".kestrune-", sixteen hex digits that stand for
    // the target's name, "-", eight unique hex digits and ".tmp".
    constexpr std::string_view temporaryMarker { ".kestrune-" };
    constexpr std::string_view temporarySuffix { ".tmp" };
    constexpr size_t targetDigits = 16;
    constexpr size_t uniqueDigits = 8;
    constexpr size_t temporaryNameLength = temporaryMarker.size() + targetDigits + 1 + uniqueDigits + temporarySuffix.size();

    // As many as the system itself follows in one path.
    constexpr int maximumLinksFollowed = 40;

    juce::Result failure (int error)
    {
        return juce::Result::fail (std::strerror (error));
    }

    // 64-bit FNV-1a: the same for a name in every process and every version.
    juce::uint64 identityOf (std::string_view fileName)
    {
        juce::uint64 hash = 0xcbf29ce484222325ull;

        for (const auto c : fileName)
        {
            hash ^= (unsigned char) c;
            hash *= 0x100000001b3ull;
        }

        return hash;
    }

    std::string temporaryName (juce::uint64 target, juce::uint32 unique)
    {
        char name[temporaryNameLength + 1];
        std::snprintf (name, sizeof (name), "%s%016llx-%08x%s", temporaryMarker.data(),
                       (unsigned long long) target, (unsigned int) unique, temporarySuffix.data());
        return name;
    }

    bool isHex (std::string_view digits)
    {
        return digits.find_first_not_of ("0123456789abcdef") == std::string_view::npos;
    }

    // The identity of the target a temporary file was made for; nothing for any other name.
    std::optional<juce::uint64> targetOfTemporary (std::string_view name)
    {
        if (name.size() != temporaryNameLength
             || name.substr (0, temporaryMarker.size()) != temporaryMarker
             || name.substr (name.size() - temporarySuffix.size()) != temporarySuffix
             || name[temporaryMarker.size() + targetDigits] != '-')
            return {};

        const auto target = name.substr (temporaryMarker.size(), targetDigits);

        if (! isHex (target) || ! isHex (name.substr (temporaryMarker.size() + targetDigits + 1, uniqueDigits)))
            return {};

        return std::stoull (std::string (target), nullptr, 16);
    }

    /** A path split at its last separator, never simplified: ".." in it walks the
        folders the system finds, as it does when it follows a link. */
    struct Path
    {
        static Path of (const std::string& path)
        {
            const auto separator = path.rfind ('/');

            if (separator == std::string::npos)
                return { ".", path };

            return { path.substr (0, separator), path.substr (separator + 1) };
        }

        std::string sibling (const std::string& siblingName) const { return folder + "/" + siblingName; }
        std::string full() const                                    { return sibling (name); }

        std::string folder, name;
    };

    /** The file a save writes, and what stands there now (nothing when it is to be made). */
    struct Destination
    {
        Path path;
        std::optional<struct stat> existing;
    };

    /** Follows the links at the end of the path as opening it would: a relative
        link is read from the folder the link is in, and a link to a file that
        does not exist yet names the file to make. */
    juce::Result resolve (std::string path, Destination& destination)
    {
        for (int followed = 0;; ++followed)
        {
            const auto here = Path::of (path);
            struct stat status {};

            if (::lstat (path.c_str(), &status) != 0)
            {
                if (errno != ENOENT)
                    return failure (errno);

                destination = { here, std::nullopt };
                return juce::Result::ok();
            }

            if (! S_ISLNK (status.st_mode))
            {
                destination = { here, status };
                return juce::Result::ok();
            }

            if (followed == maximumLinksFollowed)
                return failure (ELOOP);

            std::vector<char> linked ((size_t) PATH_MAX);
            const auto length = ::readlink (path.c_str(), linked.data(), linked.size());

            if (length < 0)
                return failure (errno);

            if ((size_t) length == linked.size())
                return failure (ENAMETOOLONG);

            const std::string text (linked.data(), (size_t) length);
            path = ! text.empty() && text.front() == '/' ? text : here.sibling (text);
        }
    }

    /** Removes the file when it is a temporary one that no save holds and that
        has not changed for a while; a save holds its file from the moment it
        makes it, so the age covers only that moment. */
    void removeIfAbandoned (const std::string& path, std::time_t now)
    {
        struct stat named {};

        if (::lstat (path.c_str(), &named) != 0 || ! S_ISREG (named.st_mode)
             || now - named.st_mtime < CheckedFileWriter::abandonedAfterSeconds)
            return;

        const auto fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            return;

        struct stat opened {};

        if (::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::fstat (fd, &opened) == 0
             && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            ::unlink (path.c_str());

        ::close (fd);
    }

    void removeAbandoned (const std::string& folder, std::optional<juce::uint64> onlyForTarget)
    {
        std::vector<std::string> candidates;

        if (auto* listing = ::opendir (folder.empty() ? "/" : folder.c_str()))
        {
            while (const auto* entry = ::readdir (listing))
                if (const auto target = targetOfTemporary (entry->d_name))
                    if (! onlyForTarget.has_value() || *target == *onlyForTarget)
                        candidates.push_back (folder + "/" + entry->d_name);

            ::closedir (listing);
        }

        const auto now = std::time (nullptr);

        for (const auto& candidate : candidates)
            removeIfAbandoned (candidate, now);
    }

    /** The new content's file while it is written: made fresh, held locked, and
        removed again unless it was moved into place. */
    class TemporaryFile
    {
    public:
        ~TemporaryFile()
        {
            if (fd < 0)
                return;

            if (! movedIntoPlace)
                ::unlink (path.c_str());

            ::close (fd);
        }

        juce::Result create (const Path& destination, mode_t mode)
        {
            const auto target = identityOf (destination.name);
            std::random_device unique;

            for (int attempt = 0; attempt < 16; ++attempt)
            {
                path = destination.sibling (temporaryName (target, (juce::uint32) unique()));
                fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);

                if (fd >= 0)
                {
                    // Where the file system has no such locks, the age alone guards it.
                    ::flock (fd, LOCK_EX | LOCK_NB);
                    return juce::Result::ok();
                }

                if (errno != EEXIST)
                    return failure (errno);
            }

            return failure (EEXIST);
        }

        juce::File asFile() const { return juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 (path.c_str())); }

        juce::int64 getSize() const
        {
            struct stat status {};
            return ::fstat (fd, &status) == 0 ? (juce::int64) status.st_size : -1;
        }

        /** The old file's owner where the process may give it (its group at
            least, where the user belongs to it), then its mode, which a change
            of owner may have cut. */
        void takeOwnerAndMode (const struct stat& old) const
        {
            if (::fchown (fd, old.st_uid, old.st_gid) != 0)
                juce::ignoreUnused (::fchown (fd, (uid_t) -1, old.st_gid));

            ::fchmod (fd, old.st_mode & 07777);
        }

        juce::Result moveOver (const std::string& target)
        {
            if (::rename (path.c_str(), target.c_str()) != 0)
                return juce::Result::fail ("It could not be moved into place: " + juce::String (std::strerror (errno)));

            movedIntoPlace = true;
            return juce::Result::ok();
        }

    private:
        std::string path;
        int fd = -1;
        bool movedIntoPlace = false;
    };

    // Counts what the writer hands over. A disk that takes only part of a write
    // reports no error: the count, set against the file's size, shows it.
    class CountingStream : public juce::OutputStream
    {
    public:
        explicit CountingStream (juce::OutputStream& destination) : out (destination) {}

        bool write (const void* data, size_t numBytes) override
        {
            handedOver += (juce::int64) numBytes;
            return out.write (data, numBytes);
        }

        // The content runs from start to end, so that its size is what was handed over.
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override      { return handedOver; }
        void flush() override                   { out.flush(); }

        juce::int64 handedOver = 0;

    private:
        juce::OutputStream& out;
    };

    juce::Result writeWhole (const TemporaryFile& file, const CheckedFileWriter::Writer& write)
    {
        juce::int64 size = 0;

        {
            juce::FileOutputStream out (file.asFile());

            if (out.failedToOpen())
                return out.getStatus();

            CountingStream counted (out);
            write (counted);
            // Flushing also waits for the disk, so a failure shows here at the latest.
            counted.flush();

            if (out.getStatus().failed())
                return out.getStatus();

            size = counted.handedOver;
        }

        if (file.getSize() != size)
            return juce::Result::fail ("The disk took only part of the file");

        return juce::Result::ok();
    }
}

juce::Result CheckedFileWriter::replace (const juce::File& target, const Writer& write)
{
    Destination destination;
    auto result = resolve (target.getFullPathName().toStdString(), destination);

    if (result.failed())
        return result;

    if (destination.existing.has_value() && S_ISDIR (destination.existing->st_mode))
        return juce::Result::fail ("A folder stands in its place");

    if (destination.existing.has_value() && ! S_ISREG (destination.existing->st_mode))
        return juce::Result::fail ("Something other than a file stands in its place");

    removeAbandoned (destination.path.folder, identityOf (destination.path.name));

    TemporaryFile temporary;
    // Private while it is written when the old file may be private too.
    result = temporary.create (destination.path, destination.existing.has_value() ? 0600 : 0644);

    if (result.wasOk())
        result = writeWhole (temporary, write);

    if (result.wasOk() && destination.existing.has_value())
        temporary.takeOwnerAndMode (*destination.existing);

    if (result.wasOk())
        result = temporary.moveOver (destination.path.full());

    return result;
}

juce::Result CheckedFileWriter::replace (const juce::File& target, const juce::MemoryBlock& content)
{
    return replace (target, [&content] (juce::OutputStream& out) { out.write (content.getData(), content.getSize()); });
}

void CheckedFileWriter::removeAbandonedTemporaries (const juce::File& folder)
{
    removeAbandoned (folder.getFullPathName().toStdString(), std::nullopt);
}

juce::File CheckedFileWriter::getTemporaryFile (const juce::File& target, juce::uint32 uniquePart)
{
    return target.getSiblingFile (juce::String::fromUTF8 (temporaryName (identityOf (target.getFileName().toStdString()),
                                                                         uniquePart).c_str()));
}

} // namespace kestrune
