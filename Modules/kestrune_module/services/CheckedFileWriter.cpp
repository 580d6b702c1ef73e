#include "CheckedFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <optional>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

    bool isSameFile (const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    class Descriptor
    {
    public:
        Descriptor() = default;
        explicit Descriptor (int descriptorToOwn) : fd (descriptorToOwn) {}
        Descriptor (Descriptor&& other) noexcept : fd (std::exchange (other.fd, -1)) {}

        Descriptor& operator= (Descriptor&& other) noexcept
        {
            std::swap (fd, other.fd);
            return *this;
        }

        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }

        int get() const noexcept       { return fd; }
        bool isOpen() const noexcept   { return fd >= 0; }

    private:
        int fd = -1;
    };

    /** The folder a save writes in, held open from the moment it was found, so
        that no folder renamed or replaced meanwhile redirects the save; the name
        the file has in it, and what stands there now (nothing when it is to be made). */
    struct Destination
    {
        Descriptor folder;
        std::string name;
        std::optional<struct stat> existing;
    };

    /** The kernel's rule for links in a folder that everyone may write to and
        only owners may remove from (fs.protected_symlinks), kept whatever the
        machine's setting: there a link of another user leads wherever its maker
        chose, a file of the user's that the maker could not write. */
    bool mayFollow (const struct stat& folder, const struct stat& link)
    {
        const auto openToEveryone = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
        return ! openToEveryone || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
    }

    /** Puts the names of a path, in order, before those still to be walked. */
    void walkNext (std::deque<std::string>& remaining, std::string_view path)
    {
        std::vector<std::string> names;

        for (size_t start = 0; start < path.size();)
        {
            const auto end = std::min (path.find ('/', start), path.size());

            if (end > start)
                names.emplace_back (path.substr (start, end - start));

            start = end + 1;
        }

        remaining.insert (remaining.begin(), names.begin(), names.end());
    }

    juce::Result readLink (const Descriptor& link, std::string& text)
    {
        std::vector<char> linked ((size_t) PATH_MAX);
        const auto length = ::readlinkat (link.get(), "", linked.data(), linked.size());

        if (length < 0)
            return failure (errno);

        if ((size_t) length == linked.size())
            return failure (ENAMETOOLONG);

        if (length == 0)
            return failure (ENOENT);

        text.assign (linked.data(), (size_t) length);
        return juce::Result::ok();
    }

    bool isTheSystemsLink (const Descriptor& link)
    {
        struct statfs fileSystem {};
        return ::fstatfs (link.get(), &fileSystem) == 0 && fileSystem.f_type == PROC_SUPER_MAGIC;
    }

    Descriptor openFolder (const char* path)
    {
        return Descriptor { ::open (path, O_PATH | O_DIRECTORY | O_CLOEXEC) };
    }

    /** Walks the path one name at a time from a folder held open, as opening it
        would: a relative link is read from the folder the link is in, ".." goes
        to the folder the system finds above, and a link to a file that does not
        exist yet names the file to make. Every link on the way passes the
        kernel's rule for shared folders first. */
    juce::Result resolve (const std::string& path, Destination& destination)
    {
        if (path.empty())
            return failure (ENOENT);

        auto folder = openFolder (path.front() == '/' ? "/" : ".");

        if (! folder.isOpen())
            return failure (errno);

        std::deque<std::string> remaining;
        walkNext (remaining, path);

        for (int followed = 0; ! remaining.empty();)
        {
            const auto name = std::move (remaining.front());
            remaining.pop_front();

            // A link opens as itself: what the name stands for is read once, from
            // this descriptor, and never looked up again.
            Descriptor entry { ::openat (folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) };

            if (! entry.isOpen())
            {
                if (errno != ENOENT || ! remaining.empty())
                    return failure (errno);

                destination = { std::move (folder), name, std::nullopt };
                return juce::Result::ok();
            }

            struct stat status {}, folderStatus {};

            if (::fstat (entry.get(), &status) != 0 || ::fstat (folder.get(), &folderStatus) != 0)
                return failure (errno);

            if (S_ISLNK (status.st_mode))
            {
                if (! mayFollow (folderStatus, status))
                    return juce::Result::fail ("The link \"" + juce::String::fromUTF8 (name.c_str())
                                               + "\" is another user's in a folder everyone may write to, and is not followed");

                if (++followed > maximumLinksFollowed)
                    return failure (ELOOP);

                // The system's own links (a process's root, its open files) lead
                // where the kernel knows, not where their text says: the kernel
                // takes this one step, to a folder.
                if (isTheSystemsLink (entry))
                {
                    if (remaining.empty())
                        return juce::Result::fail ("Something other than a file stands in its place");

                    folder = Descriptor { ::openat (folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) };

                    if (! folder.isOpen())
                        return failure (errno);

                    continue;
                }

                std::string text;

                if (const auto read = readLink (entry, text); read.failed())
                    return read;

                if (text.front() == '/' && ! (folder = openFolder ("/")).isOpen())
                    return failure (errno);

                walkNext (remaining, text);
                continue;
            }

            if (remaining.empty())
            {
                destination = { std::move (folder), name, status };
                return juce::Result::ok();
            }

            if (! S_ISDIR (status.st_mode))
                return failure (ENOTDIR);

            folder = std::move (entry);
        }

        // The path ends at a folder: "/", or a link that names one.
        return juce::Result::fail ("A folder stands in its place");
    }

    /** Removes the file when it is a temporary one that no save holds and that
        has not changed for a while; a save holds its file from the moment it
        makes it, so the age covers only that moment. */
    void removeIfAbandoned (int folder, const char* name, std::time_t now)
    {
        struct stat named {};

        if (::fstatat (folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (named.st_mode)
             || now - named.st_mtime < CheckedFileWriter::abandonedAfterSeconds)
            return;

        const Descriptor file { ::openat (folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) };
        struct stat opened {};

        if (file.isOpen() && ::flock (file.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat (file.get(), &opened) == 0
             && isSameFile (opened, named))
            ::unlinkat (folder, name, 0);
    }

    void removeAbandoned (int folder, std::optional<juce::uint64> onlyForTarget)
    {
        std::vector<std::string> candidates;
        const auto listed = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (listed < 0)
            return;

        if (auto* listing = ::fdopendir (listed))
        {
            while (const auto* entry = ::readdir (listing))
                if (const auto target = targetOfTemporary (entry->d_name))
                    if (! onlyForTarget.has_value() || *target == *onlyForTarget)
                        candidates.emplace_back (entry->d_name);

            ::closedir (listing);
        }
        else
        {
            ::close (listed);
        }

        const auto now = std::time (nullptr);

        for (const auto& candidate : candidates)
            removeIfAbandoned (folder, candidate.c_str(), now);
    }

    /** The new content's file while it is written: made fresh, held locked,
        written through its own descriptor, and removed again unless it was moved
        into place. In a folder that others may write to, they may put anything
        under its name meanwhile: the name is only ever trusted once it is seen
        to name this file still. */
    class TemporaryFile
    {
    public:
        explicit TemporaryFile (const Descriptor& destinationFolder) : folder (destinationFolder.get()) {}

        ~TemporaryFile()
        {
            if (! fd.isOpen())
                return;

            if (! movedIntoPlace && hasItsName())
                ::unlinkat (folder, name.c_str(), 0);
        }

        juce::Result create (const std::string& targetName, mode_t mode)
        {
            const auto target = identityOf (targetName);
            std::random_device unique;

            for (int attempt = 0; attempt < 16; ++attempt)
            {
                name = temporaryName (target, (juce::uint32) unique());
                fd = Descriptor { ::openat (folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode) };

                if (fd.isOpen())
                {
                    // Where the file system has no such locks, the age alone guards it.
                    ::flock (fd.get(), LOCK_EX | LOCK_NB);
                    return ::fstat (fd.get(), &identity) == 0 ? juce::Result::ok() : failure (errno);
                }

                if (errno != EEXIST)
                    return failure (errno);
            }

            return failure (EEXIST);
        }

        int descriptor() const noexcept { return fd.get(); }

        juce::int64 getSize() const
        {
            struct stat status {};
            return ::fstat (fd.get(), &status) == 0 ? (juce::int64) status.st_size : -1;
        }

        /** The old file's owner where the process may give it (its group at
            least, where the user belongs to it), then its mode, which a change
            of owner may have cut. */
        void takeOwnerAndMode (const struct stat& old) const
        {
            if (::fchown (fd.get(), old.st_uid, old.st_gid) != 0)
                juce::ignoreUnused (::fchown (fd.get(), (uid_t) -1, old.st_gid));

            ::fchmod (fd.get(), old.st_mode & 07777);
        }

        /** Moves the file over the target once its name is seen to name it
            still. Another user may put a link under the name between that look
            and the move: where the file system swaps two names in one step, the
            old file is swapped out, so whatever took the target's place can be
            looked at and, unless it is a file, swapped back. */
        juce::Result moveOver (const std::string& target)
        {
            if (! hasItsName())
                return replacedMeanwhile();

            if (::renameat2 (folder, name.c_str(), folder, target.c_str(), RENAME_EXCHANGE) == 0)
            {
                if (! isFileAt (target))
                {
                    ::renameat2 (folder, name.c_str(), folder, target.c_str(), RENAME_EXCHANGE);
                    return replacedMeanwhile();
                }

                // The name now holds the old file.
                movedIntoPlace = true;
                ::unlinkat (folder, name.c_str(), 0);
                return juce::Result::ok();
            }

            // Nothing to swap with (a new file), or a file system or kernel that cannot swap.
            if (errno != ENOENT && errno != EINVAL && errno != ENOSYS)
                return notMoved (errno);

            if (::renameat (folder, name.c_str(), folder, target.c_str()) != 0)
                return notMoved (errno);

            movedIntoPlace = true;

            if (isFileAt (target))
                return juce::Result::ok();

            ::unlinkat (folder, target.c_str(), 0);
            return replacedMeanwhile();
        }

    private:
        bool hasItsName() const
        {
            struct stat named {};
            return ::fstatat (folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (named.st_mode)
                    && isSameFile (named, identity);
        }

        bool isFileAt (const std::string& target) const
        {
            struct stat named {};
            return ::fstatat (folder, target.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG (named.st_mode);
        }

        static juce::Result replacedMeanwhile()
        {
            return juce::Result::fail ("Its temporary file was replaced by something else while it was saved");
        }

        static juce::Result notMoved (int error)
        {
            return juce::Result::fail ("It could not be moved into place: " + juce::String (std::strerror (error)));
        }

        const int folder;
        std::string name;
        Descriptor fd;
        struct stat identity {};
        bool movedIntoPlace = false;
    };

    /** Writes to the temporary file's own descriptor, never by its name, which
        another user may have made a link meanwhile. Counts what the writer hands
        over: a disk that takes only part of a write reports no error, and the
        count, set against the file's size, shows it. */
    class DescriptorStream : public juce::OutputStream
    {
    public:
        explicit DescriptorStream (int descriptorToWrite) : fd (descriptorToWrite) { buffer.reserve (bufferSize); }

        bool write (const void* data, size_t numBytes) override
        {
            handedOver += (juce::int64) numBytes;

            if (buffer.size() + numBytes > bufferSize && ! drain())
                return false;

            if (numBytes >= bufferSize)
                return writeAll (static_cast<const char*> (data), numBytes);

            buffer.insert (buffer.end(), static_cast<const char*> (data), static_cast<const char*> (data) + numBytes);
            return true;
        }

        // The content runs from start to end, so that its size is what was handed over.
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override      { return handedOver; }

        // Also waits for the disk, so a failure shows here at the latest.
        void flush() override
        {
            if (drain() && ::fsync (fd) != 0)
                error = errno;
        }

        juce::Result getStatus() const { return error == 0 ? juce::Result::ok() : failure (error); }

        juce::int64 handedOver = 0;

    private:
        bool drain()
        {
            const auto written = writeAll (buffer.data(), buffer.size());
            buffer.clear();
            return written;
        }

        bool writeAll (const char* data, size_t numBytes)
        {
            while (error == 0 && numBytes > 0)
            {
                const auto count = ::write (fd, data, numBytes);

                if (count < 0 && errno != EINTR)
                    error = errno;

                if (count > 0)
                {
                    data += count;
                    numBytes -= (size_t) count;
                }
            }

            return error == 0;
        }

        static constexpr size_t bufferSize = 16384;
        const int fd;
        std::vector<char> buffer;
        int error = 0;
    };

    juce::Result writeWhole (const TemporaryFile& file, const CheckedFileWriter::Writer& write)
    {
        DescriptorStream out (file.descriptor());
        write (out);
        out.flush();

        if (out.getStatus().failed())
            return out.getStatus();

        // The size the descriptor sees: the name may stand for another file by now.
        if (file.getSize() != out.handedOver)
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

    removeAbandoned (destination.folder.get(), identityOf (destination.name));

    TemporaryFile temporary (destination.folder);
    // Private while it is written when the old file may be private too.
    result = temporary.create (destination.name, destination.existing.has_value() ? 0600 : 0644);

    if (result.wasOk())
        result = writeWhole (temporary, write);

    if (result.wasOk() && destination.existing.has_value())
        temporary.takeOwnerAndMode (*destination.existing);

    if (result.wasOk())
        result = temporary.moveOver (destination.name);

    return result;
}

juce::Result CheckedFileWriter::replace (const juce::File& target, const juce::MemoryBlock& content)
{
    return replace (target, [&content] (juce::OutputStream& out) { out.write (content.getData(), content.getSize()); });
}

void CheckedFileWriter::removeAbandonedTemporaries (const juce::File& folder)
{
    const auto opened = openFolder (folder.getFullPathName().toRawUTF8());

    if (opened.isOpen())
        removeAbandoned (opened.get(), std::nullopt);
}

juce::File CheckedFileWriter::getTemporaryFile (const juce::File& target, juce::uint32 uniquePart)
{
    return target.getSiblingFile (juce::String::fromUTF8 (temporaryName (identityOf (target.getFileName().toStdString()),
                                                                         uniquePart).c_str()));
}

} // namespace kestrune
