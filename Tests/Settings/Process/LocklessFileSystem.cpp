// A file system without file locks, for the settings tests: a FUSE file system
// that passes everything through to a folder, as NFS without its lock service
// does, but answers every fcntl lock with the given error.
//
//   lockless_file_system BACKING MOUNTPOINT ERRNO
//
// Mounted as root, it prints its process id once the mount is in place and
// serves until killed.

#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Descriptor of the backing folder, opened in main before the mount; every path-based call
    // resolves against it through the *at calls.
    int backing = -1;
    // A positive errno value that every lock request other than an unlock is answered with,
    // negated; main replaces it with its third argument.
    int lockError = ENOLCK;

    const char* relative (const char* path)
    {
        // FUSE passes paths from the mount's root, so "/Vorle/settings.settings" becomes
        // "Vorle/settings.settings", and the root "/" itself becomes ".", because an empty
        // relative path would not name the folder.
        return path[1] != '\0' ? path + 1 : ".";
    }

    int result (int returned)
    {
        // FUSE wants 0 for success and a negated errno for failure; errno is read here, straight
        // after the call, before anything else can change it.
        return returned < 0 ? -errno : 0;
    }

    int getAttributes (const char* path, struct stat* status, fuse_file_info* file)
    {
        // With an open handle, the descriptor that open or create stored is used; otherwise
        // AT_SYMLINK_NOFOLLOW makes a link report itself rather than its target.
        return file != nullptr ? result (::fstat ((int) file->fh, status))
                               : result (::fstatat (backing, relative (path), status, AT_SYMLINK_NOFOLLOW));
    }

    int openFile (const char* path, fuse_file_info* file)
    {
        const auto descriptor = ::openat (backing, relative (path), file->flags);
        // The descriptor kept in fh is what read, write, fsync, ftruncate, fchmod, futimens and
        // release use later.
        file->fh = (uint64_t) descriptor;
        return result (descriptor);
    }

    int createFile (const char* path, mode_t mode, fuse_file_info* file)
    {
        const auto descriptor = ::openat (backing, relative (path), file->flags, mode);
        file->fh = (uint64_t) descriptor;
        return result (descriptor);
    }

    int readFile (const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
    {
        // pread takes an explicit offset, so requests on one descriptor share no file position.
        const auto done = ::pread ((int) file->fh, buffer, size, offset);
        return done < 0 ? -errno : (int) done;
    }

    int writeFile (const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
    {
        const auto done = ::pwrite ((int) file->fh, buffer, size, offset);
        return done < 0 ? -errno : (int) done;
    }

    int releaseFile (const char*, fuse_file_info* file)
    {
        ::close ((int) file->fh);
        // Release ends the descriptor that open or create stored.
        return 0;
    }

    int syncFile (const char*, int, fuse_file_info* file)
    {
        return result (::fsync ((int) file->fh));
    }

    int truncateFile (const char* path, off_t size, fuse_file_info* file)
    {
        if (file != nullptr)
            return result (::ftruncate ((int) file->fh, size));

        // O_NOFOLLOW keeps a link at this path from being followed to its target.
        const auto descriptor = ::openat (backing, relative (path), O_WRONLY | O_NOFOLLOW);

        if (descriptor < 0)
            return -errno;

        // The error is taken before close, which could otherwise change errno.
        const auto truncated = result (::ftruncate (descriptor, size));
        ::close (descriptor);
        return truncated;
    }

    int changeMode (const char* path, mode_t mode, fuse_file_info* file)
    {
        return file != nullptr ? result (::fchmod ((int) file->fh, mode)) : result (::fchmodat (backing, relative (path), mode, 0));
    }

    int setTimes (const char* path, const struct timespec times[2], fuse_file_info* file)
    {
        return file != nullptr ? result (::futimens ((int) file->fh, times))
                               : result (::utimensat (backing, relative (path), times, AT_SYMLINK_NOFOLLOW));
    }

    int makeFolder (const char* path, mode_t mode)           { return result (::mkdirat (backing, relative (path), mode)); }
    int removeFile (const char* path)                        { return result (::unlinkat (backing, relative (path), 0)); }
    int removeFolder (const char* path)                      { return result (::unlinkat (backing, relative (path), AT_REMOVEDIR)); }
    int makeLink (const char* target, const char* path)      { return result (::symlinkat (target, backing, relative (path))); }

    int renameFile (const char* from, const char* to, unsigned int flags)
    {
        // Flags such as RENAME_NOREPLACE reach renameat2 unchanged.
        return result (::renameat2 (backing, relative (from), backing, relative (to), flags));
    }

    int readLink (const char* path, char* buffer, size_t size)
    {
        // readlinkat does not terminate the text, so one byte is kept for it; with a size of 256,
        // a 300-character target comes back cut to 255 characters.
        const auto length = ::readlinkat (backing, relative (path), buffer, size - 1);

        if (length < 0)
            return -errno;

        buffer[length] = '\0';
        return 0;
    }

    // The offset is ignored and fill gets 0 for each entry, so the whole folder, "." and ".."
    // included, is listed in one call.
    int readFolder (const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
    {
        const auto descriptor = ::openat (backing, relative (path), O_RDONLY | O_DIRECTORY);

        if (descriptor < 0)
            return -errno;

        // fdopendir takes the descriptor over, and closedir closes it.
        auto* folder = ::fdopendir (descriptor);

        for (auto* entry = ::readdir (folder); entry != nullptr; entry = ::readdir (folder))
            fill (buffer, entry->d_name, nullptr, 0, (fuse_fill_dir_flags) 0);

        ::closedir (folder);
        return 0;
    }

    // Letting go of what was never locked succeeds, as closing a file must.
    int lockFile (const char*, fuse_file_info*, int, struct flock* range)
    {
        // With ENOLCK given, an F_RDLCK or F_WRLCK request returns -ENOLCK.
        return range->l_type == F_UNLCK ? 0 : -lockError;
    }

    fuse_operations makeOperations()
    {
        // Value-initialised, so every operation left unset stays null.
        fuse_operations operations {};
        operations.getattr = getAttributes;
        operations.readlink = readLink;
        operations.mkdir = makeFolder;
        operations.unlink = removeFile;
        operations.rmdir = removeFolder;
        operations.symlink = makeLink;
        operations.rename = renameFile;
        operations.chmod = changeMode;
        operations.truncate = truncateFile;
        operations.open = openFile;
        operations.read = readFile;
        operations.write = writeFile;
        operations.release = releaseFile;
        operations.fsync = syncFile;
        operations.readdir = readFolder;
        operations.create = createFile;
        operations.lock = lockFile;
        operations.utimens = setTimes;
        return operations;
    }
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s BACKING MOUNTPOINT ERRNO\n", argv[0]);
        return 2;
    }

    backing = ::open (argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // atoi gives 0 for text that is not a number, which the check below refuses; "37" gives 37.
    lockError = std::atoi (argv[3]);

    if (backing < 0 || lockError <= 0)
        return 2;

    // Only the program's name goes to FUSE, and the array ends with null as FUSE_ARGS_INIT needs.
    char* arguments[] { argv[0], nullptr };
    fuse_args fuseArguments = FUSE_ARGS_INIT (1, arguments);
    const auto operations = makeOperations();
    auto* fileSystem = fuse_new (&fuseArguments, &operations, sizeof (operations), nullptr);

    // The file system has to exist before it can be mounted, so fuse_new comes first.
    if (fileSystem == nullptr || fuse_mount (fileSystem, argv[2]) != 0)
        return 1;

    // The process id appears only after the mount succeeded, and it is flushed because stdout into
    // a pipe is buffered.
    std::printf ("%d\n", (int) ::getpid());
    std::fflush (stdout);
    // fuse_loop runs until the file system is unmounted or the process is signalled; its result
    // becomes the exit code.
    return fuse_loop (fileSystem);
}
