// The readers of points and runs brought in from elsewhere: NumPy arrays, text tables of labels,
// partition files, and how labels become cluster numbers.

#include "imports.h"
#include "npy.h"
#include "npyfixture.h"
#include "pointsio.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using TRows = std::vector<std::vector<uint8_t>>;

// The stream is seekable, unlike TPipe below, so code reading through it may seek back after
// checking the format.
std::istringstream Stream(const std::vector<uint8_t>& bytes)
{
    return std::istringstream(std::string(bytes.begin(), bytes.end()));
}

// Bytes that can be read once and not sought, as from a pipe.
class TPipeBuffer : public std::stringbuf {
public:
    // The buffer is opened for input only and holds a copy of bytes.
    explicit TPipeBuffer(const std::string& bytes) : std::stringbuf(bytes, std::ios::in) {}

protected:
    // Both seek hooks return -1, the standard failure position. Any seek or tellg on the stream
    // therefore fails, as it does on a pipe.
    pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return pos_type(off_type(-1)); }
    pos_type seekpos(pos_type, std::ios::openmode) override { return pos_type(off_type(-1)); }
};

class TPipe : public std::istream {
public:
    // The istream base is built before Buffer_ exists, so it starts with no buffer. rdbuf then
    // attaches Buffer_, which also clears the stream state.
    explicit TPipe(const std::string& bytes) : std::istream(nullptr), Buffer_(bytes) { rdbuf(&Buffer_); }

private:
    TPipeBuffer Buffer_;
};

// The runs read from a labels file of the given bytes, or its message; read as from a pipe, as
// tremalux-pack reads a file given as <(...).
struct TRead {
    // Outcome, Message and Note are copied from the result. Runs is filled by the reader itself,
    // through the pair passed with the limit.
    TLabelsOutcome Outcome;
    std::string Message;
    TRows Runs;
    std::string Note;
};

// The runs go into read.Runs, and limit caps how many runs may exist in total. Only the table
// cases lower the limit, to 4, so they can reach it.
TRead ReadLabels(const std::string& bytes, const std::string& path, std::size_t points,
                 TRunsIn runsIn = TRunsIn::Either, std::size_t limit = 40000)
{
    TPipe in(bytes);
    TRead read;
    const TLabelsResult result = ReadLabelsFile(in, path, points, runsIn, {read.Runs, limit});
    read.Outcome = result.Outcome;
    read.Message = result.Message;
    read.Note = result.Note;
    return read;
}

// The fixture is serialised and read under the name labels.npy, with the same defaults.
TRead ReadLabels(const TNpyFixture& fixture, std::size_t points, TRunsIn runsIn = TRunsIn::Either,
                 std::size_t limit = 40000)
{
    const std::vector<uint8_t> bytes = fixture.Bytes();
    return ReadLabels(std::string(bytes.begin(), bytes.end()), "labels.npy", points, runsIn, limit);
}

// The axes are swapped, so runs given one per row become one per column. rows[0] must exist, and
// every row must be as long as it.
std::vector<std::vector<double>> Transposed(const std::vector<std::vector<double>>& rows)
{
    std::vector<std::vector<double>> columns(rows[0].size(), std::vector<double>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            columns[c][r] = rows[r][c];
    return columns;
}

// Each descriptor gives a byte order ('<', '>' or '|') followed by a kind and a byte size. The
// list covers signed types of 1 to 8 bytes, one-byte types written with both '|' and '<', and
// unsigned types of 2 to 8 bytes in both byte orders.
const char* const IntegerTypes[] = {"|i1", "<i1", "<i2", ">i2", "<i4", ">i4", "<i8", ">i8",
                                    "|u1", "<u2", ">u2", "<u4", ">u4", "<u8", ">u8"};

}  // namespace

