// The nearest centroids both ways from one table of distances against NearestCentroids taken in
// each direction on its own: the same index for every centroid, ties and all.
#include "centroidmatch.h"
#include "measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using TCentres = std::vector<std::pair<double, double>>;

TClusterStats StatsAt(const TCentres& centres)
{
    TClusterStats stats;
    for (const auto& [x, y] : centres) {
        stats.Sizes.push_back(1);
        stats.MeanX.push_back(x);
        stats.MeanY.push_back(y);
    }
    return stats;
}

// n centroids with coordinates from `values` (few values make many exact ties).
TCentres RandomCentres(std::size_t n, uint32_t seed, std::vector<double> values = {})
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(0, 600);
    TCentres centres(n);
    for (auto& [x, y] : centres) {
        x = values.empty() ? coordinate(random) : values[random() % values.size()];
        y = values.empty() ? coordinate(random) : values[random() % values.size()];
    }
    return centres;
}

// Overlaps that differ from pair to pair, and some that tie too.
int64_t Shared(int a, int b)
{
    return (a * 7 + b * 3) % 5;
}

struct TCase {
    const char* Name;
    TCentres First, Second;
};

std::vector<TCase> Cases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TCentres square{{0, 0}, {10, 0}, {0, 10}, {10, 10}};
    return {
        {"one each", {{1, 2}}, {{3, 4}}},
        {"one against five", {{5, 5}}, RandomCentres(5, 1)},
        {"five against one", RandomCentres(5, 2), {{5, 5}}},
        {"20 against 20", RandomCentres(20, 3), RandomCentres(20, 4)},
        {"33 against 17", RandomCentres(33, 5), RandomCentres(17, 6)},
        {"7 against 256", RandomCentres(7, 7), RandomCentres(256, 8)},
        // a centre in the middle of a square: all four corners exactly as near, both ways
        {"the middle of a square", {{5, 5}}, square},
        {"a square against its middle", square, {{5, 5}}},
        // centroids on a few places: shared centroids and equal distances everywhere
        {"shared centroids", RandomCentres(20, 9, {0, 1, 2}), RandomCentres(20, 10, {0, 1, 2})},
        {"ties past the first block", RandomCentres(9, 11, {0, 4}), RandomCentres(19, 12, {0, 4})},
        {"the same centroids", RandomCentres(12, 13), RandomCentres(12, 13)},
        // a centroid that is not a number is never the nearest
        {"a centroid that is not a number", {{nan, 3}, {1, 1}}, {{2, 2}, {nan, nan}, {0, 0}}},
        {"none on one side", {}, RandomCentres(3, 14)},
        {"none on the other", RandomCentres(3, 15), {}},
    };
}

TEST(CentroidMatch, BothWaysAtOnceAreTheNearestCentroidsOfEachWay)
{
    const TOverlapOf shared = Shared;
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const TClusterStats first = StatsAt(c.First), second = StatsAt(c.Second);
        for (const TOverlapOf* overlap : {&shared, static_cast<const TOverlapOf*>(nullptr)}) {
            const TOverlapOf given = overlap ? *overlap : TOverlapOf{};
            SCOPED_TRACE(overlap ? "with overlaps" : "without overlaps");
            const TNearestBothWays nearest = NearestBothWays(first, second, given);
            EXPECT_EQ(nearest.OfFirst, NearestCentroids(first, second, given));
            EXPECT_EQ(nearest.OfSecond, NearestCentroids(second, first, Swapped(given)));
            EXPECT_EQ(NearestBothWaysPlain(first, second, given).OfFirst, nearest.OfFirst);
            EXPECT_EQ(NearestBothWaysPlain(first, second, given).OfSecond, nearest.OfSecond);
        }
    }
}

TEST(CentroidMatch, EqualDistancesGoToTheLargestOverlapThenToTheFirst)
{
    const TClusterStats middle = StatsAt({{5, 5}});
    const TClusterStats square = StatsAt({{0, 0}, {10, 0}, {0, 10}, {10, 10}});
    struct TTie {
        const char* Name;
        TOverlapOf Overlap;
        int Expected;
    } ties[] = {
        {"no overlaps", {}, 0},
        {"the third shares most", [](int, int b) { return b == 2 ? 9 : 1; }, 2},
        {"the last two share most", [](int, int b) { return b >= 2 ? 9 : 1; }, 2},
        {"all share alike", [](int, int) { return 4; }, 0},
    };
    for (const TTie& tie : ties) {
        SCOPED_TRACE(tie.Name);
        EXPECT_EQ(NearestBothWays(middle, square, tie.Overlap).OfFirst, std::vector<int>{tie.Expected});
        EXPECT_EQ(NearestBothWays(square, middle, Swapped(tie.Overlap)).OfSecond, std::vector<int>{tie.Expected});
    }
}

TEST(CentroidMatch, UnreachedCountsTheClustersNoneNames)
{
    EXPECT_EQ(Unreached({}, 0), 0);
    EXPECT_EQ(Unreached({}, 3), 3);
    EXPECT_EQ(Unreached(std::vector<int>{0, 0, 2, -1}, 4), 2);
    std::vector<int> many(300);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<int>(i % 290);
    EXPECT_EQ(Unreached(many, 300), 10);
    EXPECT_EQ(Unreached(std::vector<int>{255}, 256), 255);
}

}  // namespace
