#include "kmeans.h"
#include "partition.h"
#include "randomswap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace {

std::vector<TPointF> AsStored(std::vector<TPointF> points)
{
    for (TPointF& p : points)
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};
    return points;
}

// Centers equal to the last bit (0 and -0 told apart).
bool SameBits(const std::vector<TPointF>& a, const std::vector<TPointF>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(TPointF)) == 0;
}

struct TTrialCase {
    std::string Name;
    std::vector<TPointF> Points;
};

std::vector<TTrialCase> TrialCases()
{
    std::vector<TTrialCase> cases{{"blobs", MakeBlobs(8, 400, 11, 600, 8)},
                                  {"blobs as stored", AsStored(MakeBlobs(8, 400, 11, 600, 8))},
                                  {"overlapping blobs", AsStored(MakeBlobs(5, 300, 5, 600, 55))}};
    TRandom random(5);
    std::vector<TPointF> duplicates, lattice, huge;
    for (int j = 0; j < 300; ++j) {
        // 12 places only: with more centers than places some cluster ends every iteration empty
        duplicates.push_back({static_cast<double>(random.Below(4) * 100), static_cast<double>(random.Below(3) * 50)});
        lattice.push_back({static_cast<double>(j % 20) * 15, static_cast<double>(j / 20) * 15});
        huge.push_back({(random.Unit() - 0.5) * 0x1p510, (random.Unit() - 0.5) * 0x1p510});
    }
    cases.push_back({"many duplicates", duplicates});
    cases.push_back({"lattice, ties everywhere", lattice});
    cases.push_back({"beyond the vector scans' limit", huge});
    // Small sets of a few places, each taken by several points: means that land on a point,
    // centers that do not move, clusters that move all at once.
    for (int set = 0; set < 40; ++set) {
        std::vector<TPointF> places, points;
        for (uint64_t p = 2 + random.Below(8); p > 0; --p)
            places.push_back({static_cast<double>(random.Below(40)), static_cast<double>(random.Below(40))});
        for (uint64_t j = 10 + random.Below(50); j > 0; --j)
            points.push_back(places[random.Below(places.size())]);
        cases.push_back({"small set " + std::to_string(set), points});
    }
    return cases;
}

// Every trial, kept or not, is two plain Lloyd iterations from the moved centers, to the bit;
// a trial is kept exactly when its SSE is below the solution's, and a trial not kept leaves the
// solution as it was. The start is two plain iterations too.
TEST(RandomSwap, EveryTrialIsTwoPlainLloydIterations)
{
    int kept = 0, refused = 0;
    for (const TTrialCase& c : TrialCases()) {
        const TKMeansPoints points(c.Points);
        for (const int k : {1, 2, 3, 7, 16, 40}) {
            if (static_cast<std::size_t>(k) > c.Points.size())
                continue;
            TRandom random(static_cast<uint64_t>(k));
            std::vector<TPointF> start;
            for (int s = 0; s < k; ++s)
                start.push_back(c.Points[random.Below(c.Points.size())]);
            std::vector<TPointF> expectedCenters = start;
            std::vector<uint8_t> expectedLabels(c.Points.size());
            PlainLloyd(c.Points, expectedCenters, expectedLabels, 2);
            TSwapSearch search(points, start);
            ASSERT_TRUE(SameBits(search.Centers(), expectedCenters)) << c.Name << ", k " << k;
            ASSERT_EQ(search.Labels(), expectedLabels) << c.Name << ", k " << k;
            for (int trial = 0; trial < 150; ++trial) {
                const std::size_t center = random.Below(static_cast<uint64_t>(k));
                const std::size_t point = random.Below(c.Points.size());
                const std::vector<TPointF> before = search.Centers();
                const std::vector<uint8_t> beforeLabels = search.Labels();
                const double beforeSse = search.Sse();
                expectedCenters = before;
                expectedCenters[center] = c.Points[point];
                expectedLabels = beforeLabels;
                PlainLloyd(c.Points, expectedCenters, expectedLabels, 2);
                const double expectedSse = SseAround(c.Points, expectedLabels, expectedCenters);

                const bool wasKept = search.Try(center, point);
                const std::string where = c.Name + ", k " + std::to_string(k) + ", trial " + std::to_string(trial);
                ASSERT_TRUE(SameBits(search.TrialCenters(), expectedCenters)) << where;
                ASSERT_EQ(search.TrialLabels(), expectedLabels) << where;
                ASSERT_EQ(std::bit_cast<uint64_t>(search.TrialSse()), std::bit_cast<uint64_t>(expectedSse)) << where;
                ASSERT_EQ(wasKept, expectedSse < beforeSse) << where;
                ASSERT_TRUE(SameBits(search.Centers(), wasKept ? expectedCenters : before)) << where;
                ASSERT_EQ(search.Labels(), wasKept ? expectedLabels : beforeLabels) << where;
                ASSERT_EQ(search.Sse(), wasKept ? expectedSse : beforeSse) << where;
                kept += wasKept ? 1 : 0;
                refused += wasKept ? 0 : 1;
            }
        }
    }
    // both paths walked, many times
    EXPECT_GT(kept, 100);
    EXPECT_GT(refused, 100);
}

// Three tight groups: A on the left, B and C above each other on the right.
struct TThreeGroups {
    std::vector<TPointF> Points;
    std::vector<uint8_t> Truth;  // A 0, B 1, C 2, numbered in order of first appearance
    std::size_t FirstOf(uint8_t group) const
    {
        return static_cast<std::size_t>(std::find(Truth.begin(), Truth.end(), group) - Truth.begin());
    }
};

