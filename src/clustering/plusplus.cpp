#include "plusplus.h"

// Built with -ffp-contract=off: a fused multiply-add would round a distance differently from
// Distance2, and both passes must give its distances, and so the same sums, to the bit.

#include "centertable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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
static_assert(Parts == Lanes && SeedingBlock % Lanes == 0);
// How far beyond the worst rounding of the walk and of the running sums the search keeps from
// them (the worst is 3 (n + 1) roundoffs of the larger of target and total).
constexpr double BoundSlack = 16;
// Below and above these the bound itself would lose its meaning (underflow, overflow): the walk.
constexpr double SmallestScale = 0x1.0p-900;
constexpr double LargestScale = 0x1.0p900;
// The fast sums are bounded only for fewer values than this (see SumBound).
constexpr double LargestBoundCount = 0x1.0p32;

// The buffers of one thread's starts, kept from one start to the next (a start's buffers would
// otherwise be new pages to the system every time). Places and blocks are the seeding's.
struct TSeedingBuffers {
    TAlignedDoubles Nearest;           // each place's squared distance to its nearest center so far
    TAlignedDoubles InOrder;           // the same in point order, for the draws
    std::vector<double> RunningSums;   // InOrder's parts at the end of each block
    std::vector<double> NearestMax;    // each block's largest nearest distance
    TAlignedDoubles Values;            // the pass's values, a column of places for each lane
    std::vector<uint8_t> Measured;     // for each vector of candidates and block, the candidates that may come nearer
    std::vector<uint32_t> Marked;      // the blocks a candidate taken may come nearer to
};

// What one pass over the points reads and writes, for the Groups vectors of candidates of one
// start (its Candidates lanes first, the others repeating its last). Values holds a column of
// Padded doubles for each lane: min(the nearest distance, the squared distance of the place's
// point to the candidate), made only in the blocks where Measured marks a candidate of the
// vector (Measured[g * MarkStride + b] for vector g, block b: bit i for its lane i; the marks
// past the last block 0, so that eight can be read at once); elsewhere, and
// for the candidates not marked, they are the nearest distances. Totals are every lane's parts
// over all places. The padding's places are at (0, 0) with nearest distance 0: their values are
// 0, and adding 0 to a sum leaves it as it was.
struct TPass {
    const TSeedingPoints* Points = nullptr;
    std::size_t Candidates = 0;
    std::size_t Groups = 0;
    const double* Nearest = nullptr;
    const double* NearestMax = nullptr;
    double* Values = nullptr;
    uint8_t* Measured = nullptr;
    std::size_t MarkStride = 0;
    double CandidateX[Lanes * MaxGroups] = {};
    double CandidateY[Lanes * MaxGroups] = {};
    double Totals[Lanes * MaxGroups * Parts] = {};
};

// Marks read at once where most are 0.
constexpr std::size_t MarksAtOnce = 8;

// The least squared distance to candidate (x, y) that the Distance2 of a point in box can round
// to: the box's gap to it on each axis (zero inside), squared and summed. Each gap is the
// difference to the nearer side, which no point's difference exceeds, and rounding keeps the
// order of what it rounds.
double LeastDistance2(const TSeedingBox& box, double x, double y)
{
    const double dx = std::max(std::max(box.MinX - x, x - box.MaxX), 0.0);
    const double dy = std::max(std::max(box.MinY - y, y - box.MaxY), 0.0);
    return dx * dx + dy * dy;
}

// Which candidates of each vector may come nearer to a block's points than the block's largest
// nearest distance (or where the bound is not a number). For the others every point's distance
// is at least its nearest distance, so min(nearest, distance) is the nearest distance itself.
void MarkBlocksToMeasure(TPass& pass)
{
    const std::size_t blocks = pass.Points->Blocks();
    for (std::size_t g = 0; g < pass.Groups; ++g)
        for (std::size_t b = 0; b < blocks; ++b) {
            uint8_t marks = 0;
            for (std::size_t lane = 0; lane < Lanes; ++lane) {
                const std::size_t c = Lanes * g + lane;
                const double least = LeastDistance2(pass.Points->Boxes[b], pass.CandidateX[c], pass.CandidateY[c]);
                marks |= static_cast<uint8_t>(!(least >= pass.NearestMax[b]) << lane);
            }
            pass.Measured[g * pass.MarkStride + b] = marks;
        }
}

