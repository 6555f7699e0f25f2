#include "binfixture.h"
#include "centroidindex.h"
#include "kmeans.h"
#include "measures.h"
#include "runprint.h"
#include "summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace {

using TRow = std::vector<uint8_t>;
using TPoints = std::vector<TGraphPoint>;

int Ci(const TPoints& points, const TRow& a, const TRow& b)
{
    return CentroidIndex(ClusterStatsOf(points, a, TDenseLabels(a)), ClusterStatsOf(points, b, TDenseLabels(b)));
}

std::vector<double> Jaccard(const TRow& a, const TRow& b)
{
    return BestJaccard(TContingency(a, TDenseLabels(a), b, TDenseLabels(b)));
}

// ARI straight from its definition over all pairs of points (Hubert and Arabie's pair counts:
// together in both, in the first only, in the second only, apart in both).
double PairCountAri(const TRow& a, const TRow& b)
{
    double both = 0, first = 0, second = 0, neither = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = i + 1; j < a.size(); ++j) {
            const bool sameA = a[i] == a[j], sameB = b[i] == b[j];
            both += sameA && sameB;
            first += sameA && !sameB;
            second += !sameA && sameB;
            neither += !sameA && !sameB;
        }
    const double denominator = (both + first) * (first + neither) + (both + second) * (second + neither);
    return denominator == 0 ? 1 : 2 * (both * neither - first * second) / denominator;
}

// Three groups far apart on a line, four points each: A at x 0..3, B at 100..103, C at 200..203.
const TPoints Line = [] {
    TPoints points;
    for (const int16_t base : {0, 100, 200})
        for (int16_t d = 0; d < 4; ++d)
            points.push_back({static_cast<int16_t>(base + d), 0});
    return points;
}();
const TRow Truth{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};

