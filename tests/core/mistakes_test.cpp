#include "binfixture.h"
#include "centroidindex.h"
#include "measures.h"
#include "mistakemap.h"
#include "mistakemarks.h"
#include "mistakes.h"
#include "picture.h"
#include "recording.h"
#include "renderer.h"
#include "runprint.h"
#include "summary.h"
#include "summaryformat.h"
#include "svg.h"

#include <gtest/gtest.h>

#include <map>

#include <random>
#include <regex>

namespace {

using TRow = std::vector<uint8_t>;
using TPoints = std::vector<TGraphPoint>;

// Three blobs: A, 4 points about (100, 100); B, 6 points about (300, 100); C, 3 points about
// (300, 300.33). Merged, B and C have their centroid at (300, 166.8), nearer B.
const TPoints Blobs{{98, 100},  {102, 100}, {100, 98}, {100, 102},                          // A
                    {298, 100}, {302, 100}, {300, 98}, {300, 102}, {299, 100}, {301, 100},  // B
                    {300, 298}, {298, 301}, {302, 302}};                                    // C
// The truth, in the user's own numbers: A is 7, B 4, C 9.
const TRow Truth{7, 7, 7, 7, 4, 4, 4, 4, 4, 4, 9, 9, 9};

struct TFound {
    std::vector<int64_t> Missing;
    std::vector<std::pair<int64_t, int>> Crowded;  // cluster, centroids
    bool operator==(const TFound&) const = default;
};

TFound Found(const TMistakes& mistakes)
{
    TFound found;
    for (const TMistake& m : mistakes.Missing)
        found.Missing.push_back(m.Cluster);
    for (const TMistake& m : mistakes.Crowded)
        found.Crowded.emplace_back(m.Cluster, m.Centroids);
    return found;
}

void PrintTo(const TFound& found, std::ostream* out)
{
    *out << "missing";
    for (const int64_t c : found.Missing)
        *out << " " << c;
    *out << ", crowded";
    for (const auto& [c, n] : found.Crowded)
        *out << " " << c << "x" << n;
}

TEST(Mistakes, MissingAndCrowdedClustersOfKnownRuns)
{
    struct TCase {
        const char* Name;
        TRow Run;
        TFound Expected;
    };
    const TCase cases[] = {
        // A split in two, B and C merged: C is missing, A crowded with two centroids.
        {"two blobs merged, one split", {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {{9}, {{7, 2}}}},
        {"relabelled copy of the truth", {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 5, 5, 5}, {}},
        // The truth has more clusters than the run: C went to B's centre, nothing is split.
        {"fewer clusters than the truth", {3, 3, 3, 3, 8, 8, 8, 8, 8, 8, 8, 8, 8}, {{9}, {}}},
        // More clusters than the truth: A split, nothing missing (CI is 1 from the other side).
        {"more clusters than the truth", {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3}, {{}, {{7, 2}}}},
        // Everything in one cluster: its centroid is nearest B.
        {"one cluster", TRow(13, 0), {{7, 9}, {}}},
    };
    const TMistakeReference reference(Blobs, Truth);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TClusterStats run = ClusterStatsOf(Blobs, c.Run, TDenseLabels(c.Run));
        const TMistakes mistakes = MistakesOf(reference, run);
        EXPECT_EQ(Found(mistakes), c.Expected);
        // The count missing is CI's orphan count from the run's side, taken by the measure itself.
        EXPECT_EQ(static_cast<int>(mistakes.Missing.size()), Orphans(run, reference.Stats));
        EXPECT_LE(static_cast<int>(mistakes.Missing.size()), CentroidIndex(reference.Stats, run));
    }
}

// On random points and rows, missing is always CI's orphan count, and every centroid of the run
// is mapped once: the extra centroids of the crowded clusters make up the run's clusters beyond
// the reference clusters that were found.
TEST(Mistakes, AgreeWithTheCentroidIndexOnRandomRuns)
{
    std::mt19937 random(22);
    for (int trial = 0; trial < 300; ++trial) {
        const std::size_t n = 5 + random() % 200;
        TPoints points(n);
        for (TGraphPoint& p : points)
            p = {static_cast<int16_t>(random() % 600), static_cast<int16_t>(random() % 600)};
        const unsigned kReference = 1 + random() % 12, kRun = 1 + random() % 12;
        TRow reference(n), run(n);
        for (std::size_t j = 0; j < n; ++j) {
            reference[j] = static_cast<uint8_t>(random() % kReference);
            run[j] = static_cast<uint8_t>(random() % kRun * 3);
        }
        const TMistakeReference clusters(points, reference);
        const TClusterStats runStats = ClusterStatsOf(points, run, TDenseLabels(run));
        const TMistakes mistakes = MistakesOf(clusters, runStats);
        ASSERT_EQ(static_cast<int>(mistakes.Missing.size()), Orphans(runStats, clusters.Stats)) << "trial " << trial;
        int extras = 0;
        for (const TMistake& m : mistakes.Crowded)
            extras += m.Centroids - 1;
        const int found = clusters.Stats.Clusters() - static_cast<int>(mistakes.Missing.size());
        ASSERT_EQ(found + extras, runStats.Clusters()) << "trial " << trial;
        ASSERT_EQ(CentroidIndexOf(clusters, runStats, mistakes), CentroidIndex(clusters.Stats, runStats))
            << "trial " << trial;
    }
}

TEST(Mistakes, ReachEnclosesNineTenthsOfTheClustersPoints)
{
    // 18 points within 3 of (200, 200), two far out on either side (so the centroid stays), and a
    // cluster of one point.
    TPoints points;
    for (int i = 0; i < 4; ++i)
        for (const TGraphPoint p :
             {TGraphPoint{203, 200}, TGraphPoint{197, 200}, TGraphPoint{200, 202}, TGraphPoint{200, 198}})
            points.push_back(p);
    points.push_back({201, 201});
    points.push_back({199, 199});
    points.push_back({250, 200});
    points.push_back({150, 200});
    points.push_back({40, 50});
    TRow row(points.size(), 2);
    row.back() = 6;
    const TMistakeReference reference(points, row);
    ASSERT_EQ(reference.Stats.Clusters(), 2);
    EXPECT_EQ(reference.Stats.MeanX[0], 200.0);
    EXPECT_EQ(reference.Stats.MeanY[0], 200.0);
    EXPECT_EQ(reference.Reach, (std::vector<double>{3.0, 0.0}));
    EXPECT_EQ(reference.Numbers, (std::vector<int64_t>{2, 6}));
}

TEST(Mistakes, SummaryGivesEveryRunItsMistakesInTheReferencesNumbers)
{
    const TViewerState state = MakeState(Blobs, {
                                                    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2},
                                                    {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 5, 5, 5},
                                                });
    TSummaryOptions options;
    options.Reference = {.Kind = TReference::Truth, .Run = {}, .Labels = Truth, .Names = {}};
    const TSummary summary = Summarise(state, options);
    ASSERT_EQ(summary.Rows.size(), 2u);
    EXPECT_EQ(Found(summary.Rows[0].Mistakes), (TFound{{9}, {{7, 2}}}));
    EXPECT_EQ(Found(summary.Rows[1].Mistakes), TFound{});
    const std::string json = FormatSummary(summary, TSummaryFormat::Json);
    EXPECT_NE(json.find("\"ci\": 1, \"ari\": "), std::string::npos) << json;
    EXPECT_NE(json.find(", \"missing\": [9], \"crowded\": [{\"cluster\": 7, \"centroids\": 2}]}"), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"ari\": 1, \"missing\": [], \"crowded\": []}"), std::string::npos) << json;

    // A truth file's labels beyond 0 to 255 come back as the file has them.
    options.Reference = {.Kind = TReference::Truth,
                         .Run = {},
                         .Labels = {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2},
                         .Names = {-7, 4000, 90000}};
    const std::string named = FormatSummary(Summarise(state, options), TSummaryFormat::Json);
    EXPECT_NE(named.find("\"missing\": [90000], \"crowded\": [{\"cluster\": -7, \"centroids\": 2}]}"),
              std::string::npos)
        << named;

    // Against the best run (run 2), in its own numbers: A is 1, C is 5.
    const TSummary best = Summarise(state);
    EXPECT_EQ(best.ReferenceRun, TRun::Numbered(2));
    EXPECT_EQ(Found(best.Rows[0].Mistakes), (TFound{{5}, {{1, 2}}}));
}