void PortablePass(TPass& pass, bool keep)
{
    const TSeedingPoints& points = *pass.Points;
    const std::size_t padded = points.Padded, blocks = points.Blocks();
    double sums[Lanes * MaxGroups * Parts] = {};
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t g = 0; g < pass.Groups; ++g) {
            const bool measured = pass.Measured[g * pass.MarkStride + b];
            for (std::size_t p = b * SeedingBlock; p < (b + 1) * SeedingBlock; ++p) {
                const TPointF point{points.X[p], points.Y[p]};
                for (std::size_t c = Lanes * g; c < std::min(Lanes * (g + 1), pass.Candidates); ++c) {
                    const double near = pass.Nearest[p];
                    const double value =
                        measured ? std::min(near, Distance2(point, {pass.CandidateX[c], pass.CandidateY[c]})) : near;
                    if (keep && measured)
                        pass.Values[c * padded + p] = value;
                    sums[c * Parts + p % Parts] += value;
                }
            }
        }
    std::copy(sums, sums + Lanes * pass.Groups * Parts, pass.Totals);
}

// A column's partial sums at the end of every block, Parts doubles a block.
void PortableRunningSums(const double* column, std::size_t padded, double* runningSums)
{
    double sums[Parts] = {};
    for (std::size_t p = 0; p < padded; ++p) {
        sums[p % Parts] += column[p];
        if (p % SeedingBlock == SeedingBlock - 1)
            std::copy(sums, sums + Parts, runningSums + p / SeedingBlock * Parts);
    }
}

// The squared distances to the first center at each place and in point order.
void PortableFirst(const TSeedingPoints& points, TPointF first, double* nearest, double* inOrder)
{
    for (std::size_t p = 0; p < points.Padded; ++p) {
        const bool real = p < points.Points.size();
        nearest[p] = real ? Distance2({points.X[p], points.Y[p]}, first) : 0;
        inOrder[p] = real ? Distance2(points.Points[p], first) : 0;
    }
}

// Each block's largest value of a column (infinity where one is not a number, so that no block
// is left out on its account).
void BlockMaxima(const double* column, std::size_t first, std::size_t last, double* maxima)
{
    for (std::size_t b = first; b < last; ++b) {
        double largest = column[b * SeedingBlock];
        bool number = true;
        for (std::size_t p = b * SeedingBlock; p < (b + 1) * SeedingBlock; ++p) {
            largest = std::max(largest, column[p]);
            number = number && !std::isnan(column[p]);
        }
        maxima[b] = number ? largest : std::numeric_limits<double>::infinity();
    }
}

// What taking a candidate's values as the nearest distances reads and writes.
struct TTake {
    const double* Values = nullptr;     // the candidate's column
    const uint8_t* Measured = nullptr;  // its vector's marks
    uint8_t Mark = 0;                   // its own bit in them
    std::size_t Blocks = 0;
    const uint32_t* Order = nullptr;
    double* Nearest = nullptr;
    double* InOrder = nullptr;
    double* NearestMax = nullptr;
    uint32_t* Marked = nullptr;  // room for a block number per block
};

// The blocks where the candidate may come nearer, in order, into take.Marked; their count. The
// marks are read eight at a time, most of them being 0.
std::size_t MarkedBlocks(const TTake& take)
{
    constexpr uint64_t everyByte = 0x0101010101010101ull;
    const uint64_t mark = everyByte * take.Mark;
    std::size_t count = 0;
    for (std::size_t first = 0; first < take.Blocks; first += MarksAtOnce) {
        uint64_t marks;
        std::memcpy(&marks, take.Measured + first, sizeof marks);
        if (!(marks & mark))
            continue;
        for (std::size_t b = first; b < std::min(take.Blocks, first + MarksAtOnce); ++b)
            if (take.Measured[b] & take.Mark)
                take.Marked[count++] = static_cast<uint32_t>(b);
    }
    return count;
}

// The values of every block where the candidate may come nearer as the nearest distances, at
// the places and in point order, and the blocks' largest.
void PortableTake(const TTake& take)
{
    const std::size_t marked = MarkedBlocks(take);
    for (std::size_t i = 0; i < marked; ++i) {
        const std::size_t b = take.Marked[i], first = b * SeedingBlock;
        std::copy(take.Values + first, take.Values + first + SeedingBlock, take.Nearest + first);
        for (std::size_t p = first; p < first + SeedingBlock; ++p)
            take.InOrder[take.Order[p]] = take.Values[p];
        BlockMaxima(take.Nearest, b, b + 1, take.NearestMax);
    }
}

