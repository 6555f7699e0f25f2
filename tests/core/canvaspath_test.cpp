#include "binfile.h"
#include "canvas.h"
#include "canvasavx2.h"
#include "naiveline.h"
#include "renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t FieldPixels = static_cast<std::size_t>(GraphWidth) * GraphHeight;

bool SameBits(const TCanvas& a, const TCanvas& b)
{
    return std::equal(a.Bits(), a.Bits() + FieldPixels, b.Bits());
}

// The first pixel where two canvases differ, for the message.
std::string FirstDifference(const TCanvas& a, const TCanvas& b)
{
    const auto at = std::mismatch(a.Bits(), a.Bits() + FieldPixels, b.Bits()).first - a.Bits();
    if (at == static_cast<std::ptrdiff_t>(FieldPixels))
        return "none";
    return std::to_string(at % GraphWidth) + "," + std::to_string(at / GraphWidth);
}

// A canvas of the path whose every column has a colour of its own, so that a stray write of any
// colour, or a pixel put back wrong, shows.
TCanvas Striped(TCanvasPath path)
{
    TCanvas canvas(path);
    for (int x = 0; x < GraphWidth; ++x) {
        canvas.Pen.Color = (static_cast<TColor>(x) * 2654435761u) & 0xFFFFFFu;
        canvas.MoveTo(x, 0);
        canvas.LineTo(x, GraphHeight);
    }
    return canvas;
}

class CanvasPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!CanvasPathAvailable(TCanvasPath::Avx2))
            GTEST_SKIP() << "the processor has no AVX2";
        Portable = Striped(TCanvasPath::Portable);
        Vector = Striped(TCanvasPath::Avx2);
        ASSERT_TRUE(SameBits(Portable, Vector));
    }

    template <typename TDraw> void OnBoth(TDraw draw)
    {
        draw(Portable);
        draw(Vector);
    }

    TCanvas Portable{TCanvasPath::Portable};
    TCanvas Vector{TCanvasPath::Avx2};
};

// The slope's rounding against the exact quotient, for every line that fits in the field: every
// major length, every minor length up to it and every step.
TEST(CanvasLineSlope, GivesBresenhamsMinorOffsetForEveryLineInTheField)
{
    const int32_t longest = std::max(GraphWidth, GraphHeight) - 1;
    ASSERT_LE(longest, LineMajorLimit);
    for (int32_t major = 1; major <= longest; ++major)
        for (int32_t minor = 0; minor <= major; ++minor) {
            const int32_t slope = LineSlope(major, minor);
            for (int32_t step = 0; step < major; ++step)
                if (LineMinorAt(slope, step) != (2 * step * minor + major) / (2 * major)) {
                    FAIL() << "major " << major << " minor " << minor << " step " << step;
                }
        }
}

TEST_F(CanvasPaths, LinesOfEveryOctantAndLengthHaveTheNaivePixels)
{
    struct TCase {
        int X0, Y0, X1, Y1;
    };
    constexpr int Right = GraphWidth - 1, Bottom = GraphHeight - 1;
    const TCase cases[] = {
        // length 0, 1 and 2 in every direction
        {300, 300, 300, 300},
        {300, 300, 301, 300},
        {300, 300, 299, 300},
        {300, 300, 300, 301},
        {300, 300, 300, 299},
        {300, 300, 301, 301},
        {300, 300, 299, 299},
        {300, 300, 302, 301},
        {300, 300, 298, 299},
        {300, 300, 301, 302},
        {300, 300, 299, 298},
        // the eight octants, both sides of the diagonal, lengths around the vector's eight steps
        {100, 200, 107, 203},
        {100, 200, 108, 203},
        {100, 200, 109, 205},
        {100, 200, 116, 7},
        {100, 200, 103, 207},
        {100, 200, 103, 208},
        {100, 200, 96, 209},
        {100, 200, 93, 216},
        {100, 200, 93, 197},
        {100, 200, 92, 195},
        {100, 200, 91, 191},
        {100, 200, 84, 190},
        {100, 200, 97, 193},
        {100, 200, 96, 192},
        {100, 200, 104, 191},
        {100, 200, 105, 184},
        // diagonals, horizontals and verticals; minor steps that fall exactly halfway
        {10, 10, 410, 410},
        {410, 10, 10, 410},
        {0, 250, 599, 250},
        {250, 599, 250, 0},
        {20, 20, 22, 21},
        {20, 20, 26, 23},
        {20, 20, 30, 25},
        {40, 40, 41, 43},
        {40, 40, 37, 45},
        // ends on the field's edges and corners, and the longest lines it holds
        {0, 0, Right, Bottom},
        {Right, Bottom, 0, 0},
        {0, Bottom, Right, 0},
        {Right, 0, 0, Bottom},
        {0, 0, Right, 0},
        {0, 0, 0, Bottom},
        {Right, Bottom, Right, 0},
        {0, 300, Right, 301},
        {300, 0, 301, Bottom},
        {0, 0, Right, 1},
        {0, 0, 1, Bottom},
        {Right, 5, 0, 598},
        // an end just outside: the clipped path, whose pixels are the same by definition
        {0, 0, GraphWidth, Bottom},
        {-1, 300, 400, 300},
        {300, GraphHeight, 310, 0},
        {Right, -1, 0, 5},
        {-5000, -7000, 9000, 8000},
    };
    std::vector<uint32_t> expected(Portable.Bits(), Portable.Bits() + FieldPixels);
    TColor color = 0x102030;
    for (const TCase& c : cases) {
        color = (color * 69069u + 1) & 0xFFFFFFu;
        OnBoth([&](TCanvas& canvas) {
            canvas.Pen.Color = color;
            canvas.MoveTo(c.X0, c.Y0);
            canvas.LineTo(c.X1, c.Y1);
        });
        NaiveLine(expected, c.X0, c.Y0, c.X1, c.Y1, TCanvas::StoredPixel(color));
        const std::string line = "(" + std::to_string(c.X0) + "," + std::to_string(c.Y0) + ") -> (" +
                                 std::to_string(c.X1) + "," + std::to_string(c.Y1) + ")";
        ASSERT_TRUE(SameBits(Portable, Vector))
            << line << ": first difference at " << FirstDifference(Portable, Vector);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), Vector.Bits())) << line;
    }
}

