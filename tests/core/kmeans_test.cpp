#include "binfixture.h"
#include "kmeans.h"
#include "summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// The generating partition of MakeBlobs is point j in blob j mod k.
double ShareFindingTheBlobs(TInit init, int runs)
{
    const int k = 20;
    const std::vector<TPointF> points = MakeBlobs(k, 3000, 7, 600, 8);
    std::vector<uint8_t> truth(points.size()), canonical;
    for (std::size_t j = 0; j < truth.size(); ++j)
        truth[j] = static_cast<uint8_t>(j % k);
    int found = 0;
    for (int r = 0; r < runs; ++r) {
        CanonicalRow(RunKMeans(points, k, init, RunSeed(7, static_cast<uint64_t>(r))).Labels, canonical);
        found += canonical == truth ? 1 : 0;
    }
    return static_cast<double>(found) / runs;
}

TEST(KMeans, KMeansPlusPlusFindsSeparatedBlobsWhereRandomStartsOftenFail)
{
    const double plusPlus = ShareFindingTheBlobs(TInit::KMeansPlusPlus, 100);
    const double random = ShareFindingTheBlobs(TInit::Random, 100);
    std::printf("generating partition found: kmeans++ %.0f%%, random %.0f%%\n", plusPlus * 100, random * 100);
    EXPECT_GT(plusPlus, 0.5);
    EXPECT_LT(random, 0.9);
    EXPECT_GT(plusPlus, random);
}

TEST(KMeans, MaxminFindsSeparatedBlobs)
{
    const double maxmin = ShareFindingTheBlobs(TInit::Maxmin, 100);
    std::printf("generating partition found: maxmin %.0f%%\n", maxmin * 100);
    EXPECT_GT(maxmin, 0.9);
}

// Each next center is the point farthest from those chosen; equally far points go to the lowest
// number, and once every point is a center the farthest are all at 0.
TEST(KMeans, MaxminTakesTheFarthestPointNext)
{
    const std::vector<TPointF> points{{0, 0}, {10, 0}, {0, 10}, {10, 10}, {5, 5}, {20, 0}};
    struct TCase {
        std::size_t First;
        std::vector<std::size_t> Order;  // the points that become centers, in order
    };
    const std::vector<TCase> cases{
        {0, {0, 5, 3, 1, 2, 4}},     // (10, 0) and (0, 10) tie for the fourth: the lower number
        {5, {5, 2, 0, 1, 3, 4, 0}},  // three tie for the third; the seventh: all at 0, the lowest
        {4, {4, 5, 0, 1, 2, 3}},     // four tie for the third, then three, then two
    };
    for (const TCase& c : cases) {
        const std::vector<TPointF> centers = MaxminStart(points, static_cast<int>(c.Order.size()), c.First);
        ASSERT_EQ(centers.size(), c.Order.size());
        for (std::size_t i = 0; i < centers.size(); ++i) {
            EXPECT_EQ(centers[i].x, points[c.Order[i]].x) << "first " << c.First << ", center " << i;
            EXPECT_EQ(centers[i].y, points[c.Order[i]].y) << "first " << c.First << ", center " << i;
        }
    }
}

// A pair of runs is each run as made alone, with every start, also where k-means++ candidates
// fill more than one vector (k 21) and where a cluster ends empty (k near the point count).
TEST(KMeans, RunsMadeInPairsAreTheRunsMadeAlone)
{
    const std::vector<TPointF> blobs = MakeBlobs(20, 1001, 5);
    const std::vector<TPointF> few = MakeBlobs(3, 30, 6);
    struct TCase {
        const std::vector<TPointF>* Points;
        int K;
    };
    for (const TCase& c : {TCase{&blobs, 20}, TCase{&blobs, 21}, TCase{&blobs, 3}, TCase{&few, 28}}) {
        const TKMeansPoints prepared(*c.Points);
        for (const TInit init : {TInit::Random, TInit::KMeansPlusPlus, TInit::Partition, TInit::Maxmin})
            for (const uint64_t seed : {1u, 2u, 3u}) {
                const auto pair = RunKMeansPair(prepared, c.K, init, RunSeed(seed, 0), RunSeed(seed, 1));
                for (std::size_t r = 0; r < pair.size(); ++r) {
                    const TKMeansRun alone = RunKMeans(prepared, c.K, init, RunSeed(seed, r));
                    EXPECT_EQ(pair[r].Labels, alone.Labels) << "k " << c.K << ", seed " << seed << ", run " << r;
                    EXPECT_EQ(pair[r].Iterations, alone.Iterations) << "k " << c.K << ", seed " << seed;
                }
            }
    }
}