#ifdef TREMALUX_X86_SEEDING

// Four places at a time, each candidate in turn: the points' coordinates less the candidate's,
// as Distance2 takes them; min(d, nearest) is d < nearest ? d : nearest, as std::min(nearest, d)
// is. Each candidate's four values are added to its own vector of partial sums (the places of
// each residue of 4 in order), so no addition waits for the one before but every fourth. A block
// left out adds its nearest distances, which are its values, in the same way.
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
    const double* const xs = pass.Points->X.data();
    const double* const ys = pass.Points->Y.data();
    const double* const nearest = pass.Nearest;
    const uint8_t* const measured = pass.Measured;
    const std::size_t markStride = pass.MarkStride;
    double* const values = pass.Values;
    const std::size_t padded = pass.Points->Padded, blocks = pass.Points->Blocks();
    // a block's places for one vector of candidates after the other: the two vectors' sums and
    // coordinates would not all fit the registers
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t block = b * SeedingBlock;
#pragma GCC unroll 2
        for (std::size_t g = 0; g < Groups; ++g) {
            __m256d groupSums[Lanes];
            std::copy(sums + Lanes * g, sums + Lanes * (g + 1), groupSums);
            if (measured[g * markStride + b]) {
#pragma GCC unroll 1
                for (std::size_t i = 0; i < SeedingBlock; i += Lanes) {
                    const std::size_t p = block + i;
                    const __m256d px = _mm256_load_pd(xs + p), py = _mm256_load_pd(ys + p);
                    const __m256d near = _mm256_load_pd(nearest + p);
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
            } else {
                for (std::size_t i = 0; i < SeedingBlock; i += Lanes) {
                    const __m256d near = _mm256_load_pd(nearest + block + i);
                    for (std::size_t lane = 0; lane < Lanes; ++lane)
                        groupSums[lane] = _mm256_add_pd(groupSums[lane], near);
                }
            }
            std::copy(groupSums, groupSums + Lanes, sums + Lanes * g);
        }
    }
    for (std::size_t c = 0; c < Row; ++c)
        _mm256_storeu_pd(pass.Totals + Parts * c, sums[c]);
}

// MarkBlocksToMeasure, the four candidates of a vector at once.
__attribute__((target("avx2"))) void Avx2MarkBlocksToMeasure(TPass& pass)
{
    const std::size_t blocks = pass.Points->Blocks();
    const TSeedingBox* const boxes = pass.Points->Boxes.data();
    const double* const nearestMax = pass.NearestMax;
    const __m256d zero = _mm256_setzero_pd();
    for (std::size_t g = 0; g < pass.Groups; ++g) {
        const __m256d x = _mm256_loadu_pd(pass.CandidateX + Lanes * g), y = _mm256_loadu_pd(pass.CandidateY + Lanes * g);
        uint8_t* const measured = pass.Measured + g * pass.MarkStride;
        for (std::size_t b = 0; b < blocks; ++b) {
            const TSeedingBox& box = boxes[b];
            const __m256d dx = _mm256_max_pd(
                _mm256_max_pd(_mm256_sub_pd(_mm256_set1_pd(box.MinX), x), _mm256_sub_pd(x, _mm256_set1_pd(box.MaxX))),
                zero);
            const __m256d dy = _mm256_max_pd(
                _mm256_max_pd(_mm256_sub_pd(_mm256_set1_pd(box.MinY), y), _mm256_sub_pd(y, _mm256_set1_pd(box.MaxY))),
                zero);
            const __m256d least = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
            measured[b] =
                static_cast<uint8_t>(_mm256_movemask_pd(_mm256_cmp_pd(least, _mm256_set1_pd(nearestMax[b]), _CMP_NGE_UQ)));
        }
    }
}

// PortableRunningSums, a vector of parts at a time.
__attribute__((target("avx2"))) void Avx2RunningSums(const double* column, std::size_t padded, double* runningSums)
{
    __m256d sums = _mm256_setzero_pd();
    for (std::size_t p = 0; p < padded; p += SeedingBlock) {
        for (std::size_t i = 0; i < SeedingBlock; i += Lanes)
            sums = _mm256_add_pd(sums, _mm256_load_pd(column + p + i));
        _mm256_storeu_pd(runningSums + p / SeedingBlock * Parts, sums);
    }
}