TEST_F(CanvasPaths, RandomLinesInsideTheFieldHaveThePortablePixels)
{
    std::mt19937 random(5150);
    std::uniform_int_distribution<int> column(0, GraphWidth - 1);
    std::uniform_int_distribution<int> row(0, GraphHeight - 1);
    std::uniform_int_distribution<int> near(-40, 40);
    for (int trial = 0; trial < 1500; ++trial) {
        const int x0 = column(random), y0 = row(random);
        // half of them short, as the marks' lines are
        const int x1 = trial % 2 == 0 ? column(random) : std::clamp(x0 + near(random), 0, GraphWidth - 1);
        const int y1 = trial % 2 == 0 ? row(random) : std::clamp(y0 + near(random), 0, GraphHeight - 1);
        const TColor color = static_cast<TColor>(trial) * 40503u & 0xFFFFFFu;
        OnBoth([&](TCanvas& canvas) {
            canvas.Pen.Color = color;
            canvas.MoveTo(x0, y0);
            canvas.LineTo(x1, y1);
        });
        ASSERT_TRUE(SameBits(Portable, Vector)) << "(" << x0 << "," << y0 << ") -> (" << x1 << "," << y1
                                                << "): first difference at " << FirstDifference(Portable, Vector);
    }
}

// Squares and circles of every size a stamp takes and just beyond, and large boxes whose rows are
// long fills, inside the field, touching each of its edges and across them; each drawn over the
// ones before, the sizes changing from one to the next.
TEST_F(CanvasPaths, RectanglesAndEllipsesHaveThePortablePixels)
{
    struct TPlace {
        const char* Name;
        int X, Y;  // the box's top left; a negative width or height puts it against the far edge
    };
    const TPlace places[] = {{"inside", 200, 150},
                             {"on the left edge", 0, 300},
                             {"on the top edge", 300, 0},
                             {"on the right edge", -1, 200},
                             {"on the bottom edge", 250, -1},
                             {"in a corner", -1, -1},
                             {"across the left edge", -3, 100},
                             {"across the bottom edge", 100, -2}};
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= TStamp::MaxWidth + 1; ++w)
        for (int h = 1; h <= TStamp::MaxHeight + 1; ++h)
            sizes.emplace_back(w, h);
    for (const auto& size : {std::pair{GraphWidth, GraphHeight}, std::pair{GraphWidth, 3}, std::pair{1, GraphHeight},
                             std::pair{33, 20}, std::pair{100, 61}, std::pair{24, 40}})
        sizes.push_back(size);
    TColor color = 0xABCDEF;
    for (const TPlace& place : places)
        for (const auto& [w, h] : sizes)
            for (const bool ellipse : {false, true}) {
                const int x = place.X == -1 ? GraphWidth - w : place.X == -3 ? -w / 2 : place.X;
                const int y = place.Y == -1 ? GraphHeight - h : place.Y == -2 ? GraphHeight - h / 2 : place.Y;
                color = (color * 69069u + 1) & 0xFFFFFFu;
                OnBoth([&](TCanvas& canvas) {
                    canvas.Pen.Color = color;
                    canvas.Brush.Color = color ^ 0x5A5A5A;
                    if (ellipse)
                        canvas.Ellipse(x, y, x + w, y + h);
                    else
                        canvas.Rectangle(x, y, x + w, y + h);
                });
                ASSERT_TRUE(SameBits(Portable, Vector))
                    << (ellipse ? "ellipse " : "rectangle ") << w << "x" << h << " " << place.Name
                    << ": first difference at " << FirstDifference(Portable, Vector);
            }
}

