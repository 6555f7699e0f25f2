#include "plusplus.h"

// Built with -ffp-contract=off: a fused multiply-add would round a distance differently from
// Distance2, and the sums in point order must be the old loop's to the bit.

#include "centertable.h"
#include "seedingpass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A double's unit roundoff: every addition or subtraction is off by at most this share of its result.
constexpr double Roundoff = 0x1.0p-53;
// How far beyond the worst rounding of the walk and of the running sums the search keeps from
// them (the worst is 3 (n + 1) roundoffs of the larger of target and total).
constexpr double BoundSlack = 16;
// Below and above these the bound itself would lose its meaning (underflow, overflow): the walk.
constexpr double SmallestScale = 0x1.0p-900;
constexpr double LargestScale = 0x1.0p900;
// The fast sums are bounded only for fewer values than this (see SumBound).
constexpr double LargestBoundCount = 0x1.0p32;

std::size_t Walk(TColumn values, std::size_t n, double target)
{
    for (std::size_t j = 0; j < n; ++j) {
        target -= values[j];
        if (target < 0)
            return j;
    }
    return n;
}

// The first index whose running sum is above threshold, n when none is, and that sum: a binary
// search of the blocks, then the sums of the block found made again from the one before, by the
// same additions; NotSure when none of those is above threshold (the block's fast sum and the
// additions from the one before round apart).
std::size_t FirstSumAbove(TColumn values, TColumn blockSums, std::size_t n, double threshold, double& sum)
{
    // without branches, which the data would make unforeseeable: the answer is always in
    // [low, low + count]
    const std::size_t blocks = (n + SeedingBlock - 1) / SeedingBlock;
    std::size_t low = 0, count = blocks;
    while (count > 1) {
        const std::size_t half = count / 2;
        low = blockSums[low + half - 1] > threshold ? low : low + half;
        count -= half;
    }
    if (!(blockSums[low] > threshold))
        ++low;
    if (low == blocks)
        return n;
    sum = low == 0 ? 0 : blockSums[low - 1];
    for (std::size_t j = low * SeedingBlock; j < std::min(n, (low + 1) * SeedingBlock); ++j) {
        sum += values[j];
        if (sum > threshold)
            return j;
    }
    return NotSure;
}

// The values added in point order from 0.
double SumInOrder(TColumn values, std::size_t n)
{
    double sum = 0;
    for (std::size_t j = 0; j < n; ++j)
        sum += values[j];
    return sum;
}

// A candidate's sum in point order: min(nearest[p], its squared distance to point p), as a pass
// makes each value.
double CandidateSumInOrder(std::span<const TPointF> points, TColumn nearest, TPointF candidate)
{
    double sum = 0;
    for (std::size_t p = 0; p < points.size(); ++p)
        sum += std::min(nearest[p], Distance2(points[p], candidate));
    return sum;
}

// What a start knows of the sum of its nearest distances: the fast sum, and the sum in point
// order once it has been made.
struct TStartTotal {
    double Fast = 0;
    double InOrder = 0;
    bool Known = false;
};

std::size_t Trials(int k)
{
    return static_cast<std::size_t>(2 + static_cast<int>(std::log(static_cast<double>(k))));
}

// A point drawn in proportion to its squared distance to the nearest center so far, from the
// fast total where the search can settle the walk's point for every total the bound allows (the
// target is then within twice the bound of the one the total in order makes: the bound is at
// least 12 roundoffs of the fast total, which covers the two products' rounding); otherwise from
// the total in order, made once for all the draws of the center.
std::size_t DrawByDistance(const TSeedingPasses& seeding, TStartTotal& total, std::size_t n, TRandom& random,
                           TSeedingCounts& counts)
{
    const std::size_t pick = random.Below(n);
    // the values are >= 0: their sum in order is above 0 exactly where the fast one is
    if (!(total.Fast > 0))
        return pick;
    ++counts.Draws;
    const double unit = random.Unit();
    const TColumn values = seeding.InOrder();
    const double spread = total.Known ? 0 : 2 * SumBound(total.Fast, n);
    std::size_t crossing =
        SearchBelowZero(values, seeding.RunningSums(), n, unit * (total.Known ? total.InOrder : total.Fast), spread);
    if (crossing == NotSure) {
        if (!total.Known) {
            total.InOrder = SumInOrder(values, n);
            total.Known = true;
            ++counts.TotalsInOrder;
        }
        ++counts.Walks;
        crossing = Walk(values, n, unit * total.InOrder);
    }
    return crossing < n ? crossing : pick;
}

