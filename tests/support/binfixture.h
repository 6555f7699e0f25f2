#pragma once

// Builds clustering files byte by byte for the tests, and records what the reader asks of
// its host.

#include "binfile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TBinFixture {
    std::vector<std::pair<float, float>> Points;
    std::vector<std::vector<uint8_t>> Rows;
    // Written instead of the true counts when set.
    std::optional<uint16_t> RawN;
    std::optional<uint32_t> RawM;
    std::vector<uint8_t> Trailer;

    std::vector<uint8_t> Bytes() const;
};

// A file of n points on a small grid and m rows; row r gives point j the number (j + r) % k.
TBinFixture GridFixture(int n, int m, int k);

// Small files whose point count (4001) or clustering count (40001) is one past the limit.
TBinFixture TooManyPointsFixture();
TBinFixture TooManyClusteringsFixture();

// A directory under the system's temporary folder, removed with everything in it at the end.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return Path_; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::filesystem::path Path_;
};

// Number of file descriptors this process holds open.
int OpenFileCount();

// Records every call of the reader as one line: "create", "caption <text>", "max <n>",
// "pos <n>", "close", "message <text>", "clear".
class TRecordingHost : public TLoadHost {
public:
    std::vector<std::string> Log;
    bool KeepPositions = true;

    void CreateProgress() override;
    void SetProgressCaption(const std::string& caption) override;
    void SetProgressMaximum(int32_t maximum) override;
    void SetProgressPosition(int32_t position) override;
    void CloseProgress() override;
    void ShowMessage(const std::string& text) override;
    void ClearGraph() override;
};

// A loaded viewer state holding the given points and rows, without going through a file.
TViewerState MakeState(const std::vector<TGraphPoint>& points, const std::vector<std::vector<uint8_t>>& rows);