TThreeGroups ThreeGroups()
{
    const TPointF centers[] = {{100, 300}, {450, 150}, {450, 450}};
    TThreeGroups groups;
    for (int j = 0; j < 90; ++j) {
        const TPointF& center = centers[j % 3];
        groups.Points.push_back({center.x + (j / 3) % 5 * 4 - 8, center.y + (j / 15) * 4 - 10});
        groups.Truth.push_back(static_cast<uint8_t>(j % 3));
    }
    return groups;
}

std::vector<uint8_t> Canonical(const std::vector<uint8_t>& labels)
{
    std::vector<uint8_t> canonical;
    CanonicalRow(labels, canonical);
    return canonical;
}

// Two centers in A and one between B and C: Lloyd's iterations stop with A split and B and C
// merged. Moving one of A's centers into B fixes it; after that, a move that breaks a group up
// again is refused and leaves the solution as it was.
TEST(RandomSwap, OneSwapFixesAWrongStart)
{
    const TThreeGroups groups = ThreeGroups();
    const TKMeansPoints points(groups.Points);
    const std::vector<TPointF> start{
        groups.Points[groups.FirstOf(0)], groups.Points[groups.FirstOf(0) + 3], {450, 300}};
    std::vector<TPointF> lloydCenters = start;
    std::vector<uint8_t> lloydLabels(groups.Points.size());
    PlainLloyd(groups.Points, lloydCenters, lloydLabels, 300);
    ASSERT_NE(Canonical(lloydLabels), groups.Truth);
    EXPECT_EQ(std::count(lloydLabels.begin(), lloydLabels.end(), lloydLabels[groups.FirstOf(1)]), 60);

    TSwapSearch search(points, start);
    ASSERT_NE(Canonical(search.Labels()), groups.Truth);
    EXPECT_TRUE(search.Try(1, groups.FirstOf(1)));
    EXPECT_EQ(Canonical(search.Labels()), groups.Truth);
    const std::vector<TPointF> fixed = search.Centers();
    const double fixedSse = search.Sse();
    EXPECT_FALSE(search.Try(2, groups.FirstOf(0)));
    EXPECT_GT(search.TrialSse(), fixedSse);
    EXPECT_TRUE(SameBits(search.Centers(), fixed));
    EXPECT_EQ(Canonical(search.Labels()), groups.Truth);
    EXPECT_EQ(search.Sse(), fixedSse);
}

// The same start for both (the same seed): wherever Lloyd's iterations leave the groups wrong,
// a few random swaps put them right.
TEST(RandomSwap, RunsFixWhatLloydFromTheSameStartGetsWrong)
{
    const TThreeGroups groups = ThreeGroups();
    const TKMeansPoints points(groups.Points);
    int wrong = 0;
    for (uint64_t seed = 0; seed < 40; ++seed) {
        const TKMeansRun lloyd = RunKMeans(points, 3, TInit::Random, seed);
        wrong += lloyd.Labels != groups.Truth ? 1 : 0;
        EXPECT_EQ(RunRandomSwap(points, 3, TInit::Random, seed, 30).Labels, groups.Truth) << "seed " << seed;
    }
    EXPECT_GT(wrong, 5);  // the fixture does show the fault
}

// Without trials, the iterations are Lloyd's from the same start: the same partition.
TEST(RandomSwap, NoSwapsIsLloydFromTheSameStart)
{
    const std::vector<TPointF> stored = AsStored(MakeBlobs(6, 600, 5, 600, 40));
    const TKMeansPoints points(stored);
    for (const TInit init : {TInit::Random, TInit::KMeansPlusPlus, TInit::Partition, TInit::Maxmin})
        for (uint64_t seed = 0; seed < 5; ++seed) {
            const TKMeansRun lloyd = RunKMeans(points, 6, init, seed);
            const TKMeansRun swap = RunRandomSwap(points, 6, init, seed, 0);
            EXPECT_EQ(swap.Labels, lloyd.Labels) << "init " << static_cast<int>(init) << ", seed " << seed;
        }
}

// On twenty separated blobs, where random starts usually leave some blobs merged and others
// split, random swap finds every blob; what it writes is a k-means fixed point.
TEST(RandomSwap, FindsTwentyBlobsAndEndsAtAFixedPoint)
{
    const int k = 20;
    const std::vector<TPointF> stored = AsStored(MakeBlobs(k, 3000, 7, 600, 8));
    const TKMeansPoints points(stored);
    std::vector<uint8_t> truth(stored.size());
    for (std::size_t j = 0; j < truth.size(); ++j)
        truth[j] = static_cast<uint8_t>(j % k);
    for (uint64_t run = 0; run < 4; ++run) {
        const TKMeansRun swap = RunRandomSwap(points, k, TInit::Random, RunSeed(7, run), 5000);
        EXPECT_EQ(Canonical(swap.Labels), truth) << "run " << run;
        std::vector<int> counts;
        std::vector<TPointF> centers = Means(stored, swap.Labels, k, counts);
        std::vector<uint8_t> again = swap.Labels;
        EXPECT_EQ(PlainLloyd(stored, centers, again, 300), 1) << "run " << run;
        EXPECT_EQ(again, swap.Labels) << "run " << run;
    }
}

}  // namespace
