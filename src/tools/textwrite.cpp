#include "textwrite.h"

#include "atomicfile.h"

#include <cstdio>

namespace {

// The system's reason when the text could not be written; empty when it was.
std::string WriteAtomically(const std::string& path, const std::function<void(TTextOut&)>& make)
{
    TAtomicFile file(path);
    TTextOut out([&](std::string_view block) { return file.Write(block.data(), block.size()); });
    make(out);
    if (out.Finish() && file.Commit())
        return {};
    return file.Error();
}

}  // namespace

void WriteTextOrExit(const TToolCommandLine& tool, const std::string& path, const std::function<void(TTextOut&)>& make)
{
    EndProgress();
    if (!path.empty()) {
        const std::string error = WriteAtomically(path, make);
        if (!error.empty())
            tool.Fail(ExitWrite, "cannot write " + path + ": " + error);
        return;
    }
    // Through the descriptor as given, as -o /dev/stdout writes: nothing is left in a buffer for
    // the exit to flush unchecked.
    std::fflush(stdout);
    const std::string error = WriteAtomically("/dev/stdout", make);
    if (!error.empty())
        tool.Fail(ExitWrite, "cannot write standard output: " + error);
}
