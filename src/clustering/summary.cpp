#include "summary.h"

#include "exactsum.h"
#include "groupclusters.h"
#include "kmeans.h"
#include "measures.h"
#include "parallel.h"
#include "partition.h"
#include "pointstability.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

namespace {

// Fixes the sample of pairs, so that the same file always gives the same figure.
constexpr uint64_t RunPairSampleSeed = 2014;

// One solution: the runs that partition the points the same way. Every measure depends on the
// partition alone, so it is taken once per group, on the group's first run. A large file has a
// group for nearly every run: a group keeps its figures alone, its clusters are in the work's
// flat tables, and its mistakes are kept as codes (MistakeCode) until the rows are made.
struct TGroup {
    TRun FirstRun;
    int32_t Runs = 0;
    int64_t PairsWithin = 0;  // pairs of points that share a cluster
    double Sse = 0;
    double Ari = 0;
    int32_t Ci = 0;
    uint32_t MistakesAt = 0;    // where its codes start in their part
    uint16_t MistakesPart = 0;  // the worker that measured it
    uint16_t Missing = 0;       // codes of the missing, then of the crowded
    uint16_t Crowded = 0;
    uint16_t Clusters = 0;
};

// A mistake in 16 bits: the reference cluster's dense label, and for a crowded one the centroids
// mapped to it less one (2 to MaxClusterNumbers of them); a missing one has none. Its own number
// is the reference's number for that label.
uint16_t MistakeCode(const TMistake& mistake)
{
    return static_cast<uint16_t>(mistake.Label | (mistake.Centroids == 0 ? 0 : mistake.Centroids - 1) << 8);
}

TMistake MistakeOf(uint16_t code, bool missing, const TMistakeReference& reference)
{
    const int label = code & 0xFF;
    return {label, reference.Numbers[static_cast<std::size_t>(label)], missing ? 0 : (code >> 8) + 1};
}

// Frees what a container holds (assigning {} would only empty it).
template <typename T> void Release(T& container)
{
    T().swap(container);
}

// Work is handed to the cores in chunks of this many items, taken in turn by whichever core is
// free. Progress is reported by the calling thread alone, about every ProgressStep items.
constexpr int64_t Chunk = 16;
constexpr int64_t ProgressStep = 1024;

struct TWork {
    const TViewerState& State;
    const TSummaryOptions& Options;
    std::span<const TGraphPoint> Points;
    TPackedPoints Packed;
    std::vector<TGroup> Groups;
    std::vector<int> GroupOf;  // per run, 0-based
    TGroupClusters Clusters;   // by group
    // Per worker: the codes of the mistakes of the groups it measured, and per reference cluster
    // the sum of its best Jaccards over the runs, in whole units (modulo 2^128, so that the parts
    // add up to the same total in any order).
    std::vector<std::vector<uint16_t>> MistakeCodes;
    std::vector<std::vector<SimilarityUnits::TUnits>> JaccardSums;

    bool Cancelled() const { return Options.Cancel && Options.Cancel->load(std::memory_order_relaxed); }

