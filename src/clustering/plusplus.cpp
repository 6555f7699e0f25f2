#include "plusplus.h"

// Built with -ffp-contract=off: a fused multiply-add would round a distance differently from
// Distance2, and both passes must give its distances, and so the same sums, to the bit.

#include "centertable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#define TREMALUX_X86_SEEDING 1
#endif

namespace {

// Candidates per vector of the AVX2 pass; the rows of values and sums hold a whole number of them.
constexpr std::size_t Lanes = 4;
// The most vectors of candidates a pass takes: 2 + ln 256 candidates fit in two.
constexpr std::size_t MaxGroups = 2;
// A double's unit roundoff: every addition or subtraction is off by at most this share of its result.
constexpr double Roundoff = 0x1.0p-53;
// How far beyond the worst rounding of the walk and of the running sums the search keeps from
// them (the worst is 3 (n + 1) roundoffs of the larger of target and total).
constexpr double BoundSlack = 16;
// Below and above these the bound itself would lose its meaning (underflow, overflow): the walk.
constexpr double SmallestScale = 0x1.0p-900;
constexpr double LargestScale = 0x1.0p900;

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

// The buffers of one thread's starts: the values and the running sums of two passes (the one
// before, whose winner's column is the nearest distances now, and the one being made) and the
// points' coordinates spread over whole vectors.
struct TSeedingBuffers {
    TAlignedDoubles Values[2];
    TAlignedDoubles Sums[2];
    TAlignedDoubles SpreadX, SpreadY;
};

// What one pass over the points reads and writes. Rows are of Lanes * Groups doubles: lane c of
// row p of Values is min(nearest[p], squared distance of point p to candidate c); row b of Sums
// is every candidate's running sum at the end of block b, and Totals the sums over all points.
// The points are padded to whole blocks with points at (0, 0) whose nearest distance is 0: their
// values are 0, and adding 0 to a sum leaves it as it was.
struct TPass {
    std::span<const TPointF> Points;
    std::size_t Padded = 0;
    const double* Nearest = nullptr;  // Padded values, one every row
    std::size_t Candidates = 0;
    std::size_t Groups = 0;
    double CandidateX[Lanes * MaxGroups] = {};
    double CandidateY[Lanes * MaxGroups] = {};
    double* Values = nullptr;
    double* Sums = nullptr;
    double Totals[Lanes * MaxGroups] = {};
};

void PortablePass(TPass& pass)
{
    const std::span<const TPointF> points = pass.Points;
    const std::size_t n = points.size(), row = Lanes * pass.Groups, candidates = pass.Candidates;
    const double* const nearest = pass.Nearest;
    double* const values = pass.Values;
    double* const blockSums = pass.Sums;
    double x[Lanes * MaxGroups], y[Lanes * MaxGroups], sums[Lanes * MaxGroups] = {};
    std::copy(pass.CandidateX, pass.CandidateX + candidates, x);
    std::copy(pass.CandidateY, pass.CandidateY + candidates, y);
    for (std::size_t p = 0; p < pass.Padded; ++p) {
        const TPointF point = p < n ? points[p] : TPointF{};
        const double near = nearest[p * row];
        for (std::size_t c = 0; c < candidates; ++c) {
            const double value = std::min(near, Distance2(point, {x[c], y[c]}));
            values[p * row + c] = value;
            sums[c] += value;
        }
        if (p % SeedingBlock == SeedingBlock - 1)
            std::copy(sums, sums + candidates, blockSums + p / SeedingBlock * row);
    }
    std::copy(sums, sums + candidates, pass.Totals);
}

#ifdef TREMALUX_X86_SEEDING

// Each lane one candidate: point p's coordinates, four copies each (spread once per start), less
// the candidates'. (c - p) squared is (p - c) squared to the bit, as the subtraction is exactly
// antisymmetric. min(d, nearest) is d < nearest ? d : nearest, as std::min(nearest, d) is, and
// each lane's sum takes the points' values one after another in order.
template <std::size_t Groups>
__attribute__((target("avx2"))) void Avx2Pass(TPass& pass, const double* spreadX, const double* spreadY)
{
    constexpr std::size_t Row = Lanes * Groups;
    __m256d cx[Groups], cy[Groups], sums[Groups];
    for (std::size_t g = 0; g < Groups; ++g) {
        cx[g] = _mm256_loadu_pd(pass.CandidateX + Lanes * g);
        cy[g] = _mm256_loadu_pd(pass.CandidateY + Lanes * g);
        sums[g] = _mm256_setzero_pd();
    }
    // locals, so that the stores are not taken to change the pass's fields
    const double* const nearest = pass.Nearest;
    double* const values = pass.Values;
    double* const blockSums = pass.Sums;
    const std::size_t padded = pass.Padded;
    for (std::size_t block = 0; block < padded; block += SeedingBlock) {
        for (std::size_t i = 0; i < SeedingBlock; ++i) {
            const std::size_t p = block + i;
            const __m256d px = _mm256_load_pd(spreadX + Lanes * p), py = _mm256_load_pd(spreadY + Lanes * p);
            const __m256d near = _mm256_broadcast_sd(nearest + Row * p);
            for (std::size_t g = 0; g < Groups; ++g) {
                const __m256d dx = _mm256_sub_pd(cx[g], px), dy = _mm256_sub_pd(cy[g], py);
                const __m256d d = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
                const __m256d value = _mm256_min_pd(d, near);
                sums[g] = _mm256_add_pd(sums[g], value);
                _mm256_store_pd(values + Row * p + Lanes * g, value);
            }
        }
        for (std::size_t g = 0; g < Groups; ++g)
            _mm256_store_pd(blockSums + Row / SeedingBlock * block + Lanes * g, sums[g]);
    }
    for (std::size_t g = 0; g < Groups; ++g)
        _mm256_storeu_pd(pass.Totals + Lanes * g, sums[g]);
}

// Four copies of each coordinate, the padding's at 0.
__attribute__((target("avx2"))) void SpreadAvx2(std::span<const TPointF> points, std::size_t padded, double* spreadX,
                                                double* spreadY)
{
    for (std::size_t p = 0; p < padded; ++p) {
        const TPointF point = p < points.size() ? points[p] : TPointF{};
        _mm256_store_pd(spreadX + Lanes * p, _mm256_set1_pd(point.x));
        _mm256_store_pd(spreadY + Lanes * p, _mm256_set1_pd(point.y));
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

// The first index whose running sum is past threshold (above it, or at least it when
// inclusive), n when none is: a binary search of the blocks, then the sums of the block found
// made again from the one before, by the same additions.
std::size_t FirstSumPast(TColumn values, TColumn blockSums, std::size_t n, double threshold, bool inclusive)
{
    const auto past = [&](double sum) { return inclusive ? sum >= threshold : sum > threshold; };
    const std::size_t blocks = (n + SeedingBlock - 1) / SeedingBlock;
    std::size_t low = 0, high = blocks;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (past(blockSums[middle]))
            high = middle;
        else
            low = middle + 1;
    }
    if (low == blocks)
        return n;
    double sum = low == 0 ? 0 : blockSums[low - 1];
    for (std::size_t j = low * SeedingBlock; j < std::min(n, (low + 1) * SeedingBlock); ++j) {
        sum += values[j];
        if (past(sum))
            return j;
    }
    return n;
}

// A point drawn in proportion to its squared distance to the nearest center so far.
std::size_t DrawByDistance(TColumn nearest, TColumn blockSums, std::size_t n, double total, TRandom& random)
{
    std::size_t pick = random.Below(n);
    if (total > 0) {
        const std::size_t crossing = FirstBelowZero(nearest, blockSums, n, random.Unit() * total);
        if (crossing < n)
            pick = crossing;
    }
    return pick;
}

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

// One start's passes. Its first nearest distances and their running sums go in as lane 0 of
// the rows of a pass before the first.
class TSeeding {
public:
    TSeeding(std::span<const TPointF> points, std::size_t candidates, TSeedingPass kind, TSeedingBuffers& buffers)
        : Groups_((candidates + Lanes - 1) / Lanes),
          Kind_(SeedingPassAvailable(kind) && Groups_ <= MaxGroups ? kind : TSeedingPass::Portable),
          Padded_((points.size() + SeedingBlock - 1) / SeedingBlock * SeedingBlock),
          Values_{buffers.Values[0].Get(Padded_ * Row()), buffers.Values[1].Get(Padded_ * Row())},
          Sums_{buffers.Sums[0].Get(Padded_ / SeedingBlock * Row()), buffers.Sums[1].Get(Padded_ / SeedingBlock * Row())}
    {
        Pass_.Points = points;
        Pass_.Padded = Padded_;
        Pass_.Candidates = candidates;
        Pass_.Groups = Groups_;
#ifdef TREMALUX_X86_SEEDING
        if (Kind_ == TSeedingPass::Avx2) {
            SpreadX_ = buffers.SpreadX.Get(Padded_ * Lanes);
            SpreadY_ = buffers.SpreadY.Get(Padded_ * Lanes);
            SpreadAvx2(points, Padded_, SpreadX_, SpreadY_);
        }
#endif
    }

    std::size_t Padded() const { return Padded_; }
    std::size_t Row() const { return Lanes * Groups_; }
    // Where the first nearest distances and their running sums go (Row() apart).
    double* FirstValues() { return Values_[Current_]; }
    double* FirstSums() { return Sums_[Current_]; }

    // One pass for the candidates picks (as many as the start was made for) against the nearest
    // distances of candidate nearest of the pass before; the candidates' totals, in order.
    std::span<const double> Measure(std::span<const std::size_t> picks, std::size_t nearest)
    {
        for (std::size_t c = 0; c < Row(); ++c) {
            const TPointF& candidate = Pass_.Points[picks[std::min(c, picks.size() - 1)]];
            Pass_.CandidateX[c] = candidate.x;
            Pass_.CandidateY[c] = candidate.y;
        }
        Pass_.Nearest = Values_[Current_] + nearest;
        Current_ = 1 - Current_;
        Pass_.Values = Values_[Current_];
        Pass_.Sums = Sums_[Current_];
        Run();
        return {Pass_.Totals, Pass_.Candidates};
    }

    // Candidate c's values and running sums of the last pass.
    TColumn Values(std::size_t c) const { return {Values_[Current_] + c, Row()}; }
    TColumn Sums(std::size_t c) const { return {Sums_[Current_] + c, Row()}; }

private:
    void Run()
    {
#ifdef TREMALUX_X86_SEEDING
        if (Kind_ == TSeedingPass::Avx2) {
            if (Groups_ == 1)
                return Avx2Pass<1>(Pass_, SpreadX_, SpreadY_);
            return Avx2Pass<2>(Pass_, SpreadX_, SpreadY_);
        }
#endif
        PortablePass(Pass_);
    }

    std::size_t Groups_;
    TSeedingPass Kind_;
    std::size_t Padded_;
    double* Values_[2];
    double* Sums_[2];
#ifdef TREMALUX_X86_SEEDING
    double* SpreadX_ = nullptr;
    double* SpreadY_ = nullptr;
#endif
    int Current_ = 0;
    TPass Pass_;
};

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

std::size_t FirstBelowZero(TColumn values, TColumn blockSums, std::size_t n, double target)
{
    if (n == 0)
        return 0;
    const double total = blockSums[(n - 1) / SeedingBlock];
    const double scale = std::max(target, total);
    if (!(target >= 0) || !(scale >= SmallestScale && scale <= LargestScale))
        return Walk(values, n, target);
    // Up to the first index whose sum is above target - bound the walk stays at or above zero,
    // and it is below zero by the first whose sum is at least target + bound: where both are one
    // index, that is where the walk goes below zero.
    const double bound = BoundSlack * static_cast<double>(n + 2) * Roundoff * scale;
    const std::size_t first = FirstSumPast(values, blockSums, n, target - bound, false);
    if (first == n)
        return n;
    if (FirstSumPast(values, blockSums, n, target + bound, true) == first)
        return first;
    return Walk(values, n, target);
}

TCandidateSums MeasureCandidates(std::span<const TPointF> points, std::span<const double> nearest,
                                 std::span<const std::size_t> candidates, TSeedingPass pass)
{
    TSeedingBuffers buffers;
    TSeeding seeding(points, candidates.size(), pass, buffers);
    const std::size_t row = seeding.Row(), blocks = seeding.Padded() / SeedingBlock;
    for (std::size_t p = 0; p < seeding.Padded(); ++p)
        seeding.FirstValues()[p * row] = p < points.size() ? nearest[p] : 0;
    const std::span<const double> totals = seeding.Measure(candidates, 0);
    TCandidateSums sums;
    sums.Totals.assign(totals.begin(), totals.end());
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        auto& values = sums.Values.emplace_back();
        for (std::size_t p = 0; p < points.size(); ++p)
            values.push_back(seeding.Values(c)[p]);
        auto& blockSums = sums.BlockSums.emplace_back();
        for (std::size_t b = 0; b < blocks; ++b)
            blockSums.push_back(seeding.Sums(c)[b]);
    }
    return sums;
}

std::vector<TPointF> PlusPlusStart(std::span<const TPointF> points, int k, TRandom& random, TSeedingPass pass)
{
    const std::size_t n = points.size();
    const std::size_t trials = static_cast<std::size_t>(2 + static_cast<int>(std::log(static_cast<double>(k))));
    std::vector<TPointF> centers{points[random.Below(n)]};
    if (k == 1)
        return centers;
    TSeeding seeding(points, trials, pass, ThreadBuffers());
    const std::size_t row = seeding.Row();
    double* const first = seeding.FirstValues();
    double* const firstSums = seeding.FirstSums();
    double total = 0;
    for (std::size_t j = 0; j < seeding.Padded(); ++j) {
        first[j * row] = j < n ? Distance2(points[j], centers[0]) : 0;
        total += first[j * row];
        if (j % SeedingBlock == SeedingBlock - 1)
            firstSums[j / SeedingBlock * row] = total;
    }
    TColumn nearest{first, row}, sums{firstSums, row};
    std::size_t nearestLane = 0;
    std::vector<std::size_t> picks(trials);
    while (static_cast<int>(centers.size()) < k) {
        for (std::size_t& pick : picks)
            pick = DrawByDistance(nearest, sums, n, total, random);
        const std::span<const double> totals = seeding.Measure(picks, nearestLane);
        double bestTotal = -1;
        std::size_t best = 0;
        for (std::size_t t = 0; t < trials; ++t)
            if (bestTotal < 0 || totals[t] < bestTotal) {
                bestTotal = totals[t];
                best = t;
            }
        centers.push_back(points[picks[best]]);
        total = bestTotal;
        nearestLane = best;
        nearest = seeding.Values(best);
        sums = seeding.Sums(best);
    }
    return centers;
}
