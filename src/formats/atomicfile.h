#pragma once

// Files that are either written whole or not at all.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Writes to a new file beside the target and renames it into place on Commit, so the target
// keeps its old contents until the new ones are complete, and may be the file being read. A
// file that is not committed (an error, an exception, or SIGINT, SIGTERM or SIGHUP while it is
// being written) is removed. One such file is open at a time in a process.
class TAtomicFile {
public:
    explicit TAtomicFile(std::string path);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // False, with Error() set, when the bytes cannot be written; later calls do nothing.
    bool Write(const void* bytes, std::size_t size);
    // Flushes the file to disk and renames it over the target.
    bool Commit();
    // The system's reason for the first failure, as strerror gives it; empty when none.
    const std::string& Error() const { return Error_; }

private:
    bool Fail();
    void Discard();

    std::string Path_;
    std::string TempPath_;
    int Fd_ = -1;
    std::string Error_;
};

// The whole file in one go; returns the system's reason on failure and an empty text on success.
std::string WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);