// The largest of a block's values (v, four vectors of them) as BlockMaxima finds it: vector
// maxima, each exact, and a value that is not a number found apart.
__attribute__((target("avx2"))) inline double Avx2BlockMax(const __m256d* v)
{
    static_assert(SeedingBlock / Lanes == 4);
    const __m256d largest = _mm256_max_pd(_mm256_max_pd(v[0], v[1]), _mm256_max_pd(v[2], v[3]));
    const __m256d unordered =
        _mm256_or_pd(_mm256_cmp_pd(v[0], v[1], _CMP_UNORD_Q), _mm256_cmp_pd(v[2], v[3], _CMP_UNORD_Q));
    const __m128d half = _mm_max_pd(_mm256_castpd256_pd128(largest), _mm256_extractf128_pd(largest, 1));
    const double most = std::max(_mm_cvtsd_f64(half), _mm_cvtsd_f64(_mm_unpackhi_pd(half, half)));
    return _mm256_movemask_pd(unordered) ? std::numeric_limits<double>::infinity() : most;
}

// BlockMaxima of every block.
__attribute__((target("avx2"))) void Avx2BlockMaxima(const double* column, std::size_t blocks, double* maxima)
{
    for (std::size_t b = 0; b < blocks; ++b) {
        __m256d v[SeedingBlock / Lanes];
        for (std::size_t i = 0; i < SeedingBlock / Lanes; ++i)
            v[i] = _mm256_load_pd(column + b * SeedingBlock + Lanes * i);
        maxima[b] = Avx2BlockMax(v);
    }
}

// PortableTake, a block's values four at a time.
__attribute__((target("avx2"))) void Avx2Take(const TTake& take)
{
    const std::size_t marked = MarkedBlocks(take);
    for (std::size_t m = 0; m < marked; ++m) {
        const std::size_t b = take.Marked[m], first = b * SeedingBlock;
        __m256d v[SeedingBlock / Lanes];
        for (std::size_t i = 0; i < SeedingBlock / Lanes; ++i) {
            v[i] = _mm256_load_pd(take.Values + first + Lanes * i);
            _mm256_store_pd(take.Nearest + first + Lanes * i, v[i]);
        }
        for (std::size_t p = first; p < first + SeedingBlock; ++p)
            take.InOrder[take.Order[p]] = take.Values[p];
        take.NearestMax[b] = Avx2BlockMax(v);
    }
}

// PortableFirst, four places at a time. In point order: (x, y, x', y') less the center twice,
// squared, then each pair summed (dx * dx + dy * dy, as Distance2 sums them: an addition is the
// same either way round).
__attribute__((target("avx2"))) void Avx2First(const TSeedingPoints& points, TPointF first, double* nearest,
                                               double* inOrder)
{
    const std::size_t n = points.Points.size(), padded = points.Padded;
    const __m256d fx = _mm256_set1_pd(first.x), fy = _mm256_set1_pd(first.y);
    for (std::size_t p = 0; p < padded; p += Lanes) {
        const __m256d dx = _mm256_sub_pd(_mm256_load_pd(points.X.data() + p), fx);
        const __m256d dy = _mm256_sub_pd(_mm256_load_pd(points.Y.data() + p), fy);
        _mm256_store_pd(nearest + p, _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)));
    }
    // the padding's places are at (0, 0), not at distance 0
    for (std::size_t p = n; p < padded; ++p)
        nearest[p] = 0;
    const __m256d center = _mm256_setr_pd(first.x, first.y, first.x, first.y);
    const TPointF* const in = points.Points.data();
    std::size_t p = 0;
    for (; p + Lanes <= n; p += Lanes) {
        const __m256d a = _mm256_loadu_pd(&in[p].x), b = _mm256_loadu_pd(&in[p + 2].x);
        const __m256d da = _mm256_sub_pd(a, center), db = _mm256_sub_pd(b, center);
        // points 0, 2, 1, 3
        const __m256d d = _mm256_hadd_pd(_mm256_mul_pd(da, da), _mm256_mul_pd(db, db));
        _mm256_store_pd(inOrder + p, _mm256_permute4x64_pd(d, 0xD8));
    }
    for (; p < padded; ++p)
        inOrder[p] = p < n ? Distance2(in[p], first) : 0;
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

