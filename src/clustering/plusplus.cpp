#include "plusplus.h"

// Built with -ffp-contract=off: a fused multiply-add would round a distance differently from
// Distance2, and both passes must give its distances, and so the same sums, to the bit.

#include "centertable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#define TREMALUX_X86_SEEDING 1
#endif

namespace {

// Candidates per vector of the AVX2 pass, and points per vector; the rows of running sums hold a
// whole number of vectors of candidates.
constexpr std::size_t Lanes = 4;
// The most vectors of candidates a pass takes: 2 + ln 256 candidates fit in two.
constexpr std::size_t MaxGroups = 2;
// A double's unit roundoff: every addition or subtraction is off by at most this share of its result.
constexpr double Roundoff = 0x1.0p-53;
// Partial sums of each lane: one a lane of a vector of points.
constexpr std::size_t Parts = SeedingParts;
static_assert(Parts == Lanes);
// How far beyond the worst rounding of the walk and of the running sums the search keeps from
// them (the worst is 3 (n + 1) roundoffs of the larger of target and total).
constexpr double BoundSlack = 16;
// Below and above these the bound itself would lose its meaning (underflow, overflow): the walk.
constexpr double SmallestScale = 0x1.0p-900;
constexpr double LargestScale = 0x1.0p900;
// The fast sums are bounded only for fewer values than this (see SumBound).
constexpr double LargestBoundCount = 0x1.0p32;

// Doubles starting on 32 bytes, for whole-vector loads and stores, kept from one start to the
// next (a start's buffers would otherwise be new pages to the system every time).
class TAlignedDoubles {
public:
    double* Get(std::size_t size)
    {
        if (size > Size_) {
            Storage_ = std::make_unique_for_overwrite<double[]>(size + Lanes);
            const auto address = reinterpret_cast<std::uintptr_t>(Storage_.get());
            Data_ = Storage_.get() + (Lanes - address / sizeof(double) % Lanes) % Lanes;
            Size_ = size;
        }
        return Data_;
    }

private:
    std::unique_ptr<double[]> Storage_;
    double* Data_ = nullptr;
    std::size_t Size_ = 0;
};

// The buffers of one thread's starts: the values of two passes (the one before, whose winner's
// column is the nearest distances now, and the one being made) with their running sums, and the
// points' x and y apart (for the AVX2 pass).
struct TSeedingBuffers {
    TAlignedDoubles Values;
    TAlignedDoubles Sums[2];
    TAlignedDoubles X, Y;
};

// What one pass over the points reads and writes, for one start or for two made side by side
// (each with RunGroups vectors of candidates, of which the first Candidates lanes are its own;
// the others repeat its last). Values holds a column of Padded doubles for each of the Lanes *
// Groups lanes: min(the start's nearest distance, the squared distance of the point to the
// candidate). Row b of Sums is every lane's running sum at the end of block b, and Totals the
// sums over all points. The points are padded to whole blocks with points at (0, 0) whose
// nearest distance is 0: their values are 0, and adding 0 to a sum leaves it as it was.
struct TPass {
    std::span<const TPointF> Points;
    const double* X = nullptr;  // the AVX2 pass's copies of the points' coordinates
    const double* Y = nullptr;
    std::size_t Padded = 0;
    std::size_t Candidates = 0;
    std::size_t RunGroups = 0;
    std::size_t Groups = 0;
    const double* Nearest[MaxGroups] = {};  // each vector's start's
    double* Values = nullptr;
    double* Sums = nullptr;
    double CandidateX[Lanes * MaxGroups] = {};
    double CandidateY[Lanes * MaxGroups] = {};
    double Totals[Lanes * MaxGroups * Parts] = {};
};

void PortablePass(TPass& pass)
{
    const std::span<const TPointF> points = pass.Points;
    const std::size_t n = points.size(), row = Lanes * pass.Groups, padded = pass.Padded;
    const std::size_t runRow = Lanes * pass.RunGroups;
    double* const values = pass.Values;
    double* const blockSums = pass.Sums;
    double x[Lanes * MaxGroups], y[Lanes * MaxGroups], sums[Lanes * MaxGroups * Parts] = {};
    std::copy(pass.CandidateX, pass.CandidateX + row, x);
    std::copy(pass.CandidateY, pass.CandidateY + row, y);
    for (std::size_t p = 0; p < padded; ++p) {
        const TPointF point = p < n ? points[p] : TPointF{};
        for (std::size_t c = 0; c < row; ++c) {
            if (c % runRow >= pass.Candidates)
                continue;
            const double value = std::min(pass.Nearest[c / Lanes][p], Distance2(point, {x[c], y[c]}));
            values[c * padded + p] = value;
            sums[c * Parts + p % Parts] += value;
        }
        if (p % SeedingBlock == SeedingBlock - 1)
            std::copy(sums, sums + row * Parts, blockSums + p / SeedingBlock * row * Parts);
    }
    std::copy(sums, sums + row * Parts, pass.Totals);
}

// A column's partial sums at the end of every block, in the first Parts doubles of the rows of
// blockSums (row lanes of Parts each).
void PartialSumsOf(const double* column, std::size_t padded, double* blockSums, std::size_t row)
{
    double sums[Parts] = {};
    for (std::size_t p = 0; p < padded; ++p) {
        sums[p % Parts] += column[p];
        if (p % SeedingBlock == SeedingBlock - 1)
            std::copy(sums, sums + Parts, blockSums + p / SeedingBlock * row * Parts);
    }
}

// The distances to the first center as the nearest distances, and their partial sums in lane 0
// of the rows of blockSums.
void PortableFirst(std::span<const TPointF> points, TPointF first, std::size_t padded, double* nearest,
                   double* blockSums, std::size_t row)
{
    for (std::size_t p = 0; p < padded; ++p)
        nearest[p] = p < points.size() ? Distance2(points[p], first) : 0;
    PartialSumsOf(nearest, padded, blockSums, row);
}

#ifdef TREMALUX_X86_SEEDING

// Four points at a time, each candidate in turn: the points' coordinates less the candidate's,
// as Distance2 takes them; min(d, nearest) is d < nearest ? d : nearest, as std::min(nearest, d)
// is. Each candidate's four values are added to its own vector of partial sums (the points of
// each residue of 4 in order), so no addition waits for the one before but every fourth.
template <std::size_t Groups, bool Keep> __attribute__((target("avx2"))) void Avx2Pass(TPass& pass)
{
    constexpr std::size_t Row = Lanes * Groups;
    __m256d cx[Row], cy[Row], sums[Row];
    for (std::size_t c = 0; c < Row; ++c) {
        cx[c] = _mm256_set1_pd(pass.CandidateX[c]);
        cy[c] = _mm256_set1_pd(pass.CandidateY[c]);
        sums[c] = _mm256_setzero_pd();
    }
    // locals, so that the stores are not taken to change the pass's fields
    const double* const xs = pass.X;
    const double* const ys = pass.Y;
    const double* nearest[Groups];
    std::copy(pass.Nearest, pass.Nearest + Groups, nearest);
    double* const values = pass.Values;
    double* blockSums = pass.Sums;
    const std::size_t padded = pass.Padded;
    // a block's points for one vector of candidates after the other: the two vectors' sums and
    // coordinates would not all fit the registers
    for (std::size_t block = 0; block < padded; block += SeedingBlock) {
#pragma GCC unroll 2
        for (std::size_t g = 0; g < Groups; ++g) {
            __m256d groupSums[Lanes];
            std::copy(sums + Lanes * g, sums + Lanes * (g + 1), groupSums);
#pragma GCC unroll 1
            for (std::size_t i = 0; i < SeedingBlock; i += Lanes) {
                const std::size_t p = block + i;
                const __m256d px = _mm256_load_pd(xs + p), py = _mm256_load_pd(ys + p);
                const __m256d near = _mm256_load_pd(nearest[g] + p);
                for (std::size_t lane = 0; lane < Lanes; ++lane) {
                    const std::size_t c = Lanes * g + lane;
                    const __m256d dx = _mm256_sub_pd(px, cx[c]), dy = _mm256_sub_pd(py, cy[c]);
                    const __m256d d = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
                    const __m256d value = _mm256_min_pd(d, near);
                    if constexpr (Keep)
                        _mm256_store_pd(values + c * padded + p, value);
                    groupSums[lane] = _mm256_add_pd(groupSums[lane], value);
                }
            }
            std::copy(groupSums, groupSums + Lanes, sums + Lanes * g);
            if constexpr (Keep)
                for (std::size_t lane = 0; lane < Lanes; ++lane)
                    _mm256_store_pd(blockSums + Parts * (Lanes * g + lane), groupSums[lane]);
        }
        blockSums += Row * Parts;
    }
    for (std::size_t c = 0; c < Row; ++c)
        _mm256_storeu_pd(pass.Totals + Parts * c, sums[c]);
}

// PortableFirst, and the points' x and y apart (the padding's at 0). Four points' distances at a
// time: (x, y, x', y') less the center twice, squared, then each pair summed (dx * dx + dy * dy,
// as Distance2 sums them: an addition is the same either way round).
__attribute__((target("avx2"))) void Avx2First(std::span<const TPointF> points, TPointF first, std::size_t padded,
                                               double* xs, double* ys, double* nearest, double* blockSums,
                                               std::size_t row)
{
    // (the second start of a pair writes the same x and y again)
    const std::size_t n = points.size();
    const __m256d center = _mm256_setr_pd(first.x, first.y, first.x, first.y);
    std::size_t p = 0;
    for (; p + Lanes <= n; p += Lanes) {
        const __m256d a = _mm256_loadu_pd(&points[p].x), b = _mm256_loadu_pd(&points[p + 2].x);
        // (x0, y0, x1, y1) and (x2, y2, x3, y3) to (x0, x1, x2, x3) and (y0, y1, y2, y3)
        _mm256_store_pd(xs + p, _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8));
        _mm256_store_pd(ys + p, _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8));
        const __m256d da = _mm256_sub_pd(a, center), db = _mm256_sub_pd(b, center);
        // points 0, 2, 1, 3
        const __m256d d = _mm256_hadd_pd(_mm256_mul_pd(da, da), _mm256_mul_pd(db, db));
        _mm256_store_pd(nearest + p, _mm256_permute4x64_pd(d, 0xD8));
    }
    for (; p < padded; ++p) {
        const bool real = p < n;
        xs[p] = real ? points[p].x : 0;
        ys[p] = real ? points[p].y : 0;
        nearest[p] = real ? Distance2(points[p], first) : 0;
    }
    // PartialSumsOf, a vector of parts at a time
    __m256d sums = _mm256_setzero_pd();
    for (p = 0; p < padded; p += Lanes) {
        sums = _mm256_add_pd(sums, _mm256_load_pd(nearest + p));
        if ((p + Lanes) % SeedingBlock == 0)
            _mm256_storeu_pd(blockSums + p / SeedingBlock * row * Parts, sums);
    }
}

