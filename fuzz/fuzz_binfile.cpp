// Feeds arbitrary bytes through the reader as a file, then draws what was loaded with every mark
// on, checking after each input that the load ended either loaded or on its failure path with
// nothing loaded, no progress window and no file left open.

#include "binfile.h"
#include "canvas.h"
#include "recording.h"
#include "renderer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Caps how many clusterings are drawn per input, which bounds the time one input takes: with 5
// clusterings loaded, only m = 0, 1 and 2 are drawn.
constexpr int DrawLimit = 3;

// Aborting makes the fuzzer record the input as a crash, with the broken rule printed beside it.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Tracks one load's progress window and messages, so the checks after LoadBinFile can prove the
// window was created once, used only while open, closed, and never overlapped by a message.
class TCheckingHost : public TLoadHost {
public:
    int Open = 0;
    int Created = 0;
    int Messages = 0;
    // Starts at -1 so that any position reported before SetProgressMaximum fails, because every
    // position is at least -1.
    int32_t Maximum = -1;
    int32_t NextPosition = 0;

    void CreateProgress() override
    {
        // The first call sees 0 and passes; any second call in the same load fails.
        if (Created++ != 0)
            Fail("two progress windows in one load");
        ++Open;
    }
    void SetProgressCaption(const std::string&) override { NeedOpen(); }
    void SetProgressMaximum(int32_t maximum) override
    {
        NeedOpen();
        Maximum = maximum;
    }
    void SetProgressPosition(int32_t position) override
    {
        NeedOpen();
        // Positions must run 0, 1, 2, … and stay below the last maximum: with a maximum of 3,
        // positions 0, 1 and 2 pass, while repeating 1 or reaching 3 fails.
        if (position != NextPosition++ || position >= Maximum)
            Fail("progress positions out of order");
    }
    void CloseProgress() override
    {
        NeedOpen();
        --Open;
    }
    void ShowMessage(const std::string&) override
    {
        if (Open != 0)
            Fail("message shown while the progress window is up");
        ++Messages;
    }
    void ClearGraph() override {}

private:
    void NeedOpen() const
    {
        if (Open != 1)
            Fail("progress window used while not open");
    }
};

// dup takes the lowest free descriptor number, and closing it at once leaves the table as it was.
// A descriptor leaked by the load would fill that slot and raise the number returned.
int LowestFreeFd()
{
    const int fd = ::dup(0);
    ::close(fd);
    return fd;
}

int MemoryFile()
{
    // The memory file is made once and reused for every input; the ftruncate to zero before each
    // write drops the previous input's bytes.
    static const int fd = ::memfd_create("tremalux-fuzz", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = MemoryFile();
    // If the memory file cannot be made, or the write is short, the input is skipped rather than
    // judged.
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    // Opening by this path gives the reader a descriptor of its own, which it must close before
    // returning; the check after the load enforces that.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    static TViewerState state;  // reused, as the viewer reuses its one state
    static TCanvas canvas;
    // This is measured after the memory file is open, so that file's own descriptor is not counted
    // as a leak.
    const int freeBefore = LowestFreeFd();
    TCheckingHost host;
    const bool failed = LoadBinFile(state, host, path);

    if (host.Open != 0 || host.Created != 1)
        Fail("progress window outlived the load");
    if (LowestFreeFd() != freeBefore)
        Fail("file left open");
    // A true result must mean nothing is loaded and exactly one message was shown; a false result
    // must mean the state is loaded and no message was shown.
    if (failed != !state.Loaded() || host.Messages != (failed ? 1 : 0))
        Fail("outcome, state and messages disagree");
    if (!failed) {
        // One progress position is expected per clustering, so 5 clusterings must leave
        // NextPosition at 5. The table's shape must also match the counts.
        if (state.NPoints < 0 || state.NPoints > MaxPoints || state.NClusterings < 0 ||
            static_cast<uint32_t>(state.NClusterings) > MaxClusterings ||
            state.Clusterings->RowCount() != static_cast<std::size_t>(state.NClusterings) ||
            state.Clusterings->RowLength() != static_cast<std::size_t>(state.NPoints) ||
            host.NextPosition != state.NClusterings)
            Fail("loaded counts out of range");
        std::string caption;
        for (int32_t m = 0; m < std::min(state.NClusterings, DrawLimit); ++m)
            if (ShowClustering(state, canvas, m, {}, caption))
                Fail("a loaded file drew nothing");
        // indices with no row: the blank field, nothing read
        TRecordingSurface outside;
        // Both -1 and NClusterings lie just outside the rows. Each must still report a drawing,
        // and together the two calls may record only two operations, the blank field once per
        // call.
        if (ShowClustering(state, outside, -1, {}, caption) ||
            ShowClustering(state, outside, state.NClusterings, {}, caption))
            Fail("a loaded file drew nothing");
        if (outside.Ops.size() != 2)
            Fail("an index with no row drew more than the blank field");
    }
    return 0;
}
