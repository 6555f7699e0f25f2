#include "seedingpass.h"

// Built with -ffp-contract=off: a fused multiply-add would round a distance differently from
// Distance2, and both passes must give its distances, and so the same sums, to the bit.

#include "centertable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#define TREMALUX_X86_SEEDING 1
#endif

// The buffers of one thread's starts, kept from one start to the next (a start's buffers would
// otherwise be new pages to the system every time). Places and blocks are the seeding's.
struct TSeedingBuffers {
    TAlignedDoubles Nearest;          // each place's squared distance to its nearest center so far
    TAlignedDoubles InOrder;          // the same in point order, for the draws
    std::vector<double> RunningSums;  // InOrder's fast running sum at the end of each block
    std::vector<double> BlockMax;     // each block's largest nearest distance
    TAlignedDoubles BlockParts;       // each block's parts of the nearest distances (PartsOfBlock)
    TAlignedDoubles Values;           // the pass's values, a column of places for each candidate
    // For each vector of candidates and block, the candidates that may come nearer, bit i for
    // lane i; MarkStride a vector, the marks past the last block 0.
    std::vector<uint8_t> Marks;
    std::size_t MarkStride = 0;
    std::vector<uint32_t> Marked;  // the blocks where a candidate taken is marked (MarkStride of room)
};

