#include "centertable.h"
#include "kmeans.h"
#include "plusplus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

// The greedy seeding as it was first written, one candidate at a time: the draw walks the
// distances, each candidate's sum is its own pass. The seeding must pick what this picks.
std::vector<TPointF> ReferenceStart(std::span<const TPointF> points, int k, TRandom& random)
{
    const std::size_t n = points.size();
    const int trials = 2 + static_cast<int>(std::log(static_cast<double>(k)));
    std::vector<TPointF> centers{points[random.Below(n)]};
    std::vector<double> nearest(n), candidate(n), best(n);
    double total = 0;
    for (std::size_t j = 0; j < n; ++j)
        total += nearest[j] = Distance2(points[j], centers[0]);
    while (static_cast<int>(centers.size()) < k) {
        double bestTotal = -1;
        std::size_t bestPick = 0;
        for (int t = 0; t < trials; ++t) {
            std::size_t pick = random.Below(n);
            if (total > 0) {
                double target = random.Unit() * total;
                for (std::size_t j = 0; j < n; ++j) {
                    target -= nearest[j];
                    if (target < 0) {
                        pick = j;
                        break;
                    }
                }
            }
            double candidateTotal = 0;
            for (std::size_t j = 0; j < n; ++j)
                candidateTotal += candidate[j] = std::min(nearest[j], Distance2(points[j], points[pick]));
            if (bestTotal < 0 || candidateTotal < bestTotal) {
                bestTotal = candidateTotal;
                bestPick = pick;
                best.swap(candidate);
            }
        }
        centers.push_back(points[bestPick]);
        nearest.swap(best);
        total = bestTotal;
    }
    return centers;
}

std::vector<TSeedingPass> AvailablePasses()
{
    std::vector<TSeedingPass> passes{TSeedingPass::Portable};
    if (SeedingPassAvailable(TSeedingPass::Avx2))
        passes.push_back(TSeedingPass::Avx2);
    return passes;
}

bool SameBits(const TPointF& a, const TPointF& b)
{
    return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
           std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y);
}

std::vector<TPointF> Repeated(std::vector<TPointF> distinct, std::size_t times)
{
    std::vector<TPointF> points;
    for (std::size_t t = 0; t < times; ++t)
        points.insert(points.end(), distinct.begin(), distinct.end());
    return points;
}

// Points on a small integer grid: many equal distances, so equal sums between candidates.
std::vector<TPointF> Grid(int side)
{
    std::vector<TPointF> points;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            points.push_back({static_cast<double>(x), static_cast<double>(y)});
    return points;
}

// The blobs as a clustering file stores them (32-bit floats).
std::vector<TPointF> FloatBlobs(int k, int n, uint64_t seed)
{
    std::vector<TPointF> points = MakeBlobs(k, n, seed, 600, 12);
    for (TPointF& p : points)
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};
    return points;
}

// One point far from a heap of equal ones: every draw from the heap's center takes it, so a
// center's candidates are often one point drawn several times, their sums equal.
std::vector<TPointF> HeapAndOne()
{
    std::vector<TPointF> points(40, TPointF{5, 5});
    points.push_back({900, 5});
    points.push_back({5, 700});
    return points;
}

// Points in mirror pairs about the y axis, the right ones first and the left ones after in the
// other order, and two far mirrored points most draws take; most first centers are on the axis
// (a heap of points there): the candidates at mirrored points then have the same values in
// another order, so sums that differ in the last bits or not at all.
std::vector<TPointF> Mirrored(int count)
{
    std::vector<TPointF> points(static_cast<std::size_t>(4 * count), TPointF{0, 20});
    for (int i = 1; i <= count; ++i)
        points.push_back({i * 3.7 + i * i * 0.013, 40.0 - i * 1.3});
    for (int i = count; i >= 1; --i)
        points.push_back({-(i * 3.7 + i * i * 0.013), 40.0 - i * 1.3});
    points.push_back({1000.0, 0.5});
    points.push_back({-1000.0, 0.5});
    return points;
}