// The candidate with the least sum in point order (the first of equal ones), from the fast sums
// of the candidates' lanes where their bounds settle it; otherwise the sums in order are made for
// every candidate whose bound reaches that of the least fast sum (those beyond it are surely
// greater), from the nearest distances before the pass. total becomes what is known of the sum
// of the pick's values.
std::size_t PickCandidate(const TSeedingPasses& seeding, std::span<const double> parts,
                          std::span<const std::size_t> picks, TStartTotal& total, TSeedingCounts& counts)
{
    const std::span<const TPointF> points = seeding.Points().Points;
    const std::size_t n = points.size(), trials = picks.size();
    double fast[TSeedingPasses::MostCandidates] = {}, bound[TSeedingPasses::MostCandidates] = {};
    std::size_t best = 0;
    bool bounded = true;
    for (std::size_t t = 0; t < trials; ++t) {
        fast[t] = PartsSum(parts.data() + t * SeedingParts);
        bound[t] = SumBound(fast[t], n);
        bounded = bounded && bound[t] < std::numeric_limits<double>::infinity();
        if (fast[t] < fast[best])
            best = t;
    }
    ++counts.Centers;
    const double highest = fast[best] + bound[best];
    bool settled = bounded;
    for (std::size_t t = 0; t < trials; ++t)
        settled = settled && (t == best || fast[t] - bound[t] > highest);
    total = {fast[best], 0, false};
    if (settled)
        return best;
    ++counts.PicksInDoubt;
    double bestTotal = -1;
    for (std::size_t t = 0; t < trials; ++t) {
        if (bounded && fast[t] - bound[t] > highest)
            continue;
        const double candidateTotal = CandidateSumInOrder(points, seeding.InOrder(), points[picks[t]]);
        ++counts.SumsInOrder;
        if (bestTotal < 0 || candidateTotal < bestTotal) {
            bestTotal = candidateTotal;
            best = t;
        }
    }
    total = {fast[best], bestTotal, true};
    return best;
}

std::vector<TPointF> SeedStart(const TSeedingPoints& points, int k, TRandom& random, TSeedingPass pass,
                               TSeedingCounts* counts)
{
    const std::size_t n = points.Points.size(), trials = Trials(k);
    std::vector<TPointF> centers{points.Points[random.Below(n)]};
    if (k == 1)
        return centers;
    TSeedingCounts unused;
    TSeedingCounts& count = counts ? *counts : unused;
    TSeedingPasses seeding(points, trials, pass);
    TStartTotal total{seeding.Start(centers[0]), 0, false};
    std::vector<std::size_t> picks(trials);
    std::vector<TPointF> candidates(trials);
    while (static_cast<int>(centers.size()) < k) {
        for (std::size_t t = 0; t < trials; ++t)
            candidates[t] = points.Points[picks[t] = DrawByDistance(seeding, total, n, random, count)];
        const bool last = static_cast<int>(centers.size()) + 1 == k;
        const std::span<const double> parts = seeding.Measure(candidates, !last);
        if (counts) {
            counts->Blocks += seeding.BlocksRead();
            counts->BlocksLeftOut += seeding.BlocksLeftOut();
        }
        const std::size_t best = PickCandidate(seeding, parts, picks, total, count);
        centers.push_back(points.Points[picks[best]]);
        if (!last)
            total.Fast = seeding.Take(best);
    }
    return centers;
}

}  // namespace

