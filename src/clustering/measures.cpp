#include "measures.h"

#include "centroidmatch.h"
#include "firstappearance.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <limits>

namespace {

// The canonical hash of a row: its labels by first appearance, eight points to a word, then the
// points left over one at a time.
constexpr uint64_t HashWordFactor = 0xFF51AFD7ED558CCDull;
constexpr uint64_t HashTailFactor = 0xC4CEB9FE1A85EC53ull;

uint64_t HashWord(uint64_t hash, uint64_t word)
{
    hash = (hash ^ word) * HashWordFactor;
    return hash ^ (hash >> 32);
}

// The hash of the row from point `first` on (a multiple of 8), labels given as the points come.
uint64_t HashFrom(std::span<const uint8_t> row, std::size_t first, uint64_t hash, TFirstAppearance& appearance)
{
    const auto labelOf = [&](uint8_t number) { return static_cast<uint64_t>(appearance.LabelOf(number)); };
    std::size_t j = first;
    for (; j + 8 <= row.size(); j += 8) {
        uint64_t word = 0;
        for (std::size_t b = 0; b < 8; ++b)
            word |= labelOf(row[j + b]) << (8 * b);
        hash = HashWord(hash, word);
    }
    for (; j < row.size(); ++j)
        hash = (hash ^ labelOf(row[j])) * HashTailFactor;
    return hash;
}

#if defined(__x86_64__)
constexpr int VectorNumbers = 32;  // the numbers the vector relabelling looks up
constexpr uint8_t NoLabel = 0xFF;

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// 16 bytes in both halves of a vector.
__attribute__((target("avx2"))) inline __m256i BroadcastHalf(const uint8_t* bytes)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// The same hash 32 points at a time while every number is below VectorNumbers: each number's
// label looked up from a table of the labels given so far, the points of a block with a number
// not seen before given theirs one at a time. Returns the first point not hashed (a multiple of
// 32), where a number too large for the table was met, or where the whole blocks end.
__attribute__((target("avx2"))) std::size_t HashBlocksAvx2(std::span<const uint8_t> row, uint64_t& hash,
                                                           TFirstAppearance& appearance)
{
    alignas(32) std::array<uint8_t, VectorNumbers> table;
    table.fill(NoLabel);
    __m256i low = BroadcastHalf(table.data());
    __m256i high = BroadcastHalf(table.data() + 16);
    const __m256i large = _mm256_set1_epi8(static_cast<char>(0xFF - (VectorNumbers - 1)));
    const __m256i none = _mm256_set1_epi8(static_cast<char>(NoLabel));
    std::size_t j = 0;
    for (; j + 32 <= row.size(); j += 32) {
        const __m256i numbers = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.data() + j));
        if (!_mm256_testz_si256(numbers, large))
            break;
        const __m256i pick = _mm256_slli_epi16(numbers, 3);  // bit 4 to each byte's top bit
        __m256i labels =
            _mm256_blendv_epi8(_mm256_shuffle_epi8(low, numbers), _mm256_shuffle_epi8(high, numbers), pick);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(labels, none)) != 0) {
            for (std::size_t b = 0; b < 32; ++b)
                table[row[j + b]] = static_cast<uint8_t>(appearance.LabelOf(row[j + b]));
            low = BroadcastHalf(table.data());
            high = BroadcastHalf(table.data() + 16);
            labels = _mm256_blendv_epi8(_mm256_shuffle_epi8(low, numbers), _mm256_shuffle_epi8(high, numbers), pick);
        }
        alignas(32) std::array<uint64_t, 4> words;
        _mm256_store_si256(reinterpret_cast<__m256i*>(words.data()), labels);
        for (const uint64_t word : words)
            hash = HashWord(hash, word);
    }
    return j;
}
#endif

}  // namespace

