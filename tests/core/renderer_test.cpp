/*
 * Tests ShowClustering, which paints one row of cluster numbers from a TViewerState onto a drawing
 * surface. A TRecordingSurface turns each drawing call into a text line, so whole op lists can be
 * compared. A TCanvas keeps pixels, which Picture prints through a colour legend. Every drawing
 * starts with the cleared 600 by 600 field and then adds the enabled marks in a fixed order: lines
 * from centers to points, the points, the center crosses and the cluster outlines. The tests also
 * pin how the caption is built, how NCenters follows the row, and which inputs leave only the
 * blank field.
 */
#include "binfixture.h"
#include "picture.h"
#include "recording.h"
#include "renderer.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Default-constructed marks switch all four layers on, as the expected op lists drawn with
// AllMarks show.
const TMarks AllMarks{};
const TMarks NoMarks{.Lines = false, .Points = false, .Centers = false, .Hull = false};

// Formats a colour as six zero-padded lower-case hex digits, the form the recording surface prints
// after pen= and brush=. The eight-byte buffer holds those six digits and the terminating NUL.
std::string Hex(TColor c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06x", c);
    return text;
}

// Runs ShowClustering on a fresh recording surface and returns its op lines. Every state built by
// MakeState, even one with no points or no rows, is expected to make it return false. The caption
// starts as "unchanged", so a caller who asks for it can see whether the call wrote it.
Lines Draw(TViewerState& state, int32_t index, const TMarks& marks, std::string* caption = nullptr)
{
    TRecordingSurface surface;
    std::string text = "unchanged";
    EXPECT_FALSE(ShowClustering(state, surface, index, marks, text));
    if (caption)
        *caption = text;
    return surface.Lines();
}

// The first op of every drawing fills the whole field white inside a d0d0d0 frame, and it is the
// only op left when every mark is off.
const std::string Clear = "rect 0,0,600,600 pen=d0d0d0 brush=ffffff";

TEST(Renderer, NothingLoadedDrawsNothingAndKeepsTheCaption)
{
    TViewerState state;
    TRecordingSurface surface;
    std::string caption = "Tremalux";
    // With a default state there is nothing to show: true comes back for any index, even -1, no op
    // reaches the surface and the caption keeps its old text.
    EXPECT_TRUE(ShowClustering(state, surface, 0, AllMarks, caption));
    EXPECT_TRUE(ShowClustering(state, surface, -1, AllMarks, caption));
    EXPECT_EQ(caption, "Tremalux");
    EXPECT_TRUE(surface.Ops.empty());
}

TEST(Renderer, CaptionCountsFromOne)
{
    // ShowingCaption takes a zero-based index and prints it one-based over the row count, so index
    // 2 of 50 rows reads "3 / 50".
    EXPECT_EQ(ShowingCaption(2, 50), " K-Means showing ( 3 / 50 )");
    // Fifty rows, each with one point in cluster 0, so index 2 lies inside the range.
    TViewerState state = MakeState({{1, 1}}, std::vector<std::vector<uint8_t>>(50, {0}));
    std::string caption;
    Draw(state, 2, AllMarks, &caption);
    EXPECT_EQ(caption, " K-Means showing ( 3 / 50 )");
}