TEST(KMeans, SameSeedSameRunAndLabelsRenumberedFromZero)
{
    const std::vector<TPointF> points = MakeBlobs(4, 200, 3);
    for (const TInit init : {TInit::Random, TInit::KMeansPlusPlus, TInit::Partition, TInit::Maxmin}) {
        const TKMeansRun a = RunKMeans(points, 4, init, 99);
        EXPECT_EQ(a.Labels, RunKMeans(points, 4, init, 99).Labels);
        EXPECT_EQ(a.Labels[0], 0);
        std::vector<uint8_t> canonical;
        CanonicalRow(a.Labels, canonical);
        EXPECT_EQ(canonical, a.Labels);
    }
}

TEST(KMeans, ClustersThatEndEmptyTakeTheFarthestPoint)
{
    // Five points at one place: every start puts several centers there, and all but one end empty.
    const std::vector<TPointF> points{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {90, 90}};
    for (uint64_t seed = 0; seed < 20; ++seed) {
        const TKMeansRun run = RunKMeans(points, 3, TInit::Random, seed);
        EXPECT_EQ(*std::max_element(run.Labels.begin(), run.Labels.end()), 2) << "seed " << seed;
    }
}

// The points as the clustering file stores them: 32-bit floats.
std::vector<TPointF> AsStored(std::vector<TPointF> points)
{
    for (TPointF& p : points)
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};
    return points;
}

// The sums of x and of y, the points taken in the given order.
TPointF SumsInOrder(const std::vector<TPointF>& points, const std::vector<std::size_t>& order)
{
    TPointF sum;
    for (const std::size_t j : order) {
        sum.x += points[j].x;
        sum.y += points[j].y;
    }
    return sum;
}

// Where the sums are said to be exact, any order of the additions gives the sum in the points'
// order to the bit; where they are not, some order gives another (every order of a small set
// is tried, random ones of a large set).
TEST(KMeans, SumsAreExactOnlyWhereEveryOrderGivesTheSameSum)
{
    struct TCase {
        const char* Name;
        std::vector<TPointF> Points;
        bool Exact;
    };
    const std::vector<TCase> cases{
        {"stored blobs", AsStored(MakeBlobs(20, 4000, 1, 600, 12)), true},
        {"stored, far from 0", AsStored(MakeBlobs(6, 500, 4, 1e6, 1e3)), true},
        {"integers", {{1, 2}, {-7, 30000}, {65535, -65535}, {0, 0}}, true},
        {"all at 0", {{0, 0}, {0, 0}}, true},
        {"doubles of full precision", MakeBlobs(20, 300, 1, 600, 12), false},
        {"a tiny coordinate beside large ones", {{0, 1}, {0, 0x1p-60}, {0, -1}}, false},
        {"a total beyond 2^53 steps", {{0x1p53, 0}, {1, 0}, {1, 0}}, false},
    };
    TRandom random(3);
    for (const TCase& c : cases) {
        EXPECT_EQ(TKMeansPoints(c.Points).ExactSums, c.Exact) << c.Name;
        std::vector<std::size_t> order(c.Points.size());
        std::iota(order.begin(), order.end(), 0);
        const TPointF inOrder = SumsInOrder(c.Points, order);
        bool anotherSum = false;
        const auto tryOrder = [&] {
            const TPointF sum = SumsInOrder(c.Points, order);
            anotherSum = anotherSum || sum.x != inOrder.x || sum.y != inOrder.y;
        };
        if (order.size() <= 8) {
            while (std::next_permutation(order.begin(), order.end()))
                tryOrder();
        } else {
            for (int shuffle = 0; shuffle < 30; ++shuffle) {
                for (std::size_t j = order.size() - 1; j > 0; --j)
                    std::swap(order[j], order[random.Below(j + 1)]);
                tryOrder();
            }
        }
        EXPECT_EQ(anotherSum, !c.Exact) << c.Name;
    }
}

struct TDifferentialCase {
    const char* Name;
    std::vector<TPointF> Points;
    bool ExactSums;  // how the bounded iterations keep the means
};

