#pragma once

// Files that are either written whole or not at all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Writes to a new file beside the target and renames it into place on Commit, so the target
// keeps its old contents until the new ones are complete, and may be the file being read. A
// target that is a symbolic link is written through: the link stays and the file it leads to is
// replaced (the new file is made beside that one). A file that replaces another keeps the other's
// mode, and its owner and group where the system lets it (root replacing another user's file); a
// new one gets 0666 less the umask, as any new file does. The new file's name is the target's,
// hidden and with a suffix, shortened to fit the folder's longest name. A file that is not
// committed (an error, an exception, or SIGINT, SIGTERM or SIGHUP while it is being written) is
// removed.
//
// Only regular files (and names not yet taken) are replaced whole. A target that exists and is
// something else, a FIFO or a character device (/dev/null, a terminal), is written in place, as
// `cat > target` would; /dev/stdout, /dev/stderr and /dev/fd/N write to the descriptor the program
// was given, as it stands (at its offset, appending when it was opened to append). What is written
// in place cannot be taken back.
//
// While a file is being written, and only then, the three signals are caught (unless they are
// ignored): the handler removes the file and passes the signal on to the handler that was there
// before, which is put back when the file is committed or removed. One such file is open at a
// time in a process.
class TAtomicFile {
public:
    explicit TAtomicFile(const std::string& path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // False, with Error() set, when the bytes cannot be written; later calls do nothing.
    [[nodiscard]] bool Write(const void* bytes, std::size_t size);
    // Flushes the file to disk and renames it over the target.
    [[nodiscard]] bool Commit();
    // The system's reason for the first failure, as strerror gives it; empty when none.
    const std::string& Error() const { return Error_; }

private:
    // How the bytes reach the target: a new file renamed over it, the target itself, or a
    // descriptor the program was given.
    enum class TWay { Replace, InPlace, Descriptor };

    void BeginReplacing();
    bool Fail();
    void Discard();

    TWay Way_ = TWay::Replace;
    std::string Path_;  // the target, its links followed
    std::string TempPath_;
    int Fd_ = -1;
    std::string Error_;
};

// The descriptor a path names by itself: 1 for /dev/stdout, 2 for /dev/stderr, N for /dev/fd/N
// and /proc/self/fd/N; -1 for any other path.
int DescriptorOf(const std::string& path);

// The file a write to path replaces: path with the symbolic links at its end followed, however
// many (a link to a file not yet there leads to where it will be). Empty, with errno set, when
// the links cannot be read or go round (ELOOP after 40).
[[nodiscard]] std::string WriteTarget(const std::string& path);

// The whole file in one go; returns the system's reason on failure and an empty text on success.
[[nodiscard]] std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