// What the fast sums should leave to the sums in order on a case's starts.
enum class TDoubt {
    Any,    // nothing asserted
    Ties,   // equal candidates: some picks made from the sums in order
    Walk,   // sums too small for a bound: some draws walked
    Total,  // and the total the first center leaves too: made in order for a draw
    Rare,   // spread sums: picks and draws settled by the fast sums nearly always
};

TEST(PlusPlus, PicksWhatTheCandidateByCandidateLoopPicks)
{
    struct TCase {
        std::string Name;
        std::vector<TPointF> Points;
        std::vector<int> Ks;
        TDoubt Doubt = TDoubt::Any;
    };
    const std::vector<TCase> cases{
        {"one point", {{3, 4}}, {1}},
        {"all points equal", std::vector<TPointF>(7, TPointF{2.5, -1}), {1, 2, 3, 7}, TDoubt::Ties},
        {"every point a center", Grid(3), {9}, TDoubt::Ties},
        {"duplicates, more centers than distinct points",
         Repeated({{0, 0}, {1, 0}, {0, 5}}, 5),
         {2, 3, 4, 15},
         TDoubt::Ties},
        {"duplicates at the ends of blocks",
         Repeated({{0, 0}, {0, 0}, {0, 0}, {9, 9}, {1, 1}}, 3),
         {2, 5, 15},
         TDoubt::Ties},
        {"a grid: equal distances and equal sums", Grid(7), {2, 5, 20, 49}, TDoubt::Ties},
        {"a candidate drawn twice", HeapAndOne(), {2, 3}, TDoubt::Ties},
        {"mirror images", Mirrored(37), {2, 3, 6, 21}, TDoubt::Ties},
        {"blobs, points not a whole number of blocks", FloatBlobs(5, 203, 4), {1, 4, 5, 21, 60, 160, 203}},
        {"blobs in doubles", MakeBlobs(20, 3000, 3), {20, 21}, TDoubt::Rare},
        {"a tiny distance beside large ones",
         {{0, 0}, {1e-150, 0}, {1e6, 0}, {0, 1e6}, {1e6, 1e6}, {1e-150, 1e-150}, {5e5, 5e5}},
         {3, 7},
         TDoubt::Walk},
        {"points not a number or infinite among others",
         {{0, 0},
          {1, 1},
          {std::numeric_limits<double>::quiet_NaN(), 2},
          {5, 5},
          {9, 0},
          {std::numeric_limits<double>::infinity(), 3},
          {2, 8},
          {7, 7}},
         {2, 3, 8}},
        {"only tiny distances",
         {{0, 0}, {1e-150, 0}, {0, 1e-150}, {1e-150, 1e-150}, {3e-151, 5e-151}},
         {2, 3, 5},
         TDoubt::Total},
    };
    for (const TCase& c : cases) {
        TSeedingCounts counts;
        for (const int k : c.Ks)
            for (uint64_t seed = 1; seed <= 6; ++seed) {
                TRandom reference(seed);
                const std::vector<TPointF> expected = ReferenceStart(c.Points, k, reference);
                const uint64_t after = reference.Next();
                for (const TSeedingPass pass : AvailablePasses()) {
                    TRandom random(seed);
                    const std::vector<TPointF> centers = PlusPlusStart(c.Points, k, random, pass, &counts);
                    const std::string where = c.Name + ", k " + std::to_string(k) + ", seed " + std::to_string(seed) +
                                              (pass == TSeedingPass::Avx2 ? ", AVX2" : ", portable");
                    ASSERT_EQ(centers.size(), expected.size()) << where;
                    for (std::size_t i = 0; i < centers.size(); ++i)
                        EXPECT_TRUE(SameBits(centers[i], expected[i])) << where << ", center " << i;
                    EXPECT_EQ(random.Next(), after) << where << ": the random numbers used";
                    // beside another start (the other seed's, itself checked the same way)
                    TRandom first(seed), second(seed + 100), otherReference(seed + 100);
                    const std::vector<TPointF> other = ReferenceStart(c.Points, k, otherReference);
                    const auto pair = PlusPlusStartPair(TSeedingPoints(c.Points), k, first, second, pass, &counts);
                    ASSERT_EQ(pair[0].size(), expected.size()) << where;
                    ASSERT_EQ(pair[1].size(), other.size()) << where;
                    for (std::size_t i = 0; i < expected.size(); ++i) {
                        EXPECT_TRUE(SameBits(pair[0][i], expected[i])) << where << ", paired, center " << i;
                        EXPECT_TRUE(SameBits(pair[1][i], other[i])) << where << ", its partner, center " << i;
                    }
                    EXPECT_EQ(first.Next(), after) << where << ": the random numbers used, paired";
                    EXPECT_EQ(second.Next(), otherReference.Next()) << where << ": the partner's random numbers";
                }
                std::vector<uint8_t> labels;
                const std::vector<TPointF> start = StartOfRun(c.Points, k, TInit::KMeansPlusPlus, seed, labels);
                ASSERT_EQ(start.size(), expected.size());
                for (std::size_t i = 0; i < start.size(); ++i)
                    EXPECT_TRUE(SameBits(start[i], expected[i])) << c.Name << ", k " << k << ", the run's start";
            }
        // a pick in doubt makes the least fast sum's and at least one other's
        EXPECT_GE(counts.SumsInOrder, 2 * counts.PicksInDoubt) << c.Name;
        EXPECT_LE(counts.Walks, counts.Draws) << c.Name;
        EXPECT_LE(counts.TotalsInOrder, counts.Walks) << c.Name;
        switch (c.Doubt) {
        case TDoubt::Any:
            break;
        case TDoubt::Ties:
            EXPECT_GT(counts.PicksInDoubt, 0u) << c.Name;
            break;
        case TDoubt::Walk:
            EXPECT_GT(counts.Walks, 0u) << c.Name;
            break;
        case TDoubt::Total:
            EXPECT_GT(counts.Walks, 0u) << c.Name;
            EXPECT_GT(counts.TotalsInOrder, 0u) << c.Name;
            break;
        case TDoubt::Rare:
            EXPECT_LT(counts.PicksInDoubt * 20, counts.Centers) << c.Name;
            EXPECT_LT(counts.Walks * 20, counts.Draws) << c.Name;
            // the blobs lie apart: most of each pass's blocks are too far from every candidate
            EXPECT_GT(counts.BlocksLeftOut * 2, counts.Blocks) << c.Name;
            break;
        }
    }
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) {
               return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
           });
}

