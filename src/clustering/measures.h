#pragma once

// Measures of how far one clustering of the points is from another: centroid index (Fränti,
// Rezaei and Zhao 2014), adjusted Rand index (Hubert and Arabie 1985) and the Jaccard similarity
// of clusters (Hennig 2007). Cluster numbers never matter: relabelling either clustering changes
// none of its measures. Only clusters that have points take part.

#include "offmain.h"
#include "viewerstate.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A row's cluster numbers renumbered densely, 0 .. Clusters - 1, in order of first appearance.
struct TDenseLabels {
    std::array<uint8_t, MaxClusterNumbers> Map{};     // cluster number -> dense label
    std::array<uint8_t, MaxClusterNumbers> Number{};  // dense label -> cluster number
    int Clusters = 0;

    // With canonicalHash, also a hash of the row's dense labels, taken in the same pass: rows
    // that partition the points alike hash alike.
    explicit TDenseLabels(std::span<const uint8_t> row, uint64_t* canonicalHash = nullptr);
};

// The drawn points made ready for summing many rows over them, each point as one 64-bit word
// whose sums over a cluster hold the cluster's sums field by field, none carrying into the next:
// - Narrow, when every coordinate lies in 0 .. 1023 (the field, and more) and there are fewer
//   than 4096 points: the count in bits 0-11, y in bits 12-33, x in bits 34-55;
// - otherwise wide: x and y shifted to be positive in the two 32-bit halves (4000 points of 16
//   bits each cannot carry), the count kept apart.
// Squares is x^2 + y^2 over all points.
struct TPackedPoints {
    static constexpr int64_t WideShift = 32768;
    static constexpr int NarrowCountBits = 12;
    static constexpr int NarrowCoordinateBits = 22;
    static constexpr int NarrowLimit = 1024;

    std::vector<uint64_t> Words;
    bool Narrow = false;
    int64_t Squares = 0;

    explicit TPackedPoints(std::span<const TGraphPoint> points);
};

// A narrow word: its count, y and x fields fill no more than 64 bits, and the sums over fewer
// than 2^NarrowCountBits points of coordinates below NarrowLimit fit their fields.
static_assert(TPackedPoints::NarrowCountBits + 2 * TPackedPoints::NarrowCoordinateBits <= 64);
static_assert(((int64_t{1} << TPackedPoints::NarrowCountBits) - 1) * (TPackedPoints::NarrowLimit - 1) <
              (int64_t{1} << TPackedPoints::NarrowCoordinateBits));
// A wide word: MaxPoints shifted 16-bit coordinates sum within one 32-bit half.
static_assert(int64_t{MaxPoints} * (2 * TPackedPoints::WideShift - 1) < (int64_t{1} << 32));

// Exact sums over the drawn points of every cluster number (count, x, y) and of x^2 + y^2 over
// all points.
struct TClusterSums {
    std::array<int32_t, MaxClusterNumbers> Count{};
    std::array<int64_t, MaxClusterNumbers> SumX{}, SumY{};
    int64_t Squares = 0;
    int Numbers = MaxClusterNumbers;  // no number at or past this has points

    // row holds one cluster number for each of the packed points.
    TClusterSums(const TPackedPoints& points, std::span<const uint8_t> row);
    // The same when every number of the row is below `numbers`: the sums of the others stay 0.
    TClusterSums(const TPackedPoints& points, std::span<const uint8_t> row, int numbers);
    TClusterSums(std::span<const TGraphPoint> points, std::span<const uint8_t> row);
    // From the sums of the packed words by number, wordSums[c] for number c (and, for wide words,
    // the counts); the numbers past them have no points.
    TClusterSums(const TPackedPoints& points, std::span<const uint64_t> wordSums, std::span<const int32_t> counts);
};

// The SSE: the within-cluster sum of squared distances of the points to their cluster means, as
// the double nearest its exact value (worked out from the integer sums in fixed point), so that it
// depends neither on how the row numbers its clusters nor on the order of anything.
double ClusteringSse(const TClusterSums& sums);
// The same straight from the points and the row.
double ClusteringSse(const TPackedPoints& points, std::span<const uint8_t> row);

// Size and centroid (mean of the drawn points, in double precision) of every cluster, by dense
// label, and the SSE.
struct TClusterStats {
    std::vector<int32_t> Sizes;
    std::vector<double> MeanX;
    std::vector<double> MeanY;
    double Sse = 0;

    int Clusters() const { return static_cast<int>(Sizes.size()); }
};

TClusterStats ClusterStatsOf(const TPackedPoints& points, std::span<const uint8_t> row, const TDenseLabels& dense);
TClusterStats ClusterStatsOf(std::span<const TGraphPoint> points, std::span<const uint8_t> row,
                             const TDenseLabels& dense);

// The cluster statistics of many rows over the same points, one row after another. A row whose
// numbers are below OffMainNumbers and that is much like the row before has its sums made from
// that row's (offmain.h: the words of the points off the main moved from their partner's sum to
// their own), which visits only the points that moved; any other from all its points. The sums are
// whole numbers, so the statistics are ClusterStatsOf's to the bit. The rows must outlive it.
class TClusterSummer {
public:
    explicit TClusterSummer(const TPackedPoints& points);

