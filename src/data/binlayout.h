#pragma once

// The clustering file's layout, all little-endian:
//   int16 N, the point count, 0 <= N <= MaxPoints;
//   N point records, each a float32 x then a float32 y;
//   uint32 M, the clustering count, M <= MaxClusterings;
//   M rows of N cluster bytes, one per point.
// Bytes after the last row are ignored.

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int MaxPoints = 4000;
inline constexpr uint32_t MaxClusterings = 40000;

namespace BinLayout {

inline constexpr std::size_t PointCountBytes = 2;
inline constexpr std::size_t CoordinateBytes = 4;
inline constexpr std::size_t PointBytes = 2 * CoordinateBytes;  // x, then y
inline constexpr std::size_t ClusteringCountBytes = 4;

static_assert(MaxPoints < (1 << (8 * PointCountBytes - 1)), "N must fit the signed point count");

// Where the point records start, and where the clustering count M and the rows start for a file
// of nPoints points.
inline constexpr std::size_t PointsOffset = PointCountBytes;
constexpr std::size_t ClusteringCountOffset(std::size_t nPoints)
{
    return PointsOffset + PointBytes * nPoints;
}
constexpr std::size_t RowsOffset(std::size_t nPoints)
{
    return ClusteringCountOffset(nPoints) + ClusteringCountBytes;
}

// The low `bytes` bytes of value, least significant first.
inline void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, std::size_t bytes)
{
    for (std::size_t b = 0; b < bytes; ++b)
        out.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

// The `bytes` bytes at p, least significant first.
constexpr uint32_t GetLittleEndian(const uint8_t* p, std::size_t bytes)
{
    uint32_t value = 0;
    for (std::size_t b = 0; b < bytes; ++b)
        value |= uint32_t{p[b]} << (8 * b);
    return value;
}

}  // namespace BinLayout