#endif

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
std::size_t FirstSumAbove(TColumn values, TBlockSums blockSums, std::size_t n, double threshold, double& sum)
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

// What a start knows of the sum of its nearest distances (lane Lane of the last pass): the fast
// sum, and the sum in point order once it has been made.
struct TStartTotal {
    std::size_t Lane = 0;
    double Fast = 0;
    double InOrder = 0;
    bool Known = false;
};

TSeedingBuffers& ThreadBuffers()
{
#ifdef __wasm__
    // the page's module runs on one thread, and its C library cannot end a thread's objects
    static TSeedingBuffers buffers;
#else
    thread_local TSeedingBuffers buffers;
#endif
    return buffers;
}

// The passes of one start, or of two side by side, the first from the distances to the first
// center. Start r's candidate c is lane Lane(r, c).
class TSeeding {
public:
    TSeeding(std::span<const TPointF> points, std::size_t candidates, std::size_t runs, TSeedingPass kind,
             TSeedingBuffers& buffers)
        : RunGroups_((candidates + Lanes - 1) / Lanes),
          Groups_(runs * RunGroups_),
          Kind_(SeedingPassAvailable(kind) && Groups_ <= MaxGroups ? kind : TSeedingPass::Portable),
          Padded_((points.size() + SeedingBlock - 1) / SeedingBlock * SeedingBlock),
          Values_(buffers.Values.Get(2 * Row() * Padded_)),
          Sums_{buffers.Sums[0].Get(Padded_ / SeedingBlock * Row() * Parts),
                buffers.Sums[1].Get(Padded_ / SeedingBlock * Row() * Parts)}
    {
        Pass_.Points = points;
        Pass_.Padded = Padded_;
        Pass_.Candidates = candidates;
        Pass_.RunGroups = RunGroups_;
        Pass_.Groups = Groups_;
        if (Kind_ == TSeedingPass::Avx2) {
            Pass_.X = X_ = buffers.X.Get(Padded_);
            Pass_.Y = Y_ = buffers.Y.Get(Padded_);
        }
    }