TEST(MistakeMarks, DashedForMissingSolidForCrowdedInTheirColours)
{
    TCanvas canvas;
    Fill(canvas, clWhite);
    const TMistakeMark marks[] = {{TMistakeMark::Missing, 16, 16, 0}, {TMistakeMark::Crowded, 50, 16, 0}};
    DrawMistakeMarks(canvas, marks);
    // Both at the smallest radius, 14; the missing one in six dashes from the right, clockwise.
    EXPECT_EQ(Picture(canvas, 0, 0, 68, 33, {{clWhite, '.'}, {MissingColor, 'm'}, {CrowdedColor, 'c'}}),
              (std::vector<std::string>{
                  "....................................................................",
                  ".............mmmmm.............................ccccccc..............",
                  "..........mmmmmmmm..........................ccccccccccccc...........",
                  ".........mmmmmmmmm......m.................ccccccccccccccccc.........",
                  "..........mmm..........mmm...............cccccc.......cccccc........",
                  "..........m............mmmm.............ccccc...........ccccc.......",
                  "........................mmmm...........cccc...............cccc......",
                  ".........................mmmm.........cccc.................cccc.....",
                  "...mm.....................mmmm.......cccc...................cccc....",
                  "...mmm.....................mmm.......ccc.....................ccc....",
                  "..mmmm.....................mmm......cccc.....................cccc...",
                  "..mmm...............................ccc.......................ccc...",
                  "..mmm...............................ccc.......................ccc...",
                  ".mmm...............................ccc.........................ccc..",
                  ".mmm...............................ccc.........................ccc..",
                  ".mmm...............................ccc.........................ccc..",
                  ".mmm.........................mmm...ccc.........................ccc..",
                  ".............................mmm...ccc.........................ccc..",
                  ".............................mmm...ccc.........................ccc..",
                  ".............................mmm...ccc.........................ccc..",
                  "............................mmm.....ccc.......................ccc...",
                  "............................mmm.....ccc.......................ccc...",
                  "...mmm.....................mmmm.....cccc.....................cccc...",
                  "...mmm.....................mmm.......ccc.....................ccc....",
                  "...mmmm.....................mm.......cccc...................cccc....",
                  "....mmmm..............................cccc.................cccc.....",
                  ".....mmmm..............................cccc...............cccc......",
                  "......mmmm............m.................ccccc...........ccccc.......",
                  ".......mmm..........mmm..................cccccc.......cccccc........",
                  "........m......mmmmmmmmm..................ccccccccccccccccc.........",
                  "...............mmmmmmmm.....................ccccccccccccc...........",
                  "...............mmmmm...........................ccccccc..............",
                  "....................................................................",
              }));
}

