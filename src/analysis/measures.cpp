#include "measures.h"

#include <limits>

TDenseLabels::TDenseLabels(std::span<const uint8_t> row)
{
    std::array<bool, MaxClusterNumbers> seen{};
    for (const uint8_t label : row) {
        if (seen[label])
            continue;
        seen[label] = true;
        Map[label] = static_cast<uint8_t>(Clusters++);
    }
}

TClusterStats ClusterStatsOf(std::span<const TGraphPoint> points, std::span<const uint8_t> row, const TDenseLabels& dense)
{
    const std::size_t k = static_cast<std::size_t>(dense.Clusters);
    std::vector<int64_t> sumX(k), sumY(k);
    TClusterStats stats;
    stats.Sizes.assign(k, 0);
    for (std::size_t j = 0; j < row.size(); ++j) {
        const uint8_t c = dense.Map[row[j]];
        ++stats.Sizes[c];
        sumX[c] += points[j].x;
        sumY[c] += points[j].y;
    }
    stats.X.resize(k);
    stats.Y.resize(k);
    for (std::size_t c = 0; c < k; ++c) {
        stats.X[c] = static_cast<double>(sumX[c]) / stats.Sizes[c];
        stats.Y[c] = static_cast<double>(sumY[c]) / stats.Sizes[c];
    }
    return stats;
}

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

int CentroidIndex(const TClusterStats& a, const TClusterStats& b)
{
    return std::max(Orphans(a, b), Orphans(b, a));
}

TContingency::TContingency(std::span<const uint8_t> a, const TDenseLabels& denseA, std::span<const uint8_t> b,
                           const TDenseLabels& denseB)
    : Rows(denseA.Clusters), Columns(denseB.Clusters),
      Counts(static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Columns), 0),
      RowSums(static_cast<std::size_t>(Rows), 0), ColumnSums(static_cast<std::size_t>(Columns), 0),
      Points(static_cast<int64_t>(a.size()))
{
    const std::size_t columns = static_cast<std::size_t>(Columns);
    for (std::size_t j = 0; j < a.size(); ++j)
        ++Counts[denseA.Map[a[j]] * columns + denseB.Map[b[j]]];
    for (std::size_t i = 0; i < static_cast<std::size_t>(Rows); ++i)
        for (std::size_t c = 0; c < columns; ++c) {
            RowSums[i] += Counts[i * columns + c];
            ColumnSums[c] += Counts[i * columns + c];
        }
}

namespace {

int64_t Pairs(int64_t n)
{
    return n * (n - 1) / 2;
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
    const int64_t all = Pairs(table.Points);
    // Multiplied through by 2 * all: (2 all index - 2 rows columns) / (all (rows + columns) - 2 rows columns).
    // With at most 4000 points every term stays below 2^63.
    const int64_t numerator = 2 * all * index - 2 * rowPairs * columnPairs;
    const int64_t denominator = all * (rowPairs + columnPairs) - 2 * rowPairs * columnPairs;
    if (denominator == 0)
        return 1;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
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