TEST(Renderer, DrawsLayersInOrderWithTheirColors)
{
    // Cluster 0: (10,20), (20,20), (30,41) -> center (20,27); cluster 1: (100,100) alone.
    TViewerState state = MakeState({{10, 20}, {100, 100}, {20, 20}, {30, 41}}, {{0, 1, 0, 0}});
    // The colours are read from the state, so these expectations hold whatever the palette holds.
    const std::string c0 = Hex(state.Colors[0]), c1 = Hex(state.Colors[1]);
    // A circle is the box x-5,y-5 to x+5,y+5, so (10,20) gives 5,15,15,25, and a square runs x-4
    // to x+4, so (100,100) gives 96..104. Each cross first draws white lines one pixel to either
    // side of both bars, spanning center ±10, and then the two coloured bars. The outline opens
    // with a zero-length segment at its first corner and closes back on it. Cluster 1's lone point
    // gets a line and a cross but no outline.
    const Lines expected{
        Clear,
        // lines, point order
        "moveto 20,27",
        "lineto 20,27->10,20 pen=" + c0,
        "moveto 100,100",
        "lineto 100,100->100,100 pen=" + c1,
        "moveto 20,27",
        "lineto 20,27->20,20 pen=" + c0,
        "moveto 20,27",
        "lineto 20,27->30,41 pen=" + c0,
        // points: even clusters circles, odd clusters squares
        "ellipse 5,15,15,25 pen=000000 brush=" + c0,
        "rect 96,96,104,104 pen=000000 brush=" + c1,
        "ellipse 15,15,25,25 pen=000000 brush=" + c0,
        "ellipse 25,36,35,46 pen=000000 brush=" + c0,
        // crosses: white edges, then the bars
        "moveto 10,28",
        "lineto 10,28->30,28 pen=ffffff",
        "moveto 10,26",
        "lineto 10,26->30,26 pen=ffffff",
        "moveto 21,17",
        "lineto 21,17->21,37 pen=ffffff",
        "moveto 19,17",
        "lineto 19,17->19,37 pen=ffffff",
        "moveto 10,27",
        "lineto 10,27->30,27 pen=" + c0,
        "moveto 20,17",
        "lineto 20,17->20,37 pen=" + c0,
        "moveto 90,101",
        "lineto 90,101->110,101 pen=ffffff",
        "moveto 90,99",
        "lineto 90,99->110,99 pen=ffffff",
        "moveto 101,90",
        "lineto 101,90->101,110 pen=ffffff",
        "moveto 99,90",
        "lineto 99,90->99,110 pen=ffffff",
        "moveto 90,100",
        "lineto 90,100->110,100 pen=" + c1,
        "moveto 100,90",
        "lineto 100,90->100,110 pen=" + c1,
        // outline of cluster 0, clockwise from the top
        "moveto 10,20",
        "lineto 10,20->10,20 pen=" + c0,
        "lineto 10,20->20,20 pen=" + c0,
        "lineto 20,20->30,41 pen=" + c0,
        "lineto 30,41->10,20 pen=" + c0,
    };
    EXPECT_EQ(Draw(state, 0, AllMarks), expected);
    // NCenters becomes one more than the highest cluster number in the row, here 1 + 1.
    EXPECT_EQ(state.NCenters, 2);
}

TEST(Renderer, EachMarkIsSwitchedOnItsOwn)
{
    TViewerState state = MakeState({{10, 20}, {100, 100}, {20, 20}, {30, 41}}, {{0, 1, 0, 0}});
    // In this list, 0 is Clear, 1..8 are the four center lines as moveto/lineto pairs, 9..12 are
    // the points, 13..36 are two crosses of twelve ops each and 37..41 are the outline; the slices
    // below cut at those bounds.
    const Lines all = Draw(state, 0, AllMarks);
    const auto count = [](const Lines& lines, const std::string& prefix) {
        // rfind with position 0 can only match at the start, so this counts the lines that begin
        // with the prefix.
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    std::string caption;
    EXPECT_EQ(Draw(state, 0, NoMarks, &caption), Lines{Clear});
    // The caption is written even when nothing but the field is drawn.
    EXPECT_EQ(caption, " K-Means showing ( 1 / 1 )");
    EXPECT_EQ(Draw(state, 0, {.Lines = true, .Points = false, .Centers = false, .Hull = false}),
              (Lines(all.begin(), all.begin() + 9)));
    const Lines points = Draw(state, 0, {.Lines = false, .Points = true, .Centers = false, .Hull = false});
    EXPECT_EQ(points, (Lines{Clear, all[9], all[10], all[11], all[12]}));
    // Drawing centers alone gives two crosses, each with four white edge lines and two bars:
    // twelve lineto ops.
    EXPECT_EQ(count(Draw(state, 0, {.Lines = false, .Points = false, .Centers = true, .Hull = false}), "lineto"), 12);
    Lines hullOnly{Clear};
    hullOnly.insert(hullOnly.end(), all.begin() + 37, all.end());
    EXPECT_EQ(Draw(state, 0, {.Lines = false, .Points = false, .Centers = false, .Hull = true}), hullOnly);
    // Five is the four points plus the Clear op, which also begins with "rect".
    EXPECT_EQ(count(all, "ellipse") + count(all, "rect"), 5);
}

TEST(Renderer, PaletteWrapsAtTwentyAndParityPicksTheShape)
{
    std::vector<TGraphPoint> points;
    std::vector<uint8_t> row;
    // Cluster c is placed at x = c, y = 5, one point for each value 0..255, so every uint8_t label
    // gets drawn.
    for (int c = 0; c < 256; ++c) {
        points.push_back({static_cast<int16_t>(c), 5});
        row.push_back(static_cast<uint8_t>(c));
    }
    TViewerState state = MakeState(points, {row});
    const Lines lines = Draw(state, 0, {.Lines = false, .Points = true, .Centers = false, .Hull = false});
    // Clear plus one op per point, so lines[1 + c] belongs to cluster c.
    ASSERT_EQ(lines.size(), 257u);
    // The palette index is the cluster number modulo 20, and even numbers draw circles: 20 gives
    // Colors[0] as a circle, 21 gives Colors[1] as a square, and 255 gives Colors[15] as a square.
    EXPECT_EQ(lines[1 + 20], "ellipse 15,0,25,10 pen=000000 brush=" + Hex(state.Colors[0]));
    EXPECT_EQ(lines[1 + 21], "rect 17,1,25,9 pen=000000 brush=" + Hex(state.Colors[1]));
    EXPECT_EQ(lines[1 + 255], "rect 251,1,259,9 pen=000000 brush=" + Hex(state.Colors[15]));
    EXPECT_EQ(state.NCenters, 256);
}

TEST(Renderer, CentersTruncateTowardZero)
{
    // x sum -7 over 2 points -> -3; y sum 9 over 2 -> 4
    TViewerState state = MakeState({{-3, 4}, {-4, 5}}, {{0, 0}});
    const Lines lines = Draw(state, 0, {.Lines = true, .Points = false, .Centers = false, .Hull = false});
    // lines[1] is the first moveto, which starts at the center; flooring would have put x at -4.
    EXPECT_EQ(lines[1], "moveto -3,4");
}

TEST(Renderer, AllZeroRowIsOneClusterOfCircles)
{
    // An all-zero row is one cluster, and 0 is even, so every op after Clear must be an ellipse.
    TViewerState state = MakeState({{50, 50}, {60, 60}, {70, 50}}, {{0, 0, 0}});
    const Lines lines = Draw(state, 0, {.Lines = false, .Points = true, .Centers = false, .Hull = false});
    EXPECT_EQ(state.NCenters, 1);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, 8), "ellipse ");
}

