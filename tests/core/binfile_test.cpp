/*
 * Tests the loader for the binary file: a 16-bit point count N, N pairs of float coordinates, a
 * 32-bit clustering count M, then M rows of N bytes, with any trailing bytes ignored. Each load
 * runs through LoadBinFile or LoadBinFileFor with a TRecordingHost. The host logs its
 * progress-window and message calls, and the test compares that log entry by entry with the
 * sequence the loader must produce. After every fixture test the fixture checks that no file
 * descriptor was left open. The cases cover the count limits, coordinate conversion, truncated
 * files, paths that are not regular files and a load that runs out of memory.
 */
#include "binfile.h"
#include "binfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Log = std::vector<std::string>;

// Two distinct message constants are used. CanNot is expected for unreadable files, bad point
// counts and bad coordinates, and Cannot for a rejected clustering count. Each must appear in the
// host log behind a "message " prefix.
const std::string CanNot = "message " + std::string(CanNotReadMessage);
const std::string Cannot = "message " + std::string(CannotReadMessage);

struct TLoadSeen {
    bool Failed;
    Log Calls;
};

// Uses a fresh recording host, so the returned log holds only this load's entries; LoadBinFile
// returns true when the load fails.
TLoadSeen Load(TViewerState& state, const std::string& path)
{
    TRecordingHost host;
    const bool failed = LoadBinFile(state, host, path);
    return {failed, host.Log};
}

// Builds the log of a load that fails as unreadable: the progress window opens with its caption
// (two spaces before the path), then any entries given in middle, then the window closes before
// the message is shown and the state is cleared last.
Log UnreadableLog(const std::string& path, std::initializer_list<std::string> middle = {})
{
    Log log{"create", "caption Opening  " + path};
    log.insert(log.end(), middle);
    log.insert(log.end(), {"close", CanNot, "clear"});
    return log;
}

class BinFileTest : public ::testing::Test {
protected:
    TTempDir Dir;
    TViewerState State;
    // Counted when the fixture is built, after Dir and State, so TearDown notices any descriptor
    // the loader opened and did not close.
    int FilesBefore = OpenFileCount();

    void TearDown() override { EXPECT_EQ(OpenFileCount(), FilesBefore) << "a file was left open"; }
};

TEST_F(BinFileTest, LoadsPointsAndRowsAndReportsEveryRow)
{
    TBinFixture fixture;
    fixture.Points = {{1, 2}, {3, 4}, {599, 0}};
    // Each row holds one byte per point, so two rows of three bytes fit three points.
    fixture.Rows = {{0, 1, 2}, {2, 2, 0}};
    const std::string path = Dir.Write("ok.bin", fixture.Bytes());

    const auto [failed, log] = Load(State, path);

    EXPECT_FALSE(failed);
    // The progress maximum is the clustering count, and each row reports its zero-based position
    // before the window closes.
    EXPECT_EQ(log, (Log{"create", "caption Opening  " + path, "max 2", "pos 0", "pos 1", "close"}));
    ASSERT_TRUE(State.Loaded());
    EXPECT_EQ(State.NPoints, 3);
    EXPECT_EQ(State.NClusterings, 2);
    EXPECT_EQ(State.Points[2].x, 599);
    EXPECT_EQ(State.Points[1].y, 4);
    EXPECT_EQ(std::vector<uint8_t>(State.Row(1).begin(), State.Row(1).end()), (std::vector<uint8_t>{2, 2, 0}));
}

TEST_F(BinFileTest, TenClusteringsReportPositionsZeroToNine)
{
    const std::string path = Dir.Write("ten.bin", GridFixture(5, 10, 3).Bytes());
    const auto [failed, log] = Load(State, path);
    ASSERT_FALSE(failed);
    Log expected{"create", "caption Opening  " + path, "max 10"};
    for (int m = 0; m < 10; ++m)
        expected.push_back("pos " + std::to_string(m));
    expected.push_back("close");
    EXPECT_EQ(log, expected);
}

// When set, RawN and RawM overwrite the counts in the header while RealN points and RealM rows are
// still written, so a header can claim something other than what the file holds. NPointsAfter and
// NClusteringsAfter are the counts read as signed values, and the state keeps them even when the
// load fails.
struct TCountCase {
    const char* Name;
    std::optional<uint16_t> RawN;
    int RealN;
    std::optional<uint32_t> RawM;
    int RealM;
    bool Failed;
    const char* Message;  // empty when loaded
    bool Cleared;
    int16_t NPointsAfter;
    int32_t NClusteringsAfter;
};

