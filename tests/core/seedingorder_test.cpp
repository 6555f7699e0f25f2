/*
 * Tests how TSeedingPoints lays points out in fixed-size blocks for seeding. Place maps a point to
 * its slot and Order maps a slot back to its point. X and Y hold the coordinates by slot, and
 * Boxes keeps one bounding box per block, with the box list padded to a multiple of
 * SeedingBoxVector. The slot count is padded to whole blocks, and padding slots map to themselves
 * with x = 0.
 */
#include "kmeans.h"
#include "seedingorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Every point has one place and its coordinates there, every block's box holds its points, and
// where the points lie in heaps the blocks are small beside the field.
TEST(SeedingOrder, EveryPointHasOnePlaceInsideItsBlocksBox)
{
    struct TCase {
        std::string Name;
        std::vector<TPointF> Points;
        // Infinity turns the mean-area check off; only the heaps case sets a bound, 1% of the 600
        // by 600 field.
        double MostMeanArea = std::numeric_limits<double>::infinity();
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<TCase> cases{
        {"one point", {{3, 4}}},
        {"a block and one more", MakeBlobs(2, 17, 5)},
        {"all points equal", std::vector<TPointF>(40, TPointF{2, 2})},
        {"heaps, not whole blocks", MakeBlobs(20, 3003, 3), 0.01 * 600 * 600},
        {"a point not a number", {{1, 1}, {nan, 2}, {3, 3}}},
    };
    for (const TCase& c : cases) {
        const TSeedingPoints arranged(c.Points);
        const std::size_t n = c.Points.size();
        ASSERT_EQ(arranged.Padded % SeedingBlock, 0u) << c.Name;
        // n is rounded up to a multiple of SeedingBlock, so the padding is always less than one
        // block.
        ASSERT_TRUE(arranged.Padded >= n && arranged.Padded < n + SeedingBlock) << c.Name;
        ASSERT_EQ(arranged.Boxes.MinX.size() % SeedingBoxVector, 0u) << c.Name;
        ASSERT_GE(arranged.Boxes.MinX.size(), arranged.Blocks()) << c.Name;
        double area = 0;
        for (std::size_t b = 0; b < arranged.Blocks(); ++b)
            area += (arranged.Box(b).MaxX - arranged.Box(b).MinX) * (arranged.Box(b).MaxY - arranged.Box(b).MinY);
        // The boxes past the last block are left inverted, with MinX above MaxX, so they cannot
        // hold any point.
        for (std::size_t b = arranged.Blocks(); b < arranged.Boxes.MinX.size(); ++b)
            EXPECT_GT(arranged.Box(b).MinX, arranged.Box(b).MaxX)
                << c.Name << ": the boxes past the last block are empty";
        EXPECT_LE(area / static_cast<double>(arranged.Blocks()), c.MostMeanArea) << c.Name;
        for (std::size_t p = 0; p < n; ++p) {
            const std::size_t s = arranged.Place[p];
            ASSERT_LT(s, n) << c.Name;
            EXPECT_EQ(arranged.Order[s], p) << c.Name;
            // NaN never equals itself, so a NaN x counts as copied.
            EXPECT_TRUE(std::isnan(c.Points[p].x) || arranged.X[s] == c.Points[p].x) << c.Name;
            EXPECT_EQ(arranged.Y[s], c.Points[p].y) << c.Name;
            // Slot s lies in block s / SeedingBlock.
            const TSeedingBox box = arranged.Box(s / SeedingBlock);
            // a box that holds a point that is not a number holds everything
            const bool finite = std::isfinite(box.MinX);
            EXPECT_TRUE(!finite || (box.MinX <= c.Points[p].x && c.Points[p].x <= box.MaxX))
                << c.Name << ", point " << p;
            EXPECT_TRUE(!finite || (box.MinY <= c.Points[p].y && c.Points[p].y <= box.MaxY))
                << c.Name << ", point " << p;
        }
        for (std::size_t s = n; s < arranged.Padded; ++s) {
            EXPECT_EQ(arranged.Order[s], s) << c.Name << ": the padding's places are their own";
            EXPECT_EQ(arranged.X[s], 0.0) << c.Name;
        }
    }
    // The NaN point stretches its block's box to a MinX of minus infinity.
    const TSeedingPoints withNan(cases.back().Points);
    EXPECT_EQ(withNan.Box(0).MinX, -std::numeric_limits<double>::infinity());
}

}  // namespace
