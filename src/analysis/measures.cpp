/*
 * Compares clusterings of integer points. TDenseLabels renumbers clusters by first appearance, and
 * TClusterSums and ClusterStatsOf give per-cluster sizes, means and SSE. CentroidIndex compares
 * two sets of means. TContingency and the span AdjustedRand both count label pairs in the
 * per-thread table from CountPairs, and each clears every cell it reads so the table is zero for
 * the next call. AdjustedRand and BestJaccard then work from those counts.
 */
#include "measures.h"

#include <algorithm>
#include <limits>

TDenseLabels::TDenseLabels(std::span<const uint8_t> row)
{
    // The first point of every cluster number, from a backward pass without branches; the
    // numbers present, ordered by it.
    std::array<uint32_t, MaxClusterNumbers> firstPoint;
    firstPoint.fill(UINT32_MAX);
    // Walking backwards means the last write for a number is its earliest position. For example,
    // row {7,3,7,1} gives Number {7,3,1} and Map[7]=0, Map[3]=1, Map[1]=2.
    for (std::size_t j = row.size(); j-- > 0;)
        firstPoint[row[j]] = static_cast<uint32_t>(j);
    for (int number = 0; number < MaxClusterNumbers; ++number)
        if (firstPoint[static_cast<std::size_t>(number)] != UINT32_MAX)
            Number[static_cast<std::size_t>(Clusters++)] = static_cast<uint8_t>(number);
    std::sort(Number.begin(), Number.begin() + Clusters,
              [&](uint8_t a, uint8_t b) { return firstPoint[a] < firstPoint[b]; });
    for (int c = 0; c < Clusters; ++c)
        Map[Number[static_cast<std::size_t>(c)]] = static_cast<uint8_t>(c);
}

// Shifting by 32768 makes each 16-bit coordinate lie between 0 and 65535. For example, 4000 ×
// 65535 = 262,140,000 is below 2^32, so each half of the packed word holds its own sum.
TClusterSums::TClusterSums(std::span<const TGraphPoint> points, std::span<const uint8_t> row)
{
    // x and y shifted to be positive and summed in the two halves of one 64-bit word: with
    // at most 4000 points of 16 bits each, neither half can carry into the other.
    constexpr int64_t Shift = 32768;
    std::array<uint64_t, MaxClusterNumbers> packed{};
    for (std::size_t j = 0; j < row.size(); ++j) {
        const int64_t x = points[j].x, y = points[j].y;
        const uint8_t c = row[j];
        ++Count[c];
        packed[c] += static_cast<uint64_t>(x + Shift) << 32 | static_cast<uint64_t>(y + Shift);
        Squares += x * x + y * y;
    }
    for (std::size_t c = 0; c < MaxClusterNumbers; ++c) {
        // Subtracting Shift once per point restores the true signed sums.
        X[c] = static_cast<int64_t>(packed[c] >> 32) - Shift * Count[c];
        Y[c] = static_cast<int64_t>(packed[c] & 0xFFFFFFFFu) - Shift * Count[c];
    }
}

// The SSE is the total sum of squares minus, for each cluster, the squared length of its
// coordinate sum divided by its count.
double TClusterSums::Sse() const
{
    double means = 0;
    for (std::size_t c = 0; c < MaxClusterNumbers; ++c)
        if (Count[c] > 0)
            means += (static_cast<double>(X[c] * X[c]) + static_cast<double>(Y[c] * Y[c])) /
                     static_cast<double>(Count[c]);
    return static_cast<double>(Squares) - means;
}

TClusterStats ClusterStatsOf(std::span<const TGraphPoint> points, std::span<const uint8_t> row, const TDenseLabels& dense)
{
    const TClusterSums sums(points, row);
    const std::size_t k = static_cast<std::size_t>(dense.Clusters);
    TClusterStats stats;
    stats.Sizes.resize(k);
    stats.X.resize(k);
    stats.Y.resize(k);
    for (std::size_t c = 0; c < k; ++c) {
        const uint8_t number = dense.Number[c];
        stats.Sizes[c] = sums.Count[number];
        // These are means in dense order. Every dense cluster has at least one point, so the
        // division is by a nonzero count.
        stats.X[c] = static_cast<double>(sums.X[number]) / static_cast<double>(sums.Count[number]);
        stats.Y[c] = static_cast<double>(sums.Y[number]) / static_cast<double>(sums.Count[number]);
    }
    stats.Sse = sums.Sse();
    return stats;
}

// Counts the clusters of to that are not the nearest mean of any cluster of from. Ties go to the
// lower index. If to is empty, nothing is reached and the result is 0.
int Orphans(const TClusterStats& from, const TClusterStats& to)
{
    std::vector<bool> reached(static_cast<std::size_t>(to.Clusters()), false);
    for (int a = 0; a < from.Clusters(); ++a) {
        int nearest = -1;
        double nearestDistance = std::numeric_limits<double>::infinity();
        for (int b = 0; b < to.Clusters(); ++b) {
            const double dx = from.X[static_cast<std::size_t>(a)] - to.X[static_cast<std::size_t>(b)];
            const double dy = from.Y[static_cast<std::size_t>(a)] - to.Y[static_cast<std::size_t>(b)];
            const double d = dx * dx + dy * dy;
            if (d < nearestDistance) {
                nearestDistance = d;
                nearest = b;
            }
        }
        if (nearest >= 0)
            reached[static_cast<std::size_t>(nearest)] = true;
    }
    int orphans = 0;
    for (const bool r : reached)
        orphans += !r;
    return orphans;
}

