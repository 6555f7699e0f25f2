/*
 * These checks cover DrawHull, which outlines a list of members of a point set on a drawing
 * surface. Each outline is recorded as MoveTo and LineTo operations and turned into a path of
 * positions. That path is compared with expected paths, with the TLiteralHull reference under the
 * float or exact rule, and with an EdgeNumerator check that every point lies on or inside each
 * edge. The cases cover ties, duplicates, collinear sets, member lists that skip points, and the
 * full int16 range.
 */
#include "hull.h"
#include "hullreference.h"
#include "recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The outline as the positions it visits: the MoveTo, then every LineTo.
Path Outline(const std::vector<TGraphPoint>& points, std::vector<int16_t> list = {})
{
    // With an empty list, every point is a member.
    if (list.empty())
        for (std::size_t j = 0; j < points.size(); ++j)
            list.push_back(static_cast<int16_t>(j));
    TRecordingSurface surface;
    DrawHull(points, list, surface);
    Path path;
    // A MoveTo adds its start and each LineTo adds its end. The expected paths therefore repeat
    // the start: the first LineTo returns to the MoveTo position.
    for (const TDrawOp& op : surface.Ops)
        path.emplace_back(op.Kind == TDrawOp::MoveTo ? op.X1 : op.X2, op.Kind == TDrawOp::MoveTo ? op.Y1 : op.Y2);
    return path;
}

std::vector<int16_t> AllMembers(std::size_t n)
{
    std::vector<int16_t> list(n);
    for (std::size_t j = 0; j < n; ++j)
        list[j] = static_cast<int16_t>(j);
    return list;
}

// One outline case: Points are all members, and Expected is the full path, including the repeated
// start and the closing return.
struct TOutlineCase {
    const char* Name;
    std::vector<TGraphPoint> Points;
    Path Expected;
};

// Table rows print as their names, not as raw bytes.
void PrintTo(const TOutlineCase& row, std::ostream* out)
{
    *out << row.Name;
}

class OutlineCases : public ::testing::TestWithParam<TOutlineCase> {};

// Each expected path starts at the member with the smallest y and ends back at that start.
TEST_P(OutlineCases, VisitsTheVerticesClockwiseFromTheTop)
{
    EXPECT_EQ(Outline(GetParam().Points), GetParam().Expected);
}

