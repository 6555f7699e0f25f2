/*
 * Checks the per-point stability and unstable-point count that Summarise reports against a direct
 * implementation of the definition. States are built with MakeState from rows of cluster labels
 * and points laid out on a line. The reference partition is a truth, a numbered run, or left at
 * its default. The tests cover hand-worked values on twelve points, last-bit agreement on random
 * runs and on a MaxPoints-sized edge case, and unchanged results when every run and the reference
 * are relabelled. Points with stability below 0.6 count as unstable.
 */
#include "binfixture.h"
#include "fsumreference.h"
#include "summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace {

using TRow = std::vector<uint8_t>;

// Every point's stability from the definition, point by point: for each run the points that
// share point i's reference cluster and its run cluster, and those in either, counted one by
// one; the similarities summed exactly and divided by the number of runs.
std::vector<double> PlainPointStability(const TRow& reference, const std::vector<TRow>& runs)
{
    std::vector<double> stability(reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
        std::vector<double> similarities;
        for (const TRow& run : runs) {
            int both = 0, either = 0;
            for (std::size_t j = 0; j < reference.size(); ++j) {
                const bool inReference = reference[j] == reference[i], inRun = run[j] == run[i];
                both += inReference && inRun;
                either += inReference || inRun;
            }
            // For j equal to i both tests hold, so either is at least 1 and the division is
            // defined; a point alone in both partitions gets 1.
            similarities.push_back(static_cast<double>(both) / either);
        }
        // After the exact sum, this one division is the only rounding, so the result does not
        // depend on the order of the runs.
        stability[i] = FsumReference(similarities) / static_cast<double>(runs.size());
    }
    return stability;
}

std::vector<TGraphPoint> PointsOnALine(std::size_t n)
{
    std::vector<TGraphPoint> points(n);
    for (std::size_t j = 0; j < n; ++j)
        points[j] = {static_cast<int16_t>(j % 600), static_cast<int16_t>(j / 600)};
    return points;
}

TReference TruthOf(const TRow& labels)
{
    TReference reference;
    reference.Kind = TReference::Truth;
    reference.Labels = labels;
    return reference;
}

TReference RunNumbered(int32_t run)
{
    TReference reference;
    reference.Kind = TReference::NamedRun;
    reference.Run = TRun::Numbered(run);
    return reference;
}

TSummary SummaryAgainstTruth(const std::vector<TRow>& runs, const TRow& truth)
{
    TSummaryOptions options;
    options.Reference = TruthOf(truth);
    return Summarise(MakeState(PointsOnALine(truth.size()), runs), options);
}

// Twelve points in three clusters of four: A (0-3), B (4-7), C (8-11).
const TRow Truth{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};

// Repeat({{4, 1.0}, {8, 0.5}}) yields four 1.0 values followed by eight 0.5, the expected values
// in point order.
std::vector<double> Repeat(std::initializer_list<std::pair<int, double>> spans)
{
    std::vector<double> values;
    for (const auto& [count, value] : spans)
        values.insert(values.end(), static_cast<std::size_t>(count), value);
    return values;
}

