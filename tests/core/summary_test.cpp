#include "binfixture.h"
#include "fsumreference.h"
#include "measures.h"
#include "pointsio.h"
#include "recording.h"
#include "renderer.h"
#include "summaryformat.h"
#include "svg.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <random>
#include <regex>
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
    const TSummary summary = Summarise(state);
    ASSERT_EQ(summary.Rows.size(), 5u);
    const std::vector<int> groups{summary.Rows[0].Group, summary.Rows[1].Group, summary.Rows[2].Group,
                                  summary.Rows[3].Group, summary.Rows[4].Group};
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
    EXPECT_DOUBLE_EQ(*summary.BestSse, 4.0);
    EXPECT_EQ(summary.BestGroup, 1);
    EXPECT_EQ(summary.BestFound, 3);
    const std::string csv = FormatSummary(summary, TSummaryFormat::Csv);
    EXPECT_NE(csv.find("clustering,clusters,sse,group,ci,ari\n1,2,4,1,0,1\n2,2,4,1,0,1\n3,2,56,2,"),
              std::string::npos);
    EXPECT_NE(csv.find("# best found,3 of 5"), std::string::npos);
}

// An SSE that is not a whole number: the CSV and JSON give it to its last digit (reading back as
// the same double as the sum of squares worked out here in exact thirds), the text to 3 places.
TEST(SummaryFormat, TheSseToItsLastDigitInCsvAndJson)
{
    // one cluster of (0, 0), (1, 0), (0, 1): mean (1/3, 1/3), SSE 2 - 3 (2/9) = 4/3
    const TSummary summary = Summarise(MakeState({{0, 0}, {1, 0}, {0, 1}}, {{0, 0, 0}}));
    const double exact = 4.0 / 3.0;
    const std::string csv = FormatSummary(summary, TSummaryFormat::Csv);
    const std::string row = csv.substr(csv.find("\n1,1,") + 5);
    EXPECT_EQ(std::strtod(row.c_str(), nullptr), exact) << csv;
    EXPECT_EQ(row.substr(0, row.find(',')), "1.3333333333333333");
    const std::string best = csv.substr(csv.find("# best sse,") + 11);
    EXPECT_EQ(best.substr(0, best.find('\n')), "1.3333333333333333");
    EXPECT_NE(FormatSummary(summary, TSummaryFormat::Json).find("\"sse\": 1.3333333333333333"), std::string::npos);
    EXPECT_NE(FormatSummary(summary, TSummaryFormat::Text).find("best SSE: 1.333 "), std::string::npos);
}

// The best Jaccard similarity of each of the reference's clusters 0 .. k - 1 with the run's
// clusters, counted point by point.
std::vector<double> BestJaccardByCounting(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& run, int k)
{
    std::vector<double> best(static_cast<std::size_t>(k), 0);
    for (int i = 0; i < k; ++i)
        for (int c = 0; c < MaxClusterNumbers; ++c) {
            int both = 0, either = 0;
            for (std::size_t j = 0; j < run.size(); ++j) {
                both += reference[j] == i && run[j] == c;
                either += reference[j] == i || run[j] == c;
            }
            if (both)
                best[static_cast<std::size_t>(i)] = std::max(best[static_cast<std::size_t>(i)], static_cast<double>(both) / either);
        }
    return best;
}

