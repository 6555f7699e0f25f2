#pragma once

// Every point's stability as a text table, CSV or JSON: one row per point with its number (from
// 1), its drawn pixel coordinates, its reference cluster and its stability.

#include "summaryformat.h"
#include "viewerstate.h"

#include <cstdint>
#include <span>
#include <string>

// The columns of the CSV and the keys of the JSON, in order.
inline constexpr const char* PointStabilityColumns[] = {"point", "x", "y", "reference_cluster", "stability"};

// points, referenceClusters (the reference's numbers, or the user's labels of a truth) and
// stability hold one entry per point.
std::string FormatPointStability(std::span<const TGraphPoint> points, std::span<const int64_t> referenceClusters,
                                 std::span<const double> stability, TSummaryFormat format);