double SumBound(double fast, std::size_t n)
{
    // The fast sums add the n values in a tree of their own (parts, blocks' parts, the parts
    // added in two steps); in any such tree a value passes through at most n - 1 additions that
    // can round (adding 0 is exact), so the fast sum is within gamma(n - 1) <= gamma(n + 1) of
    // the exact sum S, and so is the sum in order, gamma(m) = m u / (1 - m u) with u the
    // roundoff (additions of values >= 0 are off by at most u of their result, even below the
    // normal range). So they are within 2 gamma(n + 1) S of each other, and S <= fast / (1 -
    // gamma(n + 1)): for n below 2^32 within 2 (n + 1) u fast (1 + 2^-18). The bound is twice
    // that, which covers its own rounding and that of fast +- bound where it is used. The same
    // holds for the running sums at the ends of the blocks, against fast.
    if (!(fast >= SmallestScale && fast <= LargestScale) || static_cast<double>(n) >= LargestBoundCount)
        return std::numeric_limits<double>::infinity();
    return 4 * static_cast<double>(n + 2) * Roundoff * fast;
}

std::size_t SearchBelowZero(TColumn values, TColumn blockSums, std::size_t n, double target, double spread)
{
    if (n == 0)
        return 0;
    const double total = blockSums[(n - 1) / SeedingBlock];
    const double sumsBound = SumBound(total, n);
    const double scale = std::max(target, total) + spread + sumsBound;
    if (!(target >= 0) || !(spread >= 0) || !(scale >= SmallestScale && scale <= LargestScale))
        return NotSure;
    // Up to the first index whose sum is above target - bound the walk stays at or above zero,
    // and it is below zero by the first whose sum is at least target + bound: where both are one
    // index, that is where the walk goes below zero. The walk and target less the running sum in
    // order are within 3 (n + 1) roundoffs of scale of each other; the block sums are within
    // sumsBound of the sums in order, and the sums made again in a block from one of them by 16
    // additions within sumsBound + 32 roundoffs of scale; the targets within spread. The bound
    // covers them all, and the rounding of target - bound and target + bound.
    const double bound = BoundSlack * static_cast<double>(n + 2) * Roundoff * scale + spread + sumsBound;
    double sum = 0;
    const std::size_t first = FirstSumAbove(values, blockSums, n, target - bound, sum);
    if (first == n || first == NotSure)
        return first;
    // the sums never fall, so the first at least target + bound is this one if any is
    return sum >= target + bound ? first : NotSure;
}

TCandidateSums MeasureCandidates(std::span<const TPointF> points, std::span<const double> nearest,
                                 std::span<const std::size_t> candidates, TSeedingPass pass)
{
    const TSeedingPoints arranged(points);
    TSeedingPasses seeding(arranged, candidates.size(), pass);
    seeding.SetNearest(nearest);
    std::vector<TPointF> coordinates;
    for (const std::size_t c : candidates)
        coordinates.push_back(points[c]);
    const std::span<const double> parts = seeding.Measure(coordinates, true);
    TCandidateSums sums;
    sums.LeftOut = seeding.BlocksLeftOut();
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        sums.Totals.push_back(PartsSum(parts.data() + c * SeedingParts));
        auto& values = sums.Values.emplace_back();
        for (std::size_t p = 0; p < points.size(); ++p)
            values.push_back(seeding.ValueAt(c, arranged.Place[p]));
    }
    return sums;
}

std::vector<TPointF> PlusPlusStart(const TSeedingPoints& points, int k, TRandom& random, TSeedingPass pass,
                                   TSeedingCounts* counts)
{
    return SeedStart(points, k, random, pass, counts);
}

std::vector<TPointF> PlusPlusStart(std::span<const TPointF> points, int k, TRandom& random, TSeedingPass pass,
                                   TSeedingCounts* counts)
{
    return SeedStart(TSeedingPoints(points), k, random, pass, counts);
}

std::array<std::vector<TPointF>, 2> PlusPlusStartPair(const TSeedingPoints& points, int k, TRandom& first,
                                                      TRandom& second, TSeedingPass pass, TSeedingCounts* counts)
{
    // one after the other: a start's candidates already have four chains of additions each, and
    // a pass of one vector of candidates keeps them and their sums in the registers, where two
    // side by side took more time than the two alone
    return {SeedStart(points, k, first, pass, counts), SeedStart(points, k, second, pass, counts)};
}
