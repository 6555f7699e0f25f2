/*
 * Checks TCenterTable's nearest-center search against the Nearest rule for each scan kind the
 * processor offers, and checks its Fits test on coordinate size. ScanCases builds lists of centers
 * and points chosen to stress ties, duplicates, partly filled vectors, huge magnitudes and fine
 * spacing. For each case and kind, a table is filled through Set and asked for the nearest and
 * second-nearest centers of a subset of points. The center index and both distances must match the
 * rule exactly.
 */
#include "centertable.h"
#include "kmeans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

// Scalar, SSE2 and AVX2 are tried in that order, and each is kept only when ScanKindAvailable
// accepts it.
std::vector<TScanKind> AvailableKinds()
{
    std::vector<TScanKind> kinds;
    for (const TScanKind kind : {TScanKind::Scalar, TScanKind::Sse2, TScanKind::Avx2})
        if (ScanKindAvailable(kind))
            kinds.push_back(kind);
    return kinds;
}

struct TScanCase {
    const char* Name;
    std::vector<TPointF> Centers;
    std::vector<TPointF> Points;
};

// Each coordinate is shift plus side scaled by random.Unit(), so side and shift set the spread and
// the offset of the points.
std::vector<TPointF> RandomPoints(TRandom& random, std::size_t count, double side, double shift = 0)
{
    std::vector<TPointF> points;
    for (std::size_t j = 0; j < count; ++j)
        points.push_back({shift + random.Unit() * side, shift + random.Unit() * side});
    return points;
}

// Points and centers on a coarse lattice: many points equally near two or four centers.
std::vector<TPointF> Lattice(std::size_t count, int columns, double step)
{
    // Index j goes to column j % columns and row j / columns; with 5 columns and step 10, j = 7
    // lands at (20, 10).
    std::vector<TPointF> points;
    for (std::size_t j = 0; j < count; ++j)
        points.push_back({static_cast<double>(static_cast<int>(j) % columns) * step,
                          static_cast<double>(static_cast<int>(j) / columns) * step});
    return points;
}

std::vector<TScanCase> ScanCases()
{
    TRandom random(5);
    std::vector<TScanCase> cases;
    // The center counts run from 1 to 256, so the last block of a vector scan is filled to many
    // different depths.
    for (const std::size_t k : {1, 2, 3, 5, 8, 20, 63, 256})
        cases.push_back({"random", RandomPoints(random, k, 600), RandomPoints(random, 301, 700, -50)});
    // Centers 10 apart and points 2.5 apart put many points exactly midway between two or four
    // centers.
    cases.push_back({"lattice ties", Lattice(20, 5, 10), Lattice(400, 20, 2.5)});
    std::vector<TPointF> twice = RandomPoints(random, 6, 600);
    twice.insert(twice.end(), twice.begin(), twice.end());  // every center twice: first == second
    cases.push_back({"every center twice", twice, RandomPoints(random, 50, 600)});
    // Each point sits on a center that appears twice, so the nearest and second-nearest are both
    // at distance zero.
    cases.push_back({"points on the centers", twice, twice});
    // Magnitudes near 2^498 make squared differences close to the top of the double range.
    cases.push_back({"near the coordinate limit", RandomPoints(random, 7, 0x1p498, -0x1p498),
                     RandomPoints(random, 40, 0x1p498, -0x1p498)});
    // A span of 1e-6 at 1e7 leaves the points only some hundreds of representable doubles apart,
    // which tests rounding.
    cases.push_back({"tiny steps far from 0", RandomPoints(random, 9, 1e-6, 1e7), RandomPoints(random, 33, 1e-6, 1e7)});
    return cases;
}

// Every kind of scan gives NearestOf's answer to the bit, for lists of any length (a vector
// scan's last vector only partly filled) in any order.
TEST(CenterTable, EveryScanKindFindsWhatTheRuleFinds)
{
    const std::vector<TScanKind> kinds = AvailableKinds();
#if defined(__x86_64__)
    // On x86-64, at least Scalar and SSE2 must both be present.
    ASSERT_GE(kinds.size(), 2u) << "SSE2 is on every x86-64 processor";
#endif
    for (const TScanCase& c : ScanCases()) {
        for (const TScanKind kind : kinds) {
            TCenterTable table(c.Centers.size(), kind);
            for (std::size_t i = 0; i < c.Centers.size(); ++i)
                table.Set(i, c.Centers[i]);
            // The short lengths leave vectors partly filled; the last length takes every point the
            // case has.
            for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                             std::size_t{8}, std::size_t{13}, c.Points.size()}) {
                // every other point, backwards: the rows need not follow the points' order
                std::vector<uint32_t> which;
                for (std::size_t i = 0; i < length && i < c.Points.size(); ++i)
                    which.push_back(static_cast<uint32_t>((c.Points.size() - 1 - 2 * i) % c.Points.size()));
                TNearestColumns nearest(which.size());
                table.FindNearest(c.Points, which, nearest);
                for (std::size_t i = 0; i < which.size(); ++i) {
                    const TNearest rule = Nearest(c.Points[which[i]], c.Centers);
                    ASSERT_EQ(nearest.Center[i], rule.Center)
                        << c.Name << ", kind " << static_cast<int>(kind) << ", row " << i;
                    // The table gives plain distances and the rule gives squared ones, so the
                    // rule's values are rooted before the exact comparison.
                    ASSERT_EQ(nearest.Distance[i], std::sqrt(rule.Distance))
                        << c.Name << ", kind " << static_cast<int>(kind);
                    ASSERT_EQ(nearest.Second[i], std::sqrt(rule.Second))
                        << c.Name << ", kind " << static_cast<int>(kind);
                }
            }
        }
    }
}

TEST(CenterTable, TakesOnlyCoordinatesWhoseSquaresCannotOverflow)
{
    const double limit = TCenterTable::CoordinateLimit;
    struct TCase {
        const char* Name;
        TPointF Point;
        bool Fits;
    };
    for (const TCase& c :
         {TCase{"ordinary", {300, -20}, true}, TCase{"just below the limit", {-std::nextafter(limit, 0), 0}, true},
          TCase{"at the limit", {0, limit}, false}, TCase{"infinite", {INFINITY, 0}, false},
          TCase{"not a number", {0, NAN}, false}})
        EXPECT_EQ(TCenterTable::Fits(std::vector<TPointF>{{1, 1}, c.Point}), c.Fits) << c.Name;
}

}  // namespace