// Table rows print as their names, not as raw bytes.
void PrintTo(const TCountCase& row, std::ostream* out)
{
    *out << row.Name;
}

class CountLimits : public ::testing::TestWithParam<TCountCase> {};

TEST_P(CountLimits, AcceptOrRejectAsTheLimitsSay)
{
    const TCountCase& c = GetParam();
    TTempDir dir;
    TBinFixture fixture = GridFixture(c.RealN, c.RealM, 4);
    fixture.RawN = c.RawN;
    fixture.RawM = c.RawM;
    const std::string path = dir.Write("limits.bin", fixture.Bytes());
    TViewerState state;
    TRecordingHost host;
    // With KeepPositions off, the checks below only look for the message and at the last entries
    // of the log.
    host.KeepPositions = false;

    EXPECT_EQ(LoadBinFile(state, host, path), c.Failed);

    EXPECT_EQ(state.Loaded(), !c.Failed);
    EXPECT_EQ(state.NPoints, c.NPointsAfter);
    EXPECT_EQ(state.NClusterings, c.NClusteringsAfter);
    // An empty Message means no message entry may appear; otherwise that exact text must be
    // somewhere in the log.
    const std::string message = c.Message[0] ? "message " + std::string(c.Message) : "";
    const bool shown = std::find(host.Log.begin(), host.Log.end(), message) != host.Log.end();
    EXPECT_EQ(shown, c.Message[0] != 0);
    // Only some failures end with "clear": bad point counts do, a rejected clustering count does
    // not.
    EXPECT_EQ(host.Log.back() == "clear", c.Cleared);
    if (c.Failed) {
        // the progress window is gone before the message shows
        EXPECT_EQ(host.Log[host.Log.size() - (c.Cleared ? 3 : 2)], "close");
    }
}

