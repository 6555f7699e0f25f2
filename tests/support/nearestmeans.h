#pragma once

// Lloyd's reassignment in its plainest form, for checking traces of runs.

#include "points.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// Each cluster's mean summed in the points' order, then each point to the nearest mean (squared
// distance, the lower number among equally near ones). False when a cluster of labels (numbers
// 0 to k-1) has no point, or one of the result would have none: there the empty-cluster rule
// decides instead.
inline bool NearestToMeans(std::span<const TPointF> points, std::span<const uint8_t> labels, int k,
                           std::vector<uint8_t>& nearest)
{
    struct TCluster {
        double X = 0;
        double Y = 0;
        int Count = 0;
        int Nearest = 0;  // points of the result
    };
    std::vector<TCluster> clusters(static_cast<std::size_t>(k));
    for (std::size_t j = 0; j < points.size(); ++j) {
        clusters[labels[j]].X += points[j].x;
        clusters[labels[j]].Y += points[j].y;
        ++clusters[labels[j]].Count;
    }
    for (TCluster& cluster : clusters) {
        if (cluster.Count == 0)
            return false;
        cluster.X /= cluster.Count;
        cluster.Y /= cluster.Count;
    }
    nearest.assign(points.size(), 0);
    for (std::size_t j = 0; j < points.size(); ++j) {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < clusters.size(); ++c) {
            const double dx = points[j].x - clusters[c].X, dy = points[j].y - clusters[c].Y;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                nearest[j] = static_cast<uint8_t>(c);
            }
        }
        ++clusters[nearest[j]].Nearest;
    }
    return std::ranges::none_of(clusters, [](const TCluster& cluster) { return cluster.Nearest == 0; });
}
