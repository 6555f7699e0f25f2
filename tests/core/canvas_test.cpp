/*
 * Tests the software canvas, which draws into a 600 by 600 field: rectangles and ellipses outlined
 * with the pen and filled with the brush, lines that leave out their end pixel and move the pen,
 * and rings made of the pixels near a circle, solid or dashed. Most tests draw on a white canvas,
 * turn a window of it into characters with Picture and Legend, and compare that with a drawn
 * picture. Clipping is checked three ways: against a naive line drawer over the whole buffer, with
 * extreme int coordinates, and by comparing marks that cross each edge with the same marks drawn
 * fully inside.
 */
#include "canvas.h"
#include "naiveline.h"
#include "picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>

namespace {

constexpr TColor Ink = 0x0000FF;
constexpr TColor Paint = 0x00FF00;
// In every picture below, '.' is background, '#' is pen and 'o' is brush.
const std::map<TColor, char> Legend{{clWhite, '.'}, {Ink, '#'}, {Paint, 'o'}};

class CanvasTest : public ::testing::Test {
protected:
    TCanvas Canvas;
    // Each test starts from a white field with the pen in Ink and the brush in Paint, so outline
    // and fill can be told apart.
    void SetUp() override
    {
        Fill(Canvas, clWhite);
        Canvas.Pen.Color = Ink;
        Canvas.Brush.Color = Paint;
    }
    std::vector<std::string> At(int x0, int y0, int w, int h) const { return Picture(Canvas, x0, y0, w, h, Legend); }
};

TEST_F(CanvasTest, FullFieldRectangleOutlinesTheOuterRowsAndColumns)
{
    // The right and bottom bounds of 600 are excluded, so the outline lands on columns and rows 0
    // and 599 and the fill covers everything inside. The loop indexes rows by GraphWidth, which
    // holds because the field is square.
    Canvas.Rectangle(0, 0, GraphWidth, GraphHeight);
    for (int i = 0; i < GraphWidth; ++i) {
        ASSERT_EQ(Canvas.Pixel(i, 0), Ink);
        ASSERT_EQ(Canvas.Pixel(i, 599), Ink);
        ASSERT_EQ(Canvas.Pixel(0, i), Ink);
        ASSERT_EQ(Canvas.Pixel(599, i), Ink);
    }
    EXPECT_EQ(Canvas.Pixel(1, 1), Paint);
    EXPECT_EQ(Canvas.Pixel(598, 598), Paint);
}

TEST_F(CanvasTest, RectangleExcludesRightAndBottomBounds)
{
    // The box (2,1)-(7,5) covers columns 2..6 and rows 1..4, with the outline on its border and
    // brush in the 3 by 2 interior.
    Canvas.Rectangle(2, 1, 7, 5);
    EXPECT_EQ(At(0, 0, 9, 6), (std::vector<std::string>{
                                  ".........",
                                  "..#####..",
                                  "..#ooo#..",
                                  "..#ooo#..",
                                  "..#####..",
                                  ".........",
                              }));
}

TEST_F(CanvasTest, EllipseFitsItsBox)
{
    // The box from 1 to 11 covers pixels 1..10 each way, and the ellipse touches every side of it.
    Canvas.Ellipse(1, 1, 11, 11);
    EXPECT_EQ(At(0, 0, 12, 12), (std::vector<std::string>{
                                    "............",
                                    "....####....",
                                    "..##oooo##..",
                                    "..#oooooo#..",
                                    ".#oooooooo#.",
                                    ".#oooooooo#.",
                                    ".#oooooooo#.",
                                    ".#oooooooo#.",
                                    "..#oooooo#..",
                                    "..##oooo##..",
                                    "....####....",
                                    "............",
                                }));
}

TEST_F(CanvasTest, SmallAndClippedEllipses)
{
    // A 1 by 1 box gives a single pen pixel and no fill. The 3 by 3 box at (3,1) leaves one brush
    // pixel, at (4,2).
    Canvas.Ellipse(1, 1, 2, 2);
    Canvas.Ellipse(3, 1, 6, 4);
    Canvas.Ellipse(-5, 5, 5, 15);  // the left half is outside
    EXPECT_EQ(At(0, 0, 7, 10), (std::vector<std::string>{
                                   ".......",
                                   ".#.###.",
                                   "...#o#.",
                                   "...###.",
                                   ".......",
                                   "##.....",
                                   "oo##...",
                                   "ooo#...",
                                   "oooo#..",
                                   "oooo#..",
                               }));
}

TEST_F(CanvasTest, LineLeavesOutItsEndPixel)
{
    // (0,0) to (6,2) draws x 0..5 and stops short of (6,2). (6,5) up to (6,3) draws only rows 5
    // and 4, and the pen is left at that last end point.
    Canvas.MoveTo(0, 0);
    Canvas.LineTo(6, 2);
    Canvas.MoveTo(6, 5);
    Canvas.LineTo(6, 3);
    EXPECT_EQ(At(0, 0, 7, 6), (std::vector<std::string>{
                                  "##.....",
                                  "..###..",
                                  ".....#.",
                                  ".......",
                                  "......#",
                                  "......#",
                              }));
    EXPECT_EQ(Canvas.PenX(), 6);
    EXPECT_EQ(Canvas.PenY(), 3);
}

TEST_F(CanvasTest, LineToTheCurrentPositionDrawsNothing)
{
    // A zero-length line has only its end pixel, which is left out, so nothing is drawn.
    Canvas.MoveTo(3, 3);
    Canvas.LineTo(3, 3);
    EXPECT_EQ(Canvas.Pixel(3, 3), clWhite);
}

TEST_F(CanvasTest, SharedEndPixelTakesTheColorOfTheSecondLineOnly)
{
    // The first line stops short of (3,1) and the second starts there in Paint, so that pixel gets
    // Paint with no Ink under it.
    Canvas.MoveTo(0, 1);
    Canvas.LineTo(3, 1);
    Canvas.Pen.Color = Paint;
    Canvas.LineTo(3, 4);
    EXPECT_EQ(At(0, 0, 5, 5), (std::vector<std::string>{
                                  ".....",
                                  "###o.",
                                  "...o.",
                                  "...o.",
                                  ".....",
                              }));
}

// The fast clipped line must match the naive one.
TEST(CanvasClipping, ClippedLinesHaveExactlyTheUnclippedPixels)
{
    // A fixed seed makes failures repeatable. Every third trial uses far coordinates, up to 40000
    // off, to force clipping from well outside the field; the rest land within 700 of it.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> near(-700, 1300);
    std::uniform_int_distribution<int> far(-40000, 40000);
    for (int trial = 0; trial < 3000; ++trial) {
        const auto pick = [&] { return trial % 3 == 0 ? far(random) : near(random); };
        const int x0 = pick(), y0 = pick(), x1 = pick(), y1 = pick();
        TCanvas canvas;
        Fill(canvas, clWhite);
        canvas.Pen.Color = Ink;
        canvas.MoveTo(x0, y0);
        canvas.LineTo(x1, y1);
        // The expected buffer holds StoredPixel values, the same form that Bits() exposes, so the
        // whole field is compared element by element.
        std::vector<uint32_t> expected(static_cast<std::size_t>(GraphWidth) * GraphHeight,
                                       TCanvas::StoredPixel(clWhite));
        NaiveLine(expected, x0, y0, x1, y1, TCanvas::StoredPixel(Ink));
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), canvas.Bits()))
            << "(" << x0 << "," << y0 << ") -> (" << x1 << "," << y1 << ")";
    }
}

