#pragma once

// Figures that say how unstable a file's clusterings are.

#include "partition.h"
#include "viewerstate.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct TClusteringFigures {
    int32_t Number = 0;   // 1-based, as the viewer's caption counts
    int Clusters = 0;     // distinct cluster numbers in the row
    double Sse = 0;       // sum of squared distances of the points to their cluster means
    int Group = 0;        // 1-based solution group: equal partitions share a group
};

struct TSummary {
    std::vector<TClusteringFigures> Rows;
    int Groups = 0;
    double BestSse = 0;
    int BestGroup = 0;
    int BestFound = 0;  // runs in the best group
};

// Within-cluster sum of squared distances of the points to their cluster means.
double ClusteringSse(std::span<const TGraphPoint> points, std::span<const uint8_t> row);

// progress(m) is called before row m.
TSummary Summarise(const TViewerState& state, const std::function<void(int32_t)>& progress = {});

// A text table (or CSV) with one line per clustering, then the totals.
std::string FormatSummary(const TSummary& summary, bool csv);