    std::size_t Lane(std::size_t run, std::size_t candidate) const { return run * Lanes * RunGroups_ + candidate; }

    // The distances to first as start run's nearest distances (those of its candidate 0 of a
    // pass before the first), with their running sums; their fast total.
    double Start(std::size_t run, TPointF first)
    {
        double* const nearest = Column(Current_, Lane(run, 0));
        double* const sums = Sums_[Current_] + Lane(run, 0) * Parts;
#ifdef TREMALUX_X86_SEEDING
        if (Kind_ == TSeedingPass::Avx2)
            Avx2First(Pass_.Points, first, Padded_, X_, Y_, nearest, sums, Row());
        else
#endif
            PortableFirst(Pass_.Points, first, Padded_, nearest, sums, Row());
        return Sums(Lane(run, 0))[Blocks() - 1];
    }

    // Other nearest distances in the place of the first start's (for a pass measured alone).
    void SetNearest(std::span<const double> nearest)
    {
        for (std::size_t p = 0; p < Padded_; ++p)
            Column(Current_, 0)[p] = p < nearest.size() ? nearest[p] : 0;
        PartialSumsOf(Column(Current_, 0), Padded_, Sums_[Current_], Row());
    }

    // One pass for the candidates picks (those of each start in turn, as many each as the
    // seeding was made for) against the nearest distances in lanes nearest (one a start) of the
    // pass before; every lane's final parts (Parts a lane). The values and running sums are left
    // unmade when not kept (for the last center).
    std::span<const double> Measure(std::span<const std::size_t> picks, std::span<const std::size_t> nearest,
                                    bool keep = true)
    {
        const std::size_t runRow = Lanes * RunGroups_;
        for (std::size_t c = 0; c < Row(); ++c) {
            const std::size_t run = c / runRow, candidate = std::min(c % runRow, Pass_.Candidates - 1);
            const TPointF& point = Pass_.Points[picks[run * Pass_.Candidates + candidate]];
            Pass_.CandidateX[c] = point.x;
            Pass_.CandidateY[c] = point.y;
        }
        for (std::size_t g = 0; g < Groups_; ++g)
            Pass_.Nearest[g] = Column(Current_, nearest[g / RunGroups_]);
        Current_ = 1 - Current_;
        Pass_.Values = Column(Current_, 0);
        Pass_.Sums = Sums_[Current_];
        Run(keep);
        return {Pass_.Totals, Row() * Parts};
    }

