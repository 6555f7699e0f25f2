#include "measures.h"

#include "firstappearance.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>

TDenseLabels::TDenseLabels(std::span<const uint8_t> row, uint64_t* canonicalHash)
{
    // With a hash asked for, one forward pass: a number gets the next label where it first
    // appears, and the labels are hashed in the same pass, eight points to a word. Without one,
    // the whole row at once, which needs no branch per point.
    TFirstAppearance appearance;
    if (canonicalHash) {
        const auto labelOf = [&](uint8_t number) { return static_cast<uint64_t>(appearance.LabelOf(number)); };
        uint64_t hash = 0x9E3779B97F4A7C15ull ^ row.size();
        std::size_t j = 0;
        for (; j + 8 <= row.size(); j += 8) {
            uint64_t word = 0;
            for (std::size_t b = 0; b < 8; ++b)
                word |= labelOf(row[j + b]) << (8 * b);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        for (; j < row.size(); ++j)
            hash = (hash ^ labelOf(row[j])) * 0xC4CEB9FE1A85EC53ull;
        *canonicalHash = hash;
    } else {
        appearance = TFirstAppearance::OfRow(row);
    }
    Clusters = appearance.Count();
    Number = appearance.Numbers();
    for (int c = 0; c < Clusters; ++c)
        Map[Number[static_cast<std::size_t>(c)]] = static_cast<uint8_t>(c);
}

TPackedPoints::TPackedPoints(std::span<const TGraphPoint> points) : Words(points.size())
{
    Narrow = points.size() < (std::size_t{1} << NarrowCountBits) &&
             std::all_of(points.begin(), points.end(), [](TGraphPoint p) {
                 return p.x >= 0 && p.x < NarrowLimit && p.y >= 0 && p.y < NarrowLimit;
             });
    for (std::size_t j = 0; j < points.size(); ++j) {
        const int64_t x = points[j].x, y = points[j].y;
        Words[j] = Narrow ? static_cast<uint64_t>(x) << (NarrowCountBits + NarrowCoordinateBits) |
                                static_cast<uint64_t>(y) << NarrowCountBits | 1
                          : static_cast<uint64_t>(x + WideShift) << 32 | static_cast<uint64_t>(y + WideShift);
        Squares += x * x + y * y;
    }
}

namespace {

// Per cluster number, the sum of the words of its points, from four interleaved sets of sums so
// that neighbours in the same cluster do not wait on each other; with counts, their numbers too.
constexpr std::size_t SumWays = 4;
using TWordSums = std::array<uint64_t, MaxClusterNumbers>;

template <bool WithCounts>
TWordSums SumWords(const uint64_t* words, std::span<const uint8_t> row, std::array<int32_t, MaxClusterNumbers>* counts)
{
    std::array<TWordSums, SumWays> sums{};
    std::array<std::array<int32_t, MaxClusterNumbers>, WithCounts ? SumWays : 0> count{};
    const auto add = [&](std::size_t way, std::size_t j) {
        sums[way][row[j]] += words[j];
        if constexpr (WithCounts)
            ++count[way][row[j]];
    };
    std::size_t j = 0;
    for (; j + SumWays <= row.size(); j += SumWays)
        for (std::size_t way = 0; way < SumWays; ++way)
            add(way, j + way);
    for (; j < row.size(); ++j)
        add(0, j);
    TWordSums total{};
    for (std::size_t c = 0; c < MaxClusterNumbers; ++c)
        for (std::size_t way = 0; way < SumWays; ++way) {
            total[c] += sums[way][c];
            if constexpr (WithCounts)
                (*counts)[c] += count[way][c];
        }
    return total;
}

} // namespace

TClusterSums::TClusterSums(const TPackedPoints& points, std::span<const uint8_t> row) : Squares(points.Squares)
{
    if (points.Narrow) {
        constexpr uint64_t CountMask = (uint64_t{1} << TPackedPoints::NarrowCountBits) - 1;
        constexpr uint64_t CoordinateMask = (uint64_t{1} << TPackedPoints::NarrowCoordinateBits) - 1;
        const TWordSums sums = SumWords<false>(points.Words.data(), row, nullptr);
        for (std::size_t c = 0; c < MaxClusterNumbers; ++c) {
            Count[c] = static_cast<int32_t>(sums[c] & CountMask);
            SumY[c] = static_cast<int64_t>((sums[c] >> TPackedPoints::NarrowCountBits) & CoordinateMask);
            SumX[c] = static_cast<int64_t>(sums[c] >> (TPackedPoints::NarrowCountBits + TPackedPoints::NarrowCoordinateBits));
        }
        return;
    }
    constexpr int64_t Shift = TPackedPoints::WideShift;
    const TWordSums sums = SumWords<true>(points.Words.data(), row, &Count);
    for (std::size_t c = 0; c < MaxClusterNumbers; ++c) {
        SumX[c] = static_cast<int64_t>(sums[c] >> 32) - Shift * Count[c];
        SumY[c] = static_cast<int64_t>(sums[c] & 0xFFFFFFFFu) - Shift * Count[c];
    }
}

TClusterSums::TClusterSums(std::span<const TGraphPoint> points, std::span<const uint8_t> row)
    : TClusterSums(TPackedPoints(points.first(row.size())), row)
{
}

namespace {

__extension__ typedef unsigned __int128 TFixed;  // units of 2^-64
constexpr int FixedFraction = 64;

} // namespace

double ClusteringSse(const TClusterSums& sums)
{
    // SSE = squares - sum over the clusters of (X^2 + Y^2) / count. Every quantity is an integer
    // but the clusters' quotients: they are taken in fixed point with 64 bits after the point,
    // each cut off below its last unit, so the sum errs by less than 256 units (2^-56) and is the
    // same whatever the order of the clusters. The one rounding is the conversion to a double at
    // the end: the SSE is the double nearest the exact value.
    TFixed means = 0;
    for (std::size_t number = 0; number < MaxClusterNumbers; ++number) {
        const auto count = static_cast<uint64_t>(sums.Count[number]);
        if (count == 0)
            continue;
        const TFixed x = static_cast<TFixed>(sums.SumX[number] < 0 ? -sums.SumX[number] : sums.SumX[number]);
        const TFixed y = static_cast<TFixed>(sums.SumY[number] < 0 ? -sums.SumY[number] : sums.SumY[number]);
        const TFixed square = x * x + y * y;
        means += (square / count << FixedFraction) + ((square % count) << FixedFraction) / count;
    }
    const TFixed total = (static_cast<TFixed>(sums.Squares) << FixedFraction) - means;
    return std::ldexp(static_cast<double>(total), -FixedFraction);
}

double ClusteringSse(const TPackedPoints& points, std::span<const uint8_t> row)
{
    return ClusteringSse(TClusterSums(points, row));
}

TClusterStats ClusterStatsOf(std::span<const TGraphPoint> points, std::span<const uint8_t> row, const TDenseLabels& dense)
{
    return ClusterStatsOf(TPackedPoints(points.first(row.size())), row, dense);
}

TClusterStats ClusterStatsOf(const TPackedPoints& points, std::span<const uint8_t> row, const TDenseLabels& dense)
{
    const TClusterSums sums(points, row);
    const std::size_t k = static_cast<std::size_t>(dense.Clusters);
    TClusterStats stats;
    stats.Sizes.resize(k);
    stats.MeanX.resize(k);
    stats.MeanY.resize(k);
    for (std::size_t c = 0; c < k; ++c) {
        const uint8_t number = dense.Number[c];
        stats.Sizes[c] = sums.Count[number];
        stats.MeanX[c] = static_cast<double>(sums.SumX[number]) / static_cast<double>(sums.Count[number]);
        stats.MeanY[c] = static_cast<double>(sums.SumY[number]) / static_cast<double>(sums.Count[number]);
    }
    stats.Sse = ClusteringSse(sums);
    return stats;
}

std::vector<int> NearestCentroids(const TClusterStats& from, const TClusterStats& to, const TOverlapOf& overlap)
{
    std::vector<int> nearest(static_cast<std::size_t>(from.Clusters()), -1);
    for (int a = 0; a < from.Clusters(); ++a) {
        double nearestDistance = std::numeric_limits<double>::infinity();
        int64_t nearestOverlap = -1;  // asked for once a tie is met
        int& chosen = nearest[static_cast<std::size_t>(a)];
        for (int b = 0; b < to.Clusters(); ++b) {
            const double dx = from.MeanX[static_cast<std::size_t>(a)] - to.MeanX[static_cast<std::size_t>(b)];
            const double dy = from.MeanY[static_cast<std::size_t>(a)] - to.MeanY[static_cast<std::size_t>(b)];
            const double d = dx * dx + dy * dy;
            if (d < nearestDistance) {
                nearestDistance = d;
                nearestOverlap = -1;
                chosen = b;
            } else if (d == nearestDistance && overlap) {
                if (nearestOverlap < 0)
                    nearestOverlap = overlap(a, chosen);
                const int64_t shared = overlap(a, b);
                if (shared > nearestOverlap) {
                    nearestOverlap = shared;
                    chosen = b;
                }
            }
        }
    }
    return nearest;
}

int Orphans(const TClusterStats& from, const TClusterStats& to, const TOverlapOf& overlap)
{
    std::vector<bool> reached(static_cast<std::size_t>(to.Clusters()), false);
    for (const int nearest : NearestCentroids(from, to, overlap))
        if (nearest >= 0)
            reached[static_cast<std::size_t>(nearest)] = true;
    int orphans = 0;
    for (const bool r : reached)
        orphans += !r;
    return orphans;
}

TOverlapOf Swapped(const TOverlapOf& overlap)
{
    if (!overlap)
        return {};
    return [overlap](int a, int b) { return overlap(b, a); };
}

namespace {

// Rows whose cluster numbers are all below this (the usual case: files number their clusters from
// 0) are counted in a small table that stays in the first-level cache.
constexpr int SmallNumbers = 32;
constexpr int SmallShift = 5;
constexpr std::size_t CountWays = 4;

// Points counted by the two cluster numbers straight from the rows, in a per-thread table
// (128 KB, the only state kept between calls) that is all zero between uses: whoever reads a
// cell clears it.
uint16_t* CountPairs(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    thread_local std::array<uint16_t, MaxClusterNumbers * MaxClusterNumbers> cells{};
    uint16_t* const table = cells.data();
    const uint8_t* const first = a.data();
    const uint8_t* const second = b.data();
    const std::size_t n = a.size();
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const std::size_t c0 = std::size_t{first[j]} << 8 | second[j];
        const std::size_t c1 = std::size_t{first[j + 1]} << 8 | second[j + 1];
        const std::size_t c2 = std::size_t{first[j + 2]} << 8 | second[j + 2];
        const std::size_t c3 = std::size_t{first[j + 3]} << 8 | second[j + 3];
        ++table[c0];
        ++table[c1];
        ++table[c2];
        ++table[c3];
    }
    for (; j < n; ++j)
        ++table[std::size_t{first[j]} << 8 | second[j]];
    return table;
}

constexpr std::size_t CellBlock = 1024;

// The small table's cell of each of n points, a << 5 | b, sixteen points at a time where the
// processor has SSE2.
void SmallCells(const uint8_t* a, const uint8_t* b, std::size_t n, uint16_t* cells)
{
    std::size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= n; j += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + j));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
        const __m128i low = _mm_or_si128(_mm_slli_epi16(_mm_unpacklo_epi8(first, zero), SmallShift),
                                         _mm_unpacklo_epi8(second, zero));
        const __m128i high = _mm_or_si128(_mm_slli_epi16(_mm_unpackhi_epi8(first, zero), SmallShift),
                                          _mm_unpackhi_epi8(second, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + j), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + j + 8), high);
    }