// N is read as a signed 16-bit value, so 0xFFFF gives -1 and 0x8000 gives -32768, and both fail
// like 4001. M is read as signed 32-bit, so 0xFFFFFFFF gives -1. The largest counts accepted are
// 4000 points and 40000 clusterings.
INSTANTIATE_TEST_SUITE_P(
    BinFile, CountLimits,
    ::testing::Values(
        TCountCase{"NoPoints", {}, 0, {}, 3, false, "", false, 0, 3},
        TCountCase{"NoClusterings", {}, 4, {}, 0, false, "", false, 4, 0},
        TCountCase{"ThreeThousandPoints", {}, 3000, {}, 2, false, "", false, 3000, 2},
        TCountCase{"FourThousandPoints", {}, 4000, {}, 2, false, "", false, 4000, 2},
        TCountCase{"FourThousandOnePoints", 4001, 4001, {}, 1, true, CanNotReadMessage.data(), true, 4001, 0},
        TCountCase{"MinusOnePoints", 0xFFFF, 0, {}, 0, true, CanNotReadMessage.data(), true, -1, 0},
        TCountCase{"SignBitPoints", 0x8000, 0, {}, 0, true, CanNotReadMessage.data(), true, -32768, 0},
        TCountCase{"FortyThousandClusterings", {}, 2, {}, 40000, false, "", false, 2, 40000},
        TCountCase{"FortyThousandOneClusterings", {}, 2, 40001, 0, true, CannotReadMessage.data(), false, 2, 40001},
        TCountCase{"AllOnesClusterings", {}, 2, 0xFFFFFFFF, 0, true, CannotReadMessage.data(), false, 2, -1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BinFileTest, RejectedClusteringCountKeepsTheNewPointsAndDoesNotClear)
{
    TBinFixture fixture;
    fixture.Points = {{5, 6}, {7, 8}};
    fixture.RawM = 40001;
    const std::string path = Dir.Write("m.bin", fixture.Bytes());
    // The clustering count is rejected after the points are stored. The new points stay, the
    // message is the Cannot one and no clear follows.
    const auto [failed, log] = Load(State, path);
    EXPECT_TRUE(failed);
    EXPECT_EQ(log, (Log{"create", "caption Opening  " + path, "close", Cannot}));
    EXPECT_EQ(State.Points[1].x, 7);
}

struct TCoordinateCase {
    const char* Name;
    float Value;
    bool Converts;
    int16_t Pixel;
};

// Table rows print as their names, not as raw bytes.
void PrintTo(const TCoordinateCase& row, std::ostream* out)
{
    *out << row.Name;
}

class Coordinates : public ::testing::TestWithParam<TCoordinateCase> {};

TEST_P(Coordinates, TruncateTowardZeroAndKeepTheLow16Bits)
{
    const TCoordinateCase& c = GetParam();
    // Starts at a value no case expects, so a conversion that reports success without writing the
    // pixel is caught.
    int16_t pixel = 1234;
    EXPECT_EQ(CoordinateToPixel(c.Value, pixel), c.Converts);
    if (c.Converts) {
        EXPECT_EQ(pixel, c.Pixel);
    }
}

// Worked values: 70000 truncates to 70000, whose low 16 bits are 70000 - 65536 = 4464, and 32768
// wraps to -32768. LargestInt64 and SmallestInt64 fit a 64-bit integer and are multiples of 65536,
// so they give 0. TwoToThe63 rounds as a float to 2^63, one past the 64-bit range, so it does not
// convert.
INSTANTIATE_TEST_SUITE_P(
    BinFile, Coordinates,
    ::testing::Values(TCoordinateCase{"Positive", 12.9f, true, 12}, TCoordinateCase{"Negative", -3.7f, true, -3},
                      TCoordinateCase{"Wraps", 70000.0f, true, 4464}, TCoordinateCase{"MinusZero", -0.0f, true, 0},
                      TCoordinateCase{"Denormal", std::numeric_limits<float>::denorm_min(), true, 0},
                      TCoordinateCase{"Low16", 32768.0f, true, -32768},
                      TCoordinateCase{"LargestInt64", 9.2233715e18f, true, 0},
                      TCoordinateCase{"SmallestInt64", -9.223372e18f, true, 0},
                      TCoordinateCase{"TwoToThe63", 9.223372e18f, false, 0}, TCoordinateCase{"Huge", 1e30f, false, 0},
                      TCoordinateCase{"NaN", std::numeric_limits<float>::quiet_NaN(), false, 0},
                      TCoordinateCase{"PlusInfinity", std::numeric_limits<float>::infinity(), false, 0},
                      TCoordinateCase{"MinusInfinity", -std::numeric_limits<float>::infinity(), false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BinFileTest, CoordinatesAreConvertedOnLoad)
{
    TBinFixture fixture;
    // -70000 truncates and wraps to -70000 + 65536 = -4464.
    fixture.Points = {{12.9f, -3.7f}, {70000.0f, -70000.0f}};
    fixture.Rows = {{0, 0}};
    ASSERT_FALSE(Load(State, Dir.Write("c.bin", fixture.Bytes())).Failed);
    EXPECT_EQ(State.Points[0].x, 12);
    EXPECT_EQ(State.Points[0].y, -3);
    EXPECT_EQ(State.Points[1].x, 4464);
    EXPECT_EQ(State.Points[1].y, -4464);
}

TEST_F(BinFileTest, UnconvertibleCoordinateFailsTheLoad)
{
    TBinFixture fixture;
    // The NaN is the second point's y. It fails the load before M is read, so no progress maximum
    // is logged.
    fixture.Points = {{1, 1}, {2, std::numeric_limits<float>::quiet_NaN()}};
    fixture.Rows = {{0, 0}};
    const std::string path = Dir.Write("nan.bin", fixture.Bytes());
    const auto [failed, log] = Load(State, path);
    EXPECT_TRUE(failed);
    EXPECT_EQ(log, UnreadableLog(path));
    EXPECT_FALSE(State.Loaded());
}

TEST_F(BinFileTest, TrailingBytesAreIgnored)
{
    TBinFixture fixture = GridFixture(3, 2, 2);
    fixture.Trailer = {1, 2, 3, 4, 5};
    EXPECT_FALSE(Load(State, Dir.Write("t.bin", fixture.Bytes())).Failed);
    EXPECT_EQ(State.NClusterings, 2);
}

TEST_F(BinFileTest, FileEndingEarlyAnywhereFailsWithNoRowsKept)
{
    const std::vector<uint8_t> bytes = GridFixture(3, 4, 2).Bytes();
    // Every proper prefix of a valid file, from empty to one byte short, must fail the same way;
    // each pass rewrites the same file name.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::string path = Dir.Write("short.bin", {bytes.begin(), bytes.begin() + static_cast<long>(size)});
        TViewerState state;
        TRecordingHost host;
        host.KeepPositions = false;
        EXPECT_TRUE(LoadBinFile(state, host, path)) << "size " << size;
        EXPECT_FALSE(state.Loaded()) << "size " << size;
        // An ASSERT rather than an EXPECT, so the three-entry tail taken below always exists.
        ASSERT_GE(host.Log.size(), 3u);
        EXPECT_EQ((Log(host.Log.end() - 3, host.Log.end())), (Log{"close", CanNot, "clear"})) << "size " << size;
    }
}

TEST_F(BinFileTest, PathsThatAreNotRegularFilesFailWithoutBlocking)
{
    const std::string fifo = (Dir.Path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dangling = (Dir.Path() / "dangling").string();
    ASSERT_EQ(::symlink((Dir.Path() / "nowhere").c_str(), dangling.c_str()), 0);
    // A fifo would block a plain open for reading until a writer appeared. /dev/zero would read as
    // N = 0 and M = 0 and load successfully. So both must fail quickly like the empty path, the
    // directory, the dangling symlink and the missing file.
    for (const std::string& path : {std::string(), Dir.Path().string(), fifo, std::string("/dev/zero"), dangling,
                                    (Dir.Path() / "missing.bin").string()}) {
        const auto [failed, log] = Load(State, path);
        EXPECT_TRUE(failed) << path;
        EXPECT_EQ(log, UnreadableLog(path)) << path;
    }
}

TEST_F(BinFileTest, FailedOpenKeepsPreviousCountsButLeavesStateEmpty)
{
    ASSERT_FALSE(Load(State, Dir.Write("a.bin", GridFixture(7, 3, 2).Bytes())).Failed);
    ASSERT_TRUE(State.Loaded());
    // A failed open leaves the state not loaded, yet NPoints and NClusterings keep the values of
    // the last good load.
    EXPECT_TRUE(Load(State, (Dir.Path() / "missing.bin").string()).Failed);
    EXPECT_FALSE(State.Loaded());
    EXPECT_EQ(State.NPoints, 7);
    EXPECT_EQ(State.NClusterings, 3);
}

TEST_F(BinFileTest, LargestAcceptedFileLoadsAndReleases)
{
    // The largest file the limits accept. Its last row is compared byte for byte, and releasing
    // the clusterings leaves the state not loaded.
    const TBinFixture fixture = GridFixture(MaxPoints, static_cast<int>(MaxClusterings), 20);
    const std::string path = Dir.Write("largest.bin", fixture.Bytes());
    TRecordingHost host;
    host.KeepPositions = false;
    ASSERT_FALSE(LoadBinFile(State, host, path));
    EXPECT_EQ(State.NPoints, MaxPoints);
    EXPECT_EQ(State.NClusterings, static_cast<int32_t>(MaxClusterings));
    const auto last = State.Row(static_cast<int32_t>(MaxClusterings) - 1);
    EXPECT_TRUE(std::equal(last.begin(), last.end(), fixture.Rows.back().begin()));
    State.ReleaseClusterings();
    EXPECT_FALSE(State.Loaded());
}

// Memory that cannot be had fails like an unreadable file, before any row is reported.
TEST_F(BinFileTest, MemoryThatCannotBeHadFailsTheLoad)
{
#ifdef TREMALUX_SANITIZE
    GTEST_SKIP() << "address space limits do not mix with the sanitizers";
#endif
    if (std::getenv("TREMALUX_UNDER_VALGRIND"))
        GTEST_SKIP() << "address space limits do not mix with valgrind";
    TBinFixture fixture;
    // MaxPoints points and a header claiming MaxClusterings, with no rows written. The loader must
    // fail on memory after logging the maximum of 40000 and before any position.
    fixture.Points.assign(MaxPoints, {1.0f, 1.0f});
    fixture.RawM = MaxClusterings;
    const std::string path = Dir.Write("big.bin", fixture.Bytes());
    // The address-space limit is set only in a forked child, so the test process keeps its own
    // limits; the child reports through its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Leave room for what the process has now, not for 160 MB of rows.
        long pages = 0;
        // The first field of /proc/self/statm is the process's total size in pages; if it cannot
        // be read, pages stays 0 and the limit is only the headroom.
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // Pages times the page size gives bytes; 64u << 20 adds 67,108,864 bytes, far short of
        // 4000 x 40000 = 160,000,000.
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (64u << 20);
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_AS, &rl);
        TViewerState state;
        TRecordingHost host;
        const bool failed = LoadBinFile(state, host, path);
        // _exit below ends the child without running the exit handlers it copied from the test
        // process; status 0 means every check held.
        const Log expected = UnreadableLog(path, {"max 40000"});
        ::_exit(failed && !state.Loaded() && host.Log == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// Grid of 3 points and 4 rows: N at 0, points at 2..25, M at 26..29, rows of 3 bytes from 30.
std::vector<uint8_t> Cut(std::size_t size)
{
    // Worked cuts: Cut(9) ends in point 1 (bytes 2..9), Cut(20) in point 3 (bytes 18..25) and
    // Cut(40) in row 4 (bytes 39..41).
    std::vector<uint8_t> bytes = GridFixture(3, 4, 2).Bytes();
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> WithPoint(std::size_t point, float x)
{
    TBinFixture fixture = GridFixture(3, 1, 2);
    // Sets the y of a zero-based point. Reasons number points from 1, so WithPoint(1, ...) is
    // reported as point 2.
    fixture.Points[point].second = x;
    return fixture.Bytes();
}

std::vector<uint8_t> WithRawN(uint16_t n)
{
    TBinFixture fixture = GridFixture(3, 1, 2);
    // Only the header changes and three points are still written, so the count check fails before
    // the file's length matters.
    fixture.RawN = n;
    return fixture.Bytes();
}

}  // namespace

// LoadBinFileFor returns an outcome and a reason. The reason gives the byte offset where the data
// ran out and counts points and clusterings from 1; a clustering count over the limit gets its own
// outcome, TooManyClusterings.
TEST_F(BinFileTest, FailedLoadTellsWhyAndWhere)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        TLoadOutcome Outcome;
        std::string Reason;
    };
    const TCase cases[] = {
        {"empty", Cut(0), TLoadOutcome::Unreadable, "ends at byte 0, inside the point count N"},
        {"inside N", Cut(1), TLoadOutcome::Unreadable, "ends at byte 1, inside the point count N"},
        {"inside point 1", Cut(9), TLoadOutcome::Unreadable, "ends at byte 9, inside point 1"},
        {"inside point 3", Cut(20), TLoadOutcome::Unreadable, "ends at byte 20, inside point 3"},
        {"inside M", Cut(28), TLoadOutcome::Unreadable, "ends at byte 28, inside the clustering count M"},
        {"no rows", Cut(30), TLoadOutcome::Unreadable, "ends at byte 30, inside the row of clustering 1"},
        {"inside row 4", Cut(40), TLoadOutcome::Unreadable, "ends at byte 40, inside the row of clustering 4"},
        {"N above", WithRawN(4001), TLoadOutcome::Unreadable, "N = 4001 is above 4000"},
        {"N negative", WithRawN(0xFFFF), TLoadOutcome::Unreadable, "N = -1 is negative"},
        {"NaN", WithPoint(1, std::numeric_limits<float>::quiet_NaN()), TLoadOutcome::Unreadable,
         "point 2 has a coordinate that is not a number"},
        {"infinite", WithPoint(2, -std::numeric_limits<float>::infinity()), TLoadOutcome::Unreadable,
         "point 3 has a coordinate that is infinite"},
        {"huge", WithPoint(0, 1e30f), TLoadOutcome::Unreadable, "point 1 has a coordinate beyond a 64-bit integer"},
        {"M above", TooManyClusteringsFixture().Bytes(), TLoadOutcome::TooManyClusterings, "M = 40001 is above 40000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TViewerState state;
        TRecordingHost host;
        const TLoadResult result = LoadBinFileFor(state, host, Dir.Write("why.bin", c.Bytes));
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(result.Reason, c.Reason);
    }
    TRecordingHost host;
    TViewerState state;
    // Path failures give a reason about the path itself, and a missing file's reason carries the
    // system's error text.
    EXPECT_EQ(LoadBinFileFor(state, host, Dir.Path().string()).Reason, "is a directory");
    EXPECT_EQ(LoadBinFileFor(state, host, "/dev/zero").Reason, "is not a regular file");
    EXPECT_EQ(LoadBinFileFor(state, host, (Dir.Path() / "none.bin").string()).Reason,
              "cannot be opened: No such file or directory");
}