// Three runs of five points in every integer type, both byte orders, C and Fortran order, runs
// along either axis and every version: always the same runs. Labels in 0 to 255 stay as they are.
TEST(NpyLabels, EveryTypeOrderAxisAndVersionGivesTheSameRuns)
{
    // All labels lie in 0 to 255, so the expected runs equal the input. The gaps, such as 7 and
    // 100, must not be renumbered.
    const std::vector<std::vector<double>> labels{{0, 0, 1, 1, 2}, {4, 4, 3, 3, 3}, {7, 2, 7, 2, 100}};
    const TRows expected{{0, 0, 1, 1, 2}, {4, 4, 3, 3, 3}, {7, 2, 7, 2, 100}};
    for (const char* descr : IntegerTypes)
        for (const bool fortran : {false, true})
            for (const bool runsInColumns : {false, true})
                for (const int major : {1, 2, 3}) {
                    SCOPED_TRACE(std::string(descr) + (fortran ? " Fortran" : " C") +
                                 (runsInColumns ? " (N, M)" : " (M, N)") + " version " + std::to_string(major));
                    // For the column case the matrix has shape (5, 3), one row per point, so the
                    // reader must find the runs along the second axis.
                    TNpyFixture fixture = NpyMatrix(descr, runsInColumns ? Transposed(labels) : labels, fortran);
                    // Major sets the format version written into the fixture's header. The same
                    // data must read identically under versions 1, 2 and 3.
                    fixture.Major = major;
                    const TRead read = ReadLabels(fixture, 5);
                    EXPECT_EQ(read.Message, "");
                    EXPECT_EQ(read.Runs, expected);
                }
}

// Labels outside 0 to 255 (wide types) are numbered by first appearance, run by run.
TEST(NpyLabels, WideLabelsAreNumberedByFirstAppearance)
{
    for (const char* descr : {"<i2", ">i4", "<i8", ">u8"}) {
        SCOPED_TRACE(descr);
        // Only the first run holds a label above 255, so only that run is renumbered by first
        // appearance: 1000 becomes 0, 300 becomes 1 and 5 becomes 2. The second run keeps its own
        // numbers.
        TNpyFixture fixture = NpyMatrix(descr, {{1000, 1000, 300, 5, 300}, {3, 3, 1, 1, 0}});
        EXPECT_EQ(ReadLabels(fixture, 5).Runs, (TRows{{0, 0, 1, 2, 1}, {3, 3, 1, 1, 0}}));
        // Both 4464 and 256 exceed 255, so every label in this run is renumbered: 4464 becomes 0,
        // 256 becomes 1 and 4 becomes 2.
        fixture = NpyMatrix(descr, {{4464, 256, 256, 4, 4}});
        EXPECT_EQ(ReadLabels(fixture, 5).Runs, (TRows{{0, 1, 1, 2, 2}}));
    }
    // A one-axis fixture of length 4 is a single run. The 300 forces renumbering, so 9 becomes 0
    // and 300 becomes 1.
    TNpyFixture one;
    one.Shape = {4};
    one.Values = {9, 9, 300, 9};
    EXPECT_EQ(ReadLabels(one, 4).Runs, (TRows{{0, 0, 1, 0}}));
}

TEST(NpyPoints, EveryNumberTypeAndOrder)
{
    // The three points have whole coordinates, one of them negative. Each listed type, float or
    // integer, must therefore give back exactly these values.
    const std::vector<std::vector<double>> xy{{0, 1}, {120, -7}, {3, 99}};
    for (const char* descr : {"<f4", ">f4", "<f8", ">f8", "<i2", ">i4", "<i8", "|i1"})
        for (const bool fortran : {false, true}) {
            SCOPED_TRACE(std::string(descr) + (fortran ? " Fortran" : " C"));
            const std::vector<uint8_t> bytes = NpyMatrix(descr, xy, fortran).Bytes();
            std::istringstream in = Stream(bytes);
            std::vector<TPointF> points;
            std::string error;
            // TCoordinates::Data with a cap of 4000 points is well above three, so only the format
            // can make the read fail.
            ASSERT_TRUE(ReadPointsFile(in, "points.npy", points, TCoordinates::Data, 4000, error)) << error;
            ASSERT_EQ(points.size(), 3u);
            for (std::size_t j = 0; j < 3; ++j) {
                EXPECT_EQ(points[j].x, xy[j][0]);
                EXPECT_EQ(points[j].y, xy[j][1]);
            }
        }
    // fractions survive in floats; unsigned points too
    const std::vector<uint8_t> bytes = NpyMatrix("<f8", {{0.125, -1e300}}).Bytes();
    // 0.125 is exact in binary, so exact equality holds. -1e300 is far outside the float range, so
    // the equality shows that '<f8' values are kept at double range.
    std::istringstream in = Stream(bytes);
    std::vector<TPointF> points;
    std::string error;
    ASSERT_TRUE(ReadPointsFile(in, "p", points, TCoordinates::Data, 4000, error)) << error;
    EXPECT_EQ(points[0].x, 0.125);
    EXPECT_EQ(points[0].y, -1e300);
}