#endif
    for (; j < n; ++j)
        cells[j] = static_cast<uint16_t>(a[j] << SmallShift | b[j]);
}

// 16-bit counts are wide enough: a row has at most MaxPoints points.
static_assert(MaxPoints <= UINT16_MAX, "a cell's count must fit 16 bits");
using TSmallCounts = std::array<std::array<uint16_t, SmallNumbers * SmallNumbers>, CountWays>;

bool SmallNumbered(const TDenseLabels& dense)
{
    return std::all_of(dense.Number.begin(), dense.Number.begin() + dense.Clusters,
                       [](uint8_t number) { return number < SmallNumbers; });
}

// Points counted by cell a << 5 | b, worked out a block of points at a time, in four interleaved
// tables so that neighbouring points in the same pair of clusters do not wait on each other.
void CountSmall(std::span<const uint8_t> a, std::span<const uint8_t> b, TSmallCounts& counts)
{
    for (auto& table : counts)
        table.fill(0);
    std::array<uint16_t, CellBlock> block;
    for (std::size_t first = 0; first < a.size(); first += CellBlock) {
        const std::size_t n = std::min(CellBlock, a.size() - first);
        SmallCells(a.data() + first, b.data() + first, n, block.data());
        std::size_t j = 0;
        for (; j + CountWays <= n; j += CountWays)
            for (std::size_t way = 0; way < CountWays; ++way)
                ++counts[way][block[j + way]];
        for (; j < n; ++j)
            ++counts[0][block[j]];
    }
}

