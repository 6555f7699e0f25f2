#pragma once

// The clusters of a summary's solution groups in flat tables, each in the narrowest type that
// holds its figures exactly. A large file has a group for nearly every run, so a group's own
// dense-label tables (512 bytes) and its means in doubles came to far more than the figures
// they hold: here a cluster takes 9 bytes (11 when the points spread far), and a group's means,
// sizes and dense labels are made again from them, the same to the bit.

#include "measures.h"
#include "viewerstate.h"

#include <cstdint>
#include <span>
#include <vector>

class TGroupClusters {
public:
    // Adds a group: the cluster numbers of its dense labels, in order. Groups are numbered from 0
    // in the order they are added.
    void Add(std::span<const uint8_t> numbers);
    // Makes room for that many groups of that many clusters in all, to be added.
    void Reserve(std::size_t groups, std::size_t clusters);
    // Makes room for the sizes and sums of every group added, of rows over these points.
    void MakeRoomForSums(std::span<const TGraphPoint> points);
    // Keeps group g's sizes and sums from its statistics (made for its numbers). Calls for
    // different groups may run at once.
    void Keep(int g, const TClusterStats& stats);
    // Frees the sums once no means are wanted (Stats may not be asked after); the numbers and
    // sizes stay.
    void DropSums();

    int Clusters(int g) const { return static_cast<int>(First_[g + 1] - First_[g]); }
    std::span<const uint8_t> Numbers(int g) const { return Slice(Numbers_, g); }
    // The dense labels of any row the group holds, as TDenseLabels makes them from the row.
    TDenseLabels Dense(int g) const;
    // The sizes by dense label, into sizes (at least Clusters(g) long); returns them.
    std::span<const int32_t> Sizes(int g, std::span<int32_t> sizes) const;
    // The statistics kept, made again into stats (every figure but the SSE, which is left as it
    // was).
    void Stats(int g, TClusterStats& stats) const;

private:
    template <typename T> std::span<const T> Slice(const std::vector<T>& table, int g) const
    {
        return std::span<const T>(table).subspan(First_[g], First_[g + 1] - First_[g]);
    }

    // A cluster's size and sums in one word: the size in the low SizeBits, then the sums of x
    // and of y, each less the size times the points' lowest x or y, in SumBits each. Used when
    // the points spread over less than 2^SumBits / points in x and in y.
    static constexpr int SizeBits = 12;
    static constexpr int SumBits = 26;

    std::vector<uint32_t> First_{0};  // group g's clusters are entries First_[g] .. First_[g + 1] - 1
    std::vector<uint8_t> Numbers_;    // dense label -> cluster number
    // The sums of the points' coordinates over each cluster: every mean is its sum over its size,
    // so the sum comes back whole from the mean and the size. In Words_ when Packed_, else in
    // Sizes_, SumX_ and SumY_ (and Sizes_ alone once the sums are dropped).
    bool Packed_ = false;
    int32_t LowX_ = 0, LowY_ = 0;
    std::vector<uint64_t> Words_;
    std::vector<uint16_t> Sizes_;
    std::vector<int32_t> SumX_, SumY_;
};