TEST(CentroidIndex, CountsTheClustersInTheWrongPlace)
{
    struct TCase {
        const char* Name;
        TRow Run;
        int Ci;
    };
    const TCase cases[] = {
        {"identical", Truth, 0},
        {"relabelled", {7, 7, 7, 7, 0, 0, 0, 0, 3, 3, 3, 3}, 0},
        // B and C merged, A split in two: one cluster in the wrong place
        {"merged and split", {0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}, 1},
        // B and C merged with one cluster fewer: every truth centroid maps somewhere (0), but
        // the merged one reaches only one of B and C (1)
        {"merged pair, k 2", {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, 1},
        {"one cluster", TRow(12, 5), 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Ci(Line, Truth, c.Run), c.Ci);
        EXPECT_EQ(Ci(Line, c.Run, Truth), c.Ci);
    }
    const TRow merged{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    const TClusterStats truth = ClusterStatsOf(Line, Truth, TDenseLabels(Truth));
    const TClusterStats run = ClusterStatsOf(Line, merged, TDenseLabels(merged));
    EXPECT_EQ(Orphans(truth, run), 0);
    EXPECT_EQ(Orphans(run, truth), 1);
}

TEST(AdjustedRand, KnownValues)
{
    EXPECT_EQ(AdjustedRand(Truth, Truth), 1.0);
    EXPECT_EQ(AdjustedRand(Truth, TRow{2, 2, 2, 2, 0, 0, 0, 0, 1, 1, 1, 1}), 1.0);
    // The worked example of scikit-learn's user guide (adjusted_rand_score): 0.24242424242424243 = 8/33.
    EXPECT_EQ(AdjustedRand(TRow{0, 0, 0, 1, 1, 1}, TRow{0, 0, 1, 1, 2, 2}), 8.0 / 33.0);
    // Both trivial: max = expected, and the index is 1 by convention.
    EXPECT_EQ(AdjustedRand(TRow(5, 0), TRow(5, 3)), 1.0);
    // Independent random labellings of 3000 points come out near 0.
    std::mt19937 random(7);
    TRow a(3000), b(3000);
    for (std::size_t j = 0; j < a.size(); ++j) {
        a[j] = static_cast<uint8_t>(random() % 5);
        b[j] = static_cast<uint8_t>(random() % 8);
    }
    EXPECT_NEAR(AdjustedRand(a, b), 0.0, 0.005);
}

TEST(AdjustedRand, AgreesWithCountingPairsOneByOne)
{
    // Few clusters on both sides, and every fourth trial many (tables beyond the small ones that
    // are counted by dense labels); the table and the direct count must both agree.
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        const bool many = trial % 4 == 3;
        const std::size_t n = many ? 100 + random() % 500 : 2 + random() % 60;
        const unsigned ka = many ? 30 + random() % 227 : 1 + random() % 6;
        const unsigned kb = many ? 30 + random() % 227 : 1 + random() % 6;
        TRow a(n), b(n);
        for (std::size_t j = 0; j < n; ++j) {
            a[j] = static_cast<uint8_t>(random() % ka);
            // b follows a most of the time, so that values near 1 are tested as well
            b[j] = random() % 4 ? static_cast<uint8_t>(a[j] % kb) : static_cast<uint8_t>(random() % kb);
        }
        const double expected = PairCountAri(a, b);
        EXPECT_NEAR(AdjustedRand(a, b), expected, 1e-12) << "trial " << trial;
        const auto pairsWithin = [](const TRow& row) {
            std::array<int64_t, MaxClusterNumbers> size{};
            int64_t pairs = 0;
            for (const uint8_t c : row)
                pairs += size[c]++;  // the new point pairs with every earlier one of its cluster
            return pairs;
        };
        EXPECT_NEAR(AdjustedRand(a, TDenseLabels(a), pairsWithin(a), b, TDenseLabels(b), pairsWithin(b)), expected,
                    1e-12)
            << "trial " << trial;
    }
}

// The sums take one of two layouts of the points (three fields in a word when every coordinate
// lies in 0 .. 1023, two otherwise); both must give the plain sums, at the edges of the narrow one
// and at the ends of 16 bits.
TEST(ClusterSums, EqualThePlainSumsInBothLayouts)
{
    struct TCase {
        const char* Name;
        TGraphPoint Odd;  // one point put among random ones inside the field
        bool Narrow;
        bool AllOdd = false;  // every point there, in one cluster: the largest sums
    };
    const TCase cases[] = {
        {.Name = "inside", .Odd = {599, 0}, .Narrow = true},
        {.Name = "narrow's last", .Odd = {1023, 1023}, .Narrow = true},
        {.Name = "x beyond narrow", .Odd = {1024, 5}, .Narrow = false},
        {.Name = "negative y", .Odd = {5, -1}, .Narrow = false},
        {.Name = "16-bit ends", .Odd = {-32768, 32767}, .Narrow = false},
        {.Name = "narrow's largest sums", .Odd = {1023, 1023}, .Narrow = true, .AllOdd = true},
        {.Name = "wide's largest sums", .Odd = {32767, -32768}, .Narrow = false, .AllOdd = true},
    };
    std::mt19937 random(21);
    for (const TCase& c : cases) {
        TPoints points(MaxPoints);
        TRow row(points.size());
        for (std::size_t j = 0; j < points.size(); ++j) {
            points[j] = {static_cast<int16_t>(random() % 600), static_cast<int16_t>(random() % 600)};
            row[j] = static_cast<uint8_t>(j < 2000 || c.AllOdd ? 3 : random() % 256);
            if (c.AllOdd)
                points[j] = c.Odd;
        }
        points[1234] = c.Odd;
        const TPackedPoints packed(points);
        EXPECT_EQ(packed.Narrow, c.Narrow) << c.Name;
        const TClusterSums sums(packed, row);
        std::array<int64_t, MaxClusterNumbers> count{}, x{}, y{};
        int64_t squares = 0;
        for (std::size_t j = 0; j < points.size(); ++j) {
            ++count[row[j]];
            x[row[j]] += points[j].x;
            y[row[j]] += points[j].y;
            squares += int64_t{points[j].x} * points[j].x + int64_t{points[j].y} * points[j].y;
        }
        for (std::size_t k = 0; k < MaxClusterNumbers; ++k) {
            EXPECT_EQ(sums.Count[k], count[k]) << c.Name << " cluster " << k;
            EXPECT_EQ(sums.SumX[k], x[k]) << c.Name << " cluster " << k;
            EXPECT_EQ(sums.SumY[k], y[k]) << c.Name << " cluster " << k;
        }
        EXPECT_EQ(sums.Squares, squares) << c.Name;
    }
}

// The SSE by its definition: the squared distances of the points to their cluster means.
long double DefinitionSse(const TPoints& points, const TRow& row)
{
    std::array<long double, MaxClusterNumbers> x{}, y{}, count{};
    for (std::size_t j = 0; j < points.size(); ++j) {
        x[row[j]] += points[j].x;
        y[row[j]] += points[j].y;
        ++count[row[j]];
    }
    long double sse = 0;
    for (std::size_t j = 0; j < points.size(); ++j) {
        const long double dx = points[j].x - x[row[j]] / count[row[j]], dy = points[j].y - y[row[j]] / count[row[j]];
        sse += dx * dx + dy * dy;
    }
    return sse;
}

// Two numberings of one partition whose clusters' terms, added in the order of the numbers, give
// two different last bits.
const TPoints SsePoints{{181, 563}, {598, 185}, {93, 564}, {261, 33}, {72, 85}, {17, 463}, {14, 287}};
const TRow SseRowA{2, 2, 1, 1, 0, 0, 0};
const TRow SseRowB{0, 0, 1, 1, 2, 2, 2};

TEST(Sse, DoesNotDependOnHowARowNumbersItsClustersToTheLastBit)
{
    const double a = ClusteringSse(TPackedPoints(SsePoints), SseRowA);
    EXPECT_EQ(a, ClusteringSse(TPackedPoints(SsePoints), SseRowB));
    EXPECT_NEAR(a, static_cast<double>(DefinitionSse(SsePoints, SseRowA)), 1e-9);  // 1161499 / 3

    // Random partitions, relabelled at random, in both layouts of the packed points.
    std::mt19937 random(17);
    for (int trial = 0; trial < 100; ++trial) {
        const bool wide = trial % 2;
        TPoints points(1 + random() % MaxPoints);
        for (TGraphPoint& p : points)
            p = wide ? TGraphPoint{static_cast<int16_t>(random()), static_cast<int16_t>(random())}
                     : TGraphPoint{static_cast<int16_t>(random() % 600), static_cast<int16_t>(random() % 600)};
        const unsigned k = 1 + random() % MaxClusterNumbers;
        TRow row(points.size());
        for (uint8_t& c : row)
            c = static_cast<uint8_t>(random() % k);
        std::array<uint8_t, MaxClusterNumbers> permutation;
        std::iota(permutation.begin(), permutation.end(), 0);
        std::shuffle(permutation.begin(), permutation.end(), random);
        TRow relabelled(row.size());
        std::transform(row.begin(), row.end(), relabelled.begin(), [&](uint8_t c) { return permutation[c]; });
        const TPackedPoints packed(points);
        const double sse = ClusteringSse(packed, row);
        EXPECT_EQ(ClusteringSse(packed, relabelled), sse) << "trial " << trial;
        const long double expected = DefinitionSse(points, row);
        EXPECT_NEAR(sse, static_cast<double>(expected), 1e-12 * static_cast<double>(expected)) << "trial " << trial;
    }
}

// The SSE is the double nearest its exact value. The exact value is a rational number, here kept
// over the least common multiple of the cluster sizes (small clusters, so that it fits in 128
// bits), and the check is that the double lies within half a unit in its last place of it.
TEST(Sse, IsTheDoubleNearestTheExactValue)
{
    __extension__ typedef __int128 TInt128;
    std::mt19937 random(29);
    for (int trial = 0; trial < 2000; ++trial) {
        const int clusters = 1 + static_cast<int>(random() % 5);
        TPoints points(static_cast<std::size_t>(clusters + random() % 100));
        TRow row(points.size());
        for (std::size_t j = 0; j < points.size(); ++j) {
            points[j] = {static_cast<int16_t>(random() % 600 - (trial % 3 == 0 ? 300 : 0)),
                         static_cast<int16_t>(random() % 600)};
            row[j] = static_cast<uint8_t>(j < static_cast<std::size_t>(clusters) ? j : random() % clusters);
        }
        // Per cluster: n, the sums and the sum of squares; the exact SSE is
        // sum over the clusters of (n Q - X^2 - Y^2) / n.
        std::array<int64_t, 5> n{}, sx{}, sy{}, q{};
        for (std::size_t j = 0; j < points.size(); ++j) {
            ++n[row[j]];
            sx[row[j]] += points[j].x;
            sy[row[j]] += points[j].y;
            q[row[j]] += int64_t{points[j].x} * points[j].x + int64_t{points[j].y} * points[j].y;
        }
        TInt128 lcm = 1;
        for (int c = 0; c < clusters; ++c)
            lcm = lcm / std::gcd(static_cast<int64_t>(lcm % n[c]), n[c]) * n[c];
        TInt128 exact = 0;  // the SSE times lcm
        for (int c = 0; c < clusters; ++c)
            exact += static_cast<TInt128>(n[c] * q[c] - sx[c] * sx[c] - sy[c] * sy[c]) * (lcm / n[c]);

        const double sse = ClusteringSse(TPackedPoints(points), row);
        int exponent = 0;
        const double mantissa = std::frexp(sse, &exponent);  // sse = m 2^(e - 53), m a 53-bit integer
        const auto m = static_cast<TInt128>(std::ldexp(mantissa, 53));
        const int shift = 53 - exponent;
        ASSERT_GE(shift, 0) << "trial " << trial;
        // |m 2^-shift - exact / lcm| <= 2^-shift / 2, times 2^(shift + 1) lcm
        const TInt128 difference = 2 * (m * lcm - (exact << shift));
        EXPECT_LE(difference < 0 ? -difference : difference, lcm) << "trial " << trial;
    }
}

TEST(BestRun, LowestSseTiesToTheLowestRun)
{
    struct TCase {
        std::vector<double> Sses;
        std::optional<TRun> Best;
    };
    const TCase cases[] = {
        {{}, std::nullopt},
        {{7}, TRun::Numbered(1)},
        {{3, 1, 2}, TRun::Numbered(2)},
        {{2, 1, 1}, TRun::Numbered(2)},
        {{5, 5, 5}, TRun::Numbered(1)},
        {{4, 3, 9, 3}, TRun::Numbered(2)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(BestRun(c.Sses), c.Best) << ::testing::PrintToString(c.Sses);
}

// The summary and the alignment (RunSses, then BestRun) name the same best run, with the same SSE.
TEST(BestRun, TheSummaryAndTheAlignmentAgree)
{
    const TViewerState state = MakeState(SsePoints, {SseRowA, SseRowB});
    const std::vector<double> sses = RunSses(state);
    ASSERT_EQ(sses.size(), 2u);
    EXPECT_EQ(sses[0], sses[1]);
    EXPECT_EQ(BestRun(sses), TRun::Numbered(1));
    const TSummary summary = Summarise(state);
    EXPECT_EQ(summary.BestRun, TRun::Numbered(1));
    EXPECT_EQ(summary.BestSse, sses[0]);
    EXPECT_EQ(summary.Rows[1].Sse, sses[1]);
}

TEST(Jaccard, SplitClusterAndIdenticalClusters)
{
    // A split in two halves: each half shares 2 of A's 4 points.
    const std::vector<double> split = Jaccard(Truth, {0, 0, 5, 5, 1, 1, 1, 1, 2, 2, 2, 2});
    EXPECT_EQ(split, (std::vector<double>{0.5, 1.0, 1.0}));
    // B and C merged: 4 of the 8 points of the merged cluster
    EXPECT_EQ(Jaccard(Truth, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}), (std::vector<double>{1.0, 0.5, 0.5}));
}

TEST(Measures, RelabellingARunChangesNone)
{
    std::mt19937 random(3);
    TPoints points(200);
    for (TGraphPoint& p : points)
        p = {static_cast<int16_t>(random() % 600), static_cast<int16_t>(random() % 600)};
    for (int trial = 0; trial < 50; ++trial) {
        TRow a(points.size()), b(points.size());
        for (std::size_t j = 0; j < points.size(); ++j) {
            a[j] = static_cast<uint8_t>(points[j].x / 120 + 5 * (points[j].y / 300));
            b[j] = static_cast<uint8_t>(random() % 7);
        }
        std::array<uint8_t, MaxClusterNumbers> permutation;
        std::iota(permutation.begin(), permutation.end(), 0);
        std::shuffle(permutation.begin(), permutation.end(), random);
        TRow relabelled(b.size());
        std::transform(b.begin(), b.end(), relabelled.begin(), [&](uint8_t c) { return permutation[c]; });
        EXPECT_EQ(Ci(points, a, relabelled), Ci(points, a, b));
        EXPECT_EQ(AdjustedRand(a, relabelled), AdjustedRand(a, b));
        EXPECT_EQ(Jaccard(a, relabelled), Jaccard(a, b));
    }
}

TEST(Summary, MeasuresAgainstTheBestRunAndTheirTotals)
{
    TViewerState state = MakeState(Line, {
                                             {0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2},  // split A, merged B C
                                             {4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2},  // the truth: best
                                             {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2},  // the truth again
                                             {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},  // merged B C
                                         });
    const TSummary summary = Summarise(state);
    EXPECT_EQ(summary.BestRun, TRun::Numbered(2));
    EXPECT_EQ(summary.ReferenceRun, TRun::Numbered(2));
    std::vector<int> ci;
    std::vector<double> ari;
    for (const TClusteringFigures& row : summary.Rows) {
        ci.push_back(row.Ci);
        ari.push_back(row.Ari);
    }
    EXPECT_EQ(ci, (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(ari[1], 1.0);
    EXPECT_EQ(ari[2], 1.0);
    EXPECT_EQ(ari[0], AdjustedRand(state.Row(1), state.Row(0)));
    EXPECT_EQ(summary.MeanCi, 0.5);
    EXPECT_EQ(summary.SuccessRate, 0.5);
    EXPECT_EQ(summary.CiHistogram, (std::vector<int>{2, 2}));
    EXPECT_DOUBLE_EQ(*summary.MeanAri, (ari[0] + 2 + ari[3]) / 4);
    // The best run's numbers: 4 (A), 1 (B), 2 (C), listed in order.
    ASSERT_EQ(summary.Stability.size(), 3u);
    EXPECT_EQ(summary.Stability[0].Cluster, 1);
    EXPECT_EQ(summary.Stability[2].Cluster, 4);
    EXPECT_EQ(summary.Stability[2].Points, 4);
    EXPECT_DOUBLE_EQ(summary.Stability[2].Stability, (0.5 + 1 + 1 + 1) / 4);    // A
    EXPECT_DOUBLE_EQ(summary.Stability[0].Stability, (0.5 + 1 + 1 + 0.5) / 4);  // B
    EXPECT_STREQ(summary.Stability[2].Verdict, "highly stable");
    EXPECT_STREQ(summary.Stability[0].Verdict, "stable");
    // All 6 pairs: every ARI of the table, taken pair by pair.
    double pairs = 0;
    for (int32_t a = 0; a < 4; ++a)
        for (int32_t b = a + 1; b < 4; ++b)
            pairs += AdjustedRand(state.Row(a), state.Row(b));
    EXPECT_EQ(summary.RunPairs, 6);
    EXPECT_FALSE(summary.RunPairsSampled);
    EXPECT_DOUBLE_EQ(*summary.PairwiseAri, pairs / 6);
}

TEST(Summary, ReferenceRunAndTruth)
{
    TViewerState state = MakeState(Line, {{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}});
    TSummaryOptions options;
    options.Reference.Kind = TReference::NamedRun;
    options.Reference.Run = TRun::Numbered(2);
    TSummary summary = Summarise(state, options);
    EXPECT_EQ(summary.ReferenceRun, TRun::Numbered(2));
    EXPECT_EQ(summary.Rows[1].Ari, 1.0);
    EXPECT_EQ(summary.Stability.size(), 2u);
    options.Reference.Run = TRun::Numbered(3);
    EXPECT_THROW(Summarise(state, options), std::invalid_argument);

    options.Reference = {
        .Kind = TReference::Truth, .Run = {}, .Labels = {3, 3, 3, 3, 9, 9, 9, 9, 9, 9, 9, 9}, .Names = {}};
    summary = Summarise(state, options);
    EXPECT_FALSE(summary.ReferenceRun);
    EXPECT_EQ(summary.Rows[0].Ci, 1);
    EXPECT_EQ(summary.Rows[1].Ci, 0);
    EXPECT_EQ(summary.Rows[1].Ari, 1.0);
    EXPECT_EQ(summary.Stability[0].Cluster, 3);
    EXPECT_EQ(summary.Stability[1].Cluster, 9);
    options.Reference.Labels.pop_back();
    EXPECT_THROW(Summarise(state, options), std::invalid_argument);
}

TEST(Summary, ManyRunsTakeASeededSampleOfPairs)
{
    std::vector<std::vector<uint8_t>> rows;
    for (int m = 0; m < AllRunPairsUpTo + 1; ++m)
        rows.push_back({0, 0, 0, 0, 1, 1, 1, 1, static_cast<uint8_t>(m % 3 ? 2 : 1), 2, 2, 2});
    const TViewerState state = MakeState(Line, rows);
    const TSummary summary = Summarise(state);
    EXPECT_TRUE(summary.RunPairsSampled);
    EXPECT_EQ(summary.RunPairs, RunPairSample);
    EXPECT_EQ(Summarise(state).PairwiseAri, summary.PairwiseAri);
    EXPECT_GT(summary.PairwiseAri, 0.5);
    EXPECT_LT(summary.PairwiseAri, 1.0);
}

// Runs on well-separated blobs: the summary against the generating labels gives CI 0 exactly to
// the runs that found every blob.
TEST(Summary, AgainstTheGeneratorsTruth)
{
    constexpr int Blobs = 6, N = 300;
    const std::vector<TPointF> generated = MakeBlobs(Blobs, N, 21, 600, 6);
    TPoints points;
    std::vector<TPointF> stored;
    for (const TPointF& p : generated) {
        points.push_back({static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)});
        stored.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
    }
    std::vector<std::vector<uint8_t>> rows;
    for (uint64_t r = 0; r < 40; ++r)
        rows.push_back(RunKMeans(stored, Blobs, TInit::Random, RunSeed(5, r)).Labels);
    const TViewerState state = MakeState(points, rows);
    TSummaryOptions options;
    options.Reference.Kind = TReference::Truth;
    for (int j = 0; j < N; ++j)
        options.Reference.Labels.push_back(static_cast<uint8_t>(j % Blobs));
    const TSummary summary = Summarise(state, options);
    int found = 0;
    for (const TClusteringFigures& row : summary.Rows) {
        const bool foundAll = AdjustedRand(options.Reference.Labels, state.Row(row.Run)) == 1.0;
        EXPECT_EQ(row.Ci == 0, foundAll) << "run " << row.Run.Number();
        found += foundAll;
    }
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 40);
}

}  // namespace
