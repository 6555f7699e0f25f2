#pragma once

// Renumbering a clustering's clusters to match a reference's, so that a cluster found the same
// way keeps its number (and so its color and shape) from run to run. The partition never changes.

#include "kmeans.h"
#include "viewerstate.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// The assignment between the row's clusters and the reference's that maximises the number of
// points in matched clusters (the Hungarian method on their contingency table). A matched
// cluster takes the reference's number; a cluster matched to none (or only to a reference
// cluster it shares no point with) takes the lowest number not taken, in order of first
// appearance. Among equally good assignments the method settles ties in a fixed order: the
// row's clusters by first appearance, the reference's by number, so that the result does not
// depend on how the row numbers its clusters. Both rows cover the same points. What depends on
// the reference alone is worked out once, for every row aligned to it.
class TAligner {
public:
    explicit TAligner(std::span<const uint8_t> reference);
    // out has the row's length.
    void Align(std::span<const uint8_t> row, std::span<uint8_t> out);

private:
    std::vector<uint8_t> ReferenceIndex_;   // per point: the reference cluster, by number order
    std::vector<uint8_t> ReferenceNumber_;  // reference cluster -> its number
    std::vector<int32_t> Overlap_;
    std::vector<int> Match_;
};

// The largest total overlap an assignment between the clusters of a square table of shared
// point counts can reach, and the column each row is assigned to (the Hungarian method, O(n^3)).
int64_t MaximumAssignment(const std::vector<int32_t>& overlap, int n, std::vector<int>& columnOfRow);

// Every row renumbered to match row best, whose numbers stay as they are.
void AlignToBestRun(std::vector<std::vector<uint8_t>>& rows, TRun best);
