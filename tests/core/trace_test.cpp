#include "alignment.h"
#include "alignreference.h"
#include "nearestmeans.h"
#include "partition.h"
#include "trace.h"

#include <gtest/gtest.h>

namespace {

using TRows = std::vector<std::vector<uint8_t>>;

std::vector<TPointF> OnALine(std::initializer_list<double> xs)
{
    std::vector<TPointF> points;
    for (const double x : xs)
        points.push_back({x, 0});
    return points;
}

std::vector<uint8_t> Canonical(std::span<const uint8_t> row)
{
    std::vector<uint8_t> canonical;
    CanonicalRow(row, canonical);
    return canonical;
}

}  // namespace

// Five points on a line, the centers starting on the two leftmost: the right center takes
// everything else, then gives up a point an iteration as the left center walks right.
//   start 0 and 2:  {0} {2 4 10 12}, means 0 and 7
//                   {0 2} {4 10 12}, means 1 and 8.67
//                   {0 2 4} {10 12}, means 2 and 11: nothing changes, the end
TEST(Trace, EveryStepOfASmallRunByHand)
{
    const std::vector<TPointF> points = OnALine({0, 2, 4, 10, 12});
    const TRows rows = TraceLloyd(points, OnALine({0, 2}), std::vector<uint8_t>(5, 0), false);
    EXPECT_EQ(rows, TRows({{0, 1, 1, 1, 1}, {0, 0, 1, 1, 1}, {0, 0, 0, 1, 1}}));
    // a start written first (a partition start): where the first reassignment changes nothing
    // it is not written again, and the run goes on all the same
    EXPECT_EQ(TraceLloyd(points, OnALine({0, 2}), {0, 1, 1, 1, 1}, true),
              TRows({{0, 1, 1, 1, 1}, {0, 0, 1, 1, 1}, {0, 0, 0, 1, 1}}));
    EXPECT_EQ(TraceLloyd(points, OnALine({0, 2}), {1, 1, 1, 1, 1}, true),
              TRows({{1, 1, 1, 1, 1}, {0, 1, 1, 1, 1}, {0, 0, 1, 1, 1}, {0, 0, 0, 1, 1}}));
}

// Two centers on one place: the first takes every point (the lower number wins a tie) and the
// empty second takes the point farthest from its center, 10 from the mean 10/3, as a run does.
TEST(Trace, AnEmptyClusterIsFilledInTheRowAsInARun)
{
    const std::vector<TPointF> points = OnALine({0, 0, 10});
    EXPECT_EQ(TraceLloyd(points, OnALine({0, 0}), std::vector<uint8_t>(3, 0), false), TRows({{0, 0, 1}}));
}

TEST(Trace, StopsAfterTheRunsLastIteration)
{
    const std::vector<TPointF> points = OnALine({0, 2, 4, 10, 12});
    EXPECT_EQ(TraceLloyd(points, OnALine({0, 2}), std::vector<uint8_t>(5, 0), false, 2),
              TRows({{0, 1, 1, 1, 1}, {0, 0, 1, 1, 1}}));
}

// On blobs that k-means often gets wrong, for every start method and many seeds: the first row
// is the assignment to the start (for a partition start, the partition), each later row the
// nearest-mean assignment of the row before, and the last row the run's own partition.
TEST(Trace, EachRowIsTheNearestMeanAssignmentOfTheRowBeforeAndTheLastIsTheRun)
{
    std::vector<TPointF> points = MakeBlobs(8, 600, 11, 600, 30);
    for (TPointF& p : points)
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};  // as the tool clusters them
    const int k = 8;
    int checked = 0, longest = 0;
    for (const TInit init : {TInit::Random, TInit::KMeansPlusPlus, TInit::Partition}) {
        for (uint64_t run = 0; run < 12; ++run) {
            SCOPED_TRACE(testing::Message() << "init " << static_cast<int>(init) << ", run " << run);
            const uint64_t seed = RunSeed(5, run);
            const TRows rows = TraceKMeans(points, k, init, seed);
            ASSERT_FALSE(rows.empty());
            longest = std::max(longest, static_cast<int>(rows.size()));
            std::vector<uint8_t> start;
            const std::vector<TPointF> centers = StartOfRun(points, k, init, seed, start);
            if (init == TInit::Partition)
                EXPECT_EQ(rows.front(), start);
            else
                EXPECT_EQ(rows.front(), TraceLloyd(points, centers, start, false, 1).front());
            std::vector<uint8_t> nearest;
            for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
                EXPECT_NE(rows[r], rows[r + 1]) << "row " << r + 1;
                if (NearestToMeans(points, rows[r], k, nearest)) {
                    EXPECT_EQ(rows[r + 1], nearest) << "row " << r + 2;
                    ++checked;
                }
            }
            // the last row assigns every point to its nearest mean already
            ASSERT_TRUE(NearestToMeans(points, rows.back(), k, nearest));
            EXPECT_EQ(nearest, rows.back());
            for (const TLloyd lloyd : {TLloyd::Bounded, TLloyd::Plain})
                EXPECT_EQ(Canonical(rows.back()), RunKMeans(points, k, init, seed, 300, lloyd).Labels);
        }
    }
    EXPECT_GT(checked, 200);
    EXPECT_GT(longest, 10);
}

// Aligned, the last row numbers its clusters in order of first appearance and every other row
// takes the numbers of the final clusters it matches; the partitions never change.
TEST(Trace, RowsAlignedToTheLastKeepTheirPartitions)
{
    std::vector<TPointF> points = MakeBlobs(6, 300, 2, 600, 25);
    TRows rows = TraceKMeans(points, 6, TInit::Random, 17);
    ASSERT_GT(rows.size(), 3u);
    const TRows raw = rows;
    AlignToLastRow(rows);
    EXPECT_EQ(rows.back(), Canonical(raw.back()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(Canonical(rows[r]), Canonical(raw[r])) << "row " << r;
        if (r + 1 < rows.size()) {
            EXPECT_EQ(rows[r], AlignToReference(raw[r], rows.back())) << "row " << r;
        }
    }
}