// A result of 0 means each cluster on both sides is the nearest of some cluster on the other side.
int CentroidIndex(const TClusterStats& a, const TClusterStats& b)
{
    return std::max(Orphans(a, b), Orphans(b, a));
}

namespace {

// Points counted by the two cluster numbers straight from the rows, in a per-thread table
// (128 KB, the only state kept between calls) that is all zero between uses: whoever reads a
// cell clears it.
uint16_t* CountPairs(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    // There are 65536 uint16_t cells, indexed by (first label << 8) | second label. The four-step
    // loop and the tail together count each position exactly once.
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

} // namespace

TContingency::TContingency(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const uint8_t> b,
                           const TDenseLabels& denseB)
    : Rows(denseA.Clusters), Columns(denseB.Clusters),
      Counts(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Columns), 0),
      RowSums(static_cast<std::size_t>(Rows), 0), ColumnSums(static_cast<std::size_t>(Columns), 0),
      Points(static_cast<int64_t>(a.size()))
{
    uint16_t* const cells = CountPairs(a, b);
    const std::size_t columns = static_cast<std::size_t>(Columns);
    for (std::size_t i = 0; i < static_cast<std::size_t>(Rows); ++i)
        for (std::size_t c = 0; c < columns; ++c) {
            // Every pair that occurs has both numbers among the dense lists, as long as denseA was
            // built from a and denseB from b. Reading the cells through those lists therefore
            // clears every cell that was counted.
            uint16_t& cell = cells[std::size_t{denseA.Number[i]} << 8 | denseB.Number[c]];
            Counts[i * columns + c] = cell;
            RowSums[i] += cell;
            ColumnSums[c] += cell;
            cell = 0;
        }
}

namespace {

// Gives n choose 2, which is 0 for n of 0 or 1.
int64_t Pairs(int64_t n)
{
    return n * (n - 1) / 2;
}

// (index - expected) / (max - expected) multiplied through by 2 * all:
// (2 all index - 2 rows columns) / (all (rows + columns) - 2 rows columns). With at most 4000
// points every term stays below 2^53, so both are exact and the quotient is rounded once.
double AdjustedRandOfPairs(int64_t index, int64_t rowPairs, int64_t columnPairs, int64_t all)
{
    const int64_t numerator = 2 * all * index - 2 * rowPairs * columnPairs;
    const int64_t denominator = all * (rowPairs + columnPairs) - 2 * rowPairs * columnPairs;
    // The denominator is zero, for example, when both clusterings put every point in one cluster.
    // Then rowPairs = columnPairs = all, so the numerator is also 0, and the comparison counts as
    // full agreement.
    if (denominator == 0)
        return 1;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

} // namespace

double AdjustedRand(const TContingency& table)
{
    int64_t index = 0, rowPairs = 0, columnPairs = 0;
    // index counts the pairs of points that both clusterings put together.
    for (const int32_t n : table.Counts)
        index += Pairs(n);
    for (const int32_t n : table.RowSums)
        rowPairs += Pairs(n);
    for (const int32_t n : table.ColumnSums)
        columnPairs += Pairs(n);
    return AdjustedRandOfPairs(index, rowPairs, columnPairs, Pairs(table.Points));
}

double AdjustedRand(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const uint8_t> b,
                    const TDenseLabels& denseB)
{
    uint16_t* const cells = CountPairs(a, b);
    // This gives the same figure as the TContingency form without storing the table. Column sums
    // are kept in a fixed array by dense index, and each cell is cleared as it is read.
    std::array<int64_t, MaxClusterNumbers> columnSums{};
    int64_t index = 0, rowPairs = 0, columnPairs = 0;
    for (int i = 0; i < denseA.Clusters; ++i) {
        int64_t rowSum = 0;
        for (int c = 0; c < denseB.Clusters; ++c) {
            uint16_t& cell = cells[std::size_t{denseA.Number[static_cast<std::size_t>(i)]} << 8 |
                                   denseB.Number[static_cast<std::size_t>(c)]];
            index += Pairs(cell);
            rowSum += cell;
            columnSums[static_cast<std::size_t>(c)] += cell;
            cell = 0;
        }
        rowPairs += Pairs(rowSum);
    }
    for (int c = 0; c < denseB.Clusters; ++c)
        columnPairs += Pairs(columnSums[static_cast<std::size_t>(c)]);
    return AdjustedRandOfPairs(index, rowPairs, columnPairs, Pairs(static_cast<int64_t>(a.size())));
}

double AdjustedRand(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    return AdjustedRand(TContingency(a, TDenseLabels(a), b, TDenseLabels(b)));
}

// For each row cluster, finds the largest |A∩B| / |A∪B| over the column clusters. For example, a
// row sum of 10, a column sum of 8 and 6 shared points give 6/12 = 0.5.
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
