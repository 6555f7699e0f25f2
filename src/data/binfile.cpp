/*
 * Reads a clustering file through POSIX calls into a TViewerState, reporting progress and failures
 * through a TLoadHost. LoadBinFileFor releases the old clusterings, opens a progress window and
 * calls ReadFile. ReadFile checks N, converts each point with CoordinateToPixel, checks M,
 * allocates a TClusteringTable and lets ReadRows fill it block by block. Each failure becomes a
 * TLoadResult whose reason uses TFileHandle's byte offset, and the table reaches the state only
 * when every row was read.
 */
#include "binfile.h"

#include "binlayout.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rows are read in blocks of about this many bytes; the progress bar moves once per row.
constexpr std::size_t RowBlockBytes = std::size_t{1} << 20;

// Owns one descriptor, closed on destruction, and counts the bytes read so that a short read can
// name where the file ended.
class TFileHandle {
public:
    // Opens fileName for reading; on failure the handle is closed and error says why.
    TFileHandle(const std::string& fileName, std::string& error)
    {
        // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; anything that is
        // not a regular file is refused right after.
        Fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd_ < 0) {
            error = std::string("cannot be opened: ") + std::strerror(errno);
            return;
        }
        struct stat info {};
        // When fstat fails, info stays zeroed, so the reason falls to "is not a regular file".
        if (::fstat(Fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            error = S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file";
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
            // A read interrupted by a signal is retried. Zero bytes (end of file) and a negative
            // count both fail the read.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            out += got;
            Offset_ += static_cast<uint64_t>(got);
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    // Bytes read so far: where the file ended when a read came up short.
    uint64_t Offset() const { return Offset_; }

private:
    int Fd_ = -1;
    uint64_t Offset_ = 0;
};

// Closes the progress window on every way out of a load, exceptions included.
class TProgressWindow {
public:
    explicit TProgressWindow(TLoadHost& host) : Host_(host) { Host_.CreateProgress(); }
    ~TProgressWindow()
    {
        if (Open_) {
            // An exception leaving this destructor would end the program, so it is swallowed.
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
        // Open_ is cleared before the call, so the destructor never closes the window a second
        // time, even when CloseProgress throws.
        Open_ = false;
        Host_.CloseProgress();
    }

private:
    TLoadHost& Host_;
    bool Open_ = true;
};

TLoadResult EndsEarly(const TFileHandle& file, const std::string& inside)
{
    return {TLoadOutcome::Unreadable, "ends at byte " + std::to_string(file.Offset()) + ", inside " + inside};
}

// Only called after CoordinateToPixel has refused the value, so a finite value can only have
// failed the 64-bit range.
std::string CoordinateFault(float value)
{
    if (std::isnan(value))
        return "that is not a number";
    if (std::isinf(value))
        return "that is infinite";
    return "beyond a 64-bit integer";
}

TLoadResult ReadRows(TFileHandle& file, TLoadHost& host, TClusteringTable& table)
{
    const std::size_t rowCount = table.RowCount();
    const std::size_t rowLength = table.RowLength();
    // Blocks hold whole rows: rows of 4000 bytes give 262 rows per block (1 MiB / 4000).
    const std::size_t rowsPerBlock = rowLength == 0 ? rowCount : std::max<std::size_t>(1, RowBlockBytes / rowLength);
    for (std::size_t first = 0; first < rowCount; first += rowsPerBlock) {
        const std::size_t count = std::min(rowsPerBlock, rowCount - first);
        for (std::size_t m = first; m < first + count; ++m)
            host.SetProgressPosition(static_cast<int32_t>(m));
        const std::span<uint8_t> block = table.Rows(first, count);
        const uint64_t start = file.Offset();
        if (!file.ReadExact(block.data(), block.size())) {
            // The bytes read of this block give the short row: with 4000-byte rows and 9000 bytes
            // read it is first + 2, reported as first + 3. rowLength is not zero here, because an
            // empty block cannot come up short.
            const uint64_t row = first + (file.Offset() - start) / rowLength;
            return EndsEarly(file, "the row of clustering " + std::to_string(row + 1));
        }
    }
    return {};
}

TLoadResult ReadFile(TViewerState& state, TLoadHost& host, const std::string& fileName)
{
    std::string error;
    TFileHandle file(fileName, error);
    if (!file.IsOpen())
        return {TLoadOutcome::Unreadable, error};

    using namespace BinLayout;
    // The buffer is sized for the four-byte M and also serves for the two-byte N.
    uint8_t header[ClusteringCountBytes];
    if (!file.ReadExact(header, PointCountBytes))
        return EndsEarly(file, "the point count N");
    // The 16 bits are taken as signed, so bytes FF FF give N = -1, which is refused below as
    // negative.
    state.NPoints = static_cast<int16_t>(GetLittleEndian(header, PointCountBytes));
    if (state.NPoints > MaxPoints || state.NPoints < 0)
        return {TLoadOutcome::Unreadable,
                "N = " + std::to_string(state.NPoints) +
                    (state.NPoints < 0 ? " is negative" : " is above " + std::to_string(MaxPoints))};

    const std::size_t nPoints = static_cast<std::size_t>(state.NPoints);
    std::vector<uint8_t> coordinates(PointBytes * nPoints);
    if (!file.ReadExact(coordinates.data(), coordinates.size()))
        return EndsEarly(file, "point " + std::to_string((file.Offset() - PointsOffset) / PointBytes + 1));
    for (std::size_t j = 0; j < nPoints; ++j) {
        const uint8_t* record = coordinates.data() + PointBytes * j;
        TGraphPoint& point = state.Points[j];
        const auto coordinate = [](const uint8_t* p) {
            return std::bit_cast<float>(GetLittleEndian(p, CoordinateBytes));
        };
        for (const auto& [value, pixel] :
             {std::pair{coordinate(record), &point.x}, std::pair{coordinate(record + CoordinateBytes), &point.y}})
            if (!CoordinateToPixel(value, *pixel))
                return {TLoadOutcome::Unreadable,
                        "point " + std::to_string(j + 1) + " has a coordinate " + CoordinateFault(value)};
    }

    if (!file.ReadExact(header, ClusteringCountBytes))
        return EndsEarly(file, "the clustering count M");
    const uint32_t nClusterings = GetLittleEndian(header, ClusteringCountBytes);
    state.NClusterings = static_cast<int32_t>(nClusterings);
    // A count above the limit gets its own outcome, which LoadBinFileFor reports without clearing
    // the graph.
    if (nClusterings > MaxClusterings)
        return {TLoadOutcome::TooManyClusterings,
                "M = " + std::to_string(nClusterings) + " is above " + std::to_string(MaxClusterings)};

    host.SetProgressMaximum(state.NClusterings);
    std::unique_ptr<TClusteringTable> table;
    try {
        // At the limits the table is 40000 × 4000 = 160000000 bytes, and a failed allocation names
        // its size.
        table = std::make_unique<TClusteringTable>(nClusterings, nPoints);
    } catch (const std::bad_alloc&) {
        return {TLoadOutcome::Unreadable, "needs " + std::to_string(uint64_t{nClusterings} * nPoints) +
                                              " bytes of memory for its rows, more than there is"};
    }
    TLoadResult result = ReadRows(file, host, *table);
    // A file cut short leaves the state without clusterings.
    if (result.Outcome == TLoadOutcome::Loaded)
        state.Clusterings = std::move(table);
    return result;
}

}  // namespace

bool CoordinateToPixel(float value, int16_t& pixel)
{
    if (!std::isfinite(value))
        return false;
    // 2^63 is exact in a float, so the bounds admit -2^63 and refuse 2^63, which matches the
    // int64_t range.
    constexpr float Limit = 9223372036854775808.0f;  // 2^63
    const float whole = std::trunc(value);
    if (whole < -Limit || whole >= Limit)
        return false;
    // Going through uint16_t keeps the low 16 bits: 70000.7 truncates to 70000 and becomes 4464,
    // and -1.5 becomes -1 by way of 65535.
    pixel = static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(whole)));
    return true;
}

TLoadResult LoadBinFileFor(TViewerState& state, TLoadHost& host, const std::string& fileName)
{
    state.ReleaseClusterings();
    TLoadResult result;
    {
        TProgressWindow progress(host);
        host.SetProgressCaption(std::string(OpeningCaptionPrefix) + fileName);
        try {
            result = ReadFile(state, host, fileName);
        } catch (const std::bad_alloc&) {
            result = {TLoadOutcome::Unreadable, "needs more memory than there is"};
        }
        // The inner scope closes the progress window before any message box is shown.
        progress.Close();
    }
    switch (result.Outcome) {
    case TLoadOutcome::Loaded:
        break;
    case TLoadOutcome::TooManyClusterings:
        host.ShowMessage(std::string(CannotReadMessage));
        break;
    // Only an unreadable file blanks the drawing.
    case TLoadOutcome::Unreadable:
        host.ShowMessage(std::string(CanNotReadMessage));
        host.ClearGraph();
        break;
    }
    return result;
}

bool LoadBinFile(TViewerState& state, TLoadHost& host, const std::string& fileName)
{
    // Inverted: true reports a failed load.
    return LoadBinFileFor(state, host, fileName).Outcome != TLoadOutcome::Loaded;
}