namespace {

// Candidates per vector of the AVX2 pass, and places per vector; the most vectors of
// candidates a pass takes (2 + ln 256 candidates fit in two).
constexpr std::size_t Lanes = 4;
constexpr std::size_t MaxGroups = 2;
constexpr std::size_t Parts = SeedingParts;
static_assert(Parts == Lanes && SeedingBlock == 4 * Parts);
// Marks read at once where most are 0.
constexpr std::size_t MarksAtOnce = sizeof(uint64_t);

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

// What one pass reads and writes, for the Groups vectors of candidates of one start (its
// Candidates lanes first, the others repeating its last). Values holds a column of Padded doubles
// for each lane: min(the nearest distance, the squared distance of the place's point to the
// candidate), made only in the blocks where the marks name the candidate; elsewhere they are
// the nearest distances. Totals are every lane's parts. The padding's places are at (0, 0) with
// nearest distance 0: their values are 0, and adding 0 to a sum leaves it as it was.
struct TPass {
    const TSeedingPoints* Points = nullptr;
    const TSeedingBuffers* State = nullptr;
    std::size_t Candidates = 0;
    std::size_t Groups = 0;
    double* Values = nullptr;
    uint8_t* Marks = nullptr;  // vector g's at g * MarkStride
    double CandidateX[Lanes * MaxGroups] = {};
    double CandidateY[Lanes * MaxGroups] = {};
    double Totals[Lanes * MaxGroups * Parts] = {};
};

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

// The candidates of vector g (bit i for lane i) that may come nearer to a point in box than
// largest, the largest nearest distance there (or where the bound is not a number). For the
// others every point's distance is at least its nearest distance, so min(nearest, distance) is
// the nearest distance itself.
uint8_t MarksOf(const TPass& pass, std::size_t g, const TSeedingBox& box, double largest)
{
    uint8_t marks = 0;
    for (std::size_t lane = 0; lane < Lanes; ++lane) {
        const std::size_t c = Lanes * g + lane;
        marks |=
            static_cast<uint8_t>(!(LeastDistance2(box, pass.CandidateX[c], pass.CandidateY[c]) >= largest) << lane);
    }
    return marks;
}

// Every block's marks.
void MarkBlocks(TPass& pass)
{
    const TSeedingPoints& points = *pass.Points;
    const TSeedingBuffers& state = *pass.State;
    for (std::size_t g = 0; g < pass.Groups; ++g)
        for (std::size_t b = 0; b < points.Blocks(); ++b)
            pass.Marks[g * state.MarkStride + b] = MarksOf(pass, g, points.Box(b), state.BlockMax[b]);
}

// A block's four parts: part i the sum of the values at its places i, i + 4, i + 8 and i + 12,
// added in that order.
void PartsOfBlock(const double* block, double* parts)
{
    for (std::size_t i = 0; i < Parts; ++i)
        parts[i] = ((block[i] + block[Parts + i]) + block[2 * Parts + i]) + block[3 * Parts + i];
}

// A block's largest value (infinity where one is not a number, so that no block is left out on
// its account).
double BlockLargest(const double* block)
{
    double largest = block[0];
    bool number = true;
    for (std::size_t p = 0; p < SeedingBlock; ++p) {
        largest = std::max(largest, block[p]);
        number = number && !std::isnan(block[p]);
    }
    return number ? largest : std::numeric_limits<double>::infinity();
}

// Each candidate's values at the places of the blocks where it is marked, and every candidate's
// parts: block by block, for a candidate marked in the block its values added one by one to its
// parts (the value at place p to part p % Parts), for the others the block's parts of the
// nearest distances, which are their values there, added at once.
void PortablePass(TPass& pass, bool keep)
{
    const TSeedingPoints& points = *pass.Points;
    const TSeedingBuffers& state = *pass.State;
    const std::size_t padded = points.Padded;
    double sums[Lanes * MaxGroups * Parts] = {};
    for (std::size_t b = 0; b < points.Blocks(); ++b)
        for (std::size_t c = 0; c < pass.Candidates; ++c) {
            double* const parts = sums + c * Parts;
            if (!(pass.Marks[c / Lanes * state.MarkStride + b] >> c % Lanes & 1)) {
                for (std::size_t i = 0; i < Parts; ++i)
                    parts[i] += state.BlockParts[b * Parts + i];
                continue;
            }
            for (std::size_t p = b * SeedingBlock; p < (b + 1) * SeedingBlock; ++p) {
                const double value = std::min(
                    state.Nearest[p], Distance2({points.X[p], points.Y[p]}, {pass.CandidateX[c], pass.CandidateY[c]}));
                if (keep)
                    pass.Values[c * padded + p] = value;
                parts[p % Parts] += value;
            }
        }
    std::copy(sums, sums + Lanes * pass.Groups * Parts, pass.Totals);
}

// A column's fast running sum at the end of every block: the parts before and the block's own
// added part by part, and the parts' PartsSum.
void PortableRunningSums(const double* column, std::size_t padded, double* runningSums)
{
    double sums[Parts] = {}, block[Parts];
    for (std::size_t b = 0; b < padded / SeedingBlock; ++b) {
        PartsOfBlock(column + b * SeedingBlock, block);
        for (std::size_t i = 0; i < Parts; ++i)
            sums[i] += block[i];
        runningSums[b] = PartsSum(sums);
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

// What taking a candidate's values as the nearest distances reads and writes.
struct TTake {
    const TSeedingPoints* Points = nullptr;
    TSeedingBuffers* State = nullptr;
    const double* Values = nullptr;  // the candidate's column
    const uint8_t* Marks = nullptr;  // its vector's
    uint8_t Mark = 0;                // its own bit in them
};

// The blocks where the candidate is marked, in order, into the state's Marked; their count. The
// marks are read eight at a time, most of them being 0, and a row of eight with any is taken in
// without a branch for each (which the marks would make unforeseeable): every block number is
// written, the count moved on past the marked ones.
std::size_t MarkedBlocks(const TTake& take)
{
    constexpr uint64_t everyByte = 0x0101010101010101ull;
    const uint64_t mark = everyByte * take.Mark;
    const std::size_t blocks = take.Points->Blocks();
    uint32_t* const marked = take.State->Marked.data();
    std::size_t count = 0;
    for (std::size_t first = 0; first < blocks; first += MarksAtOnce) {
        uint64_t marks;
        std::memcpy(&marks, take.Marks + first, sizeof marks);
        if (!(marks & mark))
            continue;
        for (std::size_t b = first; b < std::min(blocks, first + MarksAtOnce); ++b) {
            marked[count] = static_cast<uint32_t>(b);
            count += (take.Marks[b] & take.Mark) != 0;
        }
    }
    return count;
}

// The values of every block where the candidate is marked as the nearest distances, at the
// places and in point order, and those blocks' largest and parts.
void PortableTake(const TTake& take)
{
    TSeedingBuffers& state = *take.State;
    const std::size_t count = MarkedBlocks(take);
    for (std::size_t m = 0; m < count; ++m) {
        const std::size_t b = state.Marked[m], first = b * SeedingBlock;
        std::copy(take.Values + first, take.Values + first + SeedingBlock, state.Nearest.data() + first);
        for (std::size_t p = first; p < first + SeedingBlock; ++p)
            state.InOrder[take.Points->Order[p]] = take.Values[p];
        state.BlockMax[b] = BlockLargest(state.Nearest.data() + first);
        PartsOfBlock(state.Nearest.data() + first, state.BlockParts.data() + b * Parts);
    }
}

#ifdef TREMALUX_X86_SEEDING

// Each byte j the bit j of the index: a candidate's marks of four blocks spread over their bytes.
constexpr uint32_t SpreadMarks[16] = {
    0x00000000, 0x00000001, 0x00000100, 0x00000101, 0x00010000, 0x00010001, 0x00010100, 0x00010101,
    0x01000000, 0x01000001, 0x01000100, 0x01000101, 0x01010000, 0x01010001, 0x01010100, 0x01010101,
};

// MarkBlocks, four blocks at a time: for each candidate, MarksOf's bound of the four boxes at
// once (the same operations on each), the marks of its lane then spread over the blocks' bytes.
// The boxes past the last block are empty: their bound is infinity, and no candidate is marked.
__attribute__((target("avx2"))) void Avx2MarkBlocks(TPass& pass)
{
    static_assert(SeedingBoxVector == 4 && MarksAtOnce % SeedingBoxVector == 0);
    // locals, so that the marks' stores are not taken to change the boxes or the maxima
    const TSeedingBoxes& boxes = pass.Points->Boxes;
    const double *const minX = boxes.MinX.data(), *const maxX = boxes.MaxX.data();
    const double *const minY = boxes.MinY.data(), *const maxY = boxes.MaxY.data();
    const double* const blockMax = pass.State->BlockMax.data();
    const std::size_t vectors = boxes.MinX.size();
    const __m256d zero = _mm256_setzero_pd();
    for (std::size_t g = 0; g < pass.Groups; ++g) {
        __m256d x[Lanes], y[Lanes];
        for (std::size_t lane = 0; lane < Lanes; ++lane) {
            x[lane] = _mm256_set1_pd(pass.CandidateX[Lanes * g + lane]);
            y[lane] = _mm256_set1_pd(pass.CandidateY[Lanes * g + lane]);
        }
        uint8_t* const marks = pass.Marks + g * pass.State->MarkStride;
        for (std::size_t b = 0; b < vectors; b += SeedingBoxVector) {
            const __m256d left = _mm256_load_pd(minX + b), right = _mm256_load_pd(maxX + b);
            const __m256d bottom = _mm256_load_pd(minY + b), top = _mm256_load_pd(maxY + b);
            const __m256d largest = _mm256_loadu_pd(blockMax + b);
            uint32_t spread = 0;
            for (std::size_t lane = 0; lane < Lanes; ++lane) {
                // _mm256_max_pd(v, u) is std::max(u, v), a value that is not a number included
                const __m256d dx =
                    _mm256_max_pd(zero, _mm256_max_pd(_mm256_sub_pd(x[lane], right), _mm256_sub_pd(left, x[lane])));
                const __m256d dy =
                    _mm256_max_pd(zero, _mm256_max_pd(_mm256_sub_pd(y[lane], top), _mm256_sub_pd(bottom, y[lane])));
                const __m256d least = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
                const int lanes = _mm256_movemask_pd(_mm256_cmp_pd(least, largest, _CMP_NGE_UQ));
                spread |= SpreadMarks[lanes] << lane;
            }
            std::memcpy(marks + b, &spread, sizeof spread);
        }
    }
}

// One block of a vector of candidates, for the candidates its marks name (Marks, bit i lane i):
// four places at a time, each marked candidate in turn, the points' coordinates less the
// candidate's, as Distance2 takes them; min(d, nearest) is d < nearest ? d : nearest, as
// std::min(nearest, d) is. Each candidate's four values are added to its own vector of parts, so
// no addition waits for the one before but every fourth; the candidates not marked add the
// block's parts of the nearest distances.
template <unsigned Marks, bool Keep>
__attribute__((target("avx2"))) inline void Avx2Block(const double* xs, const double* ys, const double* nearest,
                                                      __m256d nearestParts, const __m256d* cx, const __m256d* cy,
                                                      __m256d* sums, double* values, std::size_t padded)
{
#pragma GCC unroll 1
    for (std::size_t i = 0; i < SeedingBlock; i += Lanes) {
        const __m256d px = _mm256_load_pd(xs + i), py = _mm256_load_pd(ys + i);
        const __m256d near = _mm256_load_pd(nearest + i);
#pragma GCC unroll 4
        for (std::size_t lane = 0; lane < Lanes; ++lane) {
            if (!(Marks >> lane & 1))
                continue;
            const __m256d dx = _mm256_sub_pd(px, cx[lane]), dy = _mm256_sub_pd(py, cy[lane]);
            const __m256d d = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
            const __m256d value = _mm256_min_pd(d, near);
            if constexpr (Keep)
                _mm256_store_pd(values + lane * padded + i, value);
            sums[lane] = _mm256_add_pd(sums[lane], value);
        }
    }
#pragma GCC unroll 4
    for (std::size_t lane = 0; lane < Lanes; ++lane)
        if (!(Marks >> lane & 1))
            sums[lane] = _mm256_add_pd(sums[lane], nearestParts);
}

// PortablePass, a block for one vector of candidates after the other (the two vectors' sums and
// coordinates would not all fit the registers), each block as its marks ask.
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
    const TSeedingPoints& points = *pass.Points;
    const double* const xs = points.X.data();
    const double* const ys = points.Y.data();
    const double* const nearest = pass.State->Nearest.data();
    const double* const blockParts = pass.State->BlockParts.data();
    const uint8_t* const marks = pass.Marks;
    const std::size_t markStride = pass.State->MarkStride, padded = points.Padded, blocks = points.Blocks();
    double* const values = pass.Values;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t p = b * SeedingBlock;
        const __m256d parts = _mm256_load_pd(blockParts + b * Parts);
#pragma GCC unroll 2
        for (std::size_t g = 0; g < Groups; ++g) {
            __m256d* const groupSums = sums + Lanes * g;
            const __m256d* const gx = cx + Lanes * g;
            const __m256d* const gy = cy + Lanes * g;
            double* const groupValues = values + Lanes * g * padded + p;
            const uint8_t blockMarks = marks[g * markStride + b];
            // most blocks, in runs where the blocks lie far from the candidates
            if (!blockMarks) {
                for (std::size_t lane = 0; lane < Lanes; ++lane)
                    groupSums[lane] = _mm256_add_pd(groupSums[lane], parts);
                continue;
            }
            // clang-format off
            switch (blockMarks) {
#define TREMALUX_BLOCK(m) \
    case m: Avx2Block<m, Keep>(xs + p, ys + p, nearest + p, parts, gx, gy, groupSums, groupValues, padded); break;
                TREMALUX_BLOCK(1) TREMALUX_BLOCK(2) TREMALUX_BLOCK(3) TREMALUX_BLOCK(4) TREMALUX_BLOCK(5)
                TREMALUX_BLOCK(6) TREMALUX_BLOCK(7) TREMALUX_BLOCK(8) TREMALUX_BLOCK(9) TREMALUX_BLOCK(10)
                TREMALUX_BLOCK(11) TREMALUX_BLOCK(12) TREMALUX_BLOCK(13) TREMALUX_BLOCK(14) TREMALUX_BLOCK(15)
#undef TREMALUX_BLOCK
            }
            // clang-format on
        }
    }
    for (std::size_t c = 0; c < Row; ++c)
        _mm256_storeu_pd(pass.Totals + Parts * c, sums[c]);
}

// A block's parts as PartsOfBlock adds them.
__attribute__((target("avx2"))) inline __m256d Avx2PartsOfBlock(const __m256d* v)
{
    return _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(v[0], v[1]), v[2]), v[3]);
}

