/*
 * Keeps every group's cluster numbers back to back, split by First_, and each cluster's size and
 * coordinate sums either in one 64-bit word or in three separate tables. Add builds the numbers.
 * MakeRoomForSums must follow the last Add, since it sizes the sum tables from Numbers_ and picks
 * the layout from the points' spread. Keep then fills each group's entries, and Stats, Sizes and
 * Dense rebuild a group from them.
 */
#include "groupclusters.h"

#include "binlayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

static_assert(MaxPoints <= std::numeric_limits<uint16_t>::max(), "a cluster's size must fit 16 bits");
static_assert(MaxPoints < (1 << 12), "a cluster's size must fit a packed word's SizeBits");
static_assert(int64_t{MaxPoints} * (std::numeric_limits<int16_t>::max() + 1) <= std::numeric_limits<int32_t>::max(),
              "a cluster's sum of coordinates must fit 32 bits");

namespace {

// A cluster's sum from its mean and size: the mean is the sum over the size rounded once, so the
// product lies within far less than a half of the whole sum.
int32_t SumOf(double mean, int32_t size)
{
    // Rounding to nearest recovers the whole sum: a mean of 10/3 at size 3 gives a product at or a
    // hair off 10, which becomes 10.
    const double sum = mean * size;
    return static_cast<int32_t>(sum < 0 ? sum - 0.5 : sum + 0.5);
}

}  // namespace

void TGroupClusters::Add(std::span<const uint8_t> numbers)
{
    Numbers_.insert(Numbers_.end(), numbers.begin(), numbers.end());
    First_.push_back(static_cast<uint32_t>(Numbers_.size()));
}

void TGroupClusters::Reserve(std::size_t groups, std::size_t clusters)
{
    First_.reserve(First_.size() + groups);
    Numbers_.reserve(Numbers_.size() + clusters);
}

void TGroupClusters::MakeRoomForSums(std::span<const TGraphPoint> points)
{
    int32_t highX = 0, highY = 0;
    LowX_ = LowY_ = 0;
    if (!points.empty()) {
        LowX_ = highX = points[0].x;
        LowY_ = highY = points[0].y;
    }
    for (const TGraphPoint p : points) {
        LowX_ = std::min<int32_t>(LowX_, p.x);
        LowY_ = std::min<int32_t>(LowY_, p.y);
        highX = std::max<int32_t>(highX, p.x);
        highY = std::max<int32_t>(highY, p.y);
    }
    const int64_t count = static_cast<int64_t>(points.size());
    // A stored sum is the cluster's sum less size times the lowest coordinate, so it is at most
    // the point count times the spread. Packing is chosen only when that bound fits SumBits on
    // both axes. Example: 4000 points over a spread of 16000 give 64,000,000, below 2^26 =
    // 67,108,864.
    Packed_ = count * (highX - LowX_) < (int64_t{1} << SumBits) && count * (highY - LowY_) < (int64_t{1} << SumBits);
    if (Packed_) {
        // assign zeroes every entry, so a second call discards any sums already kept.
        Words_.assign(Numbers_.size(), 0);
    } else {
        Sizes_.assign(Numbers_.size(), 0);
        SumX_.assign(Numbers_.size(), 0);
        SumY_.assign(Numbers_.size(), 0);
    }
}

void TGroupClusters::Keep(int g, const TClusterStats& stats)
{
    // Only group g's own entries are written, in tables sized beforehand, so calls for different
    // groups touch disjoint memory.
    const uint32_t first = First_[g];
    for (int c = 0; c < stats.Clusters(); ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        const int32_t size = stats.Sizes[i];
        const int32_t sumX = SumOf(stats.MeanX[i], size), sumY = SumOf(stats.MeanY[i], size);
        if (Packed_) {
            // Bits 0-11 hold the size, bits 12-37 the x offset and bits 38-63 the y offset.
            // Example: size 3, an x sum of 30 and a lowest x of 5 store 30 - 15 = 15.
            Words_[first + i] = static_cast<uint64_t>(size) |
                                static_cast<uint64_t>(sumX - int64_t{size} * LowX_) << SizeBits |
                                static_cast<uint64_t>(sumY - int64_t{size} * LowY_) << (SizeBits + SumBits);
        } else {
            Sizes_[first + i] = static_cast<uint16_t>(size);
            SumX_[first + i] = sumX;
            SumY_[first + i] = sumY;
        }
    }
}

