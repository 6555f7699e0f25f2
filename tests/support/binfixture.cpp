/*
 * Builds test data for the viewer and records what the viewer asks of its host. Bytes lays out a
 * binary file: a 16-bit point count, then each point as the bit patterns of two 32-bit floats, a
 * 32-bit clustering count, each row of one byte per point, and any trailer, all little-endian.
 * RawN and RawM let the header counts disagree with what follows. TTempDir makes a unique
 * directory that is removed with everything in it on destruction, and TRecordingHost logs each
 * host call as a line of text. MakeState fills a TViewerState directly, without reading any file.
 */
#include "binfixture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

// Low byte first, so 0x1234 is written as 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// The shifts 0, 8, 16 and 24 write the four bytes lowest first.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

std::vector<uint8_t> TBinFixture::Bytes() const
{
    std::vector<uint8_t> out;
    // Without RawN, the point count is truncated to 16 bits.
    Put16(out, RawN.value_or(static_cast<uint16_t>(Points.size())));
    for (const auto& [x, y] : Points) {
        Put32(out, std::bit_cast<uint32_t>(x));
        Put32(out, std::bit_cast<uint32_t>(y));
    }
    Put32(out, RawM.value_or(static_cast<uint32_t>(Rows.size())));
    // Rows are written as given, with no check against the number of points.
    for (const auto& row : Rows)
        out.insert(out.end(), row.begin(), row.end());
    out.insert(out.end(), Trailer.begin(), Trailer.end());
    return out;
}

// Point j lies at (10 + 7j mod 580, 10 + 13j mod 580), inside 10..589; j = 1 gives (17, 23). Row r
// labels point j as (j + r) mod k, so each row is the previous one shifted by one label. k must be
// at least 1.
TBinFixture GridFixture(int n, int m, int k)
{
    TBinFixture fixture;
    for (int j = 0; j < n; ++j)
        fixture.Points.emplace_back(static_cast<float>(10 + (j * 7) % 580), static_cast<float>(10 + (j * 13) % 580));
    for (int r = 0; r < m; ++r) {
        std::vector<uint8_t> row(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j)
            row[static_cast<std::size_t>(j)] = static_cast<uint8_t>((j + r) % k);
        fixture.Rows.push_back(std::move(row));
    }
    return fixture;
}

TBinFixture TooManyPointsFixture()
{
    // The header claims 4001 points while only two follow.
    TBinFixture fixture = GridFixture(2, 1, 1);
    fixture.RawN = 4001;
    return fixture;
}

TBinFixture TooManyClusteringsFixture()
{
    TBinFixture fixture = GridFixture(2, 1, 1);
    fixture.RawM = 40001;
    return fixture;
}

TTempDir::TTempDir()
{
    // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own writable
    // buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "tremalux-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary directory");
    Path_ = pattern;
}

TTempDir::~TTempDir()
{
    // The error_code form of remove_all keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
}

std::string TTempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const std::filesystem::path path = Path_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream state is checked after the write, so both a failed open and a short write throw.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

// Counts this process's open descriptors on Linux. The directory iterator holds one of its own
// while counting, so only counts taken this same way should be compared.
int OpenFileCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

void TRecordingHost::CreateProgress()
{
    Log.push_back("create");
}
void TRecordingHost::SetProgressCaption(const std::string& caption)
{
    Log.push_back("caption " + caption);
}
void TRecordingHost::SetProgressMaximum(int32_t maximum)
{
    Log.push_back("max " + std::to_string(maximum));
}
void TRecordingHost::SetProgressPosition(int32_t position)
{
    // Positions are logged only when KeepPositions is set; every other call is always logged.
    if (KeepPositions)
        Log.push_back("pos " + std::to_string(position));
}
void TRecordingHost::CloseProgress()
{
    Log.push_back("close");
}
void TRecordingHost::ShowMessage(const std::string& text)
{
    Log.push_back("message " + text);
}
void TRecordingHost::ClearGraph()
{
    Log.push_back("clear");
}

// Points are copied into the fixed array and the counts set to match. The table is attached even
// when there are no rows, so the state counts as loaded.
TViewerState MakeState(const std::vector<TGraphPoint>& points, const std::vector<std::vector<uint8_t>>& rows)
{
    TViewerState state;
    std::copy(points.begin(), points.end(), state.Points.begin());
    state.NPoints = static_cast<int16_t>(points.size());
    state.NClusterings = static_cast<int32_t>(rows.size());
    auto table = std::make_unique<TClusteringTable>(rows.size(), points.size());
    for (std::size_t m = 0; m < rows.size(); ++m)
        std::copy(rows[m].begin(), rows[m].end(), table->Rows(m, 1).begin());
    state.Clusterings = std::move(table);
    return state;
}
