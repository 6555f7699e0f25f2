/*
 * Tests Summarise, which scores each row of a TViewerState and groups rows that split the points
 * the same way, and FormatSummary, which prints the result as text, CSV or JSON. The cases cover
 * grouping up to relabelling, SSE over both coordinates, means over runs that must not depend on
 * run order, and stability figures reported under the truth file's own labels as ParseLabels reads
 * them.
 */
#include "binfixture.h"
#include "fsumreference.h"
#include "measures.h"
#include "pointsio.h"
#include "summaryformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace {

TEST(Summary, RelabelledCopiesShareAGroupAndOtherPartitionsDoNot)
{
    // Points on a line at x = 0, 2, 10, 12; rows 0, 1 and 3 split them {0,2} {10,12}.
    TViewerState state = MakeState({{0, 0}, {2, 0}, {10, 0}, {12, 0}}, {
                                                                           {0, 0, 1, 1},
                                                                           {7, 7, 3, 3},  // relabelled copy
                                                                           {0, 1, 1, 1},  // another partition
                                                                           {1, 1, 0, 0},  // relabelled copy
                                                                           {0, 0, 0, 0},  // one cluster
                                                                       });
    // With no options, Summarise still returns one entry per row.
    const TSummary summary = Summarise(state);
    ASSERT_EQ(summary.Rows.size(), 5u);
    const std::vector<int> groups{summary.Rows[0].Group, summary.Rows[1].Group, summary.Rows[2].Group,
                                  summary.Rows[3].Group, summary.Rows[4].Group};
    // Groups are numbered from 1 in order of first appearance; rows 1 and 3 only rename row 0's
    // labels, so they join group 1.
    EXPECT_EQ(groups, (std::vector<int>{1, 1, 2, 1, 3}));
    EXPECT_EQ(summary.Groups, 3);
    // {0,2} about 1 and {10,12} about 11: 1+1+1+1
    EXPECT_DOUBLE_EQ(summary.Rows[0].Sse, 4.0);
    EXPECT_DOUBLE_EQ(summary.Rows[1].Sse, 4.0);
    // {0} and {2,10,12} about 8: 36+4+16
    EXPECT_DOUBLE_EQ(summary.Rows[2].Sse, 56.0);
    // all about 6: 36+16+16+36
    EXPECT_DOUBLE_EQ(summary.Rows[4].Sse, 104.0);
    EXPECT_EQ(summary.Rows[1].Clusters, 2);
    EXPECT_EQ(summary.Rows[4].Clusters, 1);
    // Rows 0, 1 and 3 all reach the best SSE of 4, which is where "best found 3 of 5" comes from.
    EXPECT_DOUBLE_EQ(*summary.BestSse, 4.0);
    EXPECT_EQ(summary.BestGroup, 1);
    EXPECT_EQ(summary.BestFound, 3);
    const std::string csv = FormatSummary(summary, TSummaryFormat::Csv);
    // CSV numbers the clusterings from 1 and writes an SSE of 4 with no decimals.
    EXPECT_NE(csv.find("clustering,clusters,sse,group,ci,ari\n1,2,4,1,0,1\n2,2,4,1,0,1\n3,2,56,2,"), std::string::npos);
    EXPECT_NE(csv.find("# best found,3 of 5"), std::string::npos);
}

// The best Jaccard similarity of each of the reference's clusters 0 .. k - 1 with the run's
// clusters, counted point by point.
std::vector<double> BestJaccardByCounting(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& run, int k)
{
    // Starts every best score at 0, which is what a reference cluster with no points keeps.
    std::vector<double> best(static_cast<std::size_t>(k), 0);
    // Every possible run cluster number is tried, so a number the run never uses matches nothing
    // and changes nothing.
    for (int i = 0; i < k; ++i)
        for (int c = 0; c < MaxClusterNumbers; ++c) {
            int both = 0, either = 0;
            for (std::size_t j = 0; j < run.size(); ++j) {
                both += reference[j] == i && run[j] == c;
                either += reference[j] == i || run[j] == c;
            }
            // A pair with no shared point is skipped, and whenever both is nonzero so is either,
            // so the division never hits zero.
            if (both)
                best[static_cast<std::size_t>(i)] =
                    std::max(best[static_cast<std::size_t>(i)], static_cast<double>(both) / either);
        }
    return best;
}