void TGroupClusters::DropSums()
{
    if (Packed_) {
        Sizes_.resize(Words_.size());
        for (std::size_t i = 0; i < Words_.size(); ++i)
            Sizes_[i] = static_cast<uint16_t>(Words_[i] & ((1u << SizeBits) - 1));
        // The sizes have already been copied out of the words. Swapping with an empty vector
        // releases the memory, which clear would keep.
        std::vector<uint64_t>().swap(Words_);
        Packed_ = false;
    }
    std::vector<int32_t>().swap(SumX_);
    std::vector<int32_t>().swap(SumY_);
}

TDenseLabels TGroupClusters::Dense(int g) const
{
    // Made once: labelling even an empty row sets up its tables.
    static const TDenseLabels none(std::span<const uint8_t>{});
    // The copy brings the tables' starting entries. Then only this group's numbers are written:
    // Number by dense label and Map by cluster number.
    TDenseLabels dense = none;
    const std::span<const uint8_t> numbers = Numbers(g);
    dense.Clusters = static_cast<int>(numbers.size());
    for (std::size_t c = 0; c < numbers.size(); ++c) {
        dense.Number[c] = numbers[c];
        dense.Map[numbers[c]] = static_cast<uint8_t>(c);
    }
    return dense;
}

std::span<const int32_t> TGroupClusters::Sizes(int g, std::span<int32_t> sizes) const
{
    const std::size_t clusters = static_cast<std::size_t>(Clusters(g));
    if (Packed_) {
        const std::span<const uint64_t> words = Slice(Words_, g);
        for (std::size_t c = 0; c < clusters; ++c)
            sizes[c] = static_cast<int32_t>(words[c] & ((1u << SizeBits) - 1));
    } else {
        const std::span<const uint16_t> kept = Slice(Sizes_, g);
        for (std::size_t c = 0; c < clusters; ++c)
            sizes[c] = kept[c];
    }
    return sizes.first(clusters);
}

void TGroupClusters::Stats(int g, TClusterStats& stats) const
{
    const std::size_t clusters = static_cast<std::size_t>(Clusters(g));
    stats.Sizes.resize(clusters);
    stats.MeanX.resize(clusters);
    stats.MeanY.resize(clusters);
    constexpr uint64_t sumMask = (uint64_t{1} << SumBits) - 1;
    for (std::size_t c = 0; c < clusters; ++c) {
        int32_t size = 0, sumX = 0, sumY = 0;
        if (Packed_) {
            const uint64_t word = Words_[First_[g] + c];
            size = static_cast<int32_t>(word & ((1u << SizeBits) - 1));
            sumX = static_cast<int32_t>((word >> SizeBits & sumMask) + int64_t{size} * LowX_);
            // The y field fills the top bits, so the shift needs no mask. Adding size times the
            // lowest coordinate undoes the offset Keep took.
            sumY = static_cast<int32_t>((word >> (SizeBits + SumBits)) + int64_t{size} * LowY_);
        } else {
            size = Sizes_[First_[g] + c];
            sumX = SumX_[First_[g] + c];
            sumY = SumY_[First_[g] + c];
        }
        stats.Sizes[c] = size;
        stats.MeanX[c] = static_cast<double>(sumX) / static_cast<double>(size);
        stats.MeanY[c] = static_cast<double>(sumY) / static_cast<double>(size);
    }
}