TEST(Renderer, ClusterNumberWithNoPointsHasNoCrossOrOutline)
{
    // Clusters 0 and 2; 1 has no points.
    TViewerState state = MakeState({{10, 10}, {200, 200}, {20, 10}, {15, 30}}, {{0, 2, 0, 0}});
    const Lines lines = Draw(state, 0, {.Lines = false, .Points = false, .Centers = true, .Hull = true});
    // NCenters runs up to the highest number present, 2 + 1, even though cluster 1 holds no point.
    EXPECT_EQ(state.NCenters, 3);
    // A lineto that is not white is either a cross bar or an outline segment.
    const auto bars = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("lineto", 0) == 0 && l.find("pen=ffffff") == std::string::npos;
    });
    EXPECT_EQ(bars, 2 * 2 + 4);  // two crosses of two bars, one triangle of four lines
    // Cluster 2's vertical bar starts at (200, 200 - 10), and its white edges start at x 199 and
    // 201, so this moveto appears exactly once: the lone point gets one cross.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "moveto 200,190"), 1);
}

// One row of the blank-field table: how many points, how many rows, and the index to show.
struct TBlankCase {
    const char* Name;
    int Points;
    int Rows;
    int32_t Index;
};

// Table rows print as their names, not as raw bytes.
void PrintTo(const TBlankCase& row, std::ostream* out)
{
    *out << row.Name;
}

class BlankField : public ::testing::TestWithParam<TBlankCase> {};

TEST_P(BlankField, DrawsTheBlankFieldWithTheCaptionSet)
{
    const TBlankCase& c = GetParam();
    std::vector<TGraphPoint> points(static_cast<std::size_t>(c.Points), {5, 5});
    // Every label is 1, and all points sit at (5,5).
    TViewerState state = MakeState(points, std::vector<std::vector<uint8_t>>(static_cast<std::size_t>(c.Rows),
                                                                             std::vector<uint8_t>(points.size(), 1)));
    std::string caption;
    // Each case draws only the cleared field but still sets the caption from the index and row
    // count, and NCenters stays 0. The cases are no points, no rows, index -1 and index equal to
    // the row count.
    EXPECT_EQ(Draw(state, c.Index, AllMarks, &caption), Lines{Clear});
    EXPECT_EQ(caption, ShowingCaption(c.Index, c.Rows));
    EXPECT_EQ(state.NCenters, 0);
}

