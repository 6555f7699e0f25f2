#include "offmain.h"

#include <algorithm>
#include <array>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Some MainSamples points, evenly spaced, vote for their cluster's main partner; the spacing is
// at least MinStride and is made odd and not a multiple of 5, so that rows whose points take the
// clusters in turn (by 2, 4, 5, 10, 20 ...) are still sampled in every cluster.
constexpr std::size_t MainSamples = 64;
constexpr std::size_t MinStride = 7;

std::size_t SampleStride(std::size_t n)
{
    std::size_t stride = std::max(MinStride, n / MainSamples);
    while (stride % 2 == 0 || stride % 5 == 0 || stride % 3 == 0)
        ++stride;
    return stride;
}

// A point off the main: counted in its cell when cells is given, and kept when points is.
inline void Off(const uint8_t* a, const uint8_t* b, std::size_t j, TOffCells* cells, uint16_t* points,
                std::size_t& count)
{
    if (cells)
        ++(*cells)[std::size_t{a[j]} * OffMainNumbers + b[j]];
    if (points)
        points[count] = static_cast<uint16_t>(j);
    ++count;
}

// The points from `first` on, one at a time.
std::size_t OffMainFrom(std::span<const uint8_t> a, std::span<const uint8_t> b, const TMainNumbers& main,
                        std::size_t first, TOffCells* cells, uint16_t* points)
{
    std::size_t count = 0;
    for (std::size_t j = first; j < a.size(); ++j)
        if (b[j] != main[a[j]])
            Off(a.data(), b.data(), j, cells, points, count);
    return count;
}

// The points from `first` on moved one at a time.
std::size_t MoveFrom(std::span<const uint8_t> a, std::span<const uint8_t> b, const TMainNumbers& main,
                     std::size_t first, const uint64_t* words, uint64_t* sums, int32_t* counts)
{
    std::size_t count = 0;
    for (std::size_t j = first; j < a.size(); ++j) {
        const uint8_t from = main[a[j]];
        if (b[j] == from)
            continue;
        sums[from] -= words[j];
        sums[b[j]] += words[j];
        if (counts) {
            --counts[from];
            ++counts[b[j]];
        }
        ++count;
    }
    return count;
}

#if defined(__x86_64__)
// The main partners of the numbers 0..31 as two byte tables: the low 16 numbers' and the high 16's,
// each in both 128-bit halves for the byte shuffle.
struct TPartnerTables {
    __m256i Low;
    __m256i High;
};

__attribute__((target("avx2"), always_inline)) inline TPartnerTables PartnerTablesOf(const TMainNumbers& main)
{
    return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(main.data()))),
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(main.data() + 16)))};
}

// Each point's main partner, looked up by its number in first (all below 32).
__attribute__((target("avx2"), always_inline)) inline __m256i PartnersOf(const TPartnerTables& tables, __m256i first)
{
    // Bit 4 of each number, moved to its byte's top bit, picks the high half.
    const __m256i pick = _mm256_slli_epi16(first, 3);
    return _mm256_blendv_epi8(_mm256_shuffle_epi8(tables.Low, first), _mm256_shuffle_epi8(tables.High, first), pick);
}

// The points of a block whose number in second is not their partner's, as bits.
__attribute__((target("avx2"), always_inline)) inline uint32_t OffBits(__m256i partners, __m256i second)
{
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(partners, second)));
}

// 32 points at a time: each point's main partner looked up by its number (the low 16 numbers
// from one half of the table, the high 16 from the other), compared with the second row; only
// the points that differ are visited. Their cells, a * 32 + b, are made for the whole block at
// once (the numbers interleaved, then each pair multiplied by 32 and 1 and added), so that a
// point off the main costs only its count; the points are kept, and counted by the block.
template <bool WithCells, bool WithPoints>
__attribute__((target("avx2,bmi,popcnt"))) std::size_t OffMainAvx2(std::span<const uint8_t> a,
                                                                   std::span<const uint8_t> b, const TMainNumbers& main,
                                                                   TOffCells* cells, uint16_t* points)
{
    const TPartnerTables tables = PartnerTablesOf(main);
    // Each 16-bit lane of an interleaved pair (a, b) times these bytes is a * 32 + b.
    const __m256i cellWeights = _mm256_set1_epi16(static_cast<int16_t>(1 << 8 | OffMainNumbers));
    alignas(32) std::array<uint16_t, 32> blockCells;
    uint16_t* const counts = WithCells ? cells->data() : nullptr;
    uint16_t* out = points;
    const std::size_t n = a.size();
    std::size_t count = 0;
    std::size_t j = 0;
    for (; j + 32 <= n; j += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.data() + j));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.data() + j));
        uint32_t off = OffBits(PartnersOf(tables, first), second);
        if (off == 0)
            continue;
        count += static_cast<std::size_t>(_mm_popcnt_u32(off));
        if constexpr (WithCells) {
            // The interleaving works within each 128-bit half: the 64-bit quarters are put in the
            // order 0, 2, 1, 3 first so that the cells come out in the points' order.
            const __m256i firstInOrder = _mm256_permute4x64_epi64(first, 0xD8);
            const __m256i secondInOrder = _mm256_permute4x64_epi64(second, 0xD8);
            const __m256i lowCells =
                _mm256_maddubs_epi16(_mm256_unpacklo_epi8(firstInOrder, secondInOrder), cellWeights);
            const __m256i highCells =
                _mm256_maddubs_epi16(_mm256_unpackhi_epi8(firstInOrder, secondInOrder), cellWeights);
            _mm256_store_si256(reinterpret_cast<__m256i*>(blockCells.data()), lowCells);
            _mm256_store_si256(reinterpret_cast<__m256i*>(blockCells.data() + 16), highCells);
        }
        do {
            const unsigned k = _tzcnt_u32(off);
            if constexpr (WithCells)
                ++counts[blockCells[k]];
            if constexpr (WithPoints)
                *out++ = static_cast<uint16_t>(j + k);
            off = _blsr_u32(off);
        } while (off != 0);
    }
    return count + OffMainFrom(a, b, main, j, cells, points ? points + count : nullptr);
}