// Calls cell(i, c, n) for every dense label i of the first row and c of the second, in order of
// i, then c, with the number n of points that lie in both.
template <typename TCell>
void ForEachCell(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const uint8_t> b,
                 const TDenseLabels& denseB, TCell&& cell)
{
    const std::size_t rows = static_cast<std::size_t>(denseA.Clusters);
    const std::size_t columns = static_cast<std::size_t>(denseB.Clusters);
    if (!SmallNumbered(denseA) || !SmallNumbered(denseB)) {
        uint16_t* const cells = CountPairs(a, b);
        for (std::size_t i = 0; i < rows; ++i)
            for (std::size_t c = 0; c < columns; ++c) {
                uint16_t& count = cells[std::size_t{denseA.Number[i]} << 8 | denseB.Number[c]];
                cell(i, c, int32_t{count});
                count = 0;
            }
        return;
    }
    TSmallCounts counts;
    CountSmall(a, b, counts);
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t c = 0; c < columns; ++c) {
            const std::size_t k = std::size_t{denseA.Number[i]} << SmallShift | denseB.Number[c];
            cell(i, c, int32_t{counts[0][k]} + counts[1][k] + counts[2][k] + counts[3][k]);
        }
}

// The sum over the cells of the two rows' contingency table of each count squared.
int64_t SquaredCells(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const uint8_t> b,
                     const TDenseLabels& denseB)
{
    int64_t squares = 0;
    if (!SmallNumbered(denseA) || !SmallNumbered(denseB)) {
        ForEachCell(a, denseA, b, denseB, [&](std::size_t, std::size_t, int32_t n) { squares += int64_t{n} * n; });
        return squares;
    }
    // Cells no point lies in are zero, so the whole small table is summed, in order.
    TSmallCounts counts;
    CountSmall(a, b, counts);
    for (std::size_t k = 0; k < SmallNumbers * SmallNumbers; ++k) {
        const int64_t n = int64_t{counts[0][k]} + counts[1][k] + counts[2][k] + counts[3][k];
        squares += n * n;
    }
    return squares;
}

} // namespace