// The four vectors of a block's values.
__attribute__((target("avx2"))) inline void Avx2LoadBlock(const double* block, __m256d* v)
{
    for (std::size_t i = 0; i < SeedingBlock / Lanes; ++i)
        v[i] = _mm256_load_pd(block + Lanes * i);
}

// BlockLargest of a block's values: vector maxima, each exact, and a value that is not a number
// found apart.
__attribute__((target("avx2"))) inline double Avx2BlockLargest(const __m256d* v)
{
    const __m256d largest = _mm256_max_pd(_mm256_max_pd(v[0], v[1]), _mm256_max_pd(v[2], v[3]));
    const __m256d unordered =
        _mm256_or_pd(_mm256_cmp_pd(v[0], v[1], _CMP_UNORD_Q), _mm256_cmp_pd(v[2], v[3], _CMP_UNORD_Q));
    const __m128d half = _mm_max_pd(_mm256_castpd256_pd128(largest), _mm256_extractf128_pd(largest, 1));
    const double most = std::max(_mm_cvtsd_f64(half), _mm_cvtsd_f64(_mm_unpackhi_pd(half, half)));
    return _mm256_movemask_pd(unordered) ? std::numeric_limits<double>::infinity() : most;
}

// PortableRunningSums, a vector of parts at a time.
__attribute__((target("avx2"))) void Avx2RunningSums(const double* column, std::size_t padded, double* runningSums)
{
    __m256d sums = _mm256_setzero_pd();
    for (std::size_t p = 0; p < padded; p += SeedingBlock) {
        __m256d v[SeedingBlock / Lanes];
        Avx2LoadBlock(column + p, v);
        sums = _mm256_add_pd(sums, Avx2PartsOfBlock(v));
        // (p0 + p1, p0 + p1, p2 + p3, p2 + p3), then its halves added: PartsSum
        const __m256d pairs = _mm256_hadd_pd(sums, sums);
        runningSums[p / SeedingBlock] =
            _mm_cvtsd_f64(_mm_add_sd(_mm256_castpd256_pd128(pairs), _mm256_extractf128_pd(pairs, 1)));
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

// PortableTake, a block's values four at a time.
__attribute__((target("avx2"))) void Avx2Take(const TTake& take)
{
    // locals, so that the stores are not taken to change what take points to
    const double* const values = take.Values;
    const uint32_t* const order = take.Points->Order.data();
    const uint32_t* const marked = take.State->Marked.data();
    double* const nearest = take.State->Nearest.data();
    double* const inOrder = take.State->InOrder.data();
    double* const blockMax = take.State->BlockMax.data();
    double* const blockParts = take.State->BlockParts.data();
    const std::size_t count = MarkedBlocks(take);
    for (std::size_t m = 0; m < count; ++m) {
        const std::size_t b = marked[m], first = b * SeedingBlock;
        __m256d v[SeedingBlock / Lanes];
        Avx2LoadBlock(values + first, v);
        for (std::size_t i = 0; i < SeedingBlock / Lanes; ++i)
            _mm256_store_pd(nearest + first + Lanes * i, v[i]);
        for (std::size_t p = first; p < first + SeedingBlock; ++p)
            inOrder[order[p]] = values[p];
        blockMax[b] = Avx2BlockLargest(v);
        _mm256_store_pd(blockParts + b * Parts, Avx2PartsOfBlock(v));
    }
}

// Every block's largest and parts.
__attribute__((target("avx2"))) void Avx2SummarizeBlocks(TSeedingBuffers& state, std::size_t blocks)
{
    for (std::size_t b = 0; b < blocks; ++b) {
        __m256d v[SeedingBlock / Lanes];
        Avx2LoadBlock(state.Nearest.data() + b * SeedingBlock, v);
        state.BlockMax[b] = Avx2BlockLargest(v);
        _mm256_store_pd(state.BlockParts.data() + b * Parts, Avx2PartsOfBlock(v));
    }
}

#endif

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

TSeedingPasses::TSeedingPasses(const TSeedingPoints& points, std::size_t candidates, TSeedingPass kind)
    : Points_(points),
      Candidates_(candidates),
      Groups_((candidates + Lanes - 1) / Lanes),
      Kind_(SeedingPassAvailable(kind) && Groups_ <= MaxGroups ? kind : TSeedingPass::Portable),
      Buffers_(ThreadBuffers())
{
    if (candidates < 1 || candidates > MostCandidates)
        throw std::invalid_argument("too many or no candidates for a seeding pass");
    const std::size_t padded = points.Padded, blocks = points.Blocks();
    Buffers_.Nearest.resize(padded);
    Buffers_.InOrder.resize(padded);
    Buffers_.RunningSums.resize(blocks);
    // made up to the boxes' vectors (what lies past the last block is never marked)
    Buffers_.BlockMax.resize(points.Boxes.MinX.size());
    Buffers_.BlockParts.resize(blocks * Parts);
    Buffers_.Values.resize(Lanes * Groups_ * padded);
    Buffers_.MarkStride = (blocks + MarksAtOnce - 1) / MarksAtOnce * MarksAtOnce;
    static_assert(MarksAtOnce % SeedingBoxVector == 0);
    Buffers_.Marks.assign(Groups_ * Buffers_.MarkStride, 0);
    Buffers_.Marked.resize(Buffers_.MarkStride);
}

double TSeedingPasses::Start(TPointF first)
{
#ifdef TREMALUX_X86_SEEDING
    if (Kind_ == TSeedingPass::Avx2)
        Avx2First(Points_, first, Buffers_.Nearest.data(), Buffers_.InOrder.data());
    else
#endif
        PortableFirst(Points_, first, Buffers_.Nearest.data(), Buffers_.InOrder.data());
    Summarize();
    return MakeRunningSums();
}

void TSeedingPasses::SetNearest(std::span<const double> nearest)
{
    for (std::size_t p = 0; p < Points_.Padded; ++p) {
        const bool real = p < nearest.size();
        Buffers_.InOrder[p] = real ? nearest[p] : 0;
        Buffers_.Nearest[p] = real ? nearest[Points_.Order[p]] : 0;
    }
    Summarize();
    MakeRunningSums();
}

std::span<const double> TSeedingPasses::Measure(std::span<const TPointF> candidates, bool keep)
{
    TPass pass;
    pass.Points = &Points_;
    pass.State = &Buffers_;
    pass.Candidates = Candidates_;
    pass.Groups = Groups_;
    pass.Values = Buffers_.Values.data();
    pass.Marks = Buffers_.Marks.data();
    for (std::size_t c = 0; c < Lanes * Groups_; ++c) {
        const TPointF& point = candidates[std::min(c, Candidates_ - 1)];
        pass.CandidateX[c] = point.x;
        pass.CandidateY[c] = point.y;
    }
#ifdef TREMALUX_X86_SEEDING
    if (Kind_ == TSeedingPass::Avx2) {
        Avx2MarkBlocks(pass);
        if (Groups_ == 1)
            keep ? Avx2Pass<1, true>(pass) : Avx2Pass<1, false>(pass);
        else
            keep ? Avx2Pass<2, true>(pass) : Avx2Pass<2, false>(pass);
    } else
#endif
    {
        MarkBlocks(pass);
        PortablePass(pass, keep);
    }
    std::copy(pass.Totals, pass.Totals + Lanes * Groups_ * Parts, Totals_);
    return {Totals_, Candidates_ * Parts};
}

std::size_t TSeedingPasses::BlocksRead() const
{
    return Groups_ * Points_.Blocks();
}

std::size_t TSeedingPasses::BlocksLeftOut() const
{
    std::size_t leftOut = 0;
    for (std::size_t g = 0; g < Groups_; ++g) {
        const uint8_t* const marks = Buffers_.Marks.data() + g * Buffers_.MarkStride;
        leftOut += static_cast<std::size_t>(std::count(marks, marks + Points_.Blocks(), 0));
    }
    return leftOut;
}

double TSeedingPasses::Take(std::size_t c)
{
    const TTake take{&Points_, &Buffers_, Buffers_.Values.data() + c * Points_.Padded,
                     Buffers_.Marks.data() + c / Lanes * Buffers_.MarkStride, static_cast<uint8_t>(1u << c % Lanes)};
#ifdef TREMALUX_X86_SEEDING
    if (Kind_ == TSeedingPass::Avx2)
        Avx2Take(take);
    else
#endif
        PortableTake(take);
    return MakeRunningSums();
}

double TSeedingPasses::ValueAt(std::size_t c, std::size_t p) const
{
    const bool marked = Buffers_.Marks[c / Lanes * Buffers_.MarkStride + p / SeedingBlock] >> c % Lanes & 1;
    return marked ? Buffers_.Values[c * Points_.Padded + p] : Buffers_.Nearest[p];
}

TColumn TSeedingPasses::InOrder() const
{
    return {Buffers_.InOrder.data(), 1};
}

TColumn TSeedingPasses::RunningSums() const
{
    return {Buffers_.RunningSums.data(), 1};
}

double TSeedingPasses::MakeRunningSums()
{
#ifdef TREMALUX_X86_SEEDING
    if (Kind_ == TSeedingPass::Avx2)
        Avx2RunningSums(Buffers_.InOrder.data(), Points_.Padded, Buffers_.RunningSums.data());
    else
#endif
        PortableRunningSums(Buffers_.InOrder.data(), Points_.Padded, Buffers_.RunningSums.data());
    return Buffers_.RunningSums[Points_.Blocks() - 1];
}

void TSeedingPasses::Summarize()
{
    const std::size_t blocks = Points_.Blocks();
#ifdef TREMALUX_X86_SEEDING
    if (Kind_ == TSeedingPass::Avx2)
        Avx2SummarizeBlocks(Buffers_, blocks);
    else
#endif
        for (std::size_t b = 0; b < blocks; ++b) {
            Buffers_.BlockMax[b] = BlockLargest(Buffers_.Nearest.data() + b * SeedingBlock);
            PartsOfBlock(Buffers_.Nearest.data() + b * SeedingBlock, Buffers_.BlockParts.data() + b * Parts);
        }
}