TDenseLabels::TDenseLabels(std::span<const uint8_t> row, uint64_t* canonicalHash)
{
    if (row.empty() && !canonicalHash)
        return;  // no clusters
    // With a hash asked for, one forward pass: a number gets the next label where it first
    // appears, and the labels are hashed in the same pass, eight points to a word. Without one,
    // the whole row at once, which needs no branch per point.
    TFirstAppearance appearance;
    if (canonicalHash) {
        uint64_t hash = 0x9E3779B97F4A7C15ull ^ row.size();
        std::size_t first = 0;
#if defined(__x86_64__)
        if (HasAvx2())
            first = HashBlocksAvx2(row, hash, appearance);
#endif
        *canonicalHash = HashFrom(row, first, hash, appearance);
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
             std::all_of(points.begin(), points.end(),
                         [](TGraphPoint p) { return p.x >= 0 && p.x < NarrowLimit && p.y >= 0 && p.y < NarrowLimit; });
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

// Only the sums of numbers below `numbers` are made (the row holds no other number).
template <bool WithCounts>
TWordSums SumWords(const uint64_t* words, std::span<const uint8_t> row, std::array<int32_t, MaxClusterNumbers>* counts,
                   std::size_t numbers)
{
    std::array<TWordSums, SumWays> sums;
    std::array<std::array<int32_t, MaxClusterNumbers>, WithCounts ? SumWays : 0> count;
    for (std::size_t way = 0; way < SumWays; ++way) {
        std::fill_n(sums[way].begin(), numbers, 0);
        if constexpr (WithCounts)
            std::fill_n(count[way].begin(), numbers, 0);
    }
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
    for (std::size_t c = 0; c < numbers; ++c)
        for (std::size_t way = 0; way < SumWays; ++way) {
            total[c] += sums[way][c];
            if constexpr (WithCounts)
                (*counts)[c] += count[way][c];
        }
    return total;
}

}  // namespace

TClusterSums::TClusterSums(const TPackedPoints& points, std::span<const uint8_t> row)
    : TClusterSums(points, row, MaxClusterNumbers)
{
}

namespace {

// The sums of the words by number back to counts and coordinates: a narrow word holds its
// count, a wide one needs the counts given.
void Unpack(const TPackedPoints& points, const uint64_t* sums, std::size_t limit, TClusterSums& out)
{
    if (points.Narrow) {
        constexpr uint64_t CountMask = (uint64_t{1} << TPackedPoints::NarrowCountBits) - 1;
        constexpr uint64_t CoordinateMask = (uint64_t{1} << TPackedPoints::NarrowCoordinateBits) - 1;
        for (std::size_t c = 0; c < limit; ++c) {
            out.Count[c] = static_cast<int32_t>(sums[c] & CountMask);
            out.SumY[c] = static_cast<int64_t>((sums[c] >> TPackedPoints::NarrowCountBits) & CoordinateMask);
            out.SumX[c] =
                static_cast<int64_t>(sums[c] >> (TPackedPoints::NarrowCountBits + TPackedPoints::NarrowCoordinateBits));
        }
        return;
    }
    constexpr int64_t Shift = TPackedPoints::WideShift;
    for (std::size_t c = 0; c < limit; ++c) {
        out.SumX[c] = static_cast<int64_t>(sums[c] >> 32) - Shift * out.Count[c];
        out.SumY[c] = static_cast<int64_t>(sums[c] & 0xFFFFFFFFu) - Shift * out.Count[c];
    }
}

}  // namespace

TClusterSums::TClusterSums(const TPackedPoints& points, std::span<const uint8_t> row, int numbers)
    : Squares(points.Squares),
      Numbers(numbers)
{
    const auto limit = static_cast<std::size_t>(numbers);
    const TWordSums sums = points.Narrow ? SumWords<false>(points.Words.data(), row, nullptr, limit)
                                         : SumWords<true>(points.Words.data(), row, &Count, limit);
    Unpack(points, sums.data(), limit, *this);
}

TClusterSums::TClusterSums(std::span<const TGraphPoint> points, std::span<const uint8_t> row)
    : TClusterSums(TPackedPoints(points.first(row.size())), row)
{
}

TClusterSums::TClusterSums(const TPackedPoints& points, std::span<const uint64_t> wordSums,
                           std::span<const int32_t> counts)
    : Squares(points.Squares),
      Numbers(static_cast<int>(wordSums.size()))
{
    if (!points.Narrow)
        std::copy(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(wordSums.size()), Count.begin());
    Unpack(points, wordSums.data(), wordSums.size(), *this);
}

namespace {

__extension__ typedef unsigned __int128 TFixed;  // units of 2^-64
constexpr int FixedFraction = 64;
static_assert(2 * (int64_t{MaxPoints} << 15) * (int64_t{MaxPoints} << 15) <= INT64_MAX,
              "a cluster's X^2 + Y^2 fits 64 bits");

}  // namespace

double ClusteringSse(const TClusterSums& sums)
{
    // SSE = squares - sum over the clusters of (X^2 + Y^2) / count. Every quantity is an integer
    // but the clusters' quotients: they are taken in fixed point with 64 bits after the point,
    // each cut off below its last unit, so the sum errs by less than 256 units (2^-56) and is the
    // same whatever the order of the clusters. The one rounding is the conversion to a double at
    // the end: the SSE is the double nearest the exact value.
    // X^2 + Y^2 fits 64 bits: |X| and |Y| are at most MaxPoints times 2^15.
    TFixed means = 0;
    for (std::size_t number = 0; number < static_cast<std::size_t>(sums.Numbers); ++number) {
        const auto count = static_cast<uint64_t>(sums.Count[number]);
        if (count == 0)
            continue;
        const uint64_t x = static_cast<uint64_t>(sums.SumX[number] < 0 ? -sums.SumX[number] : sums.SumX[number]);
        const uint64_t y = static_cast<uint64_t>(sums.SumY[number] < 0 ? -sums.SumY[number] : sums.SumY[number]);
        const uint64_t square = x * x + y * y;
        means += (static_cast<TFixed>(square / count) << FixedFraction) +
                 (static_cast<TFixed>(square % count) << FixedFraction) / count;
    }
    const TFixed total = (static_cast<TFixed>(sums.Squares) << FixedFraction) - means;
    return std::ldexp(static_cast<double>(total), -FixedFraction);
}

double ClusteringSse(const TPackedPoints& points, std::span<const uint8_t> row)
{
    return ClusteringSse(TClusterSums(points, row));
}

TClusterStats ClusterStatsOf(std::span<const TGraphPoint> points, std::span<const uint8_t> row,
                             const TDenseLabels& dense)
{
    return ClusterStatsOf(TPackedPoints(points.first(row.size())), row, dense);
}

namespace {

TClusterStats StatsFromSums(const TClusterSums& sums, const TDenseLabels& dense);

int NumbersBelow(const TDenseLabels& dense)
{
    return dense.Clusters == 0 ? 0 : *std::max_element(dense.Number.begin(), dense.Number.begin() + dense.Clusters) + 1;
}

}  // namespace

TClusterStats ClusterStatsOf(const TPackedPoints& points, std::span<const uint8_t> row, const TDenseLabels& dense)
{
    return StatsFromSums(TClusterSums(points, row, NumbersBelow(dense)), dense);
}

TClusterSummer::TClusterSummer(const TPackedPoints& points) : Points_(points)
{
}

bool TClusterSummer::MoveFromPrevious(std::span<const uint8_t> row)
{
    if (Previous_.empty() || Previous_.size() != row.size())
        return false;
    std::size_t sampled = 0, sampledOff = 0;
    const TMainNumbers main = GuessMainNumbers(Previous_, row, &sampled, &sampledOff);
    if (sampledOff * 10 > sampled * MovedTenths)
        return false;
    // Each of the previous row's sums given to its main partner, then the points off the main
    // moved: modulo 2^64 the words add up to the row's own sums, which fit.
    std::array<uint64_t, OffMainNumbers> sums{};
    std::array<int32_t, OffMainNumbers> counts{};
    for (std::size_t i = 0; i < OffMainNumbers; ++i) {
        sums[main[i]] += Sums_[i];
        counts[main[i]] += Counts_[i];
    }
    MoveOffMain(Previous_, row, main, Points_.Words.data(), sums.data(), Points_.Narrow ? nullptr : counts.data());
    Sums_ = sums;
    Counts_ = counts;
    return true;
}

TClusterStats TClusterSummer::StatsOf(std::span<const uint8_t> row, const TDenseLabels& dense)
{
    const int numbers = NumbersBelow(dense);
    if (numbers > OffMainNumbers || row.size() != Points_.Words.size()) {
        Previous_ = {};
        return ClusterStatsOf(Points_, row, dense);
    }
    const auto limit = static_cast<std::size_t>(numbers);
    if (!MoveFromPrevious(row)) {
        std::array<int32_t, MaxClusterNumbers> counts{};
        const TWordSums sums = Points_.Narrow ? SumWords<false>(Points_.Words.data(), row, nullptr, limit)
                                              : SumWords<true>(Points_.Words.data(), row, &counts, limit);
        Sums_.fill(0);
        Counts_.fill(0);
        std::copy_n(sums.begin(), limit, Sums_.begin());
        std::copy_n(counts.begin(), limit, Counts_.begin());
    }
    Previous_ = row;
    return StatsFromSums(TClusterSums(Points_, std::span(Sums_).first(limit), Counts_), dense);
}

namespace {

TClusterStats StatsFromSums(const TClusterSums& sums, const TDenseLabels& dense)
{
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

}  // namespace

std::vector<int> NearestCentroids(const TClusterStats& from, const TClusterStats& to, const TOverlapOf& overlap)
{
    std::vector<int> nearest(static_cast<std::size_t>(from.Clusters()), -1);
    for (int a = 0; a < from.Clusters(); ++a)
        nearest[static_cast<std::size_t>(a)] = NearestCentroidOf(from, a, to, overlap);
    return nearest;
}

int Orphans(const TClusterStats& from, const TClusterStats& to, const TOverlapOf& overlap)
{
    return Unreached(NearestCentroids(from, to, overlap), to.Clusters());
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
        const __m128i low =
            _mm_or_si128(_mm_slli_epi16(_mm_unpacklo_epi8(first, zero), SmallShift), _mm_unpacklo_epi8(second, zero));
        const __m128i high =
            _mm_or_si128(_mm_slli_epi16(_mm_unpackhi_epi8(first, zero), SmallShift), _mm_unpackhi_epi8(second, zero));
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

// The off-main cells of two small-numbered rows, by a << 5 | b, with the sum of their squares
// and the points off the main of each of a's clusters and in each of b's.
struct TOffCounts {
    TMainNumbers Main{};
    TOffCells Cells{};
    std::array<int32_t, SmallNumbers> OffOfA{};
    std::array<uint16_t, SmallNumbers> OffInB{};
    int64_t Squares = 0;
};
static_assert(int64_t{MaxPoints} * MaxPoints <= INT32_MAX, "the off-main cells sum their squares in 32 bits");
static_assert(MaxPoints <= INT16_MAX, "a sum of off-main cells fits a signed 16-bit lane");
static_assert(SmallNumbers == OffMainNumbers && (1 << SmallShift) == OffMainNumbers,
              "the main cells' scan covers the small numbers");

// The rows of the cells of a's numbers, each whole (the cells of numbers b does not hold are 0):
// their sums, their columns' sums and the sum of their squares. Eight cells to a vector where the
// processor has SSE2: no sum of cells exceeds MaxPoints, nor a sum of their squares MaxPoints^2.
void SumOffCells(const TDenseLabels& denseA, TOffCounts& counts)
{
    std::size_t i = 0;
    const auto row = [&](std::size_t at) {
        return counts.Cells.data() + (std::size_t{denseA.Number[at]} << SmallShift);
    };
#if defined(__SSE2__)
    constexpr std::size_t Vectors = SmallNumbers / 8;
    const __m128i ones = _mm_set1_epi16(1);
    __m128i columns[Vectors];
    for (__m128i& column : columns)
        column = _mm_setzero_si128();
    __m128i squares = _mm_setzero_si128();
    for (; i < static_cast<std::size_t>(denseA.Clusters); ++i) {
        const auto* const cells = reinterpret_cast<const __m128i*>(row(i));
        __m128i sum = _mm_setzero_si128();
        for (std::size_t v = 0; v < Vectors; ++v) {
            const __m128i c = _mm_loadu_si128(cells + v);
            sum = _mm_add_epi16(sum, c);
            columns[v] = _mm_add_epi16(columns[v], c);
            squares = _mm_add_epi32(squares, _mm_madd_epi16(c, c));
        }
        sum = _mm_madd_epi16(sum, ones);
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
        counts.OffOfA[denseA.Number[i]] = _mm_cvtsi128_si32(sum);
    }
    for (std::size_t v = 0; v < Vectors; ++v)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts.OffInB.data() + 8 * v), columns[v]);
    squares = _mm_add_epi32(squares, _mm_shuffle_epi32(squares, 0x4E));
    squares = _mm_add_epi32(squares, _mm_shuffle_epi32(squares, 0xB1));
    counts.Squares = _mm_cvtsi128_si32(squares);
#else
    int32_t squares = 0;
    for (; i < static_cast<std::size_t>(denseA.Clusters); ++i) {
        const uint16_t* const cells = row(i);
        int32_t offOfA = 0;
        for (std::size_t c = 0; c < SmallNumbers; ++c) {
            offOfA += cells[c];
            counts.OffInB[c] = static_cast<uint16_t>(counts.OffInB[c] + cells[c]);
            squares += int32_t{cells[c]} * cells[c];
        }
        counts.OffOfA[denseA.Number[i]] = offOfA;
    }
    counts.Squares = squares;
#endif
}

// The points off the main of a in b (kept in off when it is given) and their cells counted.
void CountThroughMain(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const uint8_t> b, TOffMain* off,
                      TOffCounts& counts)
{
    const TMainNumbers& main = counts.Main = GuessMainNumbers(a, b);
    uint16_t* points = nullptr;
    if (off) {
        if (off->Points.size() < a.size())
            off->Points.resize(a.size());
        points = off->Points.data();
    }
    const std::size_t count = CountOffMain(a, b, main, &counts.Cells, points);
    if (off) {
        off->Main = main;
        off->Count = count;
        off->Valid = true;
    }
    SumOffCells(denseA, counts);
}

// Points of a's dense cluster i in its main cell.
int32_t OnMain(const TDenseLabels& denseA, std::span<const int32_t> sizesA, const TOffCounts& counts, std::size_t i)
{
    return sizesA[i] - counts.OffOfA[denseA.Number[i]];
}

bool ThroughMain(const TDenseLabels& denseA, std::span<const int32_t> sizesA, const TDenseLabels& denseB)
{
    return sizesA.size() == static_cast<std::size_t>(denseA.Clusters) && SmallNumbered(denseA) && SmallNumbered(denseB);
}

}  // namespace

