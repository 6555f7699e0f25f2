// The groups' clusters kept in narrow tables give back, to the bit, the dense labels, sizes and
// means their rows give, whether the points are near enough together for one word a cluster or
// not.

#include "binlayout.h"
#include "groupclusters.h"
#include "kmeans.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct TCase {
    const char* Name;
    std::vector<TGraphPoint> Points;
    std::vector<std::vector<uint8_t>> Rows;
};

std::vector<TGraphPoint> Spread(int count, int low, int high, uint64_t seed)
{
    TRandom random(seed);
    std::vector<TGraphPoint> points(static_cast<std::size_t>(count));
    for (TGraphPoint& p : points) {
        p.x = static_cast<int16_t>(low + static_cast<int>(random.Below(static_cast<uint64_t>(high - low + 1))));
        p.y = static_cast<int16_t>(low + static_cast<int>(random.Below(static_cast<uint64_t>(high - low + 1))));
    }
    return points;
}

std::vector<uint8_t> Labels(std::size_t count, int numbers, uint64_t seed)
{
    TRandom random(seed);
    std::vector<uint8_t> row(count);
    for (uint8_t& label : row)
        label = static_cast<uint8_t>(random.Below(static_cast<uint64_t>(numbers)));
    return row;
}

// Every point at high but the first, at low, in x and y: the largest sum of one cluster there can
// be over that spread, with every point in one cluster, and beside it a few clusters.
TCase AtTheEdge(const char* name, int low, int high)
{
    std::vector<TGraphPoint> points(MaxPoints, TGraphPoint{static_cast<int16_t>(high), static_cast<int16_t>(high)});
    points[0] = {static_cast<int16_t>(low), static_cast<int16_t>(low)};
    std::vector<uint8_t> all(MaxPoints, 7);
    all[0] = 3;
    return {name, points, {all, Labels(MaxPoints, 5, 8)}};
}

std::vector<TCase> Cases()
{
    std::vector<TCase> cases;
    cases.push_back({"the field", Spread(3000, 0, 600, 1), {Labels(3000, 20, 2), Labels(3000, 3, 9)}});
    // Means that are not whole, of either sign, far from the origin.
    cases.push_back({"both signs, every number",
                     Spread(MaxPoints, -32768, 32767, 3),
                     {Labels(MaxPoints, MaxClusterNumbers, 4), Labels(MaxPoints, 2, 10)}});
    cases.push_back({"far below the origin", Spread(2500, -20000, -19000, 11), {Labels(2500, 30, 12)}});
    cases.push_back({"all at the top corner",
                     std::vector<TGraphPoint>(MaxPoints, TGraphPoint{32767, 32767}),
                     {std::vector<uint8_t>(MaxPoints, 200)}});
    cases.push_back({"all at the bottom corner",
                     std::vector<TGraphPoint>(MaxPoints, TGraphPoint{-32768, -32768}),
                     {std::vector<uint8_t>(MaxPoints, 0)}});
    // The widest spread whose sums fit a word (4000 x 16777 < 2^26), and one wider.
    cases.push_back(AtTheEdge("the widest spread of one word", 0, 16777));
    cases.push_back(AtTheEdge("a spread one wider", 0, 16778));
    cases.push_back(AtTheEdge("the widest spread, below the origin", -32768, -32768 + 16777));
    std::vector<uint8_t> few = Labels(1000, 3, 5);
    for (uint8_t& label : few)
        label = static_cast<uint8_t>(label * 97 + 11);  // numbers far apart, not from 0
    cases.push_back({"three numbers far apart", Spread(1000, -500, 900, 6), {few}});
    return cases;
}

std::vector<int32_t> SizesOf(const TGroupClusters& clusters, int g)
{
    std::array<int32_t, MaxClusterNumbers> sizes{};
    const std::span<const int32_t> given = clusters.Sizes(g, sizes);
    return {given.begin(), given.end()};
}

TEST(GroupClusters, GiveBackWhatTheRowsGive)
{
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        TGroupClusters clusters;
        std::vector<TDenseLabels> dense;
        for (const std::vector<uint8_t>& row : c.Rows) {
            dense.emplace_back(row);
            clusters.Add(std::span(dense.back().Number).first(static_cast<std::size_t>(dense.back().Clusters)));
        }
        clusters.MakeRoomForSums(c.Points);
        std::vector<TClusterStats> expected;
        for (std::size_t g = 0; g < c.Rows.size(); ++g) {
            expected.push_back(ClusterStatsOf(c.Points, c.Rows[g], dense[g]));
            clusters.Keep(static_cast<int>(g), expected.back());
        }
        for (std::size_t g = 0; g < c.Rows.size(); ++g) {
            const int group = static_cast<int>(g);
            EXPECT_EQ(clusters.Clusters(group), dense[g].Clusters);
            const TDenseLabels made = clusters.Dense(group);
            EXPECT_EQ(made.Clusters, dense[g].Clusters);
            EXPECT_EQ(made.Map, dense[g].Map);
            EXPECT_EQ(made.Number, dense[g].Number);
            TClusterStats stats;
            stats.Sse = -1;
            clusters.Stats(group, stats);
            EXPECT_EQ(stats.Sizes, expected[g].Sizes);
            EXPECT_EQ(stats.MeanX, expected[g].MeanX);  // to the bit
            EXPECT_EQ(stats.MeanY, expected[g].MeanY);
            EXPECT_EQ(stats.Sse, -1);
            EXPECT_EQ(SizesOf(clusters, group), expected[g].Sizes);
        }
        // The numbers and sizes outlive the sums.
        clusters.DropSums();
        for (std::size_t g = 0; g < c.Rows.size(); ++g) {
            EXPECT_EQ(SizesOf(clusters, static_cast<int>(g)), expected[g].Sizes);
            EXPECT_EQ(clusters.Dense(static_cast<int>(g)).Number, dense[g].Number);
        }
    }
}

}  // namespace
