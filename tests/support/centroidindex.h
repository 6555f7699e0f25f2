#pragma once

// The centroid index of two clusterings by its definition, for the tests to check the summary's
// and the mistakes' CI against: max(Orphans(a, b), Orphans(b, a)), 0 when every cluster was
// found. overlap(i, j) counts the points cluster i of a shares with cluster j of b.

#include "measures.h"

#include <algorithm>

inline int CentroidIndex(const TClusterStats& a, const TClusterStats& b, const TOverlapOf& overlap = {})
{
    return std::max(Orphans(a, b, overlap), Orphans(b, a, Swapped(overlap)));
}