// Boxes given right to left or bottom to top, and empty ones, are not taken for stamps.
TEST_F(CanvasPaths, ReversedAndEmptyBoxesHaveThePortablePixels)
{
    struct TCase {
        int X1, Y1, X2, Y2;
    };
    const TCase cases[] = {{110, 110, 100, 100}, {100, 110, 110, 100}, {110, 100, 100, 110}, {120, 120, 120, 130},
                           {120, 120, 130, 120}, {5, 5, -5, -5},       {595, 300, 605, 290}};
    for (const TCase& c : cases)
        for (const bool ellipse : {false, true}) {
            // first the same size the right way round, so that a stamp of that size is made
            OnBoth([&](TCanvas& canvas) {
                canvas.Pen.Color = 0x123456;
                canvas.Brush.Color = 0x654321;
                const int w = std::abs(c.X2 - c.X1), h = std::abs(c.Y2 - c.Y1);
                if (ellipse) {
                    canvas.Ellipse(300, 300, 300 + w, 300 + h);
                    canvas.Ellipse(c.X1, c.Y1, c.X2, c.Y2);
                } else {
                    canvas.Rectangle(300, 300, 300 + w, 300 + h);
                    canvas.Rectangle(c.X1, c.Y1, c.X2, c.Y2);
                }
            });
            ASSERT_TRUE(SameBits(Portable, Vector))
                << (ellipse ? "ellipse " : "rectangle ") << c.X1 << "," << c.Y1 << " to " << c.X2 << "," << c.Y2;
        }
}

TEST_F(CanvasPaths, RingsHaveThePortablePixels)
{
    const TRing rings[] = {{.X = 300, .Y = 300, .Radius = 40, .Width = 3},
                           {.X = 10.5, .Y = 590.25, .Radius = 25, .Width = 9},
                           {.X = 300, .Y = 200, .Radius = 120, .Width = 1.5, .Dashes = 12, .DashShare = 0.6},
                           {.X = 599, .Y = 0, .Radius = 300, .Width = 20}};
    for (const TRing& ring : rings) {
        OnBoth([&](TCanvas& canvas) {
            canvas.Pen.Color = 0x00C0FF;
            canvas.Ring(ring);
        });
        ASSERT_TRUE(SameBits(Portable, Vector)) << "ring at " << ring.X << "," << ring.Y << " radius " << ring.Radius;
    }
}

// Whole frames of the samples, with every kind of mark, as they are and moved against each edge
// of the field and spread past them.
TEST(CanvasPathFrames, FramesOfTheSamplesHaveThePortablePixels)
{
    if (!CanvasPathAvailable(TCanvasPath::Avx2))
        GTEST_SKIP() << "the processor has no AVX2";
    TViewerState state;
    TQuietLoadHost host;
    ASSERT_FALSE(LoadBinFile(state, host, std::string(TREMALUX_SAMPLES) + "/twenty-blobs.bin")) << host.Message;
    const std::vector<TGraphPoint> points(state.Points.begin(), state.Points.begin() + state.NPoints);
    struct TMove {
        int Dx, Dy, Scale;
    };
    const TMove moves[] = {{0, 0, 1}, {-280, 0, 1}, {280, 0, 1}, {0, -280, 1}, {0, 280, 1}, {0, 0, 3}};
    TCanvas portable(TCanvasPath::Portable);
    TCanvas vector(TCanvasPath::Avx2);
    for (const TMove& move : moves) {
        for (std::size_t j = 0; j < points.size(); ++j)
            state.Points[j] = {static_cast<int16_t>((points[j].x - 300) * move.Scale + 300 + move.Dx),
                               static_cast<int16_t>((points[j].y - 300) * move.Scale + 300 + move.Dy)};
        for (int32_t index = 0; index < state.NClusterings; index += 25) {
            std::string caption;
            ASSERT_FALSE(ShowClustering(state, portable, index, {}, caption));
            ASSERT_FALSE(ShowClustering(state, vector, index, {}, caption));
            ASSERT_TRUE(SameBits(portable, vector))
                << "clustering " << index + 1 << " moved " << move.Dx << "," << move.Dy << " x" << move.Scale
                << ": first difference at " << FirstDifference(portable, vector);
        }
    }
}

}  // namespace
