#include "summary.h"

#include <array>
#include <cstdio>
#include <unordered_map>

namespace {

uint64_t Fnv1a(std::span<const uint8_t> bytes)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

} // namespace

double ClusteringSse(std::span<const TGraphPoint> points, std::span<const uint8_t> row)
{
    // Per cluster: sum of squares minus the square of the sum over the count, all sums exact.
    std::array<int64_t, MaxClusterNumbers> count{}, sumX{}, sumY{}, sumSquares{};
    for (std::size_t j = 0; j < row.size(); ++j) {
        const int64_t x = points[j].x, y = points[j].y;
        ++count[row[j]];
        sumX[row[j]] += x;
        sumY[row[j]] += y;
        sumSquares[row[j]] += x * x + y * y;
    }
    double sse = 0;
    for (std::size_t c = 0; c < MaxClusterNumbers; ++c)
        if (count[c] > 0)
            sse += static_cast<double>(sumSquares[c]) -
                   (static_cast<double>(sumX[c] * sumX[c]) + static_cast<double>(sumY[c] * sumY[c])) /
                       static_cast<double>(count[c]);
    return sse;
}

TSummary Summarise(const TViewerState& state, const std::function<void(int32_t)>& progress)
{
    TSummary summary;
    if (!state.Loaded())
        return summary;
    const std::span<const TGraphPoint> points(state.Points.data(), static_cast<std::size_t>(state.NPoints));
    std::unordered_map<uint64_t, std::vector<int32_t>> groupsByHash;  // hash -> first row of each group
    std::vector<uint8_t> canonical, other;
    for (int32_t m = 0; m < state.NClusterings; ++m) {
        if (progress)
            progress(m);
        const std::span<const uint8_t> row = state.Row(m);
        CanonicalRow(row, canonical);
        TClusteringFigures figures;
        figures.Number = m + 1;
        figures.Clusters = canonical.empty() ? 0 : 1 + *std::max_element(canonical.begin(), canonical.end());
        figures.Sse = ClusteringSse(points, row);
        std::vector<int32_t>& candidates = groupsByHash[Fnv1a(canonical)];
        for (const int32_t first : candidates) {
            CanonicalRow(state.Row(first), other);
            if (other == canonical) {
                figures.Group = summary.Rows[static_cast<std::size_t>(first)].Group;
                break;
            }
        }
        if (figures.Group == 0) {
            figures.Group = ++summary.Groups;
            candidates.push_back(m);
        }
        summary.Rows.push_back(figures);
    }
    std::vector<int> members(static_cast<std::size_t>(summary.Groups) + 1, 0);
    for (const TClusteringFigures& row : summary.Rows) {
        ++members[static_cast<std::size_t>(row.Group)];
        if (summary.BestGroup == 0 || row.Sse < summary.BestSse) {
            summary.BestSse = row.Sse;
            summary.BestGroup = row.Group;
        }
    }
    summary.BestFound = summary.BestGroup ? members[static_cast<std::size_t>(summary.BestGroup)] : 0;
    return summary;
}

std::string FormatSummary(const TSummary& summary, bool csv)
{
    std::string out;
    char line[160];
    if (csv)
        out += "clustering,clusters,sse,group\n";
    else
        out += "clustering  clusters              sse   group\n";
    for (const TClusteringFigures& row : summary.Rows) {
        std::snprintf(line, sizeof line, csv ? "%d,%d,%.3f,%d\n" : "%10d  %8d  %15.3f  %6d\n", row.Number, row.Clusters,
                      row.Sse, row.Group);
        out += line;
    }
    const int runs = static_cast<int>(summary.Rows.size());
    if (csv) {
        std::snprintf(line, sizeof line, "# distinct solutions,%d\n# best sse,%.3f\n# best found,%d of %d\n",
                      summary.Groups, summary.BestSse, summary.BestFound, runs);
    } else {
        std::snprintf(line, sizeof line,
                      "\ndistinct solutions: %d\nbest SSE: %.3f (group %d)\nbest found in: %d of %d runs\n",
                      summary.Groups, summary.BestSse, summary.BestGroup, summary.BestFound, runs);
    }
    out += line;
    return out;
}
