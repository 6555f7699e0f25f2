// Clusters that share a centroid: the centroid index and the mistakes settle the tie by the points
// the clusters share, so that a clustering measured against itself is found whole.

#include "binfixture.h"
#include "centroidindex.h"
#include "measures.h"
#include "mistakes.h"
#include "summary.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using TRow = std::vector<uint8_t>;
using TPoints = std::vector<TGraphPoint>;

TClusterStats StatsOf(const TPoints& points, const TRow& row)
{
    return ClusterStatsOf(points, row, TDenseLabels(row));
}

int Ci(const TPoints& points, const TRow& a, const TRow& b)
{
    const TContingency table(a, TDenseLabels(a), b, TDenseLabels(b));
    return CentroidIndex(StatsOf(points, a), StatsOf(points, b), OverlapOf(table));
}

const TPoints Corners{{0, 0}, {10, 0}, {0, 10}, {10, 10}};

// places points on each of `places` spots on a line, point j on spot j % places.
TPoints OnPlaces(int places, int points)
{
    TPoints out;
    for (int j = 0; j < points; ++j)
        out.push_back({static_cast<int16_t>(50 * (j % places)), 7});
    return out;
}

// The points of spot s split over two clusters for each of the first `split` spots: k = places + split.
TRow SplitPlaces(int places, int points, int split)
{
    TRow row;
    for (int j = 0; j < points; ++j) {
        const int place = j % places;
        const bool second = place < split && (j / places) % 2 == 1;
        row.push_back(static_cast<uint8_t>(second ? places + place : place));
    }
    return row;
}

TEST(CentroidTies, ClusteringsMeasuredAgainstThemselvesAreFoundWhole)
{
    const TPoints places = OnPlaces(12, 300);
    struct TCase {
        const char* Name;
        const TPoints& Points;
        TRow Row;
    } cases[] = {
        // the two diagonals share the middle
        {"corners 0 1 1 0", Corners, {0, 1, 1, 0}},
        {"corners 1 0 0 1", Corners, {1, 0, 0, 1}},
        // 12 places, 15 clusters: three places split in two
        {"12 places in 15 clusters", places, SplitPlaces(12, 300, 3)},
        {"12 places in 24 clusters", places, SplitPlaces(12, 300, 12)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Ci(c.Points, c.Row, c.Row), 0);
        const TMistakeReference reference(c.Points, c.Row);
        const TMistakes mistakes = MistakesOf(reference, c.Points, c.Row);
        EXPECT_TRUE(mistakes.Missing.empty());
        EXPECT_TRUE(mistakes.Crowded.empty());
        // renumbered, the same partition
        TRow renumbered = c.Row;
        for (uint8_t& label : renumbered)
            label = static_cast<uint8_t>(200 - label);
        EXPECT_EQ(Ci(c.Points, c.Row, renumbered), 0);
        EXPECT_TRUE(MistakesOf(reference, c.Points, renumbered).Missing.empty());
    }
}

// Where two clusters share a centroid and the run keeps neither, the tie still counts what was
// not found: the run 0 0 1 1 (two sides) against the diagonals 0 1 1 0 maps both sides to one
// diagonal by the lowest number (each side shares one point with each diagonal).
TEST(CentroidTies, UnsettledTiesFallToTheFirstCluster)
{
    const TRow diagonals{0, 1, 1, 0};
    const TRow sides{0, 0, 1, 1};
    EXPECT_EQ(Ci(Corners, diagonals, sides), 1);
    const TMistakes mistakes = MistakesOf(TMistakeReference(Corners, diagonals), Corners, sides);
    ASSERT_EQ(mistakes.Missing.size(), 1u);
    EXPECT_EQ(mistakes.Missing[0].Cluster, 1);
}

TEST(CentroidTies, TheSummaryFindsTheReferenceInEveryEqualRun)
{
    const TPoints points = OnPlaces(12, 300);
    const TRow row = SplitPlaces(12, 300, 3);
    TViewerState state = MakeState(points, std::vector<TRow>(20, row));
    const TSummary summary = Summarise(state, {});
    ASSERT_EQ(summary.Rows.size(), 20u);
    for (const TClusteringFigures& figures : summary.Rows) {
        EXPECT_EQ(figures.Ci, 0);
        EXPECT_TRUE(figures.Mistakes.Missing.empty());
        EXPECT_TRUE(figures.Mistakes.Crowded.empty());
    }
    EXPECT_EQ(summary.SuccessRate, 1.0);
}

// The sample files have no runs whose centroids tie in a way that matters: every run's CI and
// mistakes against the best run are what the first-cluster rule alone gives.
TEST(CentroidTies, TheSampleRunsMeasureAsWithoutTheTieRule)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TREMALUX_SAMPLES)) {
        if (entry.path().extension() != ".bin")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        TViewerState state;
        TRecordingHost host;
        ASSERT_EQ(LoadBinFileFor(state, host, entry.path().string()).Outcome, TLoadOutcome::Loaded);
        const TSummary summary = Summarise(state, {});
        const std::span<const TGraphPoint> points(state.Points.data(), static_cast<std::size_t>(state.NPoints));
        const TMistakeReference reference(points, state.Row(*summary.BestRun));
        for (const TClusteringFigures& figures : summary.Rows) {
            const std::span<const uint8_t> row = state.Row(figures.Run);
            const TClusterStats run = ClusterStatsOf(points, row, TDenseLabels(row));
            const TMistakes plain = MistakesOf(reference, run);
            ASSERT_EQ(figures.Ci, CentroidIndex(reference.Stats, run)) << "run " << figures.Run.Number();
            ASSERT_EQ(figures.Mistakes.Missing.size(), plain.Missing.size()) << "run " << figures.Run.Number();
            ASSERT_EQ(figures.Mistakes.Crowded.size(), plain.Crowded.size()) << "run " << figures.Run.Number();
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
