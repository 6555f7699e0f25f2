#pragma once

// The chart of files compared side by side, as SVG with real text: a bar per file, the share of
// its runs at each centroid index stacked from CI = 0 upwards, its mean CI and share at CI = 0
// above it; optionally a panel with each run's SSE above the best, a strip per file. The same
// drawing serves the tool's SVG and (rendered) PNG, the viewer's window and the web page.

#include "comparison.h"

#include <array>
#include <string>

struct TCompareChartOptions {
    bool SsePanel = false;
    // What the runs were compared with, written under the title.
    std::string ReferenceText = "";
    // The width and height the SVG asks to be shown at, in multiples of its own units (the
    // drawing itself is the same).
    int Scale = 1;
};

std::string CompareChartSvg(const TComparison& comparison, const TCompareChartOptions& options = {});

// The colour of CI c on a chart whose largest CI is largestCi, as 0xRRGGBB: from a light green
// for CI = 0 ("right") through ochre to a dark red for the largest ("wrong"), its lightness
// falling all the way, so that the order reads in grey too.
uint32_t CiColor(int c, int largestCi);

// The chart's size in its own units, without the scale.
struct TChartSize {
    int Width = 0;
    int Height = 0;
};
TChartSize CompareChartSize(const TComparison& comparison, const TCompareChartOptions& options = {});