// The same file found by its magic string whatever its name, and text when it has none.
TEST(NpyPoints, TextPointsAndTheMagicDecideTheFormat)
{
    // The name contains ".npy" but does not end in it, and the contents are text. The "x,y" line
    // is skipped and both ',' and ';' separate values, giving 2 points.
    std::istringstream text("x,y\n1,2\n3;4\n");
    std::vector<TPointF> points;
    std::string error;
    ASSERT_TRUE(ReadPointsFile(text, "points.npy.txt", points, TCoordinates::Data, 4000, error)) << error;
    EXPECT_EQ(points.size(), 2u);
    std::istringstream named("1,2\n");
    // A name ending in ".NPY" makes the reader expect NumPy even in upper case. Text contents are
    // then refused at byte 0.
    EXPECT_FALSE(ReadPointsFile(named, "points.NPY", points, TCoordinates::Data, 4000, error));
    EXPECT_EQ(error, "byte 0: not a NumPy file (no \\x93NUMPY at its start)");
    std::istringstream many("1,2\n\n3,4\n5,6\n");
    points.clear();
    EXPECT_FALSE(ReadPointsFile(many, "points.txt", points, TCoordinates::Data, 2, error));
    EXPECT_EQ(error, "line 4: point 3: a clustering file holds at most 2 points");
}

// Points from a pipe: the start read to tell the format is read once, not sought back to.
TEST(NpyPoints, PipesAreReadAsFiles)
{
    // The same two points arrive as NumPy bytes, as text with a header, and as bare text, each
    // from a stream that cannot seek.
    const std::vector<uint8_t> npy = NpyMatrix("<f8", {{1, 2}, {3, 4}}).Bytes();
    for (const std::string& bytes :
         {std::string(npy.begin(), npy.end()), std::string("x,y\n1,2\n3,4\n"), std::string("1,2\n3,4\n")}) {
        TPipe in(bytes);
        std::vector<TPointF> points;
        std::string error;
        // A /dev/fd path carries no extension, so the format can only come from the first bytes,
        // which the reader may consume only once.
        ASSERT_TRUE(ReadPointsFile(in, "/dev/fd/63", points, TCoordinates::Data, 4000, error)) << error;
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[1].x, 3);
        EXPECT_EQ(points[1].y, 4);
    }
}

// Points rows are read with a cap of 4 points in pixel coordinates. Other rows are read as the
// labels of 3 points and must come out Bad with no runs.
struct TNpyRefusal {
    const char* Name;
    TNpyFixture Fixture;
    bool Points;  // read as points, else as the labels of 3 points
    const char* Error;
};

void PrintTo(const TNpyRefusal& row, std::ostream* out)
{
    *out << row.Name;
}

// The header text given replaces the one the fixture would build from Descr, Shape and fortran
// order, so malformed dicts can be written directly.
TNpyFixture WithHeader(const std::string& header, int major = 1)
{
    TNpyFixture fixture;
    fixture.Header = header;
    fixture.Major = major;
    return fixture;
}

// The fixture is built from a descriptor, a shape and flat values. An empty values list serves the
// rows that fail on the type alone.
TNpyFixture Labels(const std::string& descr, std::vector<uint64_t> shape, std::vector<double> values)
{
    TNpyFixture fixture;
    fixture.Descr = descr;
    fixture.Shape = std::move(shape);
    fixture.Values = std::move(values);
    return fixture;
}

// Cut removes that many bytes from the end. Good, for example, is 140 bytes: 10 before the header,
// a 118-byte header and three 4-byte labels. Cut(Good, 3) leaves 137, the byte named in the
// ShortData error.
TNpyFixture Cut(TNpyFixture fixture, std::size_t bytes)
{
    fixture.Cut = bytes;
    return fixture;
}

class NpyRefusals : public ::testing::TestWithParam<TNpyRefusal> {};

// Both branches compare the whole error text, so each message must name both the reason and its
// place.
TEST_P(NpyRefusals, NameTheReasonAndWhere)
{
    const TNpyRefusal& c = GetParam();
    const std::vector<uint8_t> bytes = c.Fixture.Bytes();
    if (c.Points) {
        std::istringstream in = Stream(bytes);
        std::vector<TPointF> points;
        std::string error;
        EXPECT_FALSE(ReadPointsFile(in, "p.npy", points, TCoordinates::Pixels, 4, error));
        EXPECT_EQ(error, c.Error);
    } else {
        const TRead read = ReadLabels(c.Fixture, 3);
        EXPECT_EQ(read.Outcome, TLabelsOutcome::Bad);
        EXPECT_EQ(read.Message, c.Error);
        EXPECT_TRUE(read.Runs.empty());
    }
}

