#pragma once

// The nearest centroids of two clusterings in both directions at once. The squared distance of
// centroid a of one clustering to centroid b of the other is the same double whichever way it is
// taken (x_a - x_b is exactly -(x_b - x_a)), so one table of distances serves both: each row's
// nearest column, and each column's nearest row. The answers are NearestCentroids' (measures.h),
// ties included, to the last index; the table is worked out with AVX2 where the processor has it.

#include "measures.h"

#include <span>
#include <vector>

struct TNearestBothWays {
    std::vector<int> OfFirst;   // NearestCentroids(first, second, overlap)
    std::vector<int> OfSecond;  // NearestCentroids(second, first, Swapped(overlap))
};

// overlap(a, b): the points cluster a of the first shares with cluster b of the second.
TNearestBothWays NearestBothWays(const TClusterStats& first, const TClusterStats& second,
                                 const TOverlapOf& overlap = {});
// The same one distance at a time, without vector instructions.
TNearestBothWays NearestBothWaysPlain(const TClusterStats& first, const TClusterStats& second,
                                      const TOverlapOf& overlap = {});

// The nearest centroid of `to` for centroid a of `from`, as NearestCentroids finds it.
int NearestCentroidOf(const TClusterStats& from, int a, const TClusterStats& to, const TOverlapOf& overlap);

// The clusters 0 .. clusters - 1 that no entry of nearest names.
int Unreached(std::span<const int> nearest, int clusters);