// The partial sums at the ends of the blocks, made one value at a time: part i adds the values of
// the points p with p % SeedingParts == i in order, a last part block as if padded with zeros.
std::vector<double> PartsAtBlockEnds(const std::vector<double>& values)
{
    std::vector<double> table, parts(SeedingParts, 0.0);
    const std::size_t blocks = (values.size() + SeedingBlock - 1) / SeedingBlock;
    for (std::size_t p = 0; p < blocks * SeedingBlock; ++p) {
        parts[p % SeedingParts] += p < values.size() ? values[p] : 0.0;
        if (p % SeedingBlock == SeedingBlock - 1)
            table.insert(table.end(), parts.begin(), parts.end());
    }
    return table;
}

// A pass's values, to the bit, against each candidate's own loop, and its fast sums: the same
// bits from either pass, and within their bound of the sums in point order; the nearest
// distances of very different magnitudes, so that the order of the additions shows in the sums.
// Where the points lie in tight heaps, each point's nearest distance that to its heap's middle,
// most blocks are left out, and the values are still every candidate's own.
TEST(PlusPlus, OnePassGivesEachCandidatesValuesAndBoundedSums)
{
    TRandom random(17);
    struct TCase {
        std::string Name;
        std::vector<TPointF> Points;
        std::vector<double> Nearest;
        bool MostLeftOut = false;
    };
    std::vector<TCase> cases;
    for (const std::size_t n : {1, 3, 4, 5, 8, 30, 203}) {
        TCase c{"n " + std::to_string(n), {}, {}};
        for (std::size_t p = 0; p < n; ++p) {
            c.Points.push_back({random.Unit() * 1000, random.Unit() * 1000});
            c.Nearest.push_back(p % 9 == 4 ? 0.0 : std::ldexp(random.Unit(), static_cast<int>(random.Below(60)) - 10));
        }
        cases.push_back(c);
    }
    cases.push_back({"duplicates and an unreached point",
                     Repeated({{1, 1}, {1, 1}, {4, 0}}, 3),
                     {0, 0, 7, 0.5, 1e300, 2, 3, std::numeric_limits<double>::infinity(), 9}});
    TCase heaps{"tight heaps", {}, {}, true};
    for (std::size_t p = 0; p < 640; ++p) {
        const TPointF middle{static_cast<double>(p % 8 * 100), static_cast<double>(p % 5 * 100)};
        heaps.Points.push_back({middle.x + random.Unit() * 4, middle.y + random.Unit() * 4});
        heaps.Nearest.push_back(Distance2(heaps.Points.back(), middle));
    }
    cases.push_back(heaps);
    for (const TCase& c : cases)
        for (std::size_t count = 1; count <= 7; ++count) {
            std::vector<std::size_t> candidates;
            for (std::size_t t = 0; t < count; ++t)
                candidates.push_back(random.Below(c.Points.size()));
            std::vector<double> firstTotals;
            for (const TSeedingPass pass : AvailablePasses()) {
                const TCandidateSums sums = MeasureCandidates(c.Points, c.Nearest, candidates, pass);
                const std::string where = c.Name + ", " + std::to_string(count) + " candidates" +
                                          (pass == TSeedingPass::Avx2 ? ", AVX2" : ", portable");
                ASSERT_EQ(sums.Totals.size(), count) << where;
                if (firstTotals.empty())
                    firstTotals = sums.Totals;
                EXPECT_TRUE(SameBits(sums.Totals, firstTotals)) << where << ": the fast sums of both passes";
                const std::size_t vectors = (count + 3) / 4,
                                  blocks = (c.Points.size() + SeedingBlock - 1) / SeedingBlock;
                if (c.MostLeftOut) {
                    EXPECT_GT(2 * sums.LeftOut, vectors * blocks) << where;
                }
                for (std::size_t t = 0; t < count; ++t) {
                    std::vector<double> values;
                    double sum = 0;
                    for (std::size_t p = 0; p < c.Points.size(); ++p) {
                        values.push_back(std::min(c.Nearest[p], Distance2(c.Points[p], c.Points[candidates[t]])));
                        sum += values.back();
                    }
                    EXPECT_TRUE(SameBits(sums.Values[t], values)) << where << ", candidate " << t;
                    const double fast = sums.Totals[t];
                    const double bound = SumBound(fast, values.size());
                    if (std::isinf(bound)) {
                        EXPECT_TRUE(fast == sum || !(fast > 0x1.0p-900 && fast < 0x1.0p900)) << where;
                    } else {
                        EXPECT_LE(std::abs(fast - sum), bound) << where << ", candidate " << t;
                    }
                }
            }
        }
}