    // Lane c's values and running sums of the last pass (or of the start).
    TColumn Values(std::size_t c) const
    {
        return {Column(Current_, c), 1};
    }
    TBlockSums Sums(std::size_t c) const
    {
        return {Sums_[Current_] + c * Parts, Row() * Parts};
    }
    // Lane c's values of the pass before the last (the nearest distances the last pass took).
    TColumn ValuesBefore(std::size_t c) const
    {
        return {Column(1 - Current_, c), 1};
    }
    std::span<const TPointF> Points() const
    {
        return Pass_.Points;
    }
    std::size_t Blocks() const
    {
        return Padded_ / SeedingBlock;
    }

private:
    std::size_t Row() const
    {
        return Lanes * Groups_;
    }
    double* Column(std::size_t set, std::size_t c) const
    {
        return Values_ + (set * Row() + c) * Padded_;
    }

    void Run([[maybe_unused]] bool keep)
    {
#ifdef TREMALUX_X86_SEEDING
        if (Kind_ == TSeedingPass::Avx2) {
            if (Groups_ == 1)
                return keep ? Avx2Pass<1, true>(Pass_) : Avx2Pass<1, false>(Pass_);
            return keep ? Avx2Pass<2, true>(Pass_) : Avx2Pass<2, false>(Pass_);
        }
#endif
        PortablePass(Pass_);
    }

