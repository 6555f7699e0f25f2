#pragma once

// Figures that say how unstable a file's clusterings are: per run its SSE, solution group,
// centroid index, adjusted Rand index and mistakes against a reference; per reference cluster its
// stability; and the totals.

#include "mistakes.h"
#include "partition.h"
#include "viewerstate.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TClusteringFigures {
    TRun Run;
    int Clusters = 0;    // distinct cluster numbers in the row
    double Sse = 0;      // sum of squared distances of the points to their cluster means
    int Group = 0;       // 1-based solution group: equal partitions share a group
    int Ci = 0;          // centroid index against the reference
    double Ari = 0;      // adjusted Rand index against the reference
    TMistakes Mistakes;  // the reference's clusters the run missed or crowded
};

// What each run is compared with.
struct TReference {
    enum TKind { BestRun, NamedRun, Truth };
    TKind Kind = BestRun;
    TRun Run;                     // Kind == NamedRun
    std::vector<uint8_t> Labels;  // Kind == Truth: one cluster number per point
    // Kind == Truth: the truth file's label of each cluster number (Names[c] for number c) when
    // its labels were renumbered; empty when they are the numbers.
    std::vector<int64_t> Names;
};

// The limits of the stability verdicts: "dissolved" at or below the first, "unstable" below the
// second, "doubtful" below the third, "stable" below the fourth, else "highly stable".
inline constexpr std::array<double, 4> StabilityLimits{0.5, 0.6, 0.75, 0.85};
inline constexpr double UnstableBelow = StabilityLimits[1];

struct TClusterStability {
    int64_t Cluster = 0;  // the reference's cluster number, or its label in the truth file
    int32_t Points = 0;
    double Stability = 0;  // mean over the runs of the best Jaccard similarity
    const char* Verdict = "";
};

// A figure that does not exist (a mean over no runs, the best of none) is left empty.
struct TSummary {
    std::vector<TClusteringFigures> Rows;
    int Groups = 0;
    std::optional<double> BestSse;
    std::optional<TRun> BestRun;  // lowest SSE, ties to the lowest run
    std::optional<int> BestGroup;
    std::optional<int> BestFound;  // runs in the best group

    TReference::TKind ReferenceKind = TReference::BestRun;
    std::optional<TRun> ReferenceRun;  // empty for a truth
    std::vector<TClusterStability> Stability;
    std::optional<double> MeanCi;
    std::optional<double> SuccessRate;  // share of runs with CI = 0
    std::vector<int> CiHistogram;       // [c]: runs with CI = c
    std::optional<double> MeanAri;      // against the reference
    std::optional<double> PairwiseAri;  // mean over pairs of runs; empty with fewer than two runs
    // Per point: the mean over the runs of the Jaccard similarity of the reference's cluster and
    // the run's cluster that hold it (see pointstability.h); empty when not asked for or there
    // are no runs.
    std::vector<double> PointStability;
    int32_t UnstablePoints = 0;    // points whose stability is below UnstableBelow
    int64_t RunPairs = 0;          // pairs of runs the pairwise ARI is taken over
    bool RunPairsSampled = false;  // a fixed, seeded sample instead of all pairs
    bool Cancelled = false;
};

// Pairs of runs beyond which the pairwise ARI is taken over a sample, and its size.
inline constexpr int32_t AllRunPairsUpTo = 1000;
inline constexpr int64_t RunPairSample = 100000;

struct TSummaryOptions {
    TReference Reference;
    // Called as the work goes on: stage "grouping", "measuring" or "pairs", steps done and in all;
    // each stage starts at 0 and, unless cancelled, ends at its total.
    std::function<void(const char* stage, int64_t done, int64_t total)> Progress;
    // Checked between steps; when it turns true the summary stops with Cancelled set.
    const std::atomic<bool>* Cancel = nullptr;
    // Whether every point's stability is measured too.
    bool PointStability = true;
};

// Every run's SSE (ClusteringSse) over the drawn points, spread over the cores.
std::vector<double> RunSses(const TViewerState& state);

// The best run: the lowest SSE, ties to the lowest run; empty when there are no runs.
[[nodiscard]] std::optional<TRun> BestRun(std::span<const double> sses);

// The verdict on a stability, by StabilityLimits.
const char* StabilityVerdict(double stability);

// Throws std::invalid_argument when the reference names no run or its labels do not fit.
TSummary Summarise(const TViewerState& state, const TSummaryOptions& options = {});
