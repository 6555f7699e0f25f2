#pragma once

// Where a run went wrong against a reference, in the terms of the centroid index: every centroid
// of the run is mapped to its nearest reference centroid (CI's own mapping). A reference cluster
// that no centroid maps to is missing (its points went to a neighbour's centre); one that two or
// more map to is crowded (its points are split). The count missing is CI's orphan count in this
// direction, so it never exceeds the run's CI.

#include "centroidmatch.h"
#include "measures.h"
#include "viewerstate.h"

#include <cstdint>
#include <span>
#include <vector>

// Share of a cluster's points that its reach encloses.
inline constexpr double ReachShare = 0.9;

// The reference's clusters as the mistakes need them, by dense label.
struct TMistakeReference {
    std::vector<uint8_t> Row;  // the reference's cluster number for every point
    TDenseLabels Dense;
    TClusterStats Stats;
    // The reference's own number for each cluster: its cluster number c in the row, or names[c]
    // when names are given (a truth file's own labels, TReference::Names).
    std::vector<int64_t> Numbers;
    // The distance from the centroid within which ReachShare of the cluster's points lie: the
    // nearest-rank quantile, the ceil(ReachShare * n)-th smallest of its n distances.
    std::vector<double> Reach;

    TMistakeReference(std::span<const TGraphPoint> points, std::span<const uint8_t> row,
                      std::span<const int64_t> names = {});
};

struct TMistake {
    int Label = 0;        // the reference cluster's dense label
    int64_t Cluster = 0;  // the reference cluster's own number
    int Centroids = 0;    // centroids of the run mapped to it: 0 when missing, 2 or more when crowded
};

struct TMistakes {
    std::vector<TMistake> Missing;  // in order of the reference's numbers
    std::vector<TMistake> Crowded;
};

// overlap(i, j): the points reference cluster i shares with run cluster j, to settle centroids
// exactly as near as each other (see NearestCentroids); without it the first cluster is taken.
TMistakes MistakesOf(const TMistakeReference& reference, const TClusterStats& run, const TOverlapOf& overlap = {});
// The same from the nearest centroids both ways, the reference's first:
// NearestBothWays(reference.Stats, run, overlap) with overlap(i, j) as above.
TMistakes MistakesOf(const TMistakeReference& reference, const TNearestBothWays& nearest);
// The same from the run's row over the points, ties settled by the overlaps of the two rows.
TMistakes MistakesOf(const TMistakeReference& reference, std::span<const TGraphPoint> points,
                     std::span<const uint8_t> row);

// The run's CI against the reference, given its mistakes: max(Orphans(reference.Stats, run,
// overlap), Orphans(run, reference.Stats, Swapped(overlap))), with the run's mapping to the reference taken from the
// count missing instead of made again.
int CentroidIndexOf(const TMistakeReference& reference, const TClusterStats& run, const TMistakes& mistakes,
                    const TOverlapOf& overlap = {});
// The same from the nearest centroids both ways, as the mistakes were found from them.
int CentroidIndexOf(const TMistakes& mistakes, const TNearestBothWays& nearest);