TEST(PointStability, KnownValues)
{
    struct TCase {
        const char* Name;
        std::vector<TRow> Runs;
        std::vector<double> Expected;
        int32_t Unstable;
    };
    // In the merge case, a B point's truth cluster has 4 points and its run cluster 8, all 4
    // inside, so 4 / 8 = 0.5. That is below 0.6 for all eight B and C points. Merging in one run
    // of two gives (1 + 0.5) / 2 = 0.75, so no point is unstable.
    const std::vector<TCase> cases{
        {"every run the truth, renumbered", {{7, 7, 7, 7, 3, 3, 3, 3, 0, 0, 0, 0}, Truth}, Repeat({{12, 1.0}}), 0},
        {"B merged with C, an equal cluster, in every run",
         {{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, {5, 5, 5, 5, 9, 9, 9, 9, 9, 9, 9, 9}},
         Repeat({{4, 1.0}, {8, 0.5}}),
         8},
        {"A split in halves in every run", {{0, 0, 3, 3, 1, 1, 1, 1, 2, 2, 2, 2}}, Repeat({{4, 0.5}, {8, 1.0}}), 4},
        {"B and C merged in one run of two",
         {Truth, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
         Repeat({{4, 1.0}, {8, 0.75}}),
         0},
        // Point 3 joins B: A keeps 3 of its 4 (3/4), B is 4 of 5 (4/5), point 3 itself 1 of 4 + 5 - 1.
        {"one point moved",
         {{0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
         Repeat({{3, 0.75}, {1, 0.125}, {4, 0.8}, {4, 1.0}}),
         1},
    };
    for (const TCase& c : cases) {
        const TSummary summary = SummaryAgainstTruth(c.Runs, Truth);
        // Doubles are compared with exact equality, not within a tolerance.
        EXPECT_EQ(summary.PointStability, c.Expected) << c.Name;
        EXPECT_EQ(summary.UnstablePoints, c.Unstable) << c.Name;
        EXPECT_EQ(summary.PointStability, PlainPointStability(Truth, c.Runs)) << c.Name;
    }
}

// Runs that differ from a partition into k blocks by a few moved points; some repeated (solution
// groups of several runs), some numbered from 200 (the counting path for large numbers).
std::vector<TRow> VariedRuns(std::size_t n, int k, int count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<TRow> runs;
    while (static_cast<int>(runs.size()) < count) {
        // Once a run exists, about one time in four a copy of an earlier run is added instead of a
        // new one.
        if (!runs.empty() && random() % 4 == 0) {
            runs.push_back(runs[random() % runs.size()]);
            continue;
        }
        // About a third of the new runs number their clusters from 200 rather than 0.
        const uint8_t base = random() % 3 == 0 ? 200 : 0;
        TRow row(n);
        for (std::size_t j = 0; j < n; ++j)
            row[j] = static_cast<uint8_t>(base + j * static_cast<std::size_t>(k) / n);
        // Fewer than n / 4 points are relabelled, each to one of k + 1 numbers, so a run can gain
        // a cluster; n must be at least 4, or the modulo is by zero.
        for (uint32_t moved = random() % (n / 4); moved > 0; --moved)
            row[random() % n] = static_cast<uint8_t>(base + random() % static_cast<uint32_t>(k + 1));
        runs.push_back(std::move(row));
    }
    return runs;
}

TEST(PointStability, ExactToTheLastDigitAgainstThePlainDefinition)
{
    struct TCase {
        const char* Name;
        std::size_t Points;
        std::vector<TRow> Runs;
        TReference Reference;
    };
    // At the largest file's size, the smallest similarity: a reference singleton in a run of one cluster.
    TRow singletons(MaxPoints, 0);
    // Points 0 and 1 are reference singletons; against the one-cluster run, each shares its
    // cluster with 1 of all MaxPoints points.
    singletons[0] = 1;
    singletons[1] = 2;
    TRow halves(MaxPoints, 4);
    // Against these halves, a reference singleton gets 1 / (MaxPoints / 2).
    std::fill(halves.begin(), halves.begin() + MaxPoints / 2, 9);
    const std::vector<TCase> cases{
        {"against the best run", 301, VariedRuns(301, 7, 150, 1), {}},
        {"against run 5", 257, VariedRuns(257, 12, 90, 2), RunNumbered(5)},
        {"against a truth", 180, VariedRuns(180, 5, 120, 3), TruthOf(VariedRuns(180, 6, 1, 4)[0])},
        {"4000 points, similarities down to 1/4000",
         MaxPoints,
         {TRow(MaxPoints, 3), halves, singletons},
         TruthOf(singletons)},
    };
    for (const TCase& c : cases) {
        const TViewerState state = MakeState(PointsOnALine(c.Points), c.Runs);
        TSummaryOptions options;
        options.Reference = c.Reference;
        const TSummary summary = Summarise(state, options);
        // The plain definition is given the reference Summarise used: the truth labels, or the row
        // of the run it reports as ReferenceRun, which covers both the default and run 5.
        const std::span<const uint8_t> reference = c.Reference.Kind == TReference::Truth
                                                       ? std::span<const uint8_t>(c.Reference.Labels)
                                                       : state.Row(*summary.ReferenceRun);
        const std::vector<double> plain = PlainPointStability({reference.begin(), reference.end()}, c.Runs);
        EXPECT_EQ(summary.PointStability, plain) << c.Name;
        EXPECT_EQ(summary.UnstablePoints, std::count_if(plain.begin(), plain.end(), [](double s) { return s < 0.6; }))
            << c.Name;
    }
}

TEST(PointStability, RelabellingARunChangesNothing)
{
    std::vector<TRow> runs = VariedRuns(240, 9, 60, 5);
    const TRow reference = VariedRuns(240, 8, 1, 6)[0];
    const std::vector<double> before = SummaryAgainstTruth(runs, reference).PointStability;
    std::mt19937 random(7);
    for (TRow& run : runs) {
        // Each run gets its own random permutation over all MaxClusterNumbers label values,
        // applied by lookup, so clusters are renamed but never merged or split.
        std::array<uint8_t, MaxClusterNumbers> permutation;
        std::iota(permutation.begin(), permutation.end(), 0);
        std::shuffle(permutation.begin(), permutation.end(), random);
        std::transform(run.begin(), run.end(), run.begin(), [&](uint8_t c) { return permutation[c]; });
    }
    TRow relabelledReference = reference;
    // The reference is relabelled by 255 - c, another one-to-one map on bytes.
    std::transform(reference.begin(), reference.end(), relabelledReference.begin(),
                   [](uint8_t c) { return static_cast<uint8_t>(255 - c); });
    // Stability must match exactly, so it depends only on which points share clusters, not on the
    // numbers those clusters carry.
    EXPECT_EQ(SummaryAgainstTruth(runs, relabelledReference).PointStability, before);
}

}  // namespace
