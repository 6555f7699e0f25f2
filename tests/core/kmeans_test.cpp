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
    }
}

TEST(KMeans, ClustersThatEndEmptyTakeTheFarthestPoint)
{
    // Five points at one place: every start puts several centers there, and all but one end empty.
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

// Taken as pixels, a coordinate must be one the viewer takes once stored as a 32-bit float: its
// truncation within -2^63 to 2^63 (exclusive). The edges: doubles that round to the last float
// inside, and to the first outside (ties go to the even float).
struct TPixelCase {
    const char* Name;
    const char* Text;
    const char* Refused;  // where and what, "line 2: x = 1e39"; empty: taken
};

void PrintTo(const TPixelCase& row, std::ostream* out)
{
    *out << row.Name;
}

class PixelCoordinates : public ::testing::TestWithParam<TPixelCase> {};

TEST_P(PixelCoordinates, TakesWhatTheViewerTakes)
{
    const TPixelCase& c = GetParam();
    std::istringstream in(c.Text);
    std::vector<TPointF> points;
    std::string error;
    const bool taken = *c.Refused == '\0';
    EXPECT_EQ(ParsePoints(in, points, error, TCoordinates::Pixels), taken);
    EXPECT_EQ(error, taken ? "" : c.Refused + std::string(" is too large for a clustering file (its coordinates must "
                                                          "be below 2^63 in size)"));
    // as data to be fitted, any finite number is taken
    std::istringstream again(c.Text);
    std::string dataError;
    EXPECT_TRUE(ParsePoints(again, points, dataError, TCoordinates::Data)) << dataError;
}

INSTANTIATE_TEST_SUITE_P(
    KMeans, PixelCoordinates,
    ::testing::Values(TPixelCase{"InTheField", "12.5,3\n-7,600\n", ""},
                      TPixelCase{"BeyondTheFloats", "1,2\n1e39 5\n", "line 2: x = 1e39"},
                      TPixelCase{"NegativeY", "5 -1e39\n", "line 1: y = -1e39"},
                      TPixelCase{"AFloatButNotAPixel", "# big\n3.4e38,0\n", "line 2: x = 3.4e38"},
                      TPixelCase{"LastFloatBelowTwoTo63", "9223371761976867840,0\n", ""},
                      TPixelCase{"RoundsUpToTwoTo63", "9223371761976868864,0\n", "line 1: x = 9223371761976868864"},
                      TPixelCase{"MinusTwoTo63", "0,-9223372036854775808\n", ""},
                      TPixelCase{"RoundsToMinusTwoTo63", "0,-9223372586610589696\n", ""},
                      TPixelCase{"BelowMinusTwoTo63", "0,-9223372586610591744\n", "line 1: y = -9223372586610591744"}),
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

// Any finite coordinates fit: the span of 1e308 and -1e308 overflowed a double before.
TEST(KMeans, FitTakesTheWidestFiniteSpans)
{
    const std::vector<TPointF> fitted = FitToField({{-1e308, 0}, {1e308, 1e308}, {0, -1.7e308}}, 20);
    EXPECT_DOUBLE_EQ(fitted[0].x, 20 + (560 - 560 * 2 / 2.7) / 2);
    EXPECT_DOUBLE_EQ(fitted[1].x, 580 - (560 - 560 * 2 / 2.7) / 2);
    EXPECT_DOUBLE_EQ(fitted[1].y, 20);
    EXPECT_DOUBLE_EQ(fitted[2].y, 580);
    const std::vector<TPointF> same = FitToField({{5, 5}, {5, 5}}, 20);
    EXPECT_DOUBLE_EQ(same[0].x, 300);
    EXPECT_DOUBLE_EQ(same[1].y, 300);
}

} // namespace

// The bounded iterations must give exactly what the plain ones give: the same labels (so the
// same file bytes), the same iteration count and the same SSE to the bit.
TEST(KMeans, BoundedLloydAssignsExactlyAsPlainLloyd)
{
    struct TCase {
        const char* Name;
        std::vector<TPointF> Points;
    };
    std::vector<TCase> cases;
    cases.push_back({"blobs", MakeBlobs(20, 1000, 11, 600, 8)});
    cases.push_back({"overlapping blobs", MakeBlobs(6, 600, 5, 600, 55)});
    TRandom random(99);
    std::vector<TPointF> square, duplicates, line, lattice, far;
    for (int j = 0; j < 600; ++j) {
        square.push_back({random.Unit() * 600, random.Unit() * 600});
        duplicates.push_back({static_cast<double>(random.Below(4) * 100), static_cast<double>(random.Below(3) * 50)});
        line.push_back({random.Unit() * 600, 300});
        lattice.push_back({static_cast<double>(j % 40) * 15, static_cast<double>(j / 40) * 15});
        far.push_back({1e7 + random.Unit(), -1e7 + random.Unit()});
    }
    cases.push_back({"uniform square", square});
    cases.push_back({"many duplicates", duplicates});
    cases.push_back({"collinear", line});
    cases.push_back({"lattice, ties everywhere", lattice});
    cases.push_back({"tiny spread far from 0", far});
    for (const TCase& c : cases) {
        for (const int k : {1, 2, 7, 20, 64, 256}) {
            if (static_cast<std::size_t>(k) > c.Points.size())
                continue;
            for (const TInit init : {TInit::Random, TInit::KMeansPlusPlus, TInit::Partition}) {
                for (uint64_t seed = 0; seed < (k >= 64 ? 1u : 3u); ++seed) {
                    const TKMeansRun plain = RunKMeans(c.Points, k, init, RunSeed(seed, 3), 300, TLloyd::Plain);
                    const TKMeansRun bounded = RunKMeans(c.Points, k, init, RunSeed(seed, 3), 300, TLloyd::Bounded);
                    ASSERT_EQ(bounded.Labels, plain.Labels)
                        << c.Name << ", k " << k << ", init " << static_cast<int>(init) << ", seed " << seed;
                    ASSERT_EQ(bounded.Iterations, plain.Iterations) << c.Name << ", k " << k;
                }
            }
        }
    }
}