// The same block scan as OffMainAvx2, each point off the main moved: its partner and its own
// number are kept for the whole block, so that the point costs only its word's two moves.
template <bool WithCounts>
__attribute__((target("avx2,bmi,popcnt"))) std::size_t MoveAvx2(std::span<const uint8_t> a, std::span<const uint8_t> b,
                                                                const TMainNumbers& main, const uint64_t* words,
                                                                uint64_t* sums, int32_t* counts)
{
    const TPartnerTables tables = PartnerTablesOf(main);
    alignas(32) std::array<uint8_t, 32> from, to;
    const std::size_t n = a.size();
    std::size_t count = 0;
    std::size_t j = 0;
    for (; j + 32 <= n; j += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.data() + j));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.data() + j));
        const __m256i partner = PartnersOf(tables, first);
        uint32_t off = OffBits(partner, second);
        if (off == 0)
            continue;
        count += static_cast<std::size_t>(_mm_popcnt_u32(off));
        _mm256_store_si256(reinterpret_cast<__m256i*>(from.data()), partner);
        _mm256_store_si256(reinterpret_cast<__m256i*>(to.data()), second);
        const uint64_t* const block = words + j;
        do {
            const unsigned k = _tzcnt_u32(off);
            sums[from[k]] -= block[k];
            sums[to[k]] += block[k];
            if constexpr (WithCounts) {
                --counts[from[k]];
                ++counts[to[k]];
            }
            off = _blsr_u32(off);
        } while (off != 0);
    }
    return count + MoveFrom(a, b, main, j, words, sums, counts);
}

bool HasAvx2()
{
    static const bool has =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
    return has;
}
#endif

}  // namespace

TMainNumbers GuessMainNumbers(std::span<const uint8_t> a, std::span<const uint8_t> b, std::size_t* sampled,
                              std::size_t* sampledOff)
{
    std::array<std::array<uint8_t, OffMainNumbers>, OffMainNumbers> votes{};
    std::array<uint8_t, OffMainNumbers> most{};
    TMainNumbers main{};
    const std::size_t stride = SampleStride(a.size());
    for (std::size_t j = 0; j < a.size(); j += stride) {
        const uint8_t now = ++votes[a[j]][b[j]];
        if (now > most[a[j]]) {
            most[a[j]] = now;
            main[a[j]] = b[j];
        }
    }
    if (sampled || sampledOff) {
        const std::size_t taken = a.empty() ? 0 : (a.size() - 1) / stride + 1;
        std::size_t onMain = 0;
        for (const uint8_t votesOnMain : most)
            onMain += votesOnMain;
        if (sampled)
            *sampled = taken;
        if (sampledOff)
            *sampledOff = taken - onMain;
    }
    return main;
}

std::size_t CountOffMainPlain(std::span<const uint8_t> a, std::span<const uint8_t> b, const TMainNumbers& main,
                              TOffCells* cells, uint16_t* points)
{
    return OffMainFrom(a, b, main, 0, cells, points);
}

std::size_t CountOffMain(std::span<const uint8_t> a, std::span<const uint8_t> b, const TMainNumbers& main,
                         TOffCells* cells, uint16_t* points)
{
#if defined(__x86_64__)
    if (HasAvx2()) {
        if (cells)
            return points ? OffMainAvx2<true, true>(a, b, main, cells, points)
                          : OffMainAvx2<true, false>(a, b, main, cells, points);
        return points ? OffMainAvx2<false, true>(a, b, main, cells, points)
                      : OffMainAvx2<false, false>(a, b, main, cells, points);
    }
#endif
    return CountOffMainPlain(a, b, main, cells, points);
}

std::size_t MoveOffMainPlain(std::span<const uint8_t> a, std::span<const uint8_t> b, const TMainNumbers& main,
                             const uint64_t* words, uint64_t* sums, int32_t* counts)
{
    return MoveFrom(a, b, main, 0, words, sums, counts);
}

std::size_t MoveOffMain(std::span<const uint8_t> a, std::span<const uint8_t> b, const TMainNumbers& main,
                        const uint64_t* words, uint64_t* sums, int32_t* counts)
{
#if defined(__x86_64__)
    if (HasAvx2())
        return counts ? MoveAvx2<true>(a, b, main, words, sums, counts)
                      : MoveAvx2<false>(a, b, main, words, sums, counts);
#endif
    return MoveOffMainPlain(a, b, main, words, sums, counts);
}