    // work(begin, end) over 0 .. count on every core, a chunk at a time; false when cancelled.
    // A work that takes three numbers is given the worker's index (0 .. Cores() - 1) first.
    template <typename TFunction> [[nodiscard]] bool ForAll(const char* stage, int64_t count, TFunction&& work) const
    {
        std::atomic<int64_t> done{0};
        int64_t reported = 0;  // by the calling thread only
        if (Options.Progress)
            Options.Progress(stage, 0, count);
        ParallelFor(count, {.Chunk = Chunk}, [&](int worker, int64_t begin, int64_t end) {
            if (Cancelled())
                return;
            if constexpr (std::is_invocable_v<TFunction&, int, int64_t, int64_t>)
                work(worker, begin, end);
            else
                work(begin, end);
            const int64_t now = done.fetch_add(end - begin, std::memory_order_relaxed) + (end - begin);
            if (worker == 0 && Options.Progress && now - reported >= ProgressStep) {
                Options.Progress(stage, now, count);
                reported = now;
            }
        });
        if (Cancelled())
            return false;
        if (Options.Progress)
            Options.Progress(stage, count, count);
        return true;
    }
};

// Hashes on every core, then groups in run order, comparing rows whose hashes agree; then the
// groups' cluster statistics on every core.
[[nodiscard]] bool GroupRuns(TWork& work)
{
    const int32_t runs = work.State.NClusterings;
    std::vector<uint64_t> hashes(static_cast<std::size_t>(runs));
    // Each run's cluster numbers in order of their labels, kept by the worker that labelled it,
    // until the groups' are taken.
    struct TNumbersAt {
        uint32_t At = 0;
        uint16_t Part = 0;
        uint16_t Clusters = 0;
    };
    std::vector<TNumbersAt> numbersAt(static_cast<std::size_t>(runs));
    std::vector<std::vector<uint8_t>> numbers(static_cast<std::size_t>(Cores()));
    if (!work.ForAll("grouping", runs, [&](int worker, int64_t begin, int64_t end) {
            std::vector<uint8_t>& part = numbers[static_cast<std::size_t>(worker)];
            for (int64_t m = begin; m < end; ++m) {
                const std::span<const uint8_t> row = work.State.Row(static_cast<int32_t>(m));
                const TDenseLabels dense(row, &hashes[static_cast<std::size_t>(m)]);
                numbersAt[static_cast<std::size_t>(m)] = {static_cast<uint32_t>(part.size()),
                                                          static_cast<uint16_t>(worker),
                                                          static_cast<uint16_t>(dense.Clusters)};
                part.insert(part.end(), dense.Number.begin(), dense.Number.begin() + dense.Clusters);
            }
        }))
        return false;
    work.GroupOf.assign(static_cast<std::size_t>(runs), 0);
    std::vector<TRun> firstRuns;
    std::unordered_map<uint64_t, std::vector<int>> groupsByHash;
    for (int32_t m = 0; m < runs; ++m) {
        std::vector<int>& candidates = groupsByHash[hashes[static_cast<std::size_t>(m)]];
        int group = -1;
        for (const int g : candidates)
            if (SamePartition(work.State.Row(m), work.State.Row(firstRuns[static_cast<std::size_t>(g)]))) {
                group = g;
                break;
            }
        if (group < 0) {
            group = static_cast<int>(firstRuns.size());
            candidates.push_back(group);
            firstRuns.push_back(TRun::AtIndex(m));
        }
        work.GroupOf[static_cast<std::size_t>(m)] = group;
    }
    Release(groupsByHash);
    work.Groups.resize(firstRuns.size());
    for (const int g : work.GroupOf)
        ++work.Groups[static_cast<std::size_t>(g)].Runs;
    std::size_t clusters = 0;
    for (const TRun run : firstRuns)
        clusters += numbersAt[static_cast<std::size_t>(run.Index())].Clusters;
    work.Clusters.Reserve(firstRuns.size(), clusters);
    for (std::size_t g = 0; g < firstRuns.size(); ++g) {
        TGroup& group = work.Groups[g];
        group.FirstRun = firstRuns[g];
        const TNumbersAt at = numbersAt[static_cast<std::size_t>(group.FirstRun.Index())];
        group.Clusters = at.Clusters;
        work.Clusters.Add(std::span<const uint8_t>(numbers[at.Part]).subspan(at.At, at.Clusters));
    }
    Release(numbers);
    Release(numbersAt);
    Release(hashes);
    work.Clusters.MakeRoomForSums(work.Points);

    return work.ForAll("grouping", static_cast<int64_t>(work.Groups.size()), [&](int64_t begin, int64_t end) {
        for (int64_t g = begin; g < end; ++g) {
            TGroup& group = work.Groups[static_cast<std::size_t>(g)];
            const std::span<const uint8_t> row = work.State.Row(group.FirstRun);
            const TClusterStats stats = ClusterStatsOf(work.Packed, row, work.Clusters.Dense(static_cast<int>(g)));
            group.PairsWithin = PairsWithin(stats.Sizes);
            group.Sse = stats.Sse;
            work.Clusters.Keep(static_cast<int>(g), stats);
        }
    });
}

// The best run from the groups' SSEs: every run of a group has its group's SSE to the last bit.
TRun BestRunOfGroups(const TWork& work)
{
    std::vector<double> sses(work.GroupOf.size());
    for (std::size_t m = 0; m < sses.size(); ++m)
        sses[m] = work.Groups[static_cast<std::size_t>(work.GroupOf[m])].Sse;
    return *BestRun(sses);  // the summary asks only when there are runs
}

std::span<const uint8_t> ReferenceRow(const TWork& work, const TReference& reference, TRun bestRun)
{
    switch (reference.Kind) {
    case TReference::BestRun:
        return work.State.Row(bestRun);
    case TReference::NamedRun:
        if (reference.Run.Index() < 0 || reference.Run.Index() >= work.State.NClusterings)
            throw std::invalid_argument("run " + std::to_string(reference.Run.Number()) + " is outside 1 to " +
                                        std::to_string(work.State.NClusterings));
        return work.State.Row(reference.Run);
    case TReference::Truth:
        if (reference.Labels.size() != work.Points.size())
            throw std::invalid_argument(std::to_string(reference.Labels.size()) + " labels for " +
                                        std::to_string(work.Points.size()) + " points");
        if (!reference.Names.empty() && std::any_of(reference.Labels.begin(), reference.Labels.end(),
                                                    [&](uint8_t c) { return c >= reference.Names.size(); }))
            throw std::invalid_argument("a cluster number without its label");
        return reference.Labels;
    }
    return {};
}

// A group's mistakes from their codes.
TMistakes MistakesOf(const TWork& work, const TGroup& group, const TMistakeReference& reference)
{
    const uint16_t* code = work.MistakeCodes[group.MistakesPart].data() + group.MistakesAt;
    TMistakes mistakes;
    mistakes.Missing.reserve(group.Missing);
    for (int i = 0; i < group.Missing; ++i)
        mistakes.Missing.push_back(MistakeOf(*code++, true, reference));
    mistakes.Crowded.reserve(group.Crowded);
    for (int i = 0; i < group.Crowded; ++i)
        mistakes.Crowded.push_back(MistakeOf(*code++, false, reference));
    return mistakes;
}

// Every group against the reference; with pointSums, each point's similarities added too.
[[nodiscard]] bool MeasureGroups(TWork& work, std::span<const uint8_t> reference,
                                 const TMistakeReference& referenceClusters, TPointStabilitySums* pointSums)
{
    const TDenseLabels& referenceDense = referenceClusters.Dense;
    const int64_t groups = static_cast<int64_t>(work.Groups.size());
    const std::size_t parts = static_cast<std::size_t>(Cores());
    std::vector<TOffMain> offMain(parts);       // per worker
    std::vector<TClusterStats> statsOf(parts);  // per worker, made again for each group
    work.MistakeCodes.assign(parts, {});
    work.JaccardSums.assign(parts,
                            std::vector<SimilarityUnits::TUnits>(static_cast<std::size_t>(referenceDense.Clusters), 0));
    return work.ForAll("measuring", groups, [&](int worker, int64_t begin, int64_t end) {
        const std::size_t part = static_cast<std::size_t>(worker);
        TOffMain& off = offMain[part];
        TClusterStats& stats = statsOf[part];
        std::vector<uint16_t>& codes = work.MistakeCodes[part];
        std::vector<SimilarityUnits::TUnits>& jaccardSums = work.JaccardSums[part];
        for (int64_t g = begin; g < end; ++g) {
            TGroup& group = work.Groups[static_cast<std::size_t>(g)];
            const std::span<const uint8_t> row = work.State.Row(group.FirstRun);
            const TDenseLabels dense = work.Clusters.Dense(static_cast<int>(g));
            work.Clusters.Stats(static_cast<int>(g), stats);
            stats.Sse = group.Sse;
            const TContingency table(reference, referenceDense, referenceClusters.Stats.Sizes, row, dense, &off);
            group.Ari = AdjustedRand(table);
            const std::vector<double> jaccard = BestJaccard(table);
            for (std::size_t i = 0; i < jaccardSums.size(); ++i)
                jaccardSums[i] += SimilarityUnits::Of(jaccard[i]) * static_cast<SimilarityUnits::TUnits>(group.Runs);
            const TOverlapOf overlap = OverlapOf(table);
            const TMistakes mistakes = MistakesOf(referenceClusters, stats, overlap);
            group.Ci = CentroidIndexOf(referenceClusters, stats, mistakes, overlap);
            group.MistakesAt = static_cast<uint32_t>(codes.size());
            group.MistakesPart = static_cast<uint16_t>(worker);
            group.Missing = static_cast<uint16_t>(mistakes.Missing.size());
            group.Crowded = static_cast<uint16_t>(mistakes.Crowded.size());
            for (const TMistake& mistake : mistakes.Missing)
                codes.push_back(MistakeCode(mistake));
            for (const TMistake& mistake : mistakes.Crowded)
                codes.push_back(MistakeCode(mistake));
            if (pointSums)
                pointSums->Add(part, table, row, dense, group.Runs, off);
        }
    });
}

// The pairs of runs whose ARI is averaged: all of them, or a seeded sample when there are many runs.
std::vector<std::pair<int32_t, int32_t>> PairsOfRuns(int32_t runs, bool& sampled)
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    sampled = runs > AllRunPairsUpTo;
    if (!sampled) {
        for (int32_t a = 0; a < runs; ++a)
            for (int32_t b = a + 1; b < runs; ++b)
                pairs.emplace_back(a, b);
        return pairs;
    }
    TRandom random(RunPairSampleSeed);
    for (int64_t p = 0; p < RunPairSample; ++p) {
        const int32_t a = static_cast<int32_t>(random.Below(static_cast<uint64_t>(runs)));
        int32_t b = static_cast<int32_t>(random.Below(static_cast<uint64_t>(runs - 1)));
        pairs.emplace_back(a, b >= a ? b + 1 : b);
    }
    return pairs;
}

