#include "offmain.h"

#include <algorithm>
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

#if defined(__x86_64__)
// 32 points at a time: each point's main partner looked up by its number (the low 16 numbers
// from one half of the table, the high 16 from the other), compared with the second row; only
// the points that differ are visited.
__attribute__((target("avx2,bmi"))) std::size_t OffMainAvx2(std::span<const uint8_t> a, std::span<const uint8_t> b,
                                                            const TMainNumbers& main, TOffCells* cells,
                                                            uint16_t* points)
{
    const __m128i lowHalf = _mm_loadu_si128(reinterpret_cast<const __m128i*>(main.data()));
    const __m128i highHalf = _mm_loadu_si128(reinterpret_cast<const __m128i*>(main.data() + 16));
    const __m256i low = _mm256_broadcastsi128_si256(lowHalf);
    const __m256i high = _mm256_broadcastsi128_si256(highHalf);
    const std::size_t n = a.size();
    std::size_t count = 0;
    std::size_t j = 0;
    for (; j + 32 <= n; j += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.data() + j));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.data() + j));
        // Bit 4 of each number, moved to its byte's top bit, picks the high half.
        const __m256i pick = _mm256_slli_epi16(first, 3);
        const __m256i partner =
            _mm256_blendv_epi8(_mm256_shuffle_epi8(low, first), _mm256_shuffle_epi8(high, first), pick);
        auto off = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(partner, second)));
        while (off != 0) {
            Off(a.data(), b.data(), j + _tzcnt_u32(off), cells, points, count);
            off = _blsr_u32(off);
        }
    }
    return count + OffMainFrom(a, b, main, j, cells, points ? points + count : nullptr);
}
#endif

bool HasAvx2()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    return has;
#else
    return false;
#endif
}

}  // namespace

TMainNumbers GuessMainNumbers(std::span<const uint8_t> a, std::span<const uint8_t> b)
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
    if (HasAvx2())
        return OffMainAvx2(a, b, main, cells, points);
#endif
    return CountOffMainPlain(a, b, main, cells, points);
}