// Points on which the bounded iterations could part from the plain ones: ties, duplicates, empty
// clusters, far from 0, beyond the vector scans' limit, each both as doubles and as stored floats
// where that changes how the means are kept.
std::vector<TDifferentialCase> DifferentialCases()
{
    std::vector<TDifferentialCase> cases;
    cases.push_back({"blobs", MakeBlobs(20, 1000, 11, 600, 8), false});
    cases.push_back({"blobs as stored", AsStored(MakeBlobs(20, 1000, 11, 600, 8)), true});
    cases.push_back({"overlapping blobs", MakeBlobs(6, 600, 5, 600, 55), false});
    cases.push_back({"overlapping blobs as stored", AsStored(MakeBlobs(6, 600, 5, 600, 55)), true});
    TRandom random(99);
    std::vector<TPointF> square, duplicates, line, lattice, far, huge;
    for (int j = 0; j < 600; ++j) {
        square.push_back({random.Unit() * 600, random.Unit() * 600});
        duplicates.push_back({static_cast<double>(random.Below(4) * 100), static_cast<double>(random.Below(3) * 50)});
        line.push_back({random.Unit() * 600, 300});
        lattice.push_back({static_cast<double>(j % 40) * 15, static_cast<double>(j / 40) * 15});
        far.push_back({1e7 + random.Unit(), -1e7 + random.Unit()});
        huge.push_back({(random.Unit() - 0.5) * 0x1p510, (random.Unit() - 0.5) * 0x1p510});
    }
    cases.push_back({"uniform square", square, false});
    cases.push_back({"uniform square as stored", AsStored(square), true});
    cases.push_back({"many duplicates", duplicates, true});
    cases.push_back({"collinear", line, false});
    cases.push_back({"lattice, ties everywhere", lattice, true});
    cases.push_back({"tiny spread far from 0", far, false});
    cases.push_back({"tiny spread far from 0 as stored", AsStored(far), true});
    cases.push_back({"beyond the vector scans' limit", huge, false});
    return cases;
}

constexpr int DifferentialKs[] = {1, 2, 7, 20, 64, 256};

// The bounded iterations must give exactly what the plain ones give: the same labels (so the
// same file bytes) and the same iteration count, from every start method, also when cut off
// after two iterations.
TEST(KMeans, BoundedLloydAssignsExactlyAsPlainLloyd)
{
    for (const TDifferentialCase& c : DifferentialCases()) {
        const TKMeansPoints points(c.Points);
        ASSERT_EQ(points.ExactSums, c.ExactSums) << c.Name;
        for (const int k : DifferentialKs) {
            if (static_cast<std::size_t>(k) > c.Points.size())
                continue;
            for (const TInit init : {TInit::Random, TInit::KMeansPlusPlus, TInit::Partition, TInit::Maxmin}) {
                for (uint64_t seed = 0; seed < (k >= 64 ? 1u : 3u); ++seed) {
                    for (const int maxIterations : {300, seed == 0 ? 2 : 300}) {
                        const TKMeansRun plain =
                            RunKMeans(points, k, init, RunSeed(seed, 3), maxIterations, TLloyd::Plain);
                        const TKMeansRun bounded =
                            RunKMeans(points, k, init, RunSeed(seed, 3), maxIterations, TLloyd::Bounded);
                        ASSERT_EQ(bounded.Labels, plain.Labels)
                            << c.Name << ", k " << k << ", init " << static_cast<int>(init) << ", seed " << seed;
                        ASSERT_EQ(bounded.Iterations, plain.Iterations) << c.Name << ", k " << k;
                    }
                }
            }
        }
    }
}

// And they end on the same centers to the bit, whichever way the means were kept.
TEST(KMeans, BoundedLloydEndsOnThePlainCentersToTheBit)
{
    for (const TDifferentialCase& c : DifferentialCases()) {
        const TKMeansPoints points(c.Points);
        for (const int k : DifferentialKs) {
            if (static_cast<std::size_t>(k) > c.Points.size())
                continue;
            TRandom random(static_cast<uint64_t>(k));
            std::vector<std::size_t> order(c.Points.size());
            std::iota(order.begin(), order.end(), 0);
            std::vector<TPointF> start;
            for (std::size_t i = 0; i < static_cast<std::size_t>(k); ++i) {
                std::swap(order[i], order[i + random.Below(order.size() - i)]);
                start.push_back(c.Points[order[i]]);
            }
            for (const int maxIterations : {300, 2}) {
                std::vector<TPointF> plainCenters = start, boundedCenters = start;
                std::vector<uint8_t> plainLabels(c.Points.size()), boundedLabels(c.Points.size());
                const int plainIterations = PlainLloyd(c.Points, plainCenters, plainLabels, maxIterations);
                ASSERT_EQ(BoundedLloyd(points, boundedCenters, boundedLabels, maxIterations), plainIterations)
                    << c.Name;
                ASSERT_EQ(boundedLabels, plainLabels) << c.Name << ", k " << k;
                for (std::size_t i = 0; i < plainCenters.size(); ++i) {
                    ASSERT_EQ(boundedCenters[i].x, plainCenters[i].x) << c.Name << ", k " << k << ", center " << i;
                    ASSERT_EQ(boundedCenters[i].y, plainCenters[i].y) << c.Name << ", k " << k << ", center " << i;
                }
            }
        }
    }
}

}  // namespace