TEST_F(CanvasTest, ExtremeCoordinatesAreClippedNotOverflowed)
{
    // Shapes spanning the full int range must be clipped without overflow. The rectangle's outline
    // lies outside the field, so its fill covers every pixel, including the row-300 line drawn
    // first, and the ellipse near INT_MAX sits wholly outside.
    Canvas.MoveTo(INT_MIN, 300);
    Canvas.LineTo(INT_MAX, 300);
    Canvas.MoveTo(INT_MIN, INT_MIN);
    Canvas.LineTo(INT_MAX, INT_MAX);                       // the diagonal through the field
    Canvas.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // only fill shows
    Canvas.Ellipse(INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX);
    for (int x = 0; x < GraphWidth; ++x)
        ASSERT_EQ(Canvas.Pixel(x, 300), Paint);
    // Redrawing the horizontal line over the fill shows that it reaches every column.
    Canvas.Pen.Color = Ink;
    Canvas.MoveTo(INT_MIN, 300);
    Canvas.LineTo(INT_MAX, 300);
    for (int x = 0; x < GraphWidth; ++x)
        ASSERT_EQ(Canvas.Pixel(x, 300), Ink);
}

TEST_F(CanvasTest, RingIsThePixelsWithinHalfItsWidthOfTheCircle)
{
    struct TCase {
        const char* Name;
        TRing Ring;
        std::vector<std::string> Picture;
    };
    // Worked for the first case: the band is radius 4 plus or minus 0.5, so pixel (2,2), about
    // 4.24 from (5,5), is drawn, while (3,3), about 2.83 away, is not.
    const TCase cases[] = {
        {"on a pixel, 1 wide",
         {.X = 5, .Y = 5, .Radius = 4, .Width = 1},
         {
             "...........",
             "...#####...",
             "..##...##..",
             ".##.....##.",
             ".#.......#.",
             ".#.......#.",
             ".#.......#.",
             ".##.....##.",
             "..##...##..",
             "...#####...",
             "...........",
         }},
        {"between two pixels, 2 wide",
         {.X = 5.5, .Y = 5, .Radius = 4, .Width = 2},
         {
             "............",
             "...######...",
             "..########..",
             ".###....###.",
             ".##......##.",
             ".##......##.",
             ".##......##.",
             ".###....###.",
             "..########..",
             "...######...",
             "............",
         }},
        // Four dashes, each drawn for half its period, from the right going clockwise.
        {"dashed",
         {.X = 5, .Y = 5, .Radius = 4, .Width = 1, .Dashes = 4, .DashShare = 0.5},
         {
             "...........",
             ".....###...",
             ".......#...",
             ".##........",
             ".#.........",
             ".#.......#.",
             ".........#.",
             "........##.",
             "...#.......",
             "...###.....",
             "...........",
         }},
        {"clipped at the corner",
         {.X = 1, .Y = 2, .Radius = 3, .Width = 1},
         {
             "...#.......",
             "....#......",
             "....#......",
             "....#......",
             "...#.......",
             "###........",
             "...........",
             "...........",
             "...........",
             "...........",
             "...........",
         }},
    };
    // Each case repaints the field white; the compared window is as wide as its picture and 11
    // rows high.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fill(Canvas, clWhite);
        Canvas.Pen.Color = Ink;
        Canvas.Ring(c.Ring);
        EXPECT_EQ(At(0, 0, static_cast<int>(c.Picture[0].size()), 11), c.Picture);
    }
}