// Mean ARI over pairs of runs. Runs of one group have ARI 1; every other pair of groups met is
// measured once, on every core, in the order of the groups (so that a group's row is reused
// while it is at hand). The sum is exact, each pair of groups' ARI times the pairs of runs that
// met it, so the figure depends neither on the order nor on how many cores shared the work.
[[nodiscard]] bool MeasureRunPairs(const TWork& work, TSummary& summary)
{
    const std::vector<std::pair<int32_t, int32_t>> pairs =
        PairsOfRuns(work.State.NClusterings, summary.RunPairsSampled);
    const auto groupPair = [&](std::pair<int32_t, int32_t> runs) {
        const uint32_t a = static_cast<uint32_t>(work.GroupOf[static_cast<std::size_t>(runs.first)]);
        const uint32_t b = static_cast<uint32_t>(work.GroupOf[static_cast<std::size_t>(runs.second)]);
        return uint64_t{std::min(a, b)} << 32 | std::max(a, b);
    };
    const auto sameGroup = [](uint64_t key) { return (key >> 32) == (key & 0xFFFFFFFFu); };
    std::vector<uint64_t> keys;
    keys.reserve(pairs.size());
    for (const auto& runs : pairs)
        if (const uint64_t key = groupPair(runs); !sameGroup(key))
            keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    std::vector<double> ari(keys.size());
    const bool done = work.ForAll("pairs", static_cast<int64_t>(keys.size()), [&](int64_t begin, int64_t end) {
        std::array<int32_t, MaxClusterNumbers> sizes;
        for (int64_t k = begin; k < end; ++k) {
            const int a = static_cast<int>(keys[static_cast<std::size_t>(k)] >> 32);
            const int b = static_cast<int>(keys[static_cast<std::size_t>(k)] & 0xFFFFFFFFu);
            const TGroup& first = work.Groups[static_cast<std::size_t>(a)];
            const TGroup& second = work.Groups[static_cast<std::size_t>(b)];
            ari[static_cast<std::size_t>(k)] = AdjustedRand(
                work.State.Row(first.FirstRun), work.Clusters.Dense(a), work.Clusters.Sizes(a, sizes),
                first.PairsWithin, work.State.Row(second.FirstRun), work.Clusters.Dense(b), second.PairsWithin);
        }
    });
    if (!done)
        return false;
    std::vector<int64_t> met(keys.size(), 0);
    int64_t withinGroups = 0;
    for (const auto& runs : pairs) {
        const uint64_t key = groupPair(runs);
        if (sameGroup(key))
            ++withinGroups;
        else
            ++met[static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin())];
    }
    TExactSum sum;
    sum.Add(static_cast<double>(withinGroups));
    for (std::size_t k = 0; k < keys.size(); ++k)
        sum.AddProduct(static_cast<double>(met[k]), ari[k]);
    summary.RunPairs = static_cast<int64_t>(pairs.size());
    if (!pairs.empty())
        summary.PairwiseAri = sum.Value() / static_cast<double>(pairs.size());
    return true;
}