// Examples: four members at (7,7) give only the MoveTo and one LineTo to the same place. For
// Collinear, the outline goes from (5,5) out to (10,5), back through (5,5) to (0,5), and returns.
// Of two side vertices at the same distance, which one is kept depends on list order.
INSTANTIATE_TEST_SUITE_P(
    Hull, OutlineCases,
    ::testing::Values(
        TOutlineCase{"Triangle", {{0, 0}, {10, 10}, {0, 10}}, {{0, 0}, {0, 0}, {10, 10}, {0, 10}, {0, 0}}},
        TOutlineCase{"OnePosition", {{7, 7}, {7, 7}, {7, 7}, {7, 7}}, {{7, 7}, {7, 7}}},
        TOutlineCase{"Collinear", {{5, 5}, {0, 5}, {10, 5}}, {{5, 5}, {5, 5}, {10, 5}, {5, 5}, {0, 5}, {5, 5}}},
        // (4,2), (3,3), (2,4) lie on one side, at equal distance outside (4,0) -> (0,4); (3,3) comes first
        TOutlineCase{"SideVertexFirstInList",
                     {{0, 0}, {4, 0}, {0, 4}, {3, 3}, {4, 2}, {2, 4}},
                     {{0, 0}, {0, 0}, {4, 0}, {4, 2}, {3, 3}, {2, 4}, {0, 4}, {0, 0}}},
        TOutlineCase{"SideVertexSecondInList",
                     {{0, 0}, {4, 0}, {0, 4}, {4, 2}, {3, 3}, {2, 4}},
                     {{0, 0}, {0, 0}, {4, 0}, {4, 2}, {2, 4}, {0, 4}, {0, 0}}},
        // members at a shared position are outlined once
        TOutlineCase{"SharedPositions",
                     {{0, 0}, {10, 0}, {10, 0}, {5, 8}, {5, 8}, {0, 0}},
                     {{0, 0}, {0, 0}, {10, 0}, {5, 8}, {0, 0}}},
        // top is also right: the first edge returns at once and the outline is still closed
        TOutlineCase{"TopIsRight", {{10, 0}, {0, 5}, {5, 10}}, {{10, 0}, {10, 5 - 5}, {5, 10}, {0, 5}, {10, 0}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Points 3 and 7 share the smallest y, 0. Point 3, listed first, starts the outline. Points
// outside the list sit at (6,6) and are ignored.
TEST(Hull, EqualExtremesPickTheFirstInList)
{
    std::vector<TGraphPoint> points(8, {6, 6});
    points[3] = {9, 0};
    points[7] = {5, 0};
    points[1] = {7, 9};
    EXPECT_EQ(Outline(points, {1, 3, 7}).front(), (std::pair<int, int>{9, 0}));
}

TEST(Hull, DrawsInTheCurrentPenColorFromTheTop)
{
    const std::vector<TGraphPoint> points{{0, 10}, {5, 0}, {9, 9}};
    TRecordingSurface surface;
    // The pen color is set before drawing. Every operation must carry that color, so DrawHull
    // draws with the surface's current pen.
    surface.Pen.Color = 0x123456;
    DrawHull(points, AllMembers(points.size()), surface);
    ASSERT_FALSE(surface.Ops.empty());
    // (5,0) has the smallest y of the three points, so the outline starts there.
    EXPECT_EQ(ToString(surface.Ops.front()), "moveto 5,0");
    for (const TDrawOp& op : surface.Ops)
        EXPECT_EQ(op.PenColor, 0x123456u);
}

// With two members there is no outline, and no operation at all is recorded, not even a MoveTo.
TEST(Hull, FewerThanThreeMembersDrawNothing)
{
    const std::vector<TGraphPoint> points{{0, 0}, {9, 9}};
    TRecordingSurface surface;
    DrawHull(points, AllMembers(2), surface);
    EXPECT_TRUE(surface.Ops.empty());
}

// 3000 positions on a circle of radius 290 around (300,300) are rounded to integers, which leaves
// many neighbours almost in line.
TEST(Hull, ThreeThousandPointsOnACircle)
{
    std::vector<TGraphPoint> points;
    for (int j = 0; j < 3000; ++j) {
        const double angle = 2 * M_PI * j / 3000;
        points.push_back({static_cast<int16_t>(std::lround(300 + 290 * std::cos(angle))),
                          static_cast<int16_t>(std::lround(300 + 290 * std::sin(angle)))});
    }
    const std::vector<int16_t> list = AllMembers(points.size());
    const Path path = Outline(points);
    EXPECT_EQ(path, TLiteralHull(points, list, TFloatRule{}).Run());
    // a closed clockwise convex outline: every member on or inside every edge
    ASSERT_GT(path.size(), 100u);
    // EdgeNumerator at or below 0 for every point on every edge from path[e] to path[e+1] is what
    // a closed clockwise convex outline requires here.
    for (std::size_t e = 0; e + 1 < path.size(); ++e) {
        const TGraphPoint a{static_cast<int16_t>(path[e].first), static_cast<int16_t>(path[e].second)};
        const TGraphPoint b{static_cast<int16_t>(path[e + 1].first), static_cast<int16_t>(path[e + 1].second)};
        for (const TGraphPoint& p : points)
            ASSERT_LE(EdgeNumerator(a, b, p), 0);
    }
}

// Random and degenerate member sets: the outline equals that of the literal refinement.
TEST(Hull, SameOutlineAsTheLiteralRefinement)
{
    // The fixed seed makes each trial repeatable, and a failure reports its trial number.
    std::mt19937 random(7);
    for (int trial = 0; trial < 4000; ++trial) {
        // Trials cycle through spreads 3, 8, 40 and 599. Every tenth trial may hold up to 400
        // points instead of 25.
        const int spread = std::array{3, 8, 40, 599}[trial % 4];  // small spreads give ties and duplicates
        std::uniform_int_distribution<int> coordinate(0, spread);
        std::uniform_int_distribution<int> size(3, trial % 10 == 0 ? 400 : 25);
        std::vector<TGraphPoint> points(static_cast<std::size_t>(size(random)));
        for (TGraphPoint& p : points)
            p = {static_cast<int16_t>(coordinate(random)), static_cast<int16_t>(coordinate(random))};
        // On every seventh trial all points go onto y = x / 2 + 3 (integer division), so the
        // member set is collinear or has duplicates.
        if (trial % 7 == 0)
            for (TGraphPoint& p : points)
                p.y = static_cast<int16_t>(p.x / 2 + 3);  // all on one line
        // a member list that skips some points, as a cluster of a larger row does
        std::vector<int16_t> list;
        // When the trial is a multiple of 3, points with j % 4 == 1 are left out of the list. The
        // outline must then ignore those points even though they remain in the point set.
        for (std::size_t j = 0; j < points.size(); ++j)
            if (trial % 3 != 0 || j % 4 != 1)
                list.push_back(static_cast<int16_t>(j));
        // Removing point 1 from three points leaves two members, which would draw nothing, so such
        // trials are skipped.
        if (list.size() < 3)
            continue;
        TRecordingSurface surface;
        DrawHull(points, list, surface);
        Path path;
        for (const TDrawOp& op : surface.Ops)
            path.emplace_back(op.Kind == TDrawOp::MoveTo ? op.X1 : op.X2, op.Kind == TDrawOp::MoveTo ? op.Y1 : op.Y2);
        ASSERT_EQ(path, TLiteralHull(points, list, TFloatRule{}).Run()) << "trial " << trial;
    }
}

// Coordinates span the whole int16 range. Here the reference runs under TExactRule rather than
// TFloatRule, and the same inside-every-edge check follows.
TEST(Hull, WideClustersGetTheirTrueHull)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(-32768, 32767);
    for (int trial = 0; trial < 300; ++trial) {
        std::vector<TGraphPoint> points(static_cast<std::size_t>(3 + trial % 60));
        for (TGraphPoint& p : points)
            p = {static_cast<int16_t>(coordinate(random)), static_cast<int16_t>(coordinate(random))};
        const std::vector<int16_t> list = AllMembers(points.size());
        const Path path = Outline(points);
        ASSERT_EQ(path, TLiteralHull(points, list, TExactRule{}).Run()) << "trial " << trial;
        for (std::size_t e = 0; e + 1 < path.size(); ++e) {
            const TGraphPoint a{static_cast<int16_t>(path[e].first), static_cast<int16_t>(path[e].second)};
            const TGraphPoint b{static_cast<int16_t>(path[e + 1].first), static_cast<int16_t>(path[e + 1].second)};
            for (const TGraphPoint& p : points)
                ASSERT_LE(EdgeNumerator(a, b, p), 0) << "trial " << trial;
        }
    }
    // The corners of the widest square are its outline, whatever lies inside.
    EXPECT_EQ(
        Outline({{0, 0}, {-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}, {100, -5}}),
        (Path{{-32768, -32768}, {-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}, {-32768, -32768}}));
}

}  // namespace
