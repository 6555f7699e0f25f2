#pragma once

// The iterations of one k-means run as rows of a clustering file: watching a run settle into a
// wrong answer that no later step can leave. Plain C++: no Qt.

#include "kmeans.h"

#include <cstdint>
#include <span>
#include <vector>

// The assignments run seed passes through, as RunKMeans makes it: the assignment to the start
// centers (for TInit::Partition the random partition itself, then its reassignment), then one
// row after each update of the centers and reassignment, with the empty-cluster rule of a run.
// An iteration that changes nothing is not written again, so no two rows in a row are equal, and
// the last row is the run's final assignment, RunKMeans's labels up to their numbering. Rows
// keep the iterations' own numbers: cluster c is the points of center c.
std::vector<std::vector<uint8_t>> TraceKMeans(std::span<const TPointF> points, int k, TInit init, uint64_t seed,
                                              int maxIterations = LloydIterations);

// The same from a given start: labels the assignment before the first iteration (written as the
// first row when writeStart is set), centers the start centers.
std::vector<std::vector<uint8_t>> TraceLloyd(std::span<const TPointF> points, std::vector<TPointF> centers,
                                             std::vector<uint8_t> labels, bool writeStart,
                                             int maxIterations = LloydIterations);

// Every row renumbered to match the last one (TAligner), whose numbers go in order of first
// appearance, so that colors hold still while the picture moves.
void AlignToLastRow(std::vector<std::vector<uint8_t>>& rows);