void Totals(const TWork& work, TSummary& summary, const TMistakeReference& referenceClusters)
{
    const TDenseLabels& referenceDense = referenceClusters.Dense;
    const int32_t runs = work.State.NClusterings;
    // The CIs are whole numbers, their sum exact; the ARIs' and the Jaccards' sums are exact too,
    // each group's figure times its runs (the Jaccards in whole units, as the points' stabilities
    // are), so that every mean is its exact sum rounded once, divided by the runs.
    double ciSum = 0;
    TExactSum ariSum;
    for (const TGroup& group : work.Groups)
        ariSum.AddProduct(group.Runs, group.Ari);
    int perfect = 0;
    for (const TClusteringFigures& row : summary.Rows) {
        ciSum += row.Ci;
        perfect += row.Ci == 0;
        if (static_cast<std::size_t>(row.Ci) >= summary.CiHistogram.size())
            summary.CiHistogram.resize(static_cast<std::size_t>(row.Ci) + 1, 0);
        ++summary.CiHistogram[static_cast<std::size_t>(row.Ci)];
    }
    summary.MeanCi = ciSum / runs;
    summary.MeanAri = ariSum.Value() / runs;
    summary.SuccessRate = static_cast<double>(perfect) / runs;

    // Reference clusters in order of their numbers (or of their labels in the truth file), each
    // with its mean best Jaccard over the runs.
    const auto shown = [&](std::size_t i) { return referenceClusters.Numbers[i]; };
    std::vector<SimilarityUnits::TUnits> jaccardSum(static_cast<std::size_t>(referenceDense.Clusters), 0);
    for (const std::vector<SimilarityUnits::TUnits>& part : work.JaccardSums)
        for (std::size_t i = 0; i < jaccardSum.size(); ++i)
            jaccardSum[i] += part[i];
    std::map<int64_t, TClusterStability> byShown;
    for (std::size_t i = 0; i < jaccardSum.size(); ++i) {
        const double stability = SimilarityUnits::Value(jaccardSum[i]) / runs;
        byShown[shown(i)] = {shown(i), referenceClusters.Stats.Sizes[i], stability, StabilityVerdict(stability)};
    }
    for (const auto& [label, cluster] : byShown)
        summary.Stability.push_back(cluster);
}

}  // namespace