TContingency::TContingency(int rows, int columns, std::size_t points)
    : Rows(rows),
      Columns(columns),
      Counts(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0),
      RowSums(static_cast<std::size_t>(rows), 0),
      ColumnSums(static_cast<std::size_t>(columns), 0),
      Points(static_cast<int64_t>(points))
{
}

TContingency::TContingency(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const uint8_t> b,
                           const TDenseLabels& denseB)
    : TContingency(denseA.Clusters, denseB.Clusters, a.size())
{
    ForEachCell(a, denseA, b, denseB, [&](std::size_t i, std::size_t c, int32_t n) {
        Counts[i * static_cast<std::size_t>(Columns) + c] = n;
        RowSums[i] += n;
        ColumnSums[c] += n;
        SquaredCells += int64_t{n} * n;
    });
}

TContingency::TContingency(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const int32_t> sizesA,
                           std::span<const uint8_t> b, const TDenseLabels& denseB, TOffMain* offMain)
    : TContingency(denseA.Clusters, denseB.Clusters, a.size())
{
    if (offMain)
        offMain->Valid = false;
    if (!ThroughMain(denseA, sizesA, denseB)) {
        *this = TContingency(a, denseA, b, denseB);
        return;
    }
    TOffCounts counts;
    CountThroughMain(a, denseA, b, offMain, counts);
    SquaredCells = counts.Squares;
    const std::size_t columns = static_cast<std::size_t>(Columns);
    for (std::size_t c = 0; c < columns; ++c)
        ColumnSums[c] = counts.OffInB[denseB.Number[c]];
    for (std::size_t i = 0; i < static_cast<std::size_t>(Rows); ++i) {
        const std::size_t number = denseA.Number[i];
        const uint16_t* const cells = counts.Cells.data() + (number << SmallShift);
        int32_t* const row = Counts.data() + i * columns;
        for (std::size_t c = 0; c < columns; ++c)
            row[c] = cells[denseB.Number[c]];
        // The row's off cells are all among b's numbers. A main partner that b does not hold has
        // no points in its cell; no point off the main lies in a main cell, so its count is the
        // points on the main.
        RowSums[i] = counts.OffOfA[number];
        if (const int32_t onMain = OnMain(denseA, sizesA, counts, i); onMain > 0) {
            const std::size_t c = denseB.Map[counts.Main[number]];
            row[c] += onMain;
            RowSums[i] += onMain;
            ColumnSums[c] += onMain;
            SquaredCells += int64_t{onMain} * onMain;
        }
    }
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

}  // namespace