// The means (ARI against the reference, ARI between runs, cluster stability) are the exact means
// of the runs' own figures rounded once: no order of the runs changes a bit of them.
TEST(Summary, MeansAreExactWhateverTheOrderOfTheRuns)
{
    constexpr std::size_t Points = 300;
    constexpr int K = 7;
    std::mt19937 random(31);
    std::vector<TGraphPoint> points(Points);
    std::vector<uint8_t> truth(Points);
    for (std::size_t j = 0; j < Points; ++j) {
        points[j] = {static_cast<int16_t>(random() % 600), static_cast<int16_t>(random() % 600)};
        truth[j] = static_cast<uint8_t>(j % K);
    }
    // Runs that move a few points each; every fifth repeats the one before, so groups hold several.
    std::vector<std::vector<uint8_t>> runs;
    for (int r = 0; r < 80; ++r) {
        if (r % 5 == 4) {
            runs.push_back(runs.back());
            continue;
        }
        std::vector<uint8_t> run = truth;
        for (unsigned moved = 1 + random() % 40; moved > 0; --moved)
            run[random() % Points] = static_cast<uint8_t>(random() % (K + 1));
        runs.push_back(run);
    }
    TSummaryOptions options;
    options.Reference = {.Kind = TReference::Truth, .Run = {}, .Labels = truth, .Names = {}};
    for (int order = 0; order < 4; ++order) {
        if (order > 0)
            std::shuffle(runs.begin(), runs.end(), random);
        const TSummary summary = Summarise(MakeState(points, runs), options);
        std::vector<double> aris, pairAris;
        std::vector<std::vector<double>> jaccards(K);
        for (std::size_t a = 0; a < runs.size(); ++a) {
            aris.push_back(AdjustedRand(truth, runs[a]));
            const std::vector<double> best = BestJaccardByCounting(truth, runs[a], K);
            for (int i = 0; i < K; ++i)
                jaccards[static_cast<std::size_t>(i)].push_back(best[static_cast<std::size_t>(i)]);
            for (std::size_t b = a + 1; b < runs.size(); ++b)
                pairAris.push_back(AdjustedRand(runs[a], runs[b]));
        }
        const double count = static_cast<double>(runs.size());
        ASSERT_EQ(summary.MeanAri, FsumReference(aris) / count) << "order " << order;
        ASSERT_EQ(summary.PairwiseAri, FsumReference(pairAris) / static_cast<double>(pairAris.size())) << "order " << order;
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
    EXPECT_DOUBLE_EQ(ClusteringSse(TPackedPoints(points), row), 50.0);
}

// Truth labels beyond 0 to 255 are numbered by first appearance for the measures, but the
// stability table shows the file's own labels, in their order.
TEST(Summary, TruthLabelsAreShownAsTheFileHasThem)
{
    const TViewerState state = MakeState({{0, 0}, {2, 0}, {10, 0}, {12, 0}, {50, 0}, {52, 0}}, {{0, 0, 1, 1, 2, 2}});
    std::istringstream truth("300\n300\n-7\n-7\n1000000000000\n1000000000000\n");
    TSummaryOptions options;
    options.Reference.Kind = TReference::Truth;
    std::string error;
    ASSERT_TRUE(ParseLabels(truth, 6, options.Reference.Labels, error, &options.Reference.Names)) << error;
    EXPECT_EQ(options.Reference.Labels, (std::vector<uint8_t>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(options.Reference.Names, (std::vector<int64_t>{300, -7, 1000000000000}));
    const TSummary summary = Summarise(state, options);
    ASSERT_EQ(summary.Stability.size(), 3u);
    EXPECT_EQ(summary.Stability[0].Cluster, -7);
    EXPECT_EQ(summary.Stability[1].Cluster, 300);
    EXPECT_EQ(summary.Stability[2].Cluster, 1000000000000);
    EXPECT_EQ(summary.Stability[1].Points, 2);
    EXPECT_NE(FormatSummary(summary, TSummaryFormat::Text).find("\n        -7         2   1.000000  highly stable\n"),
              std::string::npos);
    EXPECT_NE(FormatSummary(summary, TSummaryFormat::Csv).find("\n# cluster stability,300,2,1,highly stable\n"),
              std::string::npos);
    EXPECT_NE(FormatSummary(summary, TSummaryFormat::Json).find("{\"cluster\": 1000000000000, \"points\": 2,"),
              std::string::npos);

    // Labels that are cluster numbers stay as they are, and have no names.
    std::istringstream numbers("9\n9\n3\n3\n0\n0\n");
    ASSERT_TRUE(ParseLabels(numbers, 6, options.Reference.Labels, error, &options.Reference.Names)) << error;
    EXPECT_EQ(options.Reference.Labels, (std::vector<uint8_t>{9, 9, 3, 3, 0, 0}));
    EXPECT_TRUE(options.Reference.Names.empty());
    const TSummary byNumber = Summarise(state, options);
    ASSERT_EQ(byNumber.Stability.size(), 3u);
    EXPECT_EQ(byNumber.Stability[2].Cluster, 9);
}

// A figure that does not exist is n/a in the text and the CSV and null in JSON: without runs
// there is no best run and no mean over the runs; with one run there is no pair of runs.
TEST(SummaryFormat, FiguresThatDoNotExistAreNotInvented)
{
    const std::vector<TGraphPoint> points{{10, 10}, {20, 10}, {300, 300}};
    const TSummary none = Summarise(MakeState(points, {}));
    const TSummary one = Summarise(MakeState(points, {{0, 0, 1}}));
    struct TCase {
        const char* Name;
        const TSummary& Summary;
        TSummaryFormat Format;
        std::vector<std::string> Parts;  // each somewhere in the output
        std::vector<std::string> Absent;
    };
    const TCase cases[] = {
        {"no runs, text", none, TSummaryFormat::Text,
         {"\nreference: best run n/a (lowest SSE)\n",
          "\ndistinct solutions: 0\nbest SSE: n/a\nbest found in: n/a\nmean CI: n/a\nsuccess rate (CI = 0): n/a\n",
          "\nmean ARI against the reference: n/a\nmean ARI between runs: n/a (all 0 pairs)\n"
          "points below 0.6 (unstable): n/a\n"},
         {"0.0", "group 0"}},
        {"no runs, CSV", none, TSummaryFormat::Csv,
         {"\n# reference,best run n/a (lowest SSE)\n", "\n# best sse,n/a\n# best found,n/a\n# mean ci,n/a\n# success rate,n/a\n",
          "\n# mean ari,n/a\n# mean ari between runs,n/a,all 0 pairs\n# points below 0.6 (unstable),n/a,n/a\n"},
         {",0.000", "0 of 0"}},
        {"no runs, JSON", none, TSummaryFormat::Json,
         {"\"reference\": {\"kind\": \"best run\", \"run\": null}",
          "\"totals\": {\"runs\": 0, \"distinct_solutions\": 0, \"best_sse\": null, \"best_run\": null, \"best_group\": null, "
          "\"best_found\": null, \"mean_ci\": null, \"success_rate\": null, \"ci_histogram\": [], \"mean_ari\": null, "
          "\"pairwise_ari\": null, \"pairs\": 0, \"pairs_sampled\": false, \"unstable_points\": null, "
          "\"unstable_share\": null}"},
         {}},
        {"one run, text", one, TSummaryFormat::Text,
         {"\nreference: best run 1 (lowest SSE)\n",
          "\nbest SSE: 50.000 (group 1)\nbest found in: 1 of 1 runs\nmean CI: 0.000\nsuccess rate (CI = 0): 100.0 %\n",
          "\nmean ARI against the reference: 1.000000\nmean ARI between runs: n/a (all 0 pairs)\n"
          "points below 0.6 (unstable): 0 of 3 (0.0 %)\n"},
         {}},
        {"one run, CSV", one, TSummaryFormat::Csv,
         {"\n# best sse,50\n# best found,1 of 1\n# mean ci,0\n# success rate,1\n",
          "\n# mean ari,1\n# mean ari between runs,n/a,all 0 pairs\n"},
         {}},
        {"one run, JSON", one, TSummaryFormat::Json,
         {"\"reference\": {\"kind\": \"best run\", \"run\": 1}",
          "\"best_sse\": 50, \"best_run\": 1, \"best_group\": 1, \"best_found\": 1, \"mean_ci\": 0, \"success_rate\": 1, "
          "\"ci_histogram\": [1], \"mean_ari\": 1, \"pairwise_ari\": null, \"pairs\": 0,"},
         {}},
    };
    for (const TCase& c : cases) {
        const std::string out = FormatSummary(c.Summary, c.Format);
        for (const std::string& part : c.Parts)
            EXPECT_NE(out.find(part), std::string::npos) << c.Name << ": no\n" << part << "\nin\n" << out;
        for (const std::string& part : c.Absent)
            EXPECT_EQ(out.find(part), std::string::npos) << c.Name << ": " << part << "\nin\n" << out;
    }
}

TEST(Svg, OneElementPerOperationInDrawingOrder)
{
    TViewerState state = MakeState({{10, 20}, {100, 100}, {20, 20}, {30, 41}}, {{0, 1, 0, 0}});
    TRecordingSurface surface;
    std::string caption;
    ShowClustering(state, surface, 0, {}, caption);
    const std::string svg = ToSvg(surface.Ops);
    std::vector<std::string> kinds;
    const std::regex element("<(line|rect|ellipse) ");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it)
        kinds.push_back((*it)[1]);
    std::vector<std::string> expected;
    for (const TDrawOp& op : surface.Ops)
        if (op.Kind != TDrawOp::MoveTo)
            expected.push_back(op.Kind == TDrawOp::LineTo ? "line" : op.Kind == TDrawOp::Rectangle ? "rect" : "ellipse");
    EXPECT_EQ(kinds, expected);
    EXPECT_NE(svg.find("<rect x=\"0.5\" y=\"0.5\" width=\"599\" height=\"599\" fill=\"#FFFFFF\" stroke=\"#D0D0D0\"/>"),
              std::string::npos);
    // palette entry 0 is 0x00015A (blue 0x00, green 0x01, red 0x5A)
    EXPECT_NE(svg.find("<line x1=\"20.5\" y1=\"27.5\" x2=\"10.5\" y2=\"20.5\" stroke=\"#5A0100\"/>"), std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"96.5\" y=\"96.5\" width=\"7\" height=\"7\""), std::string::npos);
    EXPECT_NE(svg.find("<ellipse cx=\"10\" cy=\"20\" rx=\"4.5\" ry=\"4.5\""), std::string::npos);
}

// Pixel p is the unit square [p, p + 1): its center is p + 0.5 for negative p as well.
TEST(Svg, CoordinatesFollowThePixelMappingEverywhere)
{
    struct TCase {
        TDrawOp Op;
        const char* Element;
    };
    const TCase cases[] = {
        {{.Kind = TDrawOp::LineTo, .X1 = -2, .Y1 = -1, .X2 = 0, .Y2 = 3},
         "<line x1=\"-1.5\" y1=\"-0.5\" x2=\"0.5\" y2=\"3.5\" stroke=\"#000000\"/>"},
        {{.Kind = TDrawOp::LineTo, .X1 = -40000, .Y1 = 2147483647, .X2 = -2147483647 - 1, .Y2 = 31000},
         "<line x1=\"-39999.5\" y1=\"2147483647.5\" x2=\"-2147483647.5\" y2=\"31000.5\" stroke=\"#000000\"/>"},
        {{.Kind = TDrawOp::Rectangle, .X1 = -5, .Y1 = -4, .X2 = 3, .Y2 = -2},
         "<rect x=\"-4.5\" y=\"-3.5\" width=\"7\" height=\"1\" fill=\"#000000\" stroke=\"#000000\"/>"},
        {{.Kind = TDrawOp::Ellipse, .X1 = -15, .Y1 = -6, .X2 = -5, .Y2 = 5},
         "<ellipse cx=\"-10\" cy=\"-0.5\" rx=\"4.5\" ry=\"5\" fill=\"#000000\" stroke=\"#000000\"/>"},
        {{.Kind = TDrawOp::Ellipse, .X1 = 999995, .Y1 = 0, .X2 = 1000005, .Y2 = 10},
         "<ellipse cx=\"1000000\" cy=\"5\" rx=\"4.5\" ry=\"4.5\" fill=\"#000000\" stroke=\"#000000\"/>"},
    };
    for (const TCase& c : cases) {
        const std::string svg = ToSvg({c.Op});
        EXPECT_NE(svg.find(c.Element), std::string::npos) << svg;
    }
}

} // namespace