// gtest builds each instance's name from Name, so names must stay plain alphanumeric identifiers.
INSTANTIATE_TEST_SUITE_P(Renderer, BlankField,
                         ::testing::Values(TBlankCase{"NoPoints", 0, 3, 0}, TBlankCase{"NoRows", 4, 0, 0},
                                           TBlankCase{"BeforeTheFirstRow", 4, 2, -1},
                                           TBlankCase{"AfterTheLastRow", 4, 2, 2}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RendererPixels, BlankFieldSquaresCirclesAndCrosses)
{
    // (20,20) is in cluster 1 and draws a square, (40,20) is in cluster 2 and draws a circle, and
    // (100,100) is in cluster 0.
    TViewerState state = MakeState({{20, 20}, {40, 20}, {100, 100}}, {{1, 2, 0}});
    const TColor c0 = state.Colors[0], c1 = state.Colors[1], c2 = state.Colors[2];
    // Each colour that can appear in view maps to one character, with '.' for the white field.
    const std::map<TColor, char> legend{{clWhite, '.'}, {clBlack, '#'}, {BorderColor, '+'},
                                        {c0, '0'},      {c1, '1'},      {c2, '2'}};
    TCanvas canvas;
    std::string caption;
    EXPECT_FALSE(
        ShowClustering(state, canvas, 0, {.Lines = false, .Points = true, .Centers = false, .Hull = false}, caption));
    // The frame lies on the outermost pixels: row 0 and column 0 here, and column 599, the last of
    // 600, below.
    EXPECT_EQ(Picture(canvas, 0, 0, 3, 2, legend), (Lines{"+++", "+.."}));
    EXPECT_EQ(Picture(canvas, 599, 598, 1, 2, legend), (Lines{"+", "+"}));
    // odd cluster: square over x-4 .. x+3
    EXPECT_EQ(Picture(canvas, 15, 15, 10, 10, legend), (Lines{
                                                           "..........",
                                                           ".########.",
                                                           ".#111111#.",
                                                           ".#111111#.",
                                                           ".#111111#.",
                                                           ".#111111#.",
                                                           ".#111111#.",
                                                           ".#111111#.",
                                                           ".########.",
                                                           "..........",
                                                       }));
    // even cluster: circle in the box x-5 .. x+4
    EXPECT_EQ(Picture(canvas, 34, 14, 12, 12, legend), (Lines{
                                                           "............",
                                                           "....####....",
                                                           "..##2222##..",
                                                           "..#222222#..",
                                                           ".#22222222#.",
                                                           ".#22222222#.",
                                                           ".#22222222#.",
                                                           ".#22222222#.",
                                                           "..#222222#..",
                                                           "..##2222##..",
                                                           "....####....",
                                                           "............",
                                                       }));
}

TEST(RendererPixels, CrossIsEdgedInWhiteOverThePoints)
{
    // Cluster 0 centers on (100,100), where a square of cluster 1 lies.
    TViewerState state = MakeState({{100, 60}, {100, 140}, {100, 100}, {300, 300}}, {{0, 0, 1, 1}});
    // Cluster 1's center works out to (200,200), outside this view, so only cluster 0's cross
    // appears here.
    const std::map<TColor, char> legend{{clWhite, 'w'}, {clBlack, '#'}, {state.Colors[0], '0'}, {state.Colors[1], '1'}};
    TCanvas canvas;
    std::string caption;
    EXPECT_FALSE(
        ShowClustering(state, canvas, 0, {.Lines = false, .Points = true, .Centers = true, .Hull = false}, caption));
    // The cross is drawn after the points, so it lies over the square at (100,100). The white
    // edges of both bars are drawn before either bar, so each coloured bar runs unbroken through
    // the other bar's edges, while the edges cut through the square's outline and fill.
    EXPECT_EQ(Picture(canvas, 94, 94, 13, 13, legend), (Lines{
                                                           "wwwwww0wwwwww",
                                                           "wwwwww0wwwwww",
                                                           "ww###w0w##www",
                                                           "ww#11w0w1#www",
                                                           "ww#11w0w1#www",
                                                           "wwwwww0wwwwww",
                                                           "0000000000000",
                                                           "wwwwww0wwwwww",
                                                           "ww#11w0w1#www",
                                                           "ww###w0w##www",
                                                           "wwwwww0wwwwww",
                                                           "wwwwww0wwwwww",
                                                           "wwwwww0wwwwww",
                                                       }));
    // the bars are 20 pixels long: x 90 .. 109 and y 90 .. 109
    EXPECT_EQ(canvas.Pixel(89, 100), clWhite);
    // A bar covers x 90 up to 109: the far end of each line is not painted.
    EXPECT_EQ(canvas.Pixel(90, 100), state.Colors[0]);
    EXPECT_EQ(canvas.Pixel(109, 100), state.Colors[0]);
    EXPECT_EQ(canvas.Pixel(110, 100), clWhite);
    EXPECT_EQ(canvas.Pixel(100, 109), state.Colors[0]);
    EXPECT_EQ(canvas.Pixel(100, 110), clWhite);
}

}  // namespace