    std::size_t RunGroups_;
    std::size_t Groups_;
    TSeedingPass Kind_;
    std::size_t Padded_;
    double* Values_;
    double* Sums_[2];
    double* X_ = nullptr;
    double* Y_ = nullptr;
    std::size_t Current_ = 0;
    TPass Pass_;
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
std::size_t DrawByDistance(const TSeeding& seeding, TStartTotal& total, std::size_t n, TRandom& random,
                           TSeedingCounts& counts)
{
    const std::size_t pick = random.Below(n);
    // the values are >= 0: their sum in order is above 0 exactly where the fast one is
    if (!(total.Fast > 0))
        return pick;
    ++counts.Draws;
    const double unit = random.Unit();
    const TColumn values = seeding.Values(total.Lane);
    const double spread = total.Known ? 0 : 2 * SumBound(total.Fast, n);
    std::size_t crossing =
        SearchBelowZero(values, seeding.Sums(total.Lane), n, unit * (total.Known ? total.InOrder : total.Fast), spread);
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
// of the candidates' lanes (lanes[t]) where their bounds settle it; otherwise the sums in order
// are made for every candidate whose bound reaches that of the least fast sum (those beyond it are
// surely greater), from the nearest distances of nearestLane.
std::size_t PickCandidate(const TSeeding& seeding, std::span<const double> parts, std::span<const std::size_t> lanes,
                          std::span<const std::size_t> picks, std::size_t nearestLane, TStartTotal& total,
                          TSeedingCounts& counts)
{
    const std::span<const TPointF> points = seeding.Points();
    const std::size_t n = points.size(), trials = lanes.size();
    double fast[Lanes * MaxGroups] = {}, bound[Lanes * MaxGroups] = {};
    std::size_t best = 0;
    bool bounded = true;
    for (std::size_t t = 0; t < trials; ++t) {
        fast[t] = PartsSum(parts.data() + lanes[t] * Parts);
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
    total = {lanes[best], fast[best], 0, false};
    if (settled)
        return best;
    ++counts.PicksInDoubt;
    double bestTotal = -1;
    for (std::size_t t = 0; t < trials; ++t) {
        if (bounded && fast[t] - bound[t] > highest)
            continue;
        const double candidateTotal = CandidateSumInOrder(points, seeding.ValuesBefore(nearestLane), points[picks[t]]);
        ++counts.SumsInOrder;
        if (bestTotal < 0 || candidateTotal < bestTotal) {
            bestTotal = candidateTotal;
            best = t;
        }
    }
    total = {lanes[best], fast[best], bestTotal, true};
    return best;
}

// The starts of each of randoms (one or two), side by side: each as it would be alone.
std::vector<std::vector<TPointF>> SeedStarts(std::span<const TPointF> points, int k, std::span<TRandom* const> randoms,
                                             TSeedingPass pass, TSeedingCounts* counts)
{
    const std::size_t n = points.size(), trials = Trials(k), runs = randoms.size();
    std::vector<std::vector<TPointF>> centers;
    for (TRandom* random : randoms)
        centers.push_back({points[random->Below(n)]});
    if (k == 1)
        return centers;
    TSeedingCounts unused;
    TSeedingCounts& count = counts ? *counts : unused;
    TSeeding seeding(points, trials, runs, pass, ThreadBuffers());
    std::vector<TStartTotal> total(runs);
    std::vector<std::size_t> nearest(runs), picks(runs * trials), lanes(trials);
    for (std::size_t r = 0; r < runs; ++r) {
        nearest[r] = seeding.Lane(r, 0);
        total[r] = {nearest[r], seeding.Start(r, centers[r][0]), 0, false};
    }
    while (static_cast<int>(centers[0].size()) < k) {
        for (std::size_t r = 0; r < runs; ++r)
            for (std::size_t t = 0; t < trials; ++t)
                picks[r * trials + t] = DrawByDistance(seeding, total[r], n, *randoms[r], count);
        const bool last = static_cast<int>(centers[0].size()) + 1 == k;
        const std::span<const double> parts = seeding.Measure(picks, nearest, !last);
        for (std::size_t r = 0; r < runs; ++r) {
            for (std::size_t t = 0; t < trials; ++t)
                lanes[t] = seeding.Lane(r, t);
            const std::span<const std::size_t> runPicks(picks.data() + r * trials, trials);
            const std::size_t best = PickCandidate(seeding, parts, lanes, runPicks, nearest[r], total[r], count);
            centers[r].push_back(points[runPicks[best]]);
            nearest[r] = lanes[best];
        }
    }
    return centers;
}

}  // namespace

bool SeedingPassAvailable(TSeedingPass pass)
{
    switch (pass) {
    case TSeedingPass::Portable:
        return true;
    case TSeedingPass::Avx2:
#ifdef TREMALUX_X86_SEEDING
        return __builtin_cpu_supports("avx2");
#else
        break;
#endif
    }
    return false;
}

TSeedingPass FastestSeedingPass()
{
    static const TSeedingPass fastest =
        SeedingPassAvailable(TSeedingPass::Avx2) ? TSeedingPass::Avx2 : TSeedingPass::Portable;
    return fastest;
}

double SumBound(double fast, std::size_t n)
{
    // Each part adds its values in order from 0 and the parts are added in two steps, so every
    // value passes through at most n + 1 roundings: the fast sum is within gamma(n + 1) of the
    // exact sum S, the sum in order within gamma(n - 1), gamma(m) = m u / (1 - m u) with u the
    // roundoff (additions of values >= 0 are off by at most u of their result, even below the
    // normal range). So they are within 2 gamma(n + 1) S of each other, and S <= fast / (1 -
    // gamma(n + 1)): for n below 2^32 within 2 (n + 1) u fast (1 + 2^-18). The bound is twice
    // that, which covers its own rounding and that of fast +- bound where it is used. The same
    // holds for the running sums at the ends of the blocks, against fast.
    if (!(fast >= SmallestScale && fast <= LargestScale) || static_cast<double>(n) >= LargestBoundCount)
        return std::numeric_limits<double>::infinity();
    return 4 * static_cast<double>(n + 2) * Roundoff * fast;
}

std::size_t SearchBelowZero(TColumn values, TBlockSums blockSums, std::size_t n, double target, double spread)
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
    TSeedingBuffers buffers;
    TSeeding seeding(points, candidates.size(), 1, pass, buffers);
    seeding.Start(0, {});
    seeding.SetNearest(nearest);
    const std::size_t first = 0;
    const std::span<const double> parts = seeding.Measure(candidates, {&first, 1});
    TCandidateSums sums;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        sums.Totals.push_back(PartsSum(parts.data() + c * Parts));
        auto& values = sums.Values.emplace_back();
        for (std::size_t p = 0; p < points.size(); ++p)
            values.push_back(seeding.Values(c)[p]);
        auto& blockSums = sums.BlockSums.emplace_back();
        const TBlockSums block = seeding.Sums(c);
        for (std::size_t b = 0; b < seeding.Blocks(); ++b)
            blockSums.insert(blockSums.end(), block.Data + b * block.Stride, block.Data + b * block.Stride + Parts);
    }
    return sums;
}

std::vector<TPointF> PlusPlusStart(std::span<const TPointF> points, int k, TRandom& random, TSeedingPass pass,
                                   TSeedingCounts* counts)
{
    TRandom* const randoms[] = {&random};
    return std::move(SeedStarts(points, k, randoms, pass, counts)[0]);
}

std::array<std::vector<TPointF>, 2> PlusPlusStartPair(std::span<const TPointF> points, int k, TRandom& first,
                                                      TRandom& second, TSeedingPass pass, TSeedingCounts* counts)
{
    // one after the other: a start's candidates already have a chain of additions each, and a
    // pass of one vector of candidates keeps them and their sums in the registers, where two
    // side by side took more time than the two alone
    return {PlusPlusStart(points, k, first, pass, counts), PlusPlusStart(points, k, second, pass, counts)};
}