// Rings anywhere, partly or wholly outside the field, solid or dashed, have exactly the pixels
// whose centres lie within half the width of the circle and, dashed, whose angle falls in the
// drawn part of a period (pixels within a hair of a dash's end may go either way); rings that
// cannot be drawn draw nothing.
TEST(CanvasRing, HasExactlyThePixelsNearItsCircle)
{
    std::mt19937 random(2014);
    // Centres range well beyond the 0..599 field and radii reach 300, so many rings are partly or
    // wholly clipped.
    std::uniform_real_distribution<double> centre(-200, 800), radius(0, 300), width(0.5, 6), share(0.1, 0.9);
    for (int trial = 0; trial < 60; ++trial) {
        // Odd trials are dashed with 1 to 40 dashes; solid rings get a DashShare of 1.
        const bool dashed = trial % 2 == 1;
        const TRing ring{.X = centre(random),
                         .Y = centre(random),
                         .Radius = radius(random),
                         .Width = width(random),
                         .Dashes = dashed ? 1 + static_cast<int>(random() % 40) : 0,
                         .DashShare = dashed ? share(random) : 1};
        TCanvas canvas;
        Fill(canvas, clWhite);
        canvas.Pen.Color = Ink;
        canvas.Ring(ring);
        // The inner edge is clamped at 0, so a ring wider than twice its radius becomes a filled
        // disc.
        const double inner = std::max(0.0, ring.Radius - ring.Width / 2), outer = ring.Radius + ring.Width / 2;
        for (int y = 0; y < GraphHeight; ++y)
            for (int x = 0; x < GraphWidth; ++x) {
                // d is the squared distance from the pixel's centre, compared with squared radii
                // so no square root is needed.
                const double d = (x - ring.X) * (x - ring.X) + (y - ring.Y) * (y - ring.Y);
                bool on = d >= inner * inner && d <= outer * outer;
                if (on && dashed) {
                    // With y running down, atan2 grows clockwise. The angle is moved into 0..2π
                    // and scaled to periods, and part is the position within the current period, 0
                    // where a dash starts.
                    double angle = std::atan2(y - ring.Y, x - ring.X);
                    if (angle < 0)
                        angle += 2 * M_PI;
                    const double period = angle * ring.Dashes / (2 * M_PI);
                    const double part = period - std::floor(period);
                    // Pixels within 1e-9 of a dash boundary are skipped, since rounding may put
                    // them on either side.
                    if (std::abs(part - ring.DashShare) < 1e-9 || part < 1e-9 || part > 1 - 1e-9)
                        continue;
                    on = part < ring.DashShare;
                }
                ASSERT_EQ(canvas.Pixel(x, y), on ? Ink : clWhite)
                    << x << ", " << y << " of the ring at " << ring.X << ", " << ring.Y << " radius " << ring.Radius
                    << " width " << ring.Width << " dashes " << ring.Dashes << " x " << ring.DashShare;
            }
    }
    TCanvas canvas;
    Fill(canvas, clWhite);
    canvas.Pen.Color = Ink;
    for (const TRing& ring :
         {TRing{.X = 1e9, .Y = 300, .Radius = 10}, TRing{.X = NAN, .Y = 300, .Radius = 10},
          TRing{.X = 300, .Y = 300, .Radius = INFINITY}, TRing{.X = 300, .Y = 300, .Radius = -5},
          TRing{.X = 300, .Y = 300, .Radius = 10, .Width = 0}, TRing{.X = -1e300, .Y = 1e300, .Radius = 1e301}})
        canvas.Ring(ring);
    // After all six rings the field must still be white, so none of them may touch a pixel.
    for (int y = 0; y < GraphHeight; ++y)
        for (int x = 0; x < GraphWidth; ++x)
            ASSERT_EQ(canvas.Pixel(x, y), clWhite) << x << ", " << y;
}

}  // namespace

