#include "kmeans.h"
#include "partition.h"
#include "randomswap.h"

#include <gtest/gtest.h>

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
    return cases;
}

// Every trial, kept or not, is two plain Lloyd iterations from the moved centers, to the bit;
// a trial is kept exactly when its SSE is below the solution's, and a trial not kept leaves the
// solution as it was. The start is two plain iterations too.
TEST(RandomSwap, EveryTrialIsTwoPlainLloydIterations)
{
    for (const TTrialCase& c : TrialCases()) {
        const TKMeansPoints points(c.Points);
        int kept = 0;
        for (const int k : {1, 2, 7, 16, 40}) {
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
            }
        }
        EXPECT_GT(kept, 0) << c.Name;  // the path that keeps a trial was walked too
    }
}

} // namespace
