#include "binfile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rows are read in blocks of about this many bytes; the progress bar moves once per row.
constexpr std::size_t RowBlockBytes = std::size_t{1} << 20;

enum class TLoadOutcome { Loaded, Unreadable, TooManyClusterings };

class TFileHandle {
public:
    explicit TFileHandle(const std::string& fileName)
    {
        // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; anything that is
        // not a regular file is refused right after.
        Fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd_ < 0)
            return;
        struct stat info {};
        if (::fstat(Fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(Fd_);
            Fd_ = -1;
        }
    }
    ~TFileHandle()
    {
        if (Fd_ >= 0)
            ::close(Fd_);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    bool IsOpen() const { return Fd_ >= 0; }

    // Reads exactly size bytes; false on end of file or error.
    bool ReadExact(void* buffer, std::size_t size)
    {
        auto* out = static_cast<uint8_t*>(buffer);
        while (size > 0) {
            const ssize_t got = ::read(Fd_, out, size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            out += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int Fd_ = -1;
};

// Closes the progress window on every way out of a load, exceptions included.
class TProgressWindow {
public:
    explicit TProgressWindow(TLoadHost& host) : Host_(host) { Host_.CreateProgress(); }
    ~TProgressWindow()
    {
        if (Open_) {
            try {
                Host_.CloseProgress();
            } catch (...) {
            }
        }
    }
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    void Close()
    {
        Open_ = false;
        Host_.CloseProgress();
    }

private:
    TLoadHost& Host_;
    bool Open_ = true;
};

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

TLoadOutcome ReadRows(TFileHandle& file, TLoadHost& host, TClusteringTable& table)
{
    const std::size_t rowCount = table.RowCount();
    const std::size_t rowLength = table.RowLength();
    const std::size_t rowsPerBlock = rowLength == 0 ? rowCount : std::max<std::size_t>(1, RowBlockBytes / rowLength);
    for (std::size_t first = 0; first < rowCount; first += rowsPerBlock) {
        const std::size_t count = std::min(rowsPerBlock, rowCount - first);
        for (std::size_t m = first; m < first + count; ++m)
            host.SetProgressPosition(static_cast<int32_t>(m));
        const std::span<uint8_t> block = table.Rows(first, count);
        if (!file.ReadExact(block.data(), block.size()))
            return TLoadOutcome::Unreadable;
    }
    return TLoadOutcome::Loaded;
}

TLoadOutcome ReadFile(TViewerState& state, TLoadHost& host, const std::string& fileName)
{
    TFileHandle file(fileName);
    if (!file.IsOpen())
        return TLoadOutcome::Unreadable;

    uint8_t header[4];
    if (!file.ReadExact(header, 2))
        return TLoadOutcome::Unreadable;
    state.NPoints = static_cast<int16_t>(Le16(header));
    if (state.NPoints > MaxPoints || state.NPoints < 0)
        return TLoadOutcome::Unreadable;

    const std::size_t nPoints = static_cast<std::size_t>(state.NPoints);
    std::vector<uint8_t> coordinates(8 * nPoints);
    if (!file.ReadExact(coordinates.data(), coordinates.size()))
        return TLoadOutcome::Unreadable;
    for (std::size_t j = 0; j < nPoints; ++j) {
        const uint8_t* record = coordinates.data() + 8 * j;
        TGraphPoint& point = state.Points[j];
        if (!CoordinateToPixel(std::bit_cast<float>(Le32(record)), point.x) ||
            !CoordinateToPixel(std::bit_cast<float>(Le32(record + 4)), point.y))
            return TLoadOutcome::Unreadable;
    }

    if (!file.ReadExact(header, 4))
        return TLoadOutcome::Unreadable;
    const uint32_t nClusterings = Le32(header);
    state.NClusterings = static_cast<int32_t>(nClusterings);
    if (nClusterings > MaxClusterings)
        return TLoadOutcome::TooManyClusterings;

    host.SetProgressMaximum(state.NClusterings);
    auto table = std::make_unique<TClusteringTable>(nClusterings, nPoints);
    const TLoadOutcome outcome = ReadRows(file, host, *table);
    if (outcome == TLoadOutcome::Loaded)
        state.Clusterings = std::move(table);
    return outcome;
}

} // namespace

bool CoordinateToPixel(float value, int16_t& pixel)
{
    if (!std::isfinite(value))
        return false;
    constexpr float Limit = 9223372036854775808.0f; // 2^63
    const float whole = std::trunc(value);
    if (whole < -Limit || whole >= Limit)
        return false;
    pixel = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(whole)));
    return true;
}

bool LoadBinFile(TViewerState& state, TLoadHost& host, const std::string& fileName)
{
    state.ReleaseClusterings();
    TLoadOutcome outcome;
    {
        TProgressWindow progress(host);
        host.SetProgressCaption(std::string(OpeningCaptionPrefix) + fileName);
        try {
            outcome = ReadFile(state, host, fileName);
        } catch (const std::bad_alloc&) {
            outcome = TLoadOutcome::Unreadable;
        }
        progress.Close();
    }
    switch (outcome) {
    case TLoadOutcome::Loaded:
        return false;
    case TLoadOutcome::TooManyClusterings:
        host.ShowMessage(std::string(CannotReadMessage));
        return true;
    case TLoadOutcome::Unreadable:
        break;
    }
    host.ShowMessage(std::string(CanNotReadMessage));
    host.ClearGraph();
    return true;
}
