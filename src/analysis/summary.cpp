/*
 * Summarises many clustering runs over the same points. Summarise first groups runs into distinct
 * partitions, using a hash of each run's densely renumbered labels and confirming every hash match
 * by comparison. Each measure is then computed once per group and copied to that group's runs. The
 * run with the lowest SSE fixes the default reference, and a named run or truth labels can replace
 * it. Each group is compared with the reference, the figures are totalled, and the mean ARI
 * between pairs of runs is added last. Each long stage polls the cancel flag and reports progress;
 * if cancelled, the partial summary comes back with Cancelled set.
 */
#include "summary.h"

#include "kmeans.h"
#include "measures.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace {

// Fixes the sample of pairs, so that the same file always gives the same figure.
constexpr uint64_t PairSampleSeed = 2014;

uint64_t Fnv1a(std::span<const uint8_t> bytes)
{
    // These are the 64-bit FNV-1a offset basis and prime. The hash only narrows the candidates,
    // and equal hashes are still compared point by point.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// One solution: the runs that partition the points the same way. Every measure depends on the
// partition alone, so it is taken once per group, on the group's first run.
struct TGroup {
    explicit TGroup(const TDenseLabels& dense) : Dense(dense) {}

    int32_t FirstRun = 0;  // 0-based
    int32_t Runs = 0;
    // Dense labels of the group's first run; it is the only run the later measures read.
    TDenseLabels Dense;
    TClusterStats Stats;
    double Sse = 0;
    int Ci = 0;
    double Ari = 0;
    // Indexed in the reference's dense order, which is first appearance in the reference row.
    std::vector<double> Jaccard;  // per reference cluster
};

struct TWork {
    // State and Options are held by reference, so both must outlive the TWork.
    const TViewerState& State;
    const TSummaryOptions& Options;
    std::span<const TGraphPoint> Points;
    std::vector<TGroup> Groups;
    std::vector<int> GroupOf;  // per run, 0-based

    bool Cancelled() const { return Options.Cancel && Options.Cancel->load(std::memory_order_relaxed); }
    void Progress(const char* stage, int64_t done, int64_t total) const
    {
        if (Options.Progress)
            Options.Progress(stage, done, total);
    }
};

// Is row the same partition as the group's first run, whose dense labels are known?
bool SamePartition(std::span<const uint8_t> canonical, std::span<const uint8_t> first, const TDenseLabels& dense)
{
    // canonical must equal the first run relabelled through its dense map.
    for (std::size_t j = 0; j < canonical.size(); ++j)
        if (canonical[j] != dense.Map[first[j]])
            return false;
    return true;
}

// Canonical labels make runs that differ only in numbering fall into one group. For example,
// {2,2,5} and {0,0,1} both become {0,0,1}. GroupOf records each run's group.
bool GroupRuns(TWork& work)
{
    const int32_t runs = work.State.NClusterings;
    std::unordered_map<uint64_t, std::vector<int>> groupsByHash;
    std::vector<uint8_t> canonical;
    work.GroupOf.assign(static_cast<std::size_t>(runs), 0);
    for (int32_t m = 0; m < runs; ++m) {
        if (work.Cancelled())
            return false;
        work.Progress("grouping", m, runs);
        const std::span<const uint8_t> row = work.State.Row(m);
        TDenseLabels dense(row);
        canonical.resize(row.size());
        for (std::size_t j = 0; j < row.size(); ++j)
            canonical[j] = dense.Map[row[j]];
        std::vector<int>& candidates = groupsByHash[Fnv1a(canonical)];
        int group = -1;
        for (const int g : candidates) {
            const TGroup& known = work.Groups[static_cast<std::size_t>(g)];
            if (SamePartition(canonical, work.State.Row(known.FirstRun), known.Dense)) {
                group = g;
                break;
            }
        }
        if (group < 0) {
            group = static_cast<int>(work.Groups.size());
            candidates.push_back(group);
            TGroup& fresh = work.Groups.emplace_back(dense);
            fresh.FirstRun = m;
            // Cluster statistics and SSE are computed once, from the group's first run.
            fresh.Stats = ClusterStatsOf(work.Points, row, dense);
            fresh.Sse = ClusteringSse(work.Points, row);
        }
        ++work.Groups[static_cast<std::size_t>(group)].Runs;
        work.GroupOf[static_cast<std::size_t>(m)] = group;
    }
    return true;
}

// Picks the run with the lowest SSE, with ties going to the earliest run. It reads run 0, so there
// must be at least one run.
int32_t BestRun(const TWork& work)
{
    int32_t best = 0;
    for (int32_t m = 1; m < work.State.NClusterings; ++m)
        if (work.Groups[static_cast<std::size_t>(work.GroupOf[static_cast<std::size_t>(m)])].Sse <
            work.Groups[static_cast<std::size_t>(work.GroupOf[static_cast<std::size_t>(best)])].Sse)
            best = m;
    return best;
}

std::span<const uint8_t> ReferenceRow(const TWork& work, const TReference& reference, int32_t bestRun)
{
    switch (reference.Kind) {
    case TReference::BestRun:
        return work.State.Row(bestRun);
    // Run numbers here are 1-based.
    case TReference::NamedRun:
        if (reference.Run < 1 || reference.Run > work.State.NClusterings)
            throw std::invalid_argument("run " + std::to_string(reference.Run) + " is outside 1 to " +
                                        std::to_string(work.State.NClusterings));
        return work.State.Row(reference.Run - 1);
    case TReference::Truth:
        // Truth labels need exactly one label per point.
        if (reference.Labels.size() != work.Points.size())
            throw std::invalid_argument(std::to_string(reference.Labels.size()) + " labels for " +
                                        std::to_string(work.Points.size()) + " points");
        return reference.Labels;
    }
    return {};
}

bool MeasureGroups(TWork& work, std::span<const uint8_t> reference, const TDenseLabels& referenceDense,
                   const TClusterStats& referenceStats)
{
    const int64_t groups = static_cast<int64_t>(work.Groups.size());
    for (int64_t g = 0; g < groups; ++g) {
        if (work.Cancelled())
            return false;
        work.Progress("measuring", g, groups);
        TGroup& group = work.Groups[static_cast<std::size_t>(g)];
        // Reference clusters form the table's rows, so BestJaccard gives one figure per reference
        // cluster.
        const TContingency table(reference, referenceDense, work.State.Row(group.FirstRun), group.Dense);
        group.Ari = AdjustedRand(table);
        group.Jaccard = BestJaccard(table);
        group.Ci = CentroidIndex(referenceStats, group.Stats);
    }
    return true;
}

// Mean ARI over all pairs of runs, or over a seeded sample of pairs when there are many runs.
bool MeasurePairs(const TWork& work, TSummary& summary)
{
    const int32_t runs = work.State.NClusterings;
    std::map<std::pair<int, int>, double> known;  // between the first runs of two groups
    const auto ari = [&](int32_t a, int32_t b) {
        int ga = work.GroupOf[static_cast<std::size_t>(a)], gb = work.GroupOf[static_cast<std::size_t>(b)];
        // Runs in the same group share one partition, so their ARI is 1 and is not computed.
        if (ga == gb)
            return 1.0;
        if (ga > gb)
            std::swap(ga, gb);
        // The key is ordered, so (a,b) and (b,a) share one cached figure. try_emplace tells
        // whether that figure still needs to be computed.
        const auto [at, fresh] = known.try_emplace({ga, gb}, 0.0);
        if (fresh) {
            const TGroup& first = work.Groups[static_cast<std::size_t>(ga)];
            const TGroup& second = work.Groups[static_cast<std::size_t>(gb)];
            at->second = AdjustedRand(TContingency(work.State.Row(first.FirstRun), first.Dense,
                                                   work.State.Row(second.FirstRun), second.Dense));
        }
        return at->second;
    };
    double sum = 0;
    if (runs <= AllPairsUpTo) {
        // For example, 5 runs give 5 × 4 / 2 = 10 pairs.
        summary.Pairs = int64_t{runs} * (runs - 1) / 2;
        for (int32_t a = 0; a < runs; ++a) {
            if (work.Cancelled())
                return false;
            work.Progress("pairs", a, runs);
            for (int32_t b = a + 1; b < runs; ++b)
                sum += ari(a, b);
        }
    } else {
        summary.Pairs = PairSample;
        summary.PairsSampled = true;
        TRandom random(PairSampleSeed);
        for (int64_t p = 0; p < PairSample; ++p) {
            // Cancel and progress are checked only every 1024 samples.
            if (p % 1024 == 0) {
                if (work.Cancelled())
                    return false;
                work.Progress("pairs", p, PairSample);
            }
            const int32_t a = static_cast<int32_t>(random.Below(static_cast<uint64_t>(runs)));
            // b is drawn from runs − 1 values and moved past a, so it never equals a and every
            // other run is equally likely. For example, with a = 2, a drawn 2 becomes 3.
            int32_t b = static_cast<int32_t>(random.Below(static_cast<uint64_t>(runs - 1)));
            if (b >= a)
                ++b;
            sum += ari(a, b);
        }
    }
    // With a single run there are no pairs, and the mean is reported as 0.
    summary.PairwiseAri = summary.Pairs ? sum / static_cast<double>(summary.Pairs) : 0;
    return true;
}

void Totals(const TWork& work, TSummary& summary, std::span<const uint8_t> reference, const TDenseLabels& referenceDense,
            const TClusterStats& referenceStats)
{
    const int32_t runs = work.State.NClusterings;
    double ciSum = 0, ariSum = 0;
    int perfect = 0;
    for (const TClusteringFigures& row : summary.Rows) {
        ciSum += row.Ci;
        ariSum += row.Ari;
        // A run counts as perfect when its centroid index is 0. The histogram grows to fit the
        // largest index it sees.
        perfect += row.Ci == 0;
        if (static_cast<std::size_t>(row.Ci) >= summary.CiHistogram.size())
            summary.CiHistogram.resize(static_cast<std::size_t>(row.Ci) + 1, 0);
        ++summary.CiHistogram[static_cast<std::size_t>(row.Ci)];
    }
    summary.MeanCi = ciSum / runs;
    summary.MeanAri = ariSum / runs;
    summary.SuccessRate = static_cast<double>(perfect) / runs;

    // Reference clusters in order of their numbers, each with its mean best Jaccard over the runs.
    std::array<int, MaxClusterNumbers> numberOf{};
    // numberOf turns a dense reference index back into the reference's own label.
    for (const uint8_t label : reference)
        numberOf[referenceDense.Map[label]] = label;
    std::vector<double> jaccardSum(static_cast<std::size_t>(referenceDense.Clusters), 0);
    for (const TGroup& group : work.Groups)
        for (std::size_t i = 0; i < jaccardSum.size(); ++i)
            jaccardSum[i] += group.Runs * group.Jaccard[i];
    // The map orders the stability rows by reference number.
    std::map<int, TClusterStability> byNumber;
    for (std::size_t i = 0; i < jaccardSum.size(); ++i) {
        const double stability = jaccardSum[i] / runs;
        byNumber[numberOf[i]] = {numberOf[i], referenceStats.Sizes[i], stability, StabilityVerdict(stability)};
    }
    for (const auto& [number, cluster] : byNumber)
        summary.Stability.push_back(cluster);
}

} // namespace

