// Reading points from text, taking them as pixels or fitting them into the field, and writing
// the clustering file the viewer reads.

#include "binfile.h"
#include "binfixture.h"
#include "pointsio.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The expectations show how a read coordinate is stored: truncated toward zero, so 12.9 reads back
// as 12, -3.7 as -3 and 599.5 as 599.
TEST(PointsIo, WrittenFilesRoundTripThroughTheReader)
{
    TTempDir dir;
    const std::vector<TPointF> points{{12.9, -3.7}, {599.5, 0.25}, {300, 300}};
    const std::vector<std::vector<uint8_t>> rows{{0, 1, 2}, {2, 2, 0}};
    const std::string path = (dir.Path() / "round.bin").string();
    // An empty string from WriteBinFile means the file was written; any other text is its error,
    // and the failed assertion prints it.
    ASSERT_EQ(WriteBinFile(path, points, rows), "");
    TViewerState state;
    TRecordingHost host;
    // The test takes a false result from LoadBinFile as a successful load, and only then reads the
    // state.
    ASSERT_FALSE(LoadBinFile(state, host, path));
    EXPECT_EQ(state.NPoints, 3);
    EXPECT_EQ(state.NClusterings, 2);
    EXPECT_EQ(state.Points[0].x, 12);
    EXPECT_EQ(state.Points[0].y, -3);
    EXPECT_EQ(state.Points[1].x, 599);
    // Row(1) is copied into a byte vector so it can be compared with the second row as written,
    // which shows that rows keep their order and values.
    EXPECT_EQ(std::vector<uint8_t>(state.Row(1).begin(), state.Row(1).end()), rows[1]);
}

// The page's file in memory and the tools' file on disk are one file, none or many rows alike.
TEST(PointsIo, FileBytesAreTheWrittenFile)
{
    TTempDir dir;
    const std::vector<TPointF> points{{12.9, -3.7}, {599.5, 0.25}, {300, 300}};
    // Zero, one and three rows; each case writes its own file, named after its row count.
    for (const std::vector<std::vector<uint8_t>>& rows :
         {std::vector<std::vector<uint8_t>>{}, {{0, 1, 2}}, {{0, 1, 2}, {2, 2, 0}, {1, 0, 1}}}) {
        const std::string path = (dir.Path() / ("rows" + std::to_string(rows.size()) + ".bin")).string();
        ASSERT_EQ(WriteBinFile(path, points, rows), "");
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration; the whole file is read as raw bytes.
        const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(BinFileBytes(points, rows), written) << rows.size() << " rows";
    }
}

// Ok is what ParsePoints should return; Count is checked only when Ok is true, and Error only when
// it is false.
struct TParseCase {
    const char* Name;
    const char* Text;
    bool Ok;
    std::size_t Count;
    const char* Error;
};

// Lets GoogleTest print a failing case by its name rather than as the raw bytes of the struct.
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

// The cases cover several separators: comma, semicolon, tab or space, with padding and a CR before
// the newline. A header is taken only on the first line, also after a byte order mark and in
// quotes. Comment lines start with #, indented or not, and blank lines are skipped. A first line
// of two numbers is a point, while a first line that is not numbers is an error.
INSTANTIATE_TEST_SUITE_P(
    PointsIo, ParsePointsCases,
    ::testing::Values(
        TParseCase{"Separators", "1,2\n3;4\n5\t6\n7 8\n -9.5e1 ,  +10 \r\n", true, 5, ""},
        TParseCase{"HeaderAndComments", "x,y\n# a comment\n\n1,2\n  # indented\n3,4\n", true, 2, ""},
        TParseCase{"OneNumber", "1,2\n3\n", false, 0, "line 2: expected two numbers, x and y"},
        TParseCase{"TrailingText", "1,2\n3,4,5\n", false, 0, "line 2: unexpected text after x and y"},
        TParseCase{"SecondHeader", "x,y\n1,2\nx,y\n", false, 0, "line 3: expected two numbers, x and y"},
        TParseCase{"NotFinite", "1,2\ninf,3\n", false, 0, "line 2: coordinates must be finite numbers"},
        TParseCase{"ByteOrderMark",
                   "\xEF\xBB\xBF"
                   "1,2\n3,4\n",
                   true, 2, ""},
        TParseCase{"ByteOrderMarkBeforeAHeader",
                   "\xEF\xBB\xBF"
                   "\"x\",\"y\"\n1,2\n",
                   true, 1, ""},
        TParseCase{"NotANumberOnTheFirstLine", "NA,1\n2,3\n", false, 0, "line 1: expected two numbers, x and y"},
        TParseCase{"NotFiniteOnTheFirstLine", "nan,1\n2,3\n", false, 0, "line 1: coordinates must be finite numbers"},
        TParseCase{"ColumnNumbersAreAPoint", "0,1\n2,3\n", true, 2, ""}),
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
    // An empty Refused means the text should be taken as pixels.
    const bool taken = *c.Refused == '\0';
    EXPECT_EQ(ParsePoints(in, points, error, TCoordinates::Pixels), taken);
    // On refusal, the error is the case's where-and-what followed by one fixed sentence, so the
    // expected text is built by joining the two.
    EXPECT_EQ(error, taken ? ""
                           : c.Refused + std::string(" is too large for a clustering file (its coordinates must "
                                                     "be below 2^63 in size)"));
    // as data to be fitted, any finite number is taken
    std::istringstream again(c.Text);
    std::string dataError;
    EXPECT_TRUE(ParsePoints(again, points, dataError, TCoordinates::Data)) << dataError;
}

INSTANTIATE_TEST_SUITE_P(
    PointsIo, PixelCoordinates,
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

// With margin 20 the field runs from 20 to 580, which is 560 pixels. The span of 10 gives 56
// pixels per unit, so (10, 5) goes to x 20 + 560 = 580 and y 580 - 5 * 56 = 300.
TEST(PointsIo, FitUsesOneScaleAndFlipsY)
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
TEST(PointsIo, FitTakesTheWidestFiniteSpans)
{
    // The y span, 2.7e308, is wider than the x span, 2e308, so it sets the single scale: x fills
    // 560 * 2 / 2.7, about 415 pixels, centred with about 73 pixels to spare on each side.
    const std::vector<TPointF> fitted = FitToField({{-1e308, 0}, {1e308, 1e308}, {0, -1.7e308}}, 20);
    EXPECT_DOUBLE_EQ(fitted[0].x, 20 + (560 - 560 * 2 / 2.7) / 2);
    EXPECT_DOUBLE_EQ(fitted[1].x, 580 - (560 - 560 * 2 / 2.7) / 2);
    EXPECT_DOUBLE_EQ(fitted[1].y, 20);
    EXPECT_DOUBLE_EQ(fitted[2].y, 580);
    // Identical points have a span of zero and land on the field's centre, 300 on both axes.
    const std::vector<TPointF> same = FitToField({{5, 5}, {5, 5}}, 20);
    EXPECT_DOUBLE_EQ(same[0].x, 300);
    EXPECT_DOUBLE_EQ(same[1].y, 300);
}

}  // namespace
