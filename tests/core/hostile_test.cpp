// Files a user may pick by hand or another program may have written badly. Each row says what
// must come of it; whatever loads is then drawn with every mark on.

#include "binfile.h"
#include "binfixture.h"
#include "renderer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace {

// Quiet NaN and infinity are written into a point's coordinates by the rows below, and every row
// that uses them expects the load to be refused.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// Make builds the file's contents and Loads says whether LoadBinFile must accept it. NPoints and
// NCenters are checked only for rows that load, so refused rows give them as 0.
struct THostileCase {
    const char* Name;
    TBinFixture (*Make)();
    bool Loads;
    int16_t NPoints;   // when it loads
    int16_t NCenters;  // of the first clustering, when it loads
};

// Table rows print as their names, not as raw bytes.
void PrintTo(const THostileCase& row, std::ostream* out)
{
    *out << row.Name;
}

// GridFixture(4, 2, 2) is changed only in the third point, so a row built here differs in that one
// coordinate pair from a file that loads with 4 points and 2 centers.
TBinFixture WithPoint(float x, float y)
{
    TBinFixture f = GridFixture(4, 2, 2);
    f.Points[2] = {x, y};
    return f;
}

// Point c lies in cluster c, so the first row uses all 256 cluster numbers and the second row uses
// them in reverse. The row for this file expects 256 points and 256 centers.
TBinFixture EveryClusterNumber()
{
    TBinFixture f;
    std::vector<uint8_t> row;
    for (int c = 0; c < 256; ++c) {
        f.Points.emplace_back(static_cast<float>(c * 2 % 600), static_cast<float>(c * 7 % 600));
        row.push_back(static_cast<uint8_t>(c));
    }
    f.Rows = {row, std::vector<uint8_t>(row.rbegin(), row.rend())};
    return f;
}

// The first row uses only 0, 9 and 200, with gaps between them, and its row in the table expects
// 201 centers, one more than the highest number. The second row puts every point in cluster 255.
TBinFixture Gaps()
{
    TBinFixture f = GridFixture(8, 2, 1);
    f.Rows = {{0, 200, 0, 200, 9, 9, 9, 0}, {255, 255, 255, 255, 255, 255, 255, 255}};
    return f;
}

// The corners of the int16 range sit beside an inner point. The first row puts all six points in
// cluster 0, which matches the single center expected.
TBinFixture Extremes()
{
    TBinFixture f;
    f.Points = {{-32768, -32768}, {32767, 32767}, {-32768, 32767}, {32767, -32768}, {300, 300}, {-32768, 0}};
    f.Rows = {{0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, {0, 1, 2, 3, 4, 5}};
    return f;
}

class HostileFiles : public ::testing::TestWithParam<THostileCase> {};

// The file is written, loaded once and then drawn. The checks cover more than the outcome: no file
// may stay open afterwards, and the host must log exactly one "close", whether the load succeeds
// or fails.
TEST_P(HostileFiles, LoadOrFailAsStatedThenDraw)
{
    const THostileCase& c = GetParam();
    TTempDir dir;
    const int filesBefore = OpenFileCount();
    const std::string path = dir.Write("hostile.bin", c.Make().Bytes());
    TViewerState state;
    TRecordingHost host;
    host.KeepPositions = false;

    // LoadBinFile returns false when it succeeds, so its result is compared with the opposite of
    // Loads.
    EXPECT_EQ(LoadBinFile(state, host, path), !c.Loads);
    EXPECT_EQ(OpenFileCount(), filesBefore);
    EXPECT_EQ(std::count(host.Log.begin(), host.Log.end(), "close"), 1);
    if (!c.Loads) {
        EXPECT_FALSE(state.Loaded());
        // A refused file must end the host log with the can't-read message followed by "clear", in
        // that order.
        EXPECT_EQ((std::vector<std::string>(host.Log.end() - 2, host.Log.end())),
                  (std::vector<std::string>{"message " + std::string(CanNotReadMessage), "clear"}));
        return;
    }
    ASSERT_TRUE(state.Loaded());
    EXPECT_EQ(state.NPoints, c.NPoints);
    TCanvas canvas;
    std::string caption;
    // ShowClustering returns false for each clustering it draws. Drawing clustering 0 is what sets
    // NCenters, so that value is checked only after this call.
    EXPECT_FALSE(ShowClustering(state, canvas, 0, {}, caption));
    EXPECT_EQ(state.NCenters, c.NCenters);
    for (int32_t m = 1; m < state.NClusterings; ++m)
        EXPECT_FALSE(ShowClustering(state, canvas, m, {}, caption));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileFiles,
    ::testing::Values(THostileCase{"NaNx", [] { return WithPoint(NaN, 5); }, false, 0, 0},
                      THostileCase{"NaNy", [] { return WithPoint(5, NaN); }, false, 0, 0},
                      THostileCase{"PlusInfinity", [] { return WithPoint(Infinity, 5); }, false, 0, 0},
                      THostileCase{"MinusInfinity", [] { return WithPoint(5, -Infinity); }, false, 0, 0},
                      THostileCase{"Huge", [] { return WithPoint(1e30f, 5); }, false, 0, 0},
                      THostileCase{"MinusZero", [] { return WithPoint(-0.0f, -0.0f); }, true, 4, 2},
                      THostileCase{"Denormal",
                                   [] {
                                       return WithPoint(std::numeric_limits<float>::denorm_min(),
                                                        -std::numeric_limits<float>::denorm_min());
                                   },
                                   true, 4, 2},
                      THostileCase{"EveryClusterNumber", EveryClusterNumber, true, 256, 256},
                      THostileCase{"Gaps", Gaps, true, 8, 201}, THostileCase{"Extremes", Extremes, true, 6, 1},
                      THostileCase{"WrappedCoordinates", [] { return WithPoint(98304.5f, -65536.9f); }, true, 4, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// One path is loaded three times while its contents change, and each load must reflect the file as
// it is at that moment, not what an earlier load saw.
TEST(Hostile, FileThatGrowsOrShrinksBetweenTwoLoads)
{
    TTempDir dir;
    TBinFixture fixture = GridFixture(5, 2, 2);
    const std::string path = dir.Write("changing.bin", fixture.Bytes());
    TViewerState state;
    TRecordingHost host;
    ASSERT_FALSE(LoadBinFile(state, host, path));
    EXPECT_EQ(state.NClusterings, 2);

    // A third row is added, so the second load must find 3 clusterings and that row's labels.
    fixture.Rows.push_back({1, 1, 1, 1, 1});
    dir.Write("changing.bin", fixture.Bytes());
    ASSERT_FALSE(LoadBinFile(state, host, path));
    EXPECT_EQ(state.NClusterings, 3);
    EXPECT_EQ(state.Row(2)[4], 1);

    const std::vector<uint8_t> bytes = fixture.Bytes();
    // After three bytes are cut from the end, the load fails (it returns true). The state that
    // loaded before is not kept: nothing is Loaded, and the log ends with "clear".
    std::filesystem::resize_file(path, bytes.size() - 3);
    EXPECT_TRUE(LoadBinFile(state, host, path));
    EXPECT_FALSE(state.Loaded());
    EXPECT_EQ(host.Log.back(), "clear");
}

}  // namespace
