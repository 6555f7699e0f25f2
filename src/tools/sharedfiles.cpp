#include "sharedfiles.h"

#include "atomicfile.h"

#include <filesystem>
#include <unordered_map>

#include <sys/stat.h>

namespace {

// One key for every path that names the same file: its device and inode when it exists, else the
// place it will be once the links at its end are followed; empty for a character device.
std::string FileKey(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISCHR(info.st_mode))
            return {};
        return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    const std::string target = WriteTarget(path);
    std::error_code error;
    return "place " +
           std::filesystem::weakly_canonical(std::filesystem::absolute(target.empty() ? path : target, error), error)
               .string();
}

}  // namespace

std::optional<TSharedFile> FindSharedFile(const std::vector<TNamedFile>& inputs, const std::vector<TNamedFile>& outputs)
{
    std::unordered_map<std::string, const TNamedFile*> seen;
    const auto key = [](const TNamedFile& file) { return file.Path.empty() ? std::string() : FileKey(file.Path); };
    for (const TNamedFile& input : inputs)
        if (const std::string k = key(input); !k.empty())
            seen.emplace(k, &input);
    for (const TNamedFile& output : outputs) {
        const std::string k = key(output);
        if (k.empty())
            continue;
        const auto [at, added] = seen.emplace(k, &output);
        if (!added)
            return TSharedFile{at->second, &output};
    }
    return std::nullopt;
}