// Three '<i4' labels, 0, 1 and 1, for 3 points. Several rows below start from this fixture and
// change only one thing.
const TNpyFixture Good = Labels("<i4", {3}, {0, 1, 1});

// Errors place a fault by byte offset while parsing the header, by the header or the shape when
// the fault is in what it declares, and by an array index once data is read. For example, Negative
// has shape (2, 3), and -1 at flat position 4 is reported as [1, 1].
INSTANTIATE_TEST_SUITE_P(
    Npy, NpyRefusals,
    ::testing::Values(
        TNpyRefusal{"Version4",
                    [] {
                        // Good is copied and only its version is raised, so the version alone
                        // causes the refusal.
                        TNpyFixture f = Good;
                        f.Major = 4;
                        return f;
                    }(),
                    false, "byte 6: version 4.0: only 1.0, 2.0 and 3.0 are read"},
        TNpyRefusal{"EndsInTheLength", Cut(WithHeader(""), 2), false,
                    "byte 8: the file ends inside the header's length"},
        TNpyRefusal{"HeaderTooLong", WithHeader(std::string(10001, ' '), 2), false,
                    "byte 8: a header of 10001 bytes; at most 10000 are read"},
        TNpyRefusal{"EndsInTheHeader", Cut(Good, 70), false, "byte 10: the file ends inside the header of 118 bytes"},
        TNpyRefusal{"NotADict", WithHeader("['descr']"), false, "byte 10, in the header: expected '{'"},
        TNpyRefusal{"MissingKey", WithHeader("{'descr': '<i4', 'shape': (3,)}"), false,
                    "byte 10, in the header: 'fortran_order' is missing"},
        TNpyRefusal{"ExtraKey", WithHeader("{'descr': '<i4', 'fortran_order': False, 'shape': (3,), 'x': 1}"), false,
                    "byte 66, in the header: unexpected key 'x' (a header has 'descr', 'fortran_order' and 'shape')"},
        TNpyRefusal{"KeyTwice", WithHeader("{'descr': '<i4', 'descr': '<i4'}"), false,
                    "byte 27, in the header: 'descr' given twice"},
        TNpyRefusal{"NoComma", WithHeader("{'descr': '<i4' 'shape': (3,)}"), false,
                    "byte 26, in the header: expected ',' or '}'"},
        TNpyRefusal{"TextAfter", WithHeader("{'descr': '<i4', 'fortran_order': False, 'shape': (3,)} x"), false,
                    "byte 66, in the header: unexpected text after the dict"},
        TNpyRefusal{"OrderNotBool", WithHeader("{'descr': '<i4', 'fortran_order': 0, 'shape': (3,)}"), false,
                    "byte 44, in the header: 'fortran_order' must be True or False"},
        TNpyRefusal{"ShapeNotTuple", WithHeader("{'descr': '<i4', 'fortran_order': False, 'shape': (3)}"), false,
                    "byte 63, in the header: 'shape' must be a tuple: one axis is written (N,)"},
        TNpyRefusal{"ShapeNotNumbers", WithHeader("{'descr': '<i4', 'fortran_order': False, 'shape': (3, a)}"), false,
                    "byte 64, in the header: expected an axis length, a whole number"},
        TNpyRefusal{"ShapeTooBig",
                    WithHeader("{'descr': '<i4', 'fortran_order': False, 'shape': (4294967296, 4294967296)}"), false,
                    "header: shape (4294967296, 4294967296) has too many elements"},
        TNpyRefusal{"Record", WithHeader("{'descr': [('x', '<i4')], 'fortran_order': False, 'shape': (3,)}"), false,
                    "byte 20, in the header: a record type: only arrays of plain numbers are read"},
        TNpyRefusal{"Objects", Labels("|O", {3}, {}), false,
                    "header: type '|O' holds Python objects: only integers and floats are read"},
        TNpyRefusal{"Text", Labels("<U3", {3}, {}), false,
                    "header: type '<U3': only integers (i1 to i8, u1 to u8) and floats (f4, f8) are read"},
        TNpyRefusal{"Booleans", Labels("|b1", {3}, {}), false,
                    "header: type '|b1': only integers (i1 to i8, u1 to u8) and floats (f4, f8) are read"},
        TNpyRefusal{"HalfFloats", Labels("<f2", {3}, {}), false,
                    "header: type '<f2': only integers (i1 to i8, u1 to u8) and floats (f4, f8) are read"},
        TNpyRefusal{"Complex", Labels("<c16", {3}, {}), false,
                    "header: type '<c16': only integers (i1 to i8, u1 to u8) and floats (f4, f8) are read"},
        TNpyRefusal{"NoByteOrder", Labels("i4", {3}, {}), false,
                    "header: type 'i4': expected a byte order '<', '>' or '|' and a type"},
        TNpyRefusal{"PipeForWide", Labels("|i4", {3}, {}), false,
                    "header: type '|i4': a type of 4 bytes needs the byte order '<' or '>'"},
        TNpyRefusal{"ShortData", Cut(Good, 3), false,
                    "byte 137: the file ends after 2 of the 3 elements of shape (3,)"},
        TNpyRefusal{"FloatLabels", Labels("<f8", {3}, {0, 1, 1}), false, "type '<f8': labels must be integers"},
        TNpyRefusal{"ThreeAxes", WithHeader("{'descr': '<i4', 'fortran_order': False, 'shape': (3, 1, 1), }"), false,
                    "shape (3, 1, 1): labels are an array of 1 or 2 axes"},
        TNpyRefusal{"Scalar", Labels("<i4", {}, {1}), false, "shape (): labels are an array of 1 or 2 axes"},
        TNpyRefusal{"WrongLength", Labels("<i4", {4}, {0, 1, 1, 1}), false,
                    "shape (4,): 4 labels, not one for each of the 3 points"},
        TNpyRefusal{"NeitherAxis", Labels("<i4", {2, 4}, {0, 1, 1, 1, 0, 1, 1, 1}), false,
                    "shape (2, 4): neither axis has one label for each of the 3 points"},
        TNpyRefusal{"NoRuns", Labels("<i4", {0, 3}, {}), false, "shape (0, 3): no runs"},
        TNpyRefusal{"Negative", Labels(">i2", {2, 3}, {0, 1, 1, 0, -1, 1}), false,
                    "[1, 1]: label -1 is negative (a noise mark?): every point needs a cluster"},
        TNpyRefusal{"BeyondInt64", Labels("<u8", {3}, {0, 1e19, 1}), false,
                    "[1]: label 10000000000000000000 is beyond the signed 64-bit range"},
        TNpyRefusal{"PointsShape", Labels("<f8", {2, 3}, {0, 1, 2, 3, 4, 5}), true,
                    "shape (2, 3): points need shape (N, 2)"},
        TNpyRefusal{"TooManyPoints", Labels("<f8", {5, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), true,
                    "[4, :]: point 5: a clustering file holds at most 4 points"},
        TNpyRefusal{"BeyondThePixels", NpyMatrix("<f8", {{0, 1}, {-1e19, 1}}), true,
                    "[1, 0]: -1e+19 is too large for a clustering file (its coordinates must be below 2^63 in size)"},
        TNpyRefusal{"NotFinite", NpyMatrix("<f4", {{0, 1}, {2, 1.0 / 0.0}}, true), true,
                    "[1, 1]: a coordinate that is not a finite number"}),
    [](const auto& info) { return std::string(info.param.Name); });

// 257 distinct labels cannot be cluster numbers: the 257th is named.
TEST(NpyLabels, TheLabelPastTwoHundredFiftySixDistinctIsNamed)
{
    // Odd j keeps j and even j becomes 1000 + j, so all 300 labels are distinct. The label at
    // index 256 is the 257th, hence [0, 256].
    TNpyFixture many = Labels("<i4", {1, 300}, {});
    for (int j = 0; j < 300; ++j)
        many.Values.push_back(j % 2 ? j : 1000 + j);
    const TRead read = ReadLabels(many, 300);
    EXPECT_EQ(read.Message, "[0, 256]: a 257th distinct label in one run: a run has at most 256 clusters");
    // 1000 + j % 256 gives exactly 256 distinct labels, which one run can still hold.
    for (int j = 0; j < 300; ++j)
        many.Values[static_cast<std::size_t>(j)] = 1000 + j % 256;
    EXPECT_EQ(ReadLabels(many, 300).Runs.size(), 1u);
}

// Note is empty for most rows. It is set only when the reader reports that it dropped a line of
// column numbers as a header.
struct TTableCase {
    const char* Name;
    const char* Text;
    std::size_t Points;
    TRunsIn RunsIn;
    TLabelsOutcome Outcome;
    TRows Runs;
    const char* Message;
    const char* Note = "";
};

void PrintTo(const TTableCase& row, std::ostream* out)
{
    *out << row.Name;
}

class LabelTables : public ::testing::TestWithParam<TTableCase> {};

TEST_P(LabelTables, ReadRunsOrNameTheFault)
{
    const TTableCase& c = GetParam();
    // The cap of 4 runs lets the TooManyRuns and TooManyColumns rows reach it with five runs.
    const TRead read = ReadLabels(c.Text, "runs.txt", c.Points, c.RunsIn, 4);
    EXPECT_EQ(read.Outcome, c.Outcome);
    EXPECT_EQ(read.Message, c.Message);
    EXPECT_EQ(read.Runs, c.Runs);
    EXPECT_EQ(read.Note, c.Note);
}

// These short names keep the table rows compact.
constexpr TLabelsOutcome Read = TLabelsOutcome::Read, Bad = TLabelsOutcome::Bad, Ambiguous = TLabelsOutcome::Ambiguous;
constexpr TRunsIn Either = TRunsIn::Either, Rows = TRunsIn::Rows, Columns = TRunsIn::Columns;

INSTANTIATE_TEST_SUITE_P(
    Text, LabelTables,
    ::testing::Values(
        TTableCase{"RowsWithCommas", "0,0,1\n1,1,0\n", 3, Either, Read, {{0, 0, 1}, {1, 1, 0}}, ""},
        TTableCase{"ColumnsWithSpaces", "0  1\n0 1\n  1 0 \n", 3, Either, Read, {{0, 0, 1}, {1, 1, 0}}, ""},
        TTableCase{
            "SemicolonsTabsAndSpacesAround", "0 ; 2\t3\n4 , 5\t 6\n", 3, Either, Read, {{0, 2, 3}, {4, 5, 6}}, ""},
        TTableCase{"HeaderCommentsBlankLinesCrlf",
                   "\"V1\",\"V2\",\"V3\"\r\n# seed 1\r\n\r\n2,2,1\r\n",
                   3,
                   Either,
                   Read,
                   {{2, 2, 1}},
                   ""},
        TTableCase{"WideLabelsRenumberedPerRun", "-0,300,300\n9,9,1000\n", 3, Either, Read, {{0, 1, 1}, {0, 0, 1}}, ""},
        TTableCase{"OneColumnIsOneRun", "5\n5\n7\n", 3, Either, Read, {{5, 5, 7}}, ""},
        TTableCase{"SquareNeedsSaying",
                   "0,1\n1,0\n",
                   2,
                   Either,
                   Ambiguous,
                   {},
                   "2 rows of 2 labels for 2 points: say --runs-in rows or --runs-in columns"},
        TTableCase{"SquareInRows", "0,1\n2,3\n", 2, Rows, Read, {{0, 1}, {2, 3}}, ""},
        TTableCase{"SquareInColumns", "0,1\n2,3\n", 2, Columns, Read, {{0, 2}, {1, 3}}, ""},
        TTableCase{
            "SaidWrongly",
            "0,1,1\n1,0,0\n",
            3,
            Columns,
            Bad,
            {},
            "2 rows of 3 labels for 3 points: with --runs-in columns each column must have one label for each point"},
        TTableCase{"NeitherAxis",
                   "0,1\n1,0\n",
                   3,
                   Either,
                   Bad,
                   {},
                   "2 rows of 2 labels: neither axis has one label for each of the 3 points"},
        TTableCase{"MissingBetween", "0,1,1\n1,,0\n", 3, Either, Bad, {}, "line 2, column 2: missing label"},
        TTableCase{"MissingFirst", "\t1\t1\n", 3, Either, Bad, {}, "line 1, column 1: missing label"},
        TTableCase{"MissingLast", "0,1,\n", 3, Either, Bad, {}, "line 1, column 3: missing label"},
        TTableCase{
            "NotANumber", "0,1,1\n1,NA,0\n", 3, Either, Bad, {}, "line 2, column 2: 'NA' is not a whole-number label"},
        TTableCase{"Fraction", "0 1 1.0\n", 3, Either, Bad, {}, "line 1, column 3: '1.0' is not a whole-number label"},
        TTableCase{"Huge",
                   "0 1 99999999999999999999\n",
                   3,
                   Either,
                   Bad,
                   {},
                   "line 1, column 3: 99999999999999999999 is beyond the signed 64-bit range"},
        TTableCase{"RowTooShort", "# runs\n0,1,1\n\n1,0\n", 3, Either, Bad, {}, "line 4: 2 labels where line 2 has 3"},
        TTableCase{"Negative",
                   "0,1,1\n1,-1,0\n",
                   3,
                   Either,
                   Bad,
                   {},
                   "line 2, column 2: label -1 is negative (a noise mark?): every point needs a cluster"},
        TTableCase{"NegativeInColumns",
                   "0 1\n1 1\n0 -1\n",
                   3,
                   Either,
                   Bad,
                   {},
                   "line 3, column 2: label -1 is negative (a noise mark?): every point needs a cluster"},
        TTableCase{"TooManyRuns",
                   "0\n1\n0\n1\n0\n",
                   1,
                   Either,
                   Bad,
                   {},
                   "line 5, column 1: run 5: a clustering file holds at most 4 runs"},
        TTableCase{"TooManyColumns",
                   "0 1 0 1 0\n",
                   1,
                   Either,
                   Bad,
                   {},
                   "line 1, column 5: run 5: a clustering file holds at most 4 runs"},
        TTableCase{"Empty", "# nothing\n\n", 3, Either, Bad, {}, "no labels"},
        TTableCase{"ByteOrderMark",
                   "\xEF\xBB\xBF"
                   "0,0,1\n1,1,0\n",
                   3,
                   Either,
                   Read,
                   {{0, 0, 1}, {1, 1, 0}},
                   ""},
        TTableCase{"ByteOrderMarkBeforeAHeader",
                   "\xEF\xBB\xBF"
                   "a,b,c\n0,0,1\n",
                   3,
                   Either,
                   Read,
                   {{0, 0, 1}},
                   ""},
        TTableCase{"NotANumberOnTheFirstLine",
                   "NA 1 1\n0 1 1\n",
                   3,
                   Either,
                   Bad,
                   {},
                   "line 1, column 1: 'NA' is not a whole-number label"},
        TTableCase{"HeaderWithANumber",
                   "run 1 2\n0 1 1\n",
                   3,
                   Either,
                   Bad,
                   {},
                   "line 1, column 1: 'run' is not a whole-number label"},
        TTableCase{"ColumnNumbersAboveRows",
                   "# written by a data frame\n0,1,2,3\n2,2,1,1\n1,1,0,0\n",
                   4,
                   Either,
                   Read,
                   {{2, 2, 1, 1}, {1, 1, 0, 0}},
                   "",
                   "line 2 (0 to 3, the column numbers a data frame writes above its values) taken as a header, not as "
                   "labels"},
        // square: the first line may be a point's labels in three runs, and --runs-in says
        TTableCase{"ColumnNumbersOfASquareTable",
                   "0,1,2\n2,2,1\n1,1,0\n",
                   3,
                   Columns,
                   Read,
                   {{0, 2, 1}, {1, 2, 1}, {2, 1, 0}},
                   ""},
        TTableCase{"ColumnNumbersAboveColumns",
                   "0 1\n5 7\n5 7\n6 8\n",
                   3,
                   Either,
                   Read,
                   {{5, 5, 6}, {7, 7, 8}},
                   "",
                   "line 1 (0 to 1, the column numbers a data frame writes above its values) taken as a header, not as "
                   "labels"},
        TTableCase{"OneLineOfColumnNumbersIsARun", "0,1,2\n", 3, Either, Read, {{0, 1, 2}}, ""},
        TTableCase{"OtherNumbersFirstAreARun", "0,2,1\n2,2,1\n", 3, Either, Read, {{0, 2, 1}, {2, 2, 1}}, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// A table that would need more runs than the file holds stops being read there.
TEST(LabelTables, ATableTooLargeStopsAtItsLine)
{
    std::string text;
    for (int r = 0; r < 10; ++r)
        text += "0,1\n";
    // With Rows forced and a cap of 4, the error is reported against the table as a whole. The
    // per-run message of TooManyRuns does not appear.
    EXPECT_EQ(ReadLabels(text, "t.txt", 2, Rows, 4).Message, "line 6: more labels than a clustering file holds");
}

// Runs already read count against the limit: the run that passes it is named, and a file that
// fails adds nothing.
TEST(LabelTables, RunsOfEarlierFilesCount)
{
    // The three runs already present count toward the cap of 4. The matrix's second line would be
    // run 5, so it is refused, and the run from its first line is not kept either.
    TRows runs{{0, 0}, {0, 1}, {1, 1}};
    std::istringstream in("0,1\n1,0\n");
    const TLabelsResult result = ReadLabelMatrix(in, 2, Rows, {runs, 4});
    EXPECT_EQ(result.Message, "line 2, column 1: run 5: a clustering file holds at most 4 runs");
    EXPECT_EQ(runs.size(), 3u);
    // With a cap of 3, the first label line of the partition would already be run 4.
    std::istringstream pa("1\n2\n");
    EXPECT_EQ(ReadPartitionLabels(pa, 2, {runs, 3}).Message, "line 1: run 4: a clustering file holds at most 3 runs");
    // The -2 makes the file Bad even under a cap of 10, and runs keeps only its earlier three.
    std::istringstream bad("0,1\n-2,0\n");
    EXPECT_EQ(ReadLabelMatrix(bad, 2, Rows, {runs, 10}).Outcome, TLabelsOutcome::Bad);
    EXPECT_EQ(runs.size(), 3u);
}

struct TPartitionCase {
    const char* Name;
    const char* Text;
    std::vector<uint8_t> Labels;
    const char* Error;
};

void PrintTo(const TPartitionCase& row, std::ostream* out)
{
    *out << row.Name;
}

class Partitions : public ::testing::TestWithParam<TPartitionCase> {};

// Four points are read, and the ".pa" name selects the partition reader. An error leaves no runs.
TEST_P(Partitions, CountFromOne)
{
    const TPartitionCase& c = GetParam();
    const TRead read = ReadLabels(c.Text, "s1-label.pa", 4);
    EXPECT_EQ(read.Message, c.Error);
    EXPECT_EQ(read.Runs, c.Labels.empty() ? TRows{} : TRows{c.Labels});
}

// Lines up to and including a line of dashes form the header. Labels count from 1, so 1,1,3,2
// becomes 0,0,2,1. Labels above 255, such as 1000,1000,3,1, are renumbered by first appearance to
// 0,0,1,2. A 0 is refused.
INSTANTIATE_TEST_SUITE_P(
    Pa, Partitions,
    ::testing::Values(
        TPartitionCase{
            "WithHeader", "VQ PARTITIONING 1.0\ns1-cb.txt\n4\n---------------\n1\n1\n3\n2\n", {0, 0, 2, 1}, ""},
        TPartitionCase{"WithoutHeader", "2\n2\n1\n 15 \n", {1, 1, 0, 14}, ""},
        TPartitionCase{"CrlfHeader", "h\r\n--\r\n1\r\n1\r\n1\r\n1\r\n", {0, 0, 0, 0}, ""},
        TPartitionCase{"WideLabels", "----\n1000\n1000\n3\n1\n", {0, 0, 1, 2}, ""},
        TPartitionCase{
            "Zero", "header\n---\n1\n0\n1\n1\n", {}, "line 4: label 0: a partition file counts its clusters from 1"},
        TPartitionCase{
            "HeaderWithoutDashes", "VQ PARTITIONING\n1\n1\n1\n1\n", {}, "line 1: expected one whole-number label"},
        TPartitionCase{
            "TooFew", "h\n---\n1\n2\n", {}, "line 5: the file ends after 2 labels; the 4 points need one each"},
        TPartitionCase{"TooMany", "1\n2\n1\n2\n1\n", {}, "line 5: more labels than the 4 points"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Partitions, TheLabelPastTwoHundredFiftySixDistinctIsNamedByLine)
{
    std::string text = "h\n--\n";
    for (int j = 0; j < 300; ++j)
        text += std::to_string(1000 + j) + "\n";
    std::istringstream in(text);
    std::vector<uint8_t> labels;
    std::string error;
    // ParsePartition is called directly with 300 points. It returns false and leaves the reason in
    // error.
    EXPECT_FALSE(ParsePartition(in, 300, labels, error));
    EXPECT_EQ(error, "line 259: more than 256 distinct labels");
}

TEST(ClusterNumbers, KeptWhenAllFitElseByFirstAppearance)
{
    std::vector<uint8_t> numbers;
    // When every label fits 0 to 255, the labels are kept as they are. The return value is the
    // number of labels, not of distinct ones: {256, 0, 7, 0} returns 4 though only three values
    // differ. 256 or a negative label forces renumbering by first appearance.
    EXPECT_EQ(ClusterNumbersOfLabels(std::vector<int64_t>{255, 0, 7}, numbers), 3u);
    EXPECT_EQ(numbers, (std::vector<uint8_t>{255, 0, 7}));
    EXPECT_EQ(ClusterNumbersOfLabels(std::vector<int64_t>{256, 0, 7, 0}, numbers), 4u);
    EXPECT_EQ(numbers, (std::vector<uint8_t>{0, 1, 2, 1}));
    EXPECT_EQ(ClusterNumbersOfLabels(std::vector<int64_t>{-5, -5, 3}, numbers), 3u);
    EXPECT_EQ(numbers, (std::vector<uint8_t>{0, 0, 1}));
}
