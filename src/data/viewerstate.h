#pragma once

#include "binlayout.h"
#include "run.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// One point of the 600 x 600 drawing, in pixels, origin top-left, y growing downwards.
struct TGraphPoint {
    int16_t x = 0;
    int16_t y = 0;
};

// 0x00BBGGRR
using TColor = uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr int PaletteSize = 20;
// A cluster number is one byte: clusterings have at most this many clusters.
inline constexpr int MaxClusterNumbers = 256;

// The rows of one data set: row m holds the cluster number of every point in clustering m.
// All rows live in one block of memory mapped for them, row m at offset m * RowLength, so a
// load is a few large reads and a release is one unmap.
class TClusteringTable {
public:
    // Throws std::bad_alloc when the memory cannot be had. The bytes start as zero.
    TClusteringTable(std::size_t rowCount, std::size_t rowLength);

    std::size_t RowCount() const { return RowCount_; }
    std::size_t RowLength() const { return RowLength_; }
    std::span<const uint8_t> Row(std::size_t m) const;
    std::span<uint8_t> Rows(std::size_t first, std::size_t count);

private:
    struct TUnmap {
        std::size_t Size;
        void operator()(uint8_t* bytes) const;
    };

    std::size_t RowCount_;
    std::size_t RowLength_;
    std::unique_ptr<uint8_t[], TUnmap> Bytes_;
};

// Everything the viewer knows between events.
struct TViewerState {
    TViewerState();

    std::array<TGraphPoint, MaxPoints> Points{};
    // Null exactly when no data set is loaded; an empty table (no clusterings) counts as loaded.
    // Shared, so that work on the rows in the background keeps them while a new file replaces
    // them; read-only once loaded, so that sharing them across threads needs no lock.
    std::shared_ptr<const TClusteringTable> Clusterings;
    std::array<TColor, PaletteSize> Colors{};
    int32_t Current = 0;
    int16_t NPoints = 0;
    int32_t NClusterings = 0;
    int16_t NCenters = 0;

    bool Loaded() const { return Clusterings != nullptr; }
    // Row m of the loaded data set, or an empty span when there is no such row.
    std::span<const uint8_t> Row(int32_t m) const;
    std::span<const uint8_t> Row(TRun run) const { return Row(run.Index()); }
    // Drops the rows; the counts, Current and NCenters stay as they are.
    void ReleaseClusterings();
    // Moves Current one clustering back or forward, wrapping around at both ends: back from 0
    // to NClusterings - 1, forward from NClusterings - 1 to 0. The step is taken in 64-bit
    // arithmetic and stored modulo 2^32, so a count left over from a rejected file cannot
    // overflow. A loaded file of no clusterings keeps Current at 0.
    void StepBack();
    void StepForward();
};

// The fixed cluster palette: twenty draws of a 64-bit linear congruential generator started at 1.
std::array<TColor, PaletteSize> MakePalette();