TContingency::TContingency(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const uint8_t> b,
                           const TDenseLabels& denseB)
    : Rows(denseA.Clusters), Columns(denseB.Clusters),
      Counts(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Columns), 0),
      RowSums(static_cast<std::size_t>(Rows), 0), ColumnSums(static_cast<std::size_t>(Columns), 0),
      Points(static_cast<int64_t>(a.size()))
{
    ForEachCell(a, denseA, b, denseB, [&](std::size_t i, std::size_t c, int32_t n) {
        Counts[i * static_cast<std::size_t>(Columns) + c] = n;
        RowSums[i] += n;
        ColumnSums[c] += n;
    });
}

TOverlapOf OverlapOf(const TContingency& table)
{
    return [&table](int i, int j) {
        return int64_t{table.Counts[static_cast<std::size_t>(i) * static_cast<std::size_t>(table.Columns) +
                                    static_cast<std::size_t>(j)]};
    };
}

namespace {

constexpr int64_t Pairs(int64_t n)
{
    return n * (n - 1) / 2;
}

// (index - expected) / (max - expected) multiplied through by 2 * all:
// (2 all index - 2 rows columns) / (all (rows + columns) - 2 rows columns). With at most
// MaxPoints points every term stays below 2^53, so both are exact and the quotient is rounded once.
constexpr int64_t MostPairs = Pairs(MaxPoints);
static_assert(2 * MostPairs * MostPairs < (int64_t{1} << 53), "the ARI's terms must be exact as doubles");
double AdjustedRandOfPairs(int64_t index, int64_t rowPairs, int64_t columnPairs, int64_t all)
{
    const int64_t numerator = 2 * all * index - 2 * rowPairs * columnPairs;
    const int64_t denominator = all * (rowPairs + columnPairs) - 2 * rowPairs * columnPairs;
    if (denominator == 0)
        return 1;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

} // namespace

double AdjustedRand(const TContingency& table)
{
    int64_t index = 0, rowPairs = 0, columnPairs = 0;
    for (const int32_t n : table.Counts)
        index += Pairs(n);
    for (const int32_t n : table.RowSums)
        rowPairs += Pairs(n);
    for (const int32_t n : table.ColumnSums)
        columnPairs += Pairs(n);
    return AdjustedRandOfPairs(index, rowPairs, columnPairs, Pairs(table.Points));
}

int64_t PairsWithin(std::span<const int32_t> sizes)
{
    int64_t pairs = 0;
    for (const int32_t n : sizes)
        pairs += Pairs(n);
    return pairs;
}

double AdjustedRand(std::span<const uint8_t> a, const TDenseLabels& denseA, int64_t pairsWithinA,
                    std::span<const uint8_t> b, const TDenseLabels& denseB, int64_t pairsWithinB)
{
    // The pairs together in both: sum over the cells of n (n - 1) / 2 = (sum of n^2 - points) / 2.
    const int64_t points = static_cast<int64_t>(a.size());
    const int64_t index = (SquaredCells(a, denseA, b, denseB) - points) / 2;
    return AdjustedRandOfPairs(index, pairsWithinA, pairsWithinB, Pairs(points));
}

double AdjustedRand(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    return AdjustedRand(TContingency(a, TDenseLabels(a), b, TDenseLabels(b)));
}

std::vector<double> BestJaccard(const TContingency& table)
{
    std::vector<double> best(static_cast<std::size_t>(table.Rows), 0);
    const std::size_t columns = static_cast<std::size_t>(table.Columns);
    for (std::size_t i = 0; i < best.size(); ++i)
        for (std::size_t c = 0; c < columns; ++c) {
            const int32_t both = table.Counts[i * columns + c];
            if (both == 0)
                continue;
            const double jaccard = static_cast<double>(both) / (table.RowSums[i] + table.ColumnSums[c] - both);
            best[i] = std::max(best[i], jaccard);
        }
    return best;
}