// What a start knows of the sum of its nearest distances: the fast sum, and the sum in point
// order once it has been made.
struct TStartTotal {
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

// The passes of one start: its nearest distances, at the places and in point order, and each
// pass's values for its candidates (candidate c in lane c).
class TSeeding {
public:
    TSeeding(const TSeedingPoints& points, std::size_t candidates, TSeedingPass kind, TSeedingBuffers& buffers)
        : Groups_((candidates + Lanes - 1) / Lanes),
          Kind_(SeedingPassAvailable(kind) && Groups_ <= MaxGroups ? kind : TSeedingPass::Portable),
          Buffers_(buffers)
    {
        const std::size_t padded = points.Padded, blocks = points.Blocks();
        buffers.Nearest.resize(padded);
        buffers.InOrder.resize(padded);
        buffers.RunningSums.resize(blocks * Parts);
        buffers.NearestMax.resize(blocks);
        buffers.Values.resize(Lanes * Groups_ * padded);
        MarkStride_ = (blocks + MarksAtOnce - 1) / MarksAtOnce * MarksAtOnce;
        buffers.Measured.assign(Groups_ * MarkStride_, 0);
        buffers.Marked.resize(blocks);
        Pass_.Points = &points;
        Pass_.Candidates = candidates;
        Pass_.Groups = Groups_;
        Pass_.Nearest = buffers.Nearest.data();
        Pass_.NearestMax = buffers.NearestMax.data();
        Pass_.Values = buffers.Values.data();
        Pass_.Measured = buffers.Measured.data();
        Pass_.MarkStride = MarkStride_;
    }

    // The distances to first as the nearest distances; their fast total.
    double Start(TPointF first)
    {
#ifdef TREMALUX_X86_SEEDING
        if (Kind_ == TSeedingPass::Avx2)
            Avx2First(Points(), first, Buffers_.Nearest.data(), Buffers_.InOrder.data());
        else
#endif
            PortableFirst(Points(), first, Buffers_.Nearest.data(), Buffers_.InOrder.data());
        MakeMaxima();
        return MakeRunningSums();
    }

    // Other nearest distances (in point order) in the place of the first center's, for a pass
    // measured alone.
    void SetNearest(std::span<const double> nearest)
    {
        for (std::size_t p = 0; p < Points().Padded; ++p) {
            const bool real = p < nearest.size();
            Buffers_.InOrder[p] = real ? nearest[p] : 0;
            Buffers_.Nearest[p] = real ? nearest[Points().Order[p]] : 0;
        }
        MakeMaxima();
        MakeRunningSums();
    }

    // One pass for the candidates picks (as many as the seeding was made for) against the nearest
    // distances; every lane's final parts (Parts a lane). The values are left unmade when not
    // kept (for the last center).
    std::span<const double> Measure(std::span<const std::size_t> picks, bool keep, TSeedingCounts* counts)
    {
        for (std::size_t c = 0; c < Lanes * Groups_; ++c) {
            const TPointF& point = Points().Points[picks[std::min(c, Pass_.Candidates - 1)]];
            Pass_.CandidateX[c] = point.x;
            Pass_.CandidateY[c] = point.y;
        }
        Run(keep);
        if (counts)
            for (std::size_t g = 0; g < Groups_; ++g) {
                const uint8_t* const marks = Buffers_.Measured.data() + g * MarkStride_;
                counts->Blocks += Points().Blocks();
                counts->BlocksLeftOut += static_cast<std::size_t>(std::count(marks, marks + Points().Blocks(), 0));
            }
        return {Pass_.Totals, Lanes * Groups_ * Parts};
    }

    // Lane c's values of the last pass as the nearest distances, where it made them (elsewhere
    // they are the nearest distances already); their fast total in point order.
    double Take(std::size_t c)
    {
        const TSeedingPoints& points = Points();
        const std::size_t blocks = points.Blocks();
        const TTake take{Buffers_.Values.data() + c * points.Padded,
                         Buffers_.Measured.data() + c / Lanes * MarkStride_,
                         static_cast<uint8_t>(1u << c % Lanes),
                         blocks,
                         points.Order.data(),
                         Buffers_.Nearest.data(),
                         Buffers_.InOrder.data(),
                         Buffers_.NearestMax.data(),
                         Buffers_.Marked.data()};
#ifdef TREMALUX_X86_SEEDING
        if (Kind_ == TSeedingPass::Avx2)
            Avx2Take(take);
        else
#endif
            PortableTake(take);
        return MakeRunningSums();
    }