// Per cluster, the SSE is the sum of squares minus the squared sums divided by the count. All sums
// are exact int64 values, and only the final subtraction is done in double.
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

const char* StabilityVerdict(double stability)
{
    // For example, a stability of 0.7 is at least 0.6 but below 0.75, so it reads "doubtful".
    if (stability <= 0.5)
        return "dissolved";
    if (stability < 0.6)
        return "unstable";
    if (stability < 0.75)
        return "doubtful";
    if (stability < 0.85)
        return "stable";
    return "highly stable";
}

TSummary Summarise(const TViewerState& state, const TSummaryOptions& options)
{
    TSummary summary;
    summary.ReferenceKind = options.Reference.Kind;
    // A state with nothing loaded returns an empty summary that still records the reference kind.
    if (!state.Loaded())
        return summary;
    TWork work{state, options, {state.Points.data(), static_cast<std::size_t>(state.NPoints)}, {}, {}};
    if (!GroupRuns(work)) {
        summary.Cancelled = true;
        return summary;
    }
    const int32_t runs = state.NClusterings;
    summary.Groups = static_cast<int>(work.Groups.size());
    if (options.Reference.Kind == TReference::NamedRun || options.Reference.Kind == TReference::Truth)
        ReferenceRow(work, options.Reference, 0);  // a reference that does not fit is refused even without runs
    if (runs == 0)
        return summary;

    const int32_t best = BestRun(work);
    const TGroup& bestGroup = work.Groups[static_cast<std::size_t>(work.GroupOf[static_cast<std::size_t>(best)])];
    // Run and group numbers shown in the summary are 1-based.
    summary.BestRun = best + 1;
    summary.BestSse = bestGroup.Sse;
    summary.BestGroup = work.GroupOf[static_cast<std::size_t>(best)] + 1;
    summary.BestFound = bestGroup.Runs;

    const std::span<const uint8_t> reference = ReferenceRow(work, options.Reference, best);
    // ReferenceRun is 0 when the reference is the truth labels.
    summary.ReferenceRun = options.Reference.Kind == TReference::Truth ? 0
                           : options.Reference.Kind == TReference::NamedRun ? options.Reference.Run
                                                                       : summary.BestRun;
    const TDenseLabels referenceDense(reference);
    const TClusterStats referenceStats = ClusterStatsOf(work.Points, reference, referenceDense);
    if (!MeasureGroups(work, reference, referenceDense, referenceStats)) {
        summary.Cancelled = true;
        return summary;
    }
    summary.Rows.reserve(static_cast<std::size_t>(runs));
    for (int32_t m = 0; m < runs; ++m) {
        const int g = work.GroupOf[static_cast<std::size_t>(m)];
        const TGroup& group = work.Groups[static_cast<std::size_t>(g)];
        // Each row copies the figures of its run's group.
        summary.Rows.push_back({.Number = m + 1, .Clusters = group.Dense.Clusters, .Sse = group.Sse, .Group = g + 1,
                                .Ci = group.Ci, .Ari = group.Ari});
    }
    Totals(work, summary, reference, referenceDense, referenceStats);
    if (!MeasurePairs(work, summary))
        summary.Cancelled = true;
    return summary;
}