// The walk the search must agree with.
std::size_t WalkBelowZero(const std::vector<double>& values, double target)
{
    for (std::size_t j = 0; j < values.size(); ++j) {
        target -= values[j];
        if (target < 0)
            return j;
    }
    return values.size();
}

// Every running sum, added in order from 0.
std::vector<double> RunningSums(const std::vector<double>& values)
{
    std::vector<double> sums;
    double sum = 0;
    for (const double v : values)
        sums.push_back(sum += v);
    return sums;
}

// The fast running sums at the ends of the blocks laid out stride doubles apart (as a table of
// columns would hold one of them).
std::vector<double> SpreadBlockSums(const std::vector<double>& values, std::size_t stride)
{
    const std::vector<double> parts = PartsAtBlockEnds(values);
    std::vector<double> table(parts.size() / SeedingParts * stride, -1.0);
    for (std::size_t b = 0; b < parts.size() / SeedingParts; ++b)
        table[b * stride] = PartsSum(parts.data() + b * SeedingParts);
    return table;
}

// Where the search settles an index, the walk lands there from every target within the spread
// (its ends and the doubles next to them included); at a running sum itself it must not settle,
// and it must settle most of the evenly spread targets a draw makes.
TEST(PlusPlus, SearchOfTheRunningSumsLandsWhereTheWalkDoes)
{
    struct TCase {
        std::string Name;
        std::vector<double> Values;
    };
    std::vector<double> spread;
    for (int j = 0; j < 61; ++j)
        spread.push_back(j % 7 == 0 ? 0.0 : std::ldexp(1.0 + j * 0.37, (j * 13) % 40 - 20));
    const std::vector<TCase> cases{
        {"one value", {3}},
        {"zeros first and last", {0, 0, 0, 2, 5, 0, 0, 1, 0, 0}},
        {"all equal", std::vector<double>(13, 0.1)},
        {"a zero sum but one value", {0, 0, 0, 0, 0, 1e-300}},
        {"tiny values between large ones", {1e6, 1e-9, 1e-12, 1e6, 3e-16, 1e6, 1e-9, 0, 2e6}},
        {"thirds that do not add up exactly", std::vector<double>(37, 1.0 / 3)},
        {"magnitudes far apart, zeros between", spread},
    };
    for (const TCase& c : cases) {
        const std::vector<double> running = RunningSums(c.Values);
        const double total = running.back();
        const double bound = SumBound(total, c.Values.size());
        std::vector<double> targets{0, total, std::nextafter(total, 0.0), std::nextafter(total, 2 * total)};
        for (const double sum : running)
            for (const double t : {sum, std::nextafter(sum, 0.0), std::nextafter(sum, 2 * total + 1)})
                targets.push_back(t);
        std::vector<double> even;
        for (int i = 0; i < 97; ++i)
            even.push_back(total * (i / 97.0));
        targets.insert(targets.end(), even.begin(), even.end());
        for (const std::size_t stride : {SeedingParts, 3 * SeedingParts}) {
            std::vector<double> values(c.Values.size() * stride, -1.0);
            for (std::size_t j = 0; j < c.Values.size(); ++j)
                values[j * stride] = c.Values[j];
            const std::vector<double> blockSums = SpreadBlockSums(c.Values, stride);
            const TColumn column{values.data(), stride};
            const TColumn blocks{blockSums.data(), stride};
            const std::string where = c.Name + ", stride " + std::to_string(stride);
            for (const double spreadOfTarget : {0.0, 2 * bound}) {
                for (const double target : targets) {
                    const std::size_t found = SearchBelowZero(column, blocks, c.Values.size(), target, spreadOfTarget);
                    if (found == NotSure)
                        continue;
                    for (const double t : {target, target - spreadOfTarget, target + spreadOfTarget,
                                           std::nextafter(target - spreadOfTarget, 0.0),
                                           std::nextafter(target + spreadOfTarget, 3 * total)})
                        EXPECT_EQ(found, WalkBelowZero(c.Values, t)) << where << ", target " << target << ", " << t;
                }
                if (!(bound < std::numeric_limits<double>::infinity()))
                    continue;
                for (std::size_t j = 0; j < running.size(); ++j) {
                    if (c.Values[j] > 0) {
                        EXPECT_EQ(SearchBelowZero(column, blocks, c.Values.size(), running[j], spreadOfTarget), NotSure)
                            << where << ", at the running sum " << j;
                    }
                }
                std::size_t settled = 0;
                for (const double target : even)
                    settled += SearchBelowZero(column, blocks, c.Values.size(), target, spreadOfTarget) != NotSure;
                EXPECT_GT(settled * 2, even.size()) << where << ", spread " << spreadOfTarget;
            }
        }
    }
}

}  // namespace
