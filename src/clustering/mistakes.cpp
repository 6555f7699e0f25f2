/*
 * Builds per-cluster data for a reference clustering, then judges a run against it. The
 * constructor keeps the row, its dense labels and stats, each cluster's own number and its reach.
 * Each MistakesOf overload reduces its input to one list: the nearest reference centroid for every
 * run centroid. MistakesOfMapping counts the run centroids that land on each reference cluster.
 * CentroidIndexOf combines the count missing with an orphan count taken the other way.
 */
#include "mistakes.h"

#include <algorithm>
#include <cmath>

namespace {

// Squared distances of the points from their cluster's centroid, cluster after cluster: those of
// dense label c start at first[c].
std::vector<double> SquaredDistancesByCluster(std::span<const TGraphPoint> points, std::span<const uint8_t> row,
                                              const TDenseLabels& dense, const TClusterStats& stats,
                                              std::vector<std::size_t>& first)
{
    const std::size_t k = static_cast<std::size_t>(stats.Clusters());
    // first is the running sum of cluster sizes. Sizes {3, 2} give first = {0, 3, 5}, so cluster
    // 1's distances fill [3, 5). This relies on the sizes adding up to row.size().
    first.assign(k + 1, 0);
    for (std::size_t c = 0; c < k; ++c)
        first[c + 1] = first[c] + static_cast<std::size_t>(stats.Sizes[c]);
    // next[c] is cluster c's write cursor, so each cluster's distances keep the row's order.
    std::vector<std::size_t> next(first.begin(), first.end() - 1);
    std::vector<double> distances(row.size());
    for (std::size_t j = 0; j < row.size(); ++j) {
        // Map turns the row's raw number into the dense label that indexes the stats.
        const std::size_t c = dense.Map[row[j]];
        const double dx = points[j].x - stats.MeanX[c];
        const double dy = points[j].y - stats.MeanY[c];
        distances[next[c]++] = dx * dx + dy * dy;
    }
    return distances;
}

}  // namespace

TMistakeReference::TMistakeReference(std::span<const TGraphPoint> points, std::span<const uint8_t> row,
                                     std::span<const int64_t> names)
    : Row(row.begin(), row.end()),
      Dense(row),
      Stats(ClusterStatsOf(points, row, Dense))
{
    const std::size_t k = static_cast<std::size_t>(Dense.Clusters);
    Numbers.resize(k);
    for (std::size_t c = 0; c < k; ++c)
        Numbers[c] = names.empty() ? Dense.Number[c] : names[Dense.Number[c]];
    std::vector<std::size_t> first;
    std::vector<double> distances = SquaredDistancesByCluster(points, row, Dense, Stats, first);
    Reach.resize(k);
    for (std::size_t c = 0; c < k; ++c) {
        const std::size_t n = first[c + 1] - first[c];
        // Nearest rank: n = 10 gives ceil(9.0) = 9, the 9th smallest; n = 3 gives ceil(2.7) = 3,
        // the largest.
        const auto rank = static_cast<std::size_t>(std::ceil(ReachShare * static_cast<double>(n)));
        // The 1-based rank becomes an offset within the cluster's slice; max keeps it from going
        // below 0.
        const auto at = distances.begin() + static_cast<std::ptrdiff_t>(first[c] + std::max<std::size_t>(rank, 1) - 1);
        // Only this cluster's slice is reordered. The distances are squared, so the square root of
        // the chosen one is the reach.
        std::nth_element(distances.begin() + static_cast<std::ptrdiff_t>(first[c]), at,
                         distances.begin() + static_cast<std::ptrdiff_t>(first[c + 1]));
        Reach[c] = std::sqrt(*at);
    }
}

namespace {

// The mistakes from the nearest reference centroid of each of the run's.
TMistakes MistakesOfMapping(const TMistakeReference& reference, std::span<const int> runToReference)
{
    // One counter per reference dense label; a negative nearest means no mapping and is skipped.
    std::vector<int> mapped(static_cast<std::size_t>(reference.Stats.Clusters()), 0);
    for (const int nearest : runToReference)
        if (nearest >= 0)
            ++mapped[static_cast<std::size_t>(nearest)];
    TMistakes mistakes;
    for (std::size_t c = 0; c < mapped.size(); ++c) {
        const TMistake mistake{static_cast<int>(c), reference.Numbers[c], mapped[c]};
        // A cluster that exactly one centroid maps to is in neither list.
        if (mapped[c] == 0)
            mistakes.Missing.push_back(mistake);
        else if (mapped[c] > 1)
            mistakes.Crowded.push_back(mistake);
    }
    // Sorts by the reference's own numbers, not by dense label.
    const auto byNumber = [](const TMistake& a, const TMistake& b) { return a.Cluster < b.Cluster; };
    std::sort(mistakes.Missing.begin(), mistakes.Missing.end(), byNumber);
    std::sort(mistakes.Crowded.begin(), mistakes.Crowded.end(), byNumber);
    return mistakes;
}

}  // namespace

TMistakes MistakesOf(const TMistakeReference& reference, const TClusterStats& run, const TOverlapOf& overlap)
{
    // The run's centroids are mapped to the reference's, so the overlap is passed swapped to match
    // that direction.
    return MistakesOfMapping(reference, NearestCentroids(run, reference.Stats, Swapped(overlap)));
}

TMistakes MistakesOf(const TMistakeReference& reference, const TNearestBothWays& nearest)
{
    // OfSecond gives, for each run centroid, its nearest reference centroid.
    return MistakesOfMapping(reference, nearest.OfSecond);
}

TMistakes MistakesOf(const TMistakeReference& reference, std::span<const TGraphPoint> points,
                     std::span<const uint8_t> row)
{
    const TDenseLabels dense(row);
    // The contingency of the two rows supplies the overlaps that settle equally near centroids.
    const TContingency table(reference.Row, reference.Dense, row, dense);
    return MistakesOf(reference, ClusterStatsOf(points, row, dense), OverlapOf(table));
}

int CentroidIndexOf(const TMistakeReference& reference, const TClusterStats& run, const TMistakes& mistakes,
                    const TOverlapOf& overlap)
{
    // The CI is the larger of the two directions' orphan counts. The missing count already is the
    // run-to-reference one.
    return std::max(Orphans(reference.Stats, run, overlap), static_cast<int>(mistakes.Missing.size()));
}

int CentroidIndexOf(const TMistakes& mistakes, const TNearestBothWays& nearest)
{
    // OfFirst maps reference centroids onto the run's, whose count is the length of OfSecond.
    return std::max(Unreached(nearest.OfFirst, static_cast<int>(nearest.OfSecond.size())),
                    static_cast<int>(mistakes.Missing.size()));
}