// The marks of a run come last, one circle per mark: cx, cy the reference centroid in the pixel
// mapping (pixel x is centred at x + 0.5), r the ring's radius.
TEST(MistakeMarks, SvgCirclesAfterTheDrawing)
{
    TViewerState state = MakeState(Blobs, {{0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2}});
    const TMistakeReference reference(Blobs, Truth);
    TRecordingSurface surface;
    std::string caption;
    EXPECT_FALSE(ShowClustering(state, surface, 0, {}, caption));
    const std::size_t drawing = surface.Ops.size();
    const TMistakes mistakes = DrawMistakes(state, 0, reference, surface);
    EXPECT_EQ(Found(mistakes), (TFound{{9}, {{7, 2}}}));
    ASSERT_EQ(surface.Ops.size(), drawing + 2);
    const std::string svg = ToSvg(surface.Ops);
    const std::string circles = svg.substr(svg.find("<circle"));
    const std::regex circle("<circle class=\"(\\w+)\" cx=\"([^\"]+)\" cy=\"([^\"]+)\" r=\"([^\"]+)\" fill=\"none\" "
                            "stroke=\"(#\\w+)\" stroke-width=\"3\"( stroke-dasharray=\"[^\"]+\")?/>\n");
    std::vector<std::smatch> found;
    for (auto it = std::sregex_iterator(circles.begin(), circles.end(), circle); it != std::sregex_iterator(); ++it)
        found.push_back(*it);
    ASSERT_EQ(found.size(), 2u) << circles;
    EXPECT_EQ(found[0].position(0) + found[0].length(0), found[1].position(0));
    EXPECT_EQ(circles.substr(static_cast<std::size_t>(found[1].position(0) + found[1].length(0))), "</svg>\n");
    // A, crowded, at (100, 100); C, missing, at (300, 901 / 3): plain means of their points.
    EXPECT_EQ(found[0][1], "crowded");
    EXPECT_EQ(std::stod(found[0][2]), 100.5);
    EXPECT_EQ(std::stod(found[0][3]), 100.5);
    EXPECT_EQ(found[0][5], "#0072B2");
    EXPECT_FALSE(found[0][6].matched);
    EXPECT_EQ(found[1][1], "missing");
    EXPECT_EQ(std::stod(found[1][2]), 300.5);
    EXPECT_EQ(std::stod(found[1][3]), (298.0 + 301 + 302) / 3 + 0.5);
    EXPECT_EQ(found[1][5], "#D55E00");
    EXPECT_TRUE(found[1][6].matched);
    EXPECT_EQ(std::stod(found[1][4]), MistakeRing({TMistakeMark::Missing, 300, 901.0 / 3, reference.Reach[2]}).Radius);
}

}  // namespace