    TClusterStats StatsOf(std::span<const uint8_t> row, const TDenseLabels& dense);

private:
    // Rows whose sampled points lie off the main more than this share of the time are summed
    // from their points: moving a point costs about as much as adding three.
    static constexpr std::size_t MovedTenths = 3;

    bool MoveFromPrevious(std::span<const uint8_t> row);

    const TPackedPoints& Points_;
    std::span<const uint8_t> Previous_;  // the row the sums are of; empty when there is none
    std::array<uint64_t, OffMainNumbers> Sums_{};
    std::array<int32_t, OffMainNumbers> Counts_{};  // wide words only
};

// How many points cluster a of one clustering shares with cluster b of the other (dense labels),
// asked only to settle centroids that are exactly as near as each other.
using TOverlapOf = std::function<int64_t(int a, int b)>;

// For every centroid of `from`, the dense label of its nearest centroid of `to` (squared distance);
// -1 when `to` has none. Among centroids exactly as near (two clusters that share a centroid) the
// one whose cluster shares the most points with the `from` cluster, when overlap is given, then
// the cluster that appears first in the points: so that a clustering measured against itself maps
// every cluster to itself.
std::vector<int> NearestCentroids(const TClusterStats& from, const TClusterStats& to, const TOverlapOf& overlap = {});
// The centroids of `to` that no centroid of `from` has as its nearest.
int Orphans(const TClusterStats& from, const TClusterStats& to, const TOverlapOf& overlap = {});
// overlap with its clusterings swapped: overlap(j, i).
TOverlapOf Swapped(const TOverlapOf& overlap);

// The points of a row off its main partners in another row (offmain.h), one list per worker.
struct TOffMain {
    bool Valid = false;
    TMainNumbers Main{};           // by the first row's number
    std::vector<uint16_t> Points;  // the first Count entries
    std::size_t Count = 0;
};

// The contingency table of two rows over the same points: Counts[i * Columns + j] points lie in
// dense cluster i of the first and j of the second.
struct TContingency {
    int Rows = 0;
    int Columns = 0;
    std::vector<int32_t> Counts;
    std::vector<int32_t> RowSums;
    std::vector<int32_t> ColumnSums;
    int64_t Points = 0;
    int64_t SquaredCells = 0;  // the sum over the cells of each count squared

    TContingency(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const uint8_t> b,
                 const TDenseLabels& denseB);
    // The same table counted through main cells (offmain.h) when both rows' numbers are small
    // enough, which needs the sizes of a's clusters (by dense label); offMain, when given, keeps
    // the main partners and the points off them (Valid false when the table was counted point by
    // point instead).
    TContingency(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const int32_t> sizesA,
                 std::span<const uint8_t> b, const TDenseLabels& denseB, TOffMain* offMain = nullptr);

private:
    // A table of rows x columns of no points yet, for the given number of points.
    TContingency(int rows, int columns, std::size_t points);
};

// Calls cell(i, j, n) for every cell of the table that holds points (n > 0), row by row and in
// each row by column; four cells are looked at at once where the processor has SSE2.
template <typename TCell> void ForEachFilledCell(const TContingency& table, TCell&& cell)
{
    const std::size_t columns = static_cast<std::size_t>(table.Columns);
    for (std::size_t i = 0; i < static_cast<std::size_t>(table.Rows); ++i) {
        const int32_t* const row = table.Counts.data() + i * columns;
        std::size_t j = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; j + 4 <= columns; j += 4) {
            const __m128i counts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
            auto filled =
                ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(counts, zero)))) & 0xFu;
            for (; filled != 0; filled &= filled - 1) {
                const std::size_t at = j + static_cast<std::size_t>(__builtin_ctz(filled));
                cell(i, at, row[at]);
            }
        }
#endif
        for (; j < columns; ++j)
            if (row[j] != 0)
                cell(i, j, row[j]);
    }
}

// The table's cells as overlaps, cluster i of the first row with cluster j of the second: it
// refers to the table, which must outlive it.
TOverlapOf OverlapOf(const TContingency& table);

// (index - expected) / (max - expected) from exact 64-bit pair counts, rounded once; 1 when
// max = expected (both clusterings trivial).
double AdjustedRand(const TContingency& table);
double AdjustedRand(std::span<const uint8_t> a, std::span<const uint8_t> b);
// Pairs of points that share a cluster, from the clusters' sizes: the sum of n (n - 1) / 2.
int64_t PairsWithin(std::span<const int32_t> sizes);
// The same as AdjustedRand(table), straight from two rows, their dense labels and the pairs of
// points within their clusters, counting no more of the table than the sum of its squares.
double AdjustedRand(std::span<const uint8_t> a, const TDenseLabels& denseA, int64_t pairsWithinA,
                    std::span<const uint8_t> b, const TDenseLabels& denseB, int64_t pairsWithinB);
// The same, counting through main cells where it can, from the sizes of a's clusters (by dense label).
double AdjustedRand(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const int32_t> sizesA,
                    int64_t pairsWithinA, std::span<const uint8_t> b, const TDenseLabels& denseB, int64_t pairsWithinB);

// For every cluster i of the first row, |A_i ∩ B_j| / |A_i ∪ B_j| for its best-matching j.
std::vector<double> BestJaccard(const TContingency& table);
