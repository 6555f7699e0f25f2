#include "centertable.h"

// Built with -ffp-contract=off: a fused multiply-add would round a distance differently from
// Distance2, and the vector scans must give its answer to the bit.

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#define TREMALUX_X86_SCANS 1
#endif

namespace {

// The most points a scan takes at once: a vector scan writes whole vectors of rows.
constexpr std::size_t ScanWidth = 4;

#ifdef TREMALUX_X86_SCANS

// Each lane holds one point and goes through the centers in order, doing what NearestOf does
// with min and max in place of its branches: d < first makes the old first the second, which
// min(second, max(first, d)) gives, and otherwise min(second, d). The distances are never NaN
// (the table's coordinates fit), and never -0, so min and max pick exactly what the comparisons
// would.

void FindNearestSse2(const std::vector<double>& xs, const std::vector<double>& ys, std::span<const TPointF> points,
                     std::span<const uint32_t> which, TNearestColumns& nearest)
{
    const std::size_t last = which.size() - 1;
    for (std::size_t i = 0; i < which.size(); i += 2) {
        const __m128d a = _mm_loadu_pd(&points[which[i]].x), b = _mm_loadu_pd(&points[which[std::min(i + 1, last)]].x);
        const __m128d px = _mm_unpacklo_pd(a, b), py = _mm_unpackhi_pd(a, b), one = _mm_set1_pd(1);
        __m128d first = _mm_set1_pd(std::numeric_limits<double>::infinity()), second = first;
        __m128d center = _mm_setzero_pd(), number = center;
        for (std::size_t c = 0; c < xs.size(); ++c) {
            const __m128d dx = _mm_sub_pd(px, _mm_set1_pd(xs[c])), dy = _mm_sub_pd(py, _mm_set1_pd(ys[c]));
            const __m128d d = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
            const __m128d nearer = _mm_cmplt_pd(d, first);
            second = _mm_min_pd(second, _mm_max_pd(first, d));
            first = _mm_min_pd(first, d);
            center = _mm_or_pd(_mm_and_pd(nearer, number), _mm_andnot_pd(nearer, center));
            number = _mm_add_pd(number, one);
        }
        _mm_storeu_pd(&nearest.Distance[i], _mm_sqrt_pd(first));
        _mm_storeu_pd(&nearest.Second[i], _mm_sqrt_pd(second));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&nearest.Center[i]), _mm_cvttpd_epi32(center));
    }
}

__attribute__((target("avx2"))) void FindNearestAvx2(const std::vector<double>& xs, const std::vector<double>& ys,
                                                     std::span<const TPointF> points, std::span<const uint32_t> which,
                                                     TNearestColumns& nearest)
{
    const std::size_t last = which.size() - 1;
    for (std::size_t i = 0; i < which.size(); i += 4) {
        const __m128d a = _mm_loadu_pd(&points[which[i]].x);
        const __m128d b = _mm_loadu_pd(&points[which[std::min(i + 1, last)]].x);
        const __m128d c2 = _mm_loadu_pd(&points[which[std::min(i + 2, last)]].x);
        const __m128d c3 = _mm_loadu_pd(&points[which[std::min(i + 3, last)]].x);
        const __m256d even = _mm256_set_m128d(c2, a), odd = _mm256_set_m128d(c3, b);
        const __m256d px = _mm256_unpacklo_pd(even, odd), py = _mm256_unpackhi_pd(even, odd);
        const __m256d one = _mm256_set1_pd(1);
        __m256d first = _mm256_set1_pd(std::numeric_limits<double>::infinity()), second = first;
        __m256d center = _mm256_setzero_pd(), number = center;
        for (std::size_t c = 0; c < xs.size(); ++c) {
            const __m256d dx = _mm256_sub_pd(px, _mm256_broadcast_sd(&xs[c]));
            const __m256d dy = _mm256_sub_pd(py, _mm256_broadcast_sd(&ys[c]));
            const __m256d d = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
            const __m256d nearer = _mm256_cmp_pd(d, first, _CMP_LT_OQ);
            second = _mm256_min_pd(second, _mm256_max_pd(first, d));
            first = _mm256_min_pd(first, d);
            center = _mm256_blendv_pd(center, number, nearer);
            number = _mm256_add_pd(number, one);
        }
        _mm256_storeu_pd(&nearest.Distance[i], _mm256_sqrt_pd(first));
        _mm256_storeu_pd(&nearest.Second[i], _mm256_sqrt_pd(second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&nearest.Center[i]), _mm256_cvttpd_epi32(center));
    }
}

#endif

} // namespace

TNearestColumns::TNearestColumns(std::size_t rows)
    : Center(rows + ScanWidth - 1), Distance(rows + ScanWidth - 1), Second(rows + ScanWidth - 1)
{
}

bool ScanKindAvailable(TScanKind kind)
{
    switch (kind) {
    case TScanKind::Scalar:
        return true;
#ifdef TREMALUX_X86_SCANS
    case TScanKind::Sse2:
        return true;
    case TScanKind::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    case TScanKind::Sse2:
    case TScanKind::Avx2:
        break;
#endif
    }
    return false;
}

TScanKind FastestScanKind()
{
    static const TScanKind fastest = ScanKindAvailable(TScanKind::Avx2)   ? TScanKind::Avx2
                                     : ScanKindAvailable(TScanKind::Sse2) ? TScanKind::Sse2
                                                                          : TScanKind::Scalar;
    return fastest;
}

TCenterTable::TCenterTable(std::size_t k, TScanKind kind)
    : Kind_(ScanKindAvailable(kind) ? kind : TScanKind::Scalar), X_(k), Y_(k)
{
}

bool TCenterTable::Fits(std::span<const TPointF> points)
{
    for (const TPointF& p : points)
        if (!(std::abs(p.x) < CoordinateLimit && std::abs(p.y) < CoordinateLimit))
            return false;
    return true;
}

void TCenterTable::FindNearest(std::span<const TPointF> points, std::span<const uint32_t> which,
                               TNearestColumns& nearest) const
{
    if (which.empty())
        return;
    switch (Kind_) {
#ifdef TREMALUX_X86_SCANS
    case TScanKind::Avx2:
        return FindNearestAvx2(X_, Y_, points, which, nearest);
    case TScanKind::Sse2:
        return FindNearestSse2(X_, Y_, points, which, nearest);
#endif
    default:
        break;
    }
    for (std::size_t i = 0; i < which.size(); ++i) {
        const TPointF& p = points[which[i]];
        const TNearest n = NearestOf(X_.size(), [&](std::size_t c) { return Distance2(p, Center(c)); });
        nearest.Center[i] = n.Center;
        nearest.Distance[i] = std::sqrt(n.Distance);
        nearest.Second[i] = std::sqrt(n.Second);
    }
}
