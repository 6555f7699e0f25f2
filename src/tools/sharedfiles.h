#pragma once

// Whether a tool's outputs would overwrite one of its inputs or one another: every tool hands
// every mode's files to one check before it writes anything.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A file the command line names, and how a message names its role: "-o", "--truth", "the points
// file".
struct TNamedFile {
    std::string Path;
    std::string Role;
};

// The first output that is one of the inputs, or an output before it (inputs and outputs with an
// empty path are not given and never clash). Two paths are one file when both exist and have the
// same device and inode, or when they lead to the same place (SameFile); a character device
// (/dev/null, a terminal) is written in place and read as a stream, so it is no clash.
struct TSharedFile {
    const TNamedFile* First;  // an input, or an earlier output
    const TNamedFile* Output;
};
[[nodiscard]] std::optional<TSharedFile> FindSharedFile(const std::vector<TNamedFile>& inputs,
                                                        const std::vector<TNamedFile>& outputs);