// The means (ARI against the reference, ARI between runs, cluster stability) are the exact means
// of the runs' own figures rounded once: no order of the runs changes a bit of them.
TEST(Summary, MeansAreExactWhateverTheOrderOfTheRuns)
{
    constexpr std::size_t Points = 300;
    constexpr int K = 7;
    // The fixed seed makes the points, the runs and the shuffles the same on every run of the
    // test.
    std::mt19937 random(31);
    std::vector<TGraphPoint> points(Points);
    std::vector<uint8_t> truth(Points);
    for (std::size_t j = 0; j < Points; ++j) {
        points[j] = {static_cast<int16_t>(random() % 600), static_cast<int16_t>(random() % 600)};
        // Labels j % K give seven clusters: labels 0..5 get 43 points each and label 6 gets 42.
        truth[j] = static_cast<uint8_t>(j % K);
    }
    // Runs that move a few points each; every fifth repeats the one before, so groups hold several.
    std::vector<std::vector<uint8_t>> runs;
    for (int r = 0; r < 80; ++r) {
        // Every fifth run copies the run just pushed; the first copy happens at r = 4, so there is
        // always a run before it.
        if (r % 5 == 4) {
            runs.push_back(runs.back());
            continue;
        }
        // Each moved point gets a label in 0..K, so a run can gain an eighth cluster number.
        std::vector<uint8_t> run = truth;
        for (unsigned moved = 1 + random() % 40; moved > 0; --moved)
            run[random() % Points] = static_cast<uint8_t>(random() % (K + 1));
        runs.push_back(run);
    }
    TSummaryOptions options;
    options.Reference = {.Kind = TReference::Truth, .Run = {}, .Labels = truth, .Names = {}};
    // Order 0 keeps the built order, and orders 1 to 3 shuffle the runs in place; the expected
    // figures are recomputed from the shuffled runs each time.
    for (int order = 0; order < 4; ++order) {
        if (order > 0)
            std::shuffle(runs.begin(), runs.end(), random);
        const TSummary summary = Summarise(MakeState(points, runs), options);
        std::vector<double> aris, pairAris;
        std::vector<std::vector<double>> jaccards(K);
        // Each pair a < b is scored once: 80 × 79 / 2 = 3160 pairwise ARIs.
        for (std::size_t a = 0; a < runs.size(); ++a) {
            aris.push_back(AdjustedRand(truth, runs[a]));
            const std::vector<double> best = BestJaccardByCounting(truth, runs[a], K);
            for (int i = 0; i < K; ++i)
                jaccards[static_cast<std::size_t>(i)].push_back(best[static_cast<std::size_t>(i)]);
            for (std::size_t b = a + 1; b < runs.size(); ++b)
                pairAris.push_back(AdjustedRand(runs[a], runs[b]));
        }
        const double count = static_cast<double>(runs.size());
        // ASSERT_EQ on doubles needs bit-for-bit equality, so the mean must match the reference
        // sum divided by the count exactly.
        ASSERT_EQ(summary.MeanAri, FsumReference(aris) / count) << "order " << order;
        ASSERT_EQ(summary.PairwiseAri, FsumReference(pairAris) / static_cast<double>(pairAris.size()))
            << "order " << order;
        ASSERT_EQ(summary.Stability.size(), static_cast<std::size_t>(K));
        for (int i = 0; i < K; ++i)
            ASSERT_EQ(summary.Stability[static_cast<std::size_t>(i)].Stability,
                      FsumReference(jaccards[static_cast<std::size_t>(i)]) / count)
                << "cluster " << i << ", order " << order;
    }
}

TEST(Summary, SseUsesTwoDimensions)
{
    const std::vector<TGraphPoint> points{{0, 0}, {3, 4}, {-3, -4}};
    const std::vector<uint8_t> row{5, 5, 5};
    // All three points are in one cluster with mean (0,0), so the SSE is 0 + 25 + 25 = 50; the x
    // coordinates alone would give 18.
    EXPECT_DOUBLE_EQ(ClusteringSse(TPackedPoints(points), row), 50.0);
}

// Truth labels beyond 0 to 255 are numbered by first appearance for the measures, but the
// stability table shows the file's own labels, in their order.
TEST(Summary, TruthLabelsAreShownAsTheFileHasThem)
{
    const TViewerState state = MakeState({{0, 0}, {2, 0}, {10, 0}, {12, 0}, {50, 0}, {52, 0}}, {{0, 0, 1, 1, 2, 2}});
    // These labels cannot be cluster numbers: 300 is above 255, -7 is negative, and 1000000000000
    // needs 64 bits.
    std::istringstream truth("300\n300\n-7\n-7\n1000000000000\n1000000000000\n");
    TSummaryOptions options;
    options.Reference.Kind = TReference::Truth;
    std::string error;
    ASSERT_TRUE(ParseLabels(truth, 6, options.Reference.Labels, error, &options.Reference.Names)) << error;
    // The labels are renumbered by first appearance, and Names keeps the original values in that
    // same order.
    EXPECT_EQ(options.Reference.Labels, (std::vector<uint8_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(options.Reference.Names, (std::vector<int64_t>{300, -7, 1000000000000}));
    const TSummary summary = Summarise(state, options);
    ASSERT_EQ(summary.Stability.size(), 3u);
    // The stability rows come out in ascending order of the file's labels: -7, 300, 1000000000000.
    EXPECT_EQ(summary.Stability[0].Cluster, -7);
    EXPECT_EQ(summary.Stability[1].Cluster, 300);
    EXPECT_EQ(summary.Stability[2].Cluster, 1000000000000);
    EXPECT_EQ(summary.Stability[1].Points, 2);
    // Each format prints the file's label: text in fixed-width columns, CSV as a comment line, and
    // JSON with the full 64-bit value.
    EXPECT_NE(FormatSummary(summary, TSummaryFormat::Text).find("\n        -7         2   1.000000  highly stable\n"),
              std::string::npos);
    EXPECT_NE(FormatSummary(summary, TSummaryFormat::Csv).find("\n# cluster stability,300,2,1,highly stable\n"),
              std::string::npos);
    EXPECT_NE(FormatSummary(summary, TSummaryFormat::Json).find("{\"cluster\": 1000000000000, \"points\": 2,"),
              std::string::npos);

    // Labels that are cluster numbers stay as they are, and have no names.
    std::istringstream numbers("9\n9\n3\n3\n0\n0\n");
    // Parsing again into the same options empties the Names left over from the first parse.
    ASSERT_TRUE(ParseLabels(numbers, 6, options.Reference.Labels, error, &options.Reference.Names)) << error;
    EXPECT_EQ(options.Reference.Labels, (std::vector<uint8_t>{9, 9, 3, 3, 0, 0}));
    EXPECT_TRUE(options.Reference.Names.empty());
    const TSummary byNumber = Summarise(state, options);
    ASSERT_EQ(byNumber.Stability.size(), 3u);
    // Only labels that occur get a row, in ascending order 0, 3, 9, so 9 comes last.
    EXPECT_EQ(byNumber.Stability[2].Cluster, 9);
}

}  // namespace
