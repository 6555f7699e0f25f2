#include "binfile.h"
#include "binfixture.h"
#include "kmeans.h"
#include "pointsio.h"
#include "summary.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(KMeans, WrittenFilesRoundTripThroughTheReader)
{
    TTempDir dir;
    const std::vector<TPointF> points{{12.9, -3.7}, {599.5, 0.25}, {300, 300}};
    const std::vector<std::vector<uint8_t>> rows{{0, 1, 2}, {2, 2, 0}};
    const std::string path = (dir.Path() / "round.bin").string();
    ASSERT_EQ(WriteBinFile(path, points, rows), "");
    TViewerState state;
    TRecordingHost host;
    ASSERT_FALSE(LoadBinFile(state, host, path));
    EXPECT_EQ(state.NPoints, 3);
    EXPECT_EQ(state.NClusterings, 2);
    EXPECT_EQ(state.Points[0].x, 12);
    EXPECT_EQ(state.Points[0].y, -3);
    EXPECT_EQ(state.Points[1].x, 599);
    EXPECT_EQ(std::vector<uint8_t>(state.Row(1).begin(), state.Row(1).end()), rows[1]);
}

// The generating partition of MakeBlobs is point j in blob j mod k.
double ShareFindingTheBlobs(TInit init, int runs)
{
    const int k = 20;
    const std::vector<TPointF> points = MakeBlobs(k, 3000, 7, 600, 8);
    std::vector<uint8_t> truth(points.size()), canonical;
    for (std::size_t j = 0; j < truth.size(); ++j)
        truth[j] = static_cast<uint8_t>(j % k);
    int found = 0;
    for (int r = 0; r < runs; ++r) {
        CanonicalRow(RunKMeans(points, k, init, RunSeed(7, static_cast<uint64_t>(r))).Labels, canonical);
        found += canonical == truth ? 1 : 0;
    }
    return static_cast<double>(found) / runs;
}

TEST(KMeans, KMeansPlusPlusFindsSeparatedBlobsWhereRandomStartsOftenFail)
{
    const double plusPlus = ShareFindingTheBlobs(TInit::KMeansPlusPlus, 100);
    const double random = ShareFindingTheBlobs(TInit::Random, 100);
    std::printf("generating partition found: kmeans++ %.0f%%, random %.0f%%\n", plusPlus * 100, random * 100);
    EXPECT_GT(plusPlus, 0.5);
    EXPECT_LT(random, 0.9);
    EXPECT_GT(plusPlus, random);
}

TEST(KMeans, SameSeedSameRunAndLabelsRenumberedFromZero)
{
    const std::vector<TPointF> points = MakeBlobs(4, 200, 3);
    for (const TInit init : {TInit::Random, TInit::KMeansPlusPlus, TInit::Partition}) {
        const TKMeansRun a = RunKMeans(points, 4, init, 99);
        EXPECT_EQ(a.Labels, RunKMeans(points, 4, init, 99).Labels);
        EXPECT_EQ(a.Labels[0], 0);
        std::vector<uint8_t> canonical;
        CanonicalRow(a.Labels, canonical);
        EXPECT_EQ(canonical, a.Labels);
        EXPECT_DOUBLE_EQ(a.Sse, Sse(points, a.Labels));
    }
}

TEST(KMeans, ClustersThatEndEmptyTakeTheFarthestPoint)
{
    // Five points at one place: every start puts several centres there, and all but one end empty.
    const std::vector<TPointF> points{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {90, 90}};
    for (uint64_t seed = 0; seed < 20; ++seed) {
        const TKMeansRun run = RunKMeans(points, 3, TInit::Random, seed);
        EXPECT_EQ(*std::max_element(run.Labels.begin(), run.Labels.end()), 2) << "seed " << seed;
    }
}

struct TParseCase {
    const char* Name;
    const char* Text;
    bool Ok;
    std::size_t Count;
    const char* Error;
};

void PrintTo(const TParseCase& row, std::ostream* out)
{
    *out << row.Name;
}

class ParsePointsCases : public ::testing::TestWithParam<TParseCase> {};

TEST_P(ParsePointsCases, ReadsPointsOrNamesTheBadLine)
{
    const TParseCase& c = GetParam();
    std::istringstream in(c.Text);
    std::vector<TPointF> points;
    std::string error;
    EXPECT_EQ(ParsePoints(in, points, error), c.Ok);
    if (c.Ok)
        EXPECT_EQ(points.size(), c.Count);
    else
        EXPECT_EQ(error, c.Error);
}

INSTANTIATE_TEST_SUITE_P(
    KMeans, ParsePointsCases,
    ::testing::Values(TParseCase{"Separators", "1,2\n3;4\n5\t6\n7 8\n -9.5e1 ,  +10 \r\n", true, 5, ""},
                      TParseCase{"HeaderAndComments", "x,y\n# a comment\n\n1,2\n  # indented\n3,4\n", true, 2, ""},
                      TParseCase{"OneNumber", "1,2\n3\n", false, 0, "line 2: expected two numbers, x and y"},
                      TParseCase{"TrailingText", "1,2\n3,4,5\n", false, 0, "line 2: unexpected text after x and y"},
                      TParseCase{"SecondHeader", "x,y\n1,2\nx,y\n", false, 0, "line 3: expected two numbers, x and y"},
                      TParseCase{"NotFinite", "1,2\ninf,3\n", false, 0, "line 2: coordinates must be finite numbers"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(KMeans, FitUsesOneScaleAndFlipsY)
{
    const std::vector<TPointF> fitted = FitToField({{0, 0}, {10, 5}, {5, 10}}, 20);
    // span 10 -> 560 pixels; y upwards becomes y downwards
    EXPECT_DOUBLE_EQ(fitted[0].x, 20);
    EXPECT_DOUBLE_EQ(fitted[0].y, 580);
    EXPECT_DOUBLE_EQ(fitted[1].x, 580);
    EXPECT_DOUBLE_EQ(fitted[1].y, 300);
    EXPECT_DOUBLE_EQ(fitted[2].y, 20);
}

} // namespace
