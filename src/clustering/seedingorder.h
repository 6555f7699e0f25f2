#pragma once

// The points as the k-means++ seeding's passes read them: in an order in which every block of
// SeedingBlock points lies close together, each block with the box around its points. A pass
// leaves out a block whose box is at least as far from a candidate as every point of the block is
// from its nearest center: none of them can come nearer to the candidate. Found once for any
// number of starts on the same points. Plain C++: no Qt.

#include "points.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

// Points per block of a pass.
inline constexpr std::size_t SeedingBlock = 16;

// Whole-vector loads and stores want their doubles on 32 bytes.
template <class T> struct TAligned32 {
    using value_type = T;
    static constexpr std::align_val_t Alignment{32};
    TAligned32() = default;
    template <class U> TAligned32(const TAligned32<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), Alignment)); }
    void deallocate(T* p, std::size_t) { ::operator delete(p, Alignment); }
    friend bool operator==(const TAligned32&, const TAligned32&) { return true; }
};

using TAlignedDoubles = std::vector<double, TAligned32<double>>;

// The smallest box around a block's points.
struct TSeedingBox {
    double MinX = 0;
    double MaxX = 0;
    double MinY = 0;
    double MaxY = 0;
};

// The blocks' boxes side by side, each side an array of its own, made up to a whole number of
// SeedingBoxVector blocks with empty boxes (from infinity to -infinity: no point is in one), so
// that the boxes of that many blocks load as one vector.
inline constexpr std::size_t SeedingBoxVector = 4;
struct TSeedingBoxes {
    TAlignedDoubles MinX, MaxX, MinY, MaxY;
};

struct TSeedingPoints {
    // Throws std::length_error for 2^32 points or more.
    explicit TSeedingPoints(std::span<const TPointF> points);

    std::span<const TPointF> Points;  // in their own order: a view, not a copy
    std::size_t Padded = 0;           // the points' count made up to whole blocks
    std::vector<uint32_t> Order;      // the point at each place (the padding's places their own)
    std::vector<uint32_t> Place;      // the place of each point
    TAlignedDoubles X, Y;             // the coordinates at their places, Padded of each (the padding 0)
    // Each block's box; a box around everything when any coordinate is not finite (no block is
    // then ever left out but where nothing can come nearer).
    TSeedingBoxes Boxes;

    std::size_t Blocks() const { return Padded / SeedingBlock; }
    TSeedingBox Box(std::size_t b) const { return {Boxes.MinX[b], Boxes.MaxX[b], Boxes.MinY[b], Boxes.MaxY[b]}; }
};
