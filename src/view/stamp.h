#pragma once

#include <array>
#include <cstdint>
#include <span>

// One row of a mark, relative to the left of its box: the pixels inside, and those of them that
// are filled rather than outline (an empty range when the whole row is outline or the row is
// empty).
struct TMarkRow {
    int64_t First, Last, InnerFirst, InnerLast;
};

// A small mark as a fixed list of stores, drawn without a branch on its rows' spans: each row's
// pixels are covered by stores of eight pixels (rows of eight or more), of four (rows of four to
// seven) or of one, overlapping where the row is not a whole number of them, each lane taking
// the pen or the brush by its mask. The stores stay within the row's pixels, so a stamp writes
// exactly the mark's pixels, and overlapping lanes write the same value.
class TStamp {
public:
    static constexpr int64_t MaxWidth = 16;
    static constexpr int64_t MaxHeight = 16;
    static constexpr int WideLanes = 8;
    static constexpr int NarrowLanes = 4;

    static bool Fits(int64_t width, int64_t height)
    {
        return width > 0 && height > 0 && width <= MaxWidth && height <= MaxHeight;
    }

    // The rows of a box of width x rows.size() pixels, Fits(width, rows.size()); rowPixels is
    // the distance between the rows of the bitmap the stamp is drawn in.
    void Set(int64_t width, std::span<const TMarkRow> rows, int64_t rowPixels);

    int64_t Width() const { return Width_; }
    int64_t Height() const { return Height_; }

    // Store k of each size: its first pixel from the box's top left, and per lane all ones for the
    // brush, zero for the pen.
    int WideCount() const { return WideCount_; }
    const int32_t* WideOffsets() const { return WideOffsets_.data(); }
    const uint32_t* WideMask(int k) const { return WideMasks_.data() + k * WideLanes; }
    int NarrowCount() const { return NarrowCount_; }
    const int32_t* NarrowOffsets() const { return NarrowOffsets_.data(); }
    const uint32_t* NarrowMask(int k) const { return NarrowMasks_.data() + k * NarrowLanes; }
    int SingleCount() const { return SingleCount_; }
    const int32_t* SingleOffsets() const { return SingleOffsets_.data(); }
    const uint32_t* SingleMasks() const { return SingleMasks_.data(); }

private:
    static constexpr std::size_t MaxWide = 2 * MaxHeight;
    static constexpr std::size_t MaxNarrow = 2 * MaxHeight;
    static constexpr std::size_t MaxSingle = 3 * MaxHeight;

    void AddStore(int64_t row, int64_t first, int lanes, const TMarkRow& span, int64_t rowPixels);

    int64_t Width_ = 0;
    int64_t Height_ = 0;
    int WideCount_ = 0;
    int NarrowCount_ = 0;
    int SingleCount_ = 0;
    std::array<int32_t, MaxWide> WideOffsets_{};
    std::array<uint32_t, MaxWide * WideLanes> WideMasks_{};
    std::array<int32_t, MaxNarrow> NarrowOffsets_{};
    std::array<uint32_t, MaxNarrow * NarrowLanes> NarrowMasks_{};
    std::array<int32_t, MaxSingle> SingleOffsets_{};
    std::array<uint32_t, MaxSingle> SingleMasks_{};
};
