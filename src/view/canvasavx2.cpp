#include "canvasavx2.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cstdlib>

#if defined(__x86_64__)

bool CanvasAvx2Available()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

__attribute__((target("avx2"))) void FillAvx2(uint32_t* p, int64_t count, uint32_t pixel)
{
    if (count >= 8) {
        const __m256i eight = _mm256_set1_epi32(static_cast<int>(pixel));
        for (int64_t i = 0; i + 8 < count; i += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), eight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + count - 8), eight);
        return;
    }
    if (count >= 4) {
        const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + count - 4), four);
        return;
    }
    for (int64_t i = 0; i < count; ++i)
        p[i] = pixel;
}

// Eight steps at a time: each lane's minor offset from the slope, and its pixel's offset from
// the start as the dot product of (minor offset, step) with the index steps of the two axes,
// both below 2^15, in one multiply-add of 16-bit halves; the start's index added, every lane
// holds its pixel's index in the bitmap. Lanes past the last step repeat it, which writes its
// pixel again in the same colour.
__attribute__((target("avx2"))) void LineAvx2(uint32_t* bits, int64_t rowPixels, int x0, int y0, int x1, int y1,
                                              uint32_t pixel)
{
    const int32_t dx = x1 - x0;
    const int32_t dy = y1 - y0;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int32_t major = xMajor ? std::abs(dx) : std::abs(dy);
    const int32_t minor = xMajor ? std::abs(dy) : std::abs(dx);
    if (major == 0)
        return;
    const auto row = static_cast<int32_t>(rowPixels);
    const int32_t xStep = dx < 0 ? -1 : 1;
    const int32_t yStep = dy < 0 ? -row : row;
    // Which axis leads is as good as random from one line to the next: the two steps' halves are
    // put in place by a mask, not a branch.
    const uint32_t xFirst = static_cast<uint16_t>(yStep) | (static_cast<uint32_t>(static_cast<uint16_t>(xStep)) << 16);
    const uint32_t yFirst = static_cast<uint16_t>(xStep) | (static_cast<uint32_t>(static_cast<uint16_t>(yStep)) << 16);
    const uint32_t xMask = 0u - static_cast<uint32_t>(xMajor);
    const uint32_t deltas = (xFirst & xMask) | (yFirst & ~xMask);
    const __m256i pairWeights = _mm256_set1_epi32(static_cast<int>(deltas));
    const __m256i slope = _mm256_set1_epi32(LineSlope(major, minor));
    const __m256i half = _mm256_set1_epi32(LineHalf);
    const __m256i lastStep = _mm256_set1_epi32(major - 1);
    const __m256i eight = _mm256_set1_epi32(8);
    __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i start = _mm256_set1_epi32(y0 * row + x0);
    alignas(32) uint32_t indices[8];
    for (int32_t i = 0; i < major; i += 8) {
        const __m256i step = _mm256_min_epi32(steps, lastStep);
        const __m256i minorAt =
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(step, slope), half), LineFractionBits);
        const __m256i pairs = _mm256_or_si256(minorAt, _mm256_slli_epi32(step, 16));
        _mm256_store_si256(reinterpret_cast<__m256i*>(indices),
                           _mm256_add_epi32(start, _mm256_madd_epi16(pairs, pairWeights)));
        for (const uint32_t index : indices)
            bits[index] = pixel;
        steps = _mm256_add_epi32(steps, eight);
    }
}

__attribute__((target("avx2"))) void StampAvx2(uint32_t* topLeft, const TStamp& stamp, uint32_t pen, uint32_t brush)
{
    const __m256i penWide = _mm256_set1_epi32(static_cast<int>(pen));
    const __m256i brushWide = _mm256_set1_epi32(static_cast<int>(brush));
    for (int k = 0; k < stamp.WideCount(); ++k) {
        const __m256i mask = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stamp.WideMask(k)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(topLeft + stamp.WideOffsets()[k]),
                            _mm256_blendv_epi8(penWide, brushWide, mask));
    }
    const __m128i penNarrow = _mm256_castsi256_si128(penWide);
    const __m128i brushNarrow = _mm256_castsi256_si128(brushWide);
    for (int k = 0; k < stamp.NarrowCount(); ++k) {
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stamp.NarrowMask(k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(topLeft + stamp.NarrowOffsets()[k]),
                         _mm_blendv_epi8(penNarrow, brushNarrow, mask));
    }
    for (int k = 0; k < stamp.SingleCount(); ++k) {
        const uint32_t mask = stamp.SingleMasks()[k];
        topLeft[stamp.SingleOffsets()[k]] = (brush & mask) | (pen & ~mask);
    }
}

#else

bool CanvasAvx2Available()
{
    return false;
}

#endif