    // The value of lane c of the last pass at place p (kept by the pass, or its nearest distance).
    double ValueAt(std::size_t c, std::size_t p) const
    {
        const bool measured = Buffers_.Measured[c / Lanes * MarkStride_ + p / SeedingBlock];
        return measured ? Buffers_.Values[c * Points().Padded + p] : Buffers_.Nearest[p];
    }

    // The nearest distances in point order, and their running sums.
    TColumn InOrder() const
    {
        return {Buffers_.InOrder.data(), 1};
    }
    TBlockSums RunningSums() const
    {
        return {Buffers_.RunningSums.data(), Parts};
    }
    const TSeedingPoints& Points() const
    {
        return *Pass_.Points;
    }

private:
    // Every block's largest nearest distance.
    void MakeMaxima()
    {
#ifdef TREMALUX_X86_SEEDING
        if (Kind_ == TSeedingPass::Avx2)
            Avx2BlockMaxima(Buffers_.Nearest.data(), Points().Blocks(), Buffers_.NearestMax.data());
        else
#endif
            BlockMaxima(Buffers_.Nearest.data(), 0, Points().Blocks(), Buffers_.NearestMax.data());
    }

    // The running sums of the nearest distances in point order; their fast total.
    double MakeRunningSums()
    {
#ifdef TREMALUX_X86_SEEDING
        if (Kind_ == TSeedingPass::Avx2)
            Avx2RunningSums(Buffers_.InOrder.data(), Points().Padded, Buffers_.RunningSums.data());
        else
#endif
            PortableRunningSums(Buffers_.InOrder.data(), Points().Padded, Buffers_.RunningSums.data());
        return RunningSums()[Points().Blocks() - 1];
    }

    void Run([[maybe_unused]] bool keep)
    {
#ifdef TREMALUX_X86_SEEDING
        if (Kind_ == TSeedingPass::Avx2) {
            Avx2MarkBlocksToMeasure(Pass_);
            if (Groups_ == 1)
                return keep ? Avx2Pass<1, true>(Pass_) : Avx2Pass<1, false>(Pass_);
            return keep ? Avx2Pass<2, true>(Pass_) : Avx2Pass<2, false>(Pass_);
        }
#endif
        MarkBlocksToMeasure(Pass_);
        PortablePass(Pass_, keep);
    }

    std::size_t Groups_;
    std::size_t MarkStride_ = 0;
    TSeedingPass Kind_;
    TSeedingBuffers& Buffers_;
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
std::size_t PickCandidate(const TSeeding& seeding, std::span<const double> parts, std::span<const std::size_t> picks,
                          TStartTotal& total, TSeedingCounts& counts)
{
    const std::span<const TPointF> points = seeding.Points().Points;
    const std::size_t n = points.size(), trials = picks.size();
    double fast[Lanes * MaxGroups] = {}, bound[Lanes * MaxGroups] = {};
    std::size_t best = 0;
    bool bounded = true;
    for (std::size_t t = 0; t < trials; ++t) {
        fast[t] = PartsSum(parts.data() + t * Parts);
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
    TSeeding seeding(points, trials, pass, ThreadBuffers());
    TStartTotal total{seeding.Start(centers[0]), 0, false};
    std::vector<std::size_t> picks(trials);
    while (static_cast<int>(centers.size()) < k) {
        for (std::size_t t = 0; t < trials; ++t)
            picks[t] = DrawByDistance(seeding, total, n, random, count);
        const bool last = static_cast<int>(centers.size()) + 1 == k;
        const std::span<const double> parts = seeding.Measure(picks, !last, counts);
        const std::size_t best = PickCandidate(seeding, parts, picks, total, count);
        centers.push_back(points.Points[picks[best]]);
        if (!last)
            total.Fast = seeding.Take(best);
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
    const TSeedingPoints arranged(points);
    TSeedingBuffers buffers;
    TSeeding seeding(arranged, candidates.size(), pass, buffers);
    seeding.SetNearest(nearest);
    TSeedingCounts counts;
    const std::span<const double> parts = seeding.Measure(candidates, true, &counts);
    TCandidateSums sums;
    sums.LeftOut = counts.BlocksLeftOut;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        sums.Totals.push_back(PartsSum(parts.data() + c * Parts));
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