std::vector<double> RunSses(const TViewerState& state)
{
    if (!state.Loaded())
        return {};
    const TPackedPoints points(std::span(state.Points.data(), static_cast<std::size_t>(state.NPoints)));
    std::vector<double> sses(static_cast<std::size_t>(state.NClusterings));
    ParallelFor(state.NClusterings, {.Chunk = Chunk}, [&](int, int64_t begin, int64_t end) {
        for (int64_t m = begin; m < end; ++m)
            sses[static_cast<std::size_t>(m)] = ClusteringSse(points, state.Row(static_cast<int32_t>(m)));
    });
    return sses;
}

std::optional<TRun> BestRun(std::span<const double> sses)
{
    if (sses.empty())
        return std::nullopt;
    return TRun::AtIndex(static_cast<int32_t>(std::min_element(sses.begin(), sses.end()) - sses.begin()));
}

const char* StabilityVerdict(double stability)
{
    if (stability <= StabilityLimits[0])
        return "dissolved";
    if (stability < StabilityLimits[1])
        return "unstable";
    if (stability < StabilityLimits[2])
        return "doubtful";
    if (stability < StabilityLimits[3])
        return "stable";
    return "highly stable";
}

TSummary Summarise(const TViewerState& state, const TSummaryOptions& options)
{
    TSummary summary;
    summary.ReferenceKind = options.Reference.Kind;
    if (!state.Loaded())
        return summary;
    const std::span<const TGraphPoint> points(state.Points.data(), static_cast<std::size_t>(state.NPoints));
    TWork work{state, options, points, TPackedPoints(points), {}, {}, {}, {}, {}};
    if (!GroupRuns(work)) {
        summary.Cancelled = true;
        return summary;
    }
    const int32_t runs = state.NClusterings;
    summary.Groups = static_cast<int>(work.Groups.size());
    if (options.Reference.Kind == TReference::NamedRun || options.Reference.Kind == TReference::Truth)
        ReferenceRow(work, options.Reference, TRun());  // a reference that does not fit is refused even without runs
    if (runs == 0)
        return summary;

    const TRun best = BestRunOfGroups(work);
    const int bestGroupIndex = work.GroupOf[static_cast<std::size_t>(best.Index())];
    const TGroup& bestGroup = work.Groups[static_cast<std::size_t>(bestGroupIndex)];
    summary.BestRun = best;
    summary.BestSse = bestGroup.Sse;
    summary.BestGroup = bestGroupIndex + 1;
    summary.BestFound = bestGroup.Runs;

    const std::span<const uint8_t> reference = ReferenceRow(work, options.Reference, best);
    if (options.Reference.Kind != TReference::Truth)
        summary.ReferenceRun = options.Reference.Kind == TReference::NamedRun ? options.Reference.Run : best;
    const TMistakeReference referenceClusters(points, reference,
                                              options.Reference.Kind == TReference::Truth
                                                  ? std::span<const int64_t>(options.Reference.Names)
                                                  : std::span<const int64_t>());
    std::optional<TPointStabilitySums> pointSums;
    if (options.PointStability)
        pointSums.emplace(reference, referenceClusters.Dense, static_cast<std::size_t>(Cores()));
    if (!MeasureGroups(work, reference, referenceClusters, pointSums ? &*pointSums : nullptr)) {
        summary.Cancelled = true;
        return summary;
    }
    if (pointSums) {
        summary.PointStability = pointSums->Means(runs);
        pointSums.reset();
        summary.UnstablePoints = static_cast<int32_t>(std::count_if(
            summary.PointStability.begin(), summary.PointStability.end(), [](double s) { return s < UnstableBelow; }));
    }
    // The means are done with, and the pairs need the groups' clusters no more once measured:
    // both go before the rows are made.
    work.Clusters.DropSums();
    const bool pairsMeasured = MeasureRunPairs(work, summary);
    work.Clusters = TGroupClusters();
    summary.Rows.reserve(static_cast<std::size_t>(runs));
    for (int32_t m = 0; m < runs; ++m) {
        const int g = work.GroupOf[static_cast<std::size_t>(m)];
        const TGroup& group = work.Groups[static_cast<std::size_t>(g)];
        summary.Rows.push_back({.Run = TRun::AtIndex(m),
                                .Clusters = group.Clusters,
                                .Sse = group.Sse,
                                .Group = g + 1,
                                .Ci = group.Ci,
                                .Ari = group.Ari,
                                .Mistakes = MistakesOf(work, group, referenceClusters)});
    }
    Release(work.MistakeCodes);
    Totals(work, summary, referenceClusters);
    if (!pairsMeasured)
        summary.Cancelled = true;
    return summary;
}