namespace {

// A box drawn where nothing is clipped and the same box across an edge of the field (two code
// paths) must agree on every pixel that is visible in both.
TEST(CanvasClipping, MarksAcrossAnEdgeHaveThePixelsOfTheSameMarksInside)
{
    struct TCase {
        bool Ellipse;
        int W, H;
    };
    const TCase cases[] = {{false, 1, 1}, {false, 2, 2}, {false, 3, 5},  {false, 8, 8},  {false, 13, 9},
                           {true, 1, 1},  {true, 2, 3},  {true, 10, 10}, {true, 11, 11}, {true, 17, 6}};
    // The reference copy sits at (100,100), clear of every edge for every case size.
    constexpr int X0 = 100, Y0 = 100;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Ellipse ? "ellipse " : "rectangle ") + std::to_string(c.W) + "x" +
                     std::to_string(c.H));
        const auto draw = [&](TCanvas& canvas, int x, int y) {
            Fill(canvas, clWhite);
            canvas.Pen.Color = Ink;
            canvas.Brush.Color = Paint;
            if (c.Ellipse)
                canvas.Ellipse(x, y, x + c.W, y + c.H);
            else
                canvas.Rectangle(x, y, x + c.W, y + c.H);
        };
        TCanvas inside;
        draw(inside, X0, Y0);
        // Across the left, top, right and bottom edges.
        const std::pair<int, int> shifts[] = {
            {-c.W / 2 - 1, Y0}, {X0, -c.H / 2 - 1}, {GraphWidth - c.W / 2, Y0}, {X0, GraphHeight - c.H / 2}};
        for (const auto& [x, y] : shifts) {
            TCanvas across;
            draw(across, x, y);
            for (int dy = 0; dy < c.H; ++dy)
                for (int dx = 0; dx < c.W; ++dx) {
                    const int px = x + dx, py = y + dy;
                    // Only pixels of the box that land inside the field are compared, each with
                    // the pixel at the same offset in the reference copy.
                    if (px < 0 || py < 0 || px >= GraphWidth || py >= GraphHeight)
                        continue;
                    ASSERT_EQ(across.Pixel(px, py), inside.Pixel(X0 + dx, Y0 + dy)) << dx << "," << dy;
                }
        }
    }
}

}  // namespace