double AdjustedRand(const TContingency& table)
{
    // The pairs together in both: sum over the cells of n (n - 1) / 2 = (sum of n^2 - points) / 2.
    const int64_t index = (table.SquaredCells - table.Points) / 2;
    return AdjustedRandOfPairs(index, PairsWithin(table.RowSums), PairsWithin(table.ColumnSums), Pairs(table.Points));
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

double AdjustedRand(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const int32_t> sizesA,
                    int64_t pairsWithinA, std::span<const uint8_t> b, const TDenseLabels& denseB, int64_t pairsWithinB)
{
    if (!ThroughMain(denseA, sizesA, denseB))
        return AdjustedRand(a, denseA, pairsWithinA, b, denseB, pairsWithinB);
    TOffCounts counts;
    CountThroughMain(a, denseA, b, nullptr, counts);
    int64_t squares = counts.Squares;
    for (std::size_t i = 0; i < static_cast<std::size_t>(denseA.Clusters); ++i) {
        const int64_t onMain = OnMain(denseA, sizesA, counts, i);
        squares += onMain * onMain;
    }
    const int64_t points = static_cast<int64_t>(a.size());
    return AdjustedRandOfPairs((squares - points) / 2, pairsWithinA, pairsWithinB, Pairs(points));
}

double AdjustedRand(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    return AdjustedRand(TContingency(a, TDenseLabels(a), b, TDenseLabels(b)));
}

std::vector<double> BestJaccard(const TContingency& table)
{
    std::vector<double> best(static_cast<std::size_t>(table.Rows), 0);
    ForEachFilledCell(table, [&](std::size_t i, std::size_t c, int32_t both) {
        const double jaccard = static_cast<double>(both) / (table.RowSums[i] + table.ColumnSums[c] - both);
        best[i] = std::max(best[i], jaccard);
    });
    return best;
}
