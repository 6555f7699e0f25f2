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
    std::vector<double> x(static_cast<std::size_t>(k)), y(x.size());
    std::vector<int> count(x.size()), after(x.size());
    for (std::size_t j = 0; j < points.size(); ++j) {
        x[labels[j]] += points[j].x;
        y[labels[j]] += points[j].y;
        ++count[labels[j]];
    }
    for (std::size_t c = 0; c < x.size(); ++c) {
        if (count[c] == 0)
            return false;
        x[c] /= count[c];
        y[c] /= count[c];
    }
    nearest.assign(points.size(), 0);
    for (std::size_t j = 0; j < points.size(); ++j) {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < x.size(); ++c) {
            const double dx = points[j].x - x[c], dy = points[j].y - y[c];
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                nearest[j] = static_cast<uint8_t>(c);
            }
        }
        ++after[nearest[j]];
    }
    return std::ranges::find(after, 0) == after.end();
}
