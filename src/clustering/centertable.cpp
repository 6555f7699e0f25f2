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
constexpr std::size_t ScanWidth = 8;

#ifdef TREMALUX_X86_SCANS

// Each lane holds one point and goes through the centers in order, doing what NearestOf does
// with min and max in place of its branches: d < first makes the old first the second, which
// min(second, max(first, d)) gives, and otherwise min(second, d). The distances are never NaN
// (the table's coordinates fit), and never -0, so min and max pick exactly what the comparisons
// would.

// Points which[i] and which[i + 1] (the last one again where the list ends) as x and y vectors.
inline void GatherSse2(std::span<const TPointF> points, std::span<const uint32_t> which, std::size_t i, __m128d& px,
                       __m128d& py)
{
    const std::size_t last = which.size() - 1;
    const __m128d a = _mm_loadu_pd(&points[which[std::min(i, last)]].x);
    const __m128d b = _mm_loadu_pd(&points[which[std::min(i + 1, last)]].x);
    px = _mm_unpacklo_pd(a, b);
    py = _mm_unpackhi_pd(a, b);
}

// One more center for the two points of a vector.
inline void StepSse2(__m128d px, __m128d py, __m128d cx, __m128d cy, __m128d number, __m128d& first, __m128d& second,
                     __m128d& center)
{
    const __m128d dx = _mm_sub_pd(px, cx), dy = _mm_sub_pd(py, cy);
    const __m128d d = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
    const __m128d nearer = _mm_cmplt_pd(d, first);
    second = _mm_min_pd(second, _mm_max_pd(first, d));
    first = _mm_min_pd(first, d);
    center = _mm_or_pd(_mm_and_pd(nearer, number), _mm_andnot_pd(nearer, center));
}

inline void StoreSse2(std::size_t i, __m128d first, __m128d second, __m128d center, TNearestColumns& nearest)
{
    _mm_storeu_pd(&nearest.Distance[i], _mm_sqrt_pd(first));
    _mm_storeu_pd(&nearest.Second[i], _mm_sqrt_pd(second));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&nearest.Center[i]), _mm_cvttpd_epi32(center));
}

// Four points at a time, as two vectors of two that share each center's loads.
void FindNearestSse2(const std::vector<double>& xs, const std::vector<double>& ys, std::span<const TPointF> points,
                     std::span<const uint32_t> which, TNearestColumns& nearest)
{
    const __m128d one = _mm_set1_pd(1), far = _mm_set1_pd(std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < which.size(); i += 4) {
        __m128d px0, py0, px1, py1;
        GatherSse2(points, which, i, px0, py0);
        GatherSse2(points, which, i + 2, px1, py1);
        __m128d first0 = far, second0 = far, center0 = _mm_setzero_pd();
        __m128d first1 = far, second1 = far, center1 = center0, number = center0;
        for (std::size_t c = 0; c < xs.size(); ++c) {
            const __m128d cx = _mm_set1_pd(xs[c]), cy = _mm_set1_pd(ys[c]);
            StepSse2(px0, py0, cx, cy, number, first0, second0, center0);
            StepSse2(px1, py1, cx, cy, number, first1, second1, center1);
            number = _mm_add_pd(number, one);
        }
        StoreSse2(i, first0, second0, center0, nearest);
        StoreSse2(i + 2, first1, second1, center1, nearest);
    }
}

// Points which[i] to which[i + 3] (the last one again where the list ends) as x and y vectors.
__attribute__((target("avx2"))) inline void GatherAvx2(std::span<const TPointF> points, std::span<const uint32_t> which,
                                                       std::size_t i, __m256d& px, __m256d& py)
{
    const std::size_t last = which.size() - 1;
    const __m128d a = _mm_loadu_pd(&points[which[std::min(i, last)]].x);
    const __m128d b = _mm_loadu_pd(&points[which[std::min(i + 1, last)]].x);
    const __m128d c = _mm_loadu_pd(&points[which[std::min(i + 2, last)]].x);
    const __m128d d = _mm_loadu_pd(&points[which[std::min(i + 3, last)]].x);
    const __m256d even = _mm256_set_m128d(c, a), odd = _mm256_set_m128d(d, b);
    px = _mm256_unpacklo_pd(even, odd);
    py = _mm256_unpackhi_pd(even, odd);
}

// One more center for the four points of a vector.
__attribute__((target("avx2"))) inline void StepAvx2(__m256d px, __m256d py, __m256d cx, __m256d cy, __m256d number,
                                                     __m256d& first, __m256d& second, __m256d& center)
{
    const __m256d dx = _mm256_sub_pd(px, cx), dy = _mm256_sub_pd(py, cy);
    const __m256d d = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
    const __m256d nearer = _mm256_cmp_pd(d, first, _CMP_LT_OQ);
    second = _mm256_min_pd(second, _mm256_max_pd(first, d));
    first = _mm256_min_pd(first, d);
    center = _mm256_blendv_pd(center, number, nearer);
}

__attribute__((target("avx2"))) inline void StoreAvx2(std::size_t i, __m256d first, __m256d second, __m256d center,
                                                      TNearestColumns& nearest)
{
    _mm256_storeu_pd(&nearest.Distance[i], _mm256_sqrt_pd(first));
    _mm256_storeu_pd(&nearest.Second[i], _mm256_sqrt_pd(second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&nearest.Center[i]), _mm256_cvttpd_epi32(center));
}

// Eight points at a time, as two vectors of four that share each center's loads.
__attribute__((target("avx2"))) void FindNearestAvx2(const std::vector<double>& xs, const std::vector<double>& ys,
                                                     std::span<const TPointF> points, std::span<const uint32_t> which,
                                                     TNearestColumns& nearest)
{
    const __m256d one = _mm256_set1_pd(1), far = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < which.size(); i += 8) {
        __m256d px0, py0, px1, py1;
        GatherAvx2(points, which, i, px0, py0);
        GatherAvx2(points, which, i + 4, px1, py1);
        __m256d first0 = far, second0 = far, center0 = _mm256_setzero_pd();
        __m256d first1 = far, second1 = far, center1 = center0, number = center0;
        for (std::size_t c = 0; c < xs.size(); ++c) {
            const __m256d cx = _mm256_broadcast_sd(&xs[c]), cy = _mm256_broadcast_sd(&ys[c]);
            StepAvx2(px0, py0, cx, cy, number, first0, second0, center0);
            StepAvx2(px1, py1, cx, cy, number, first1, second1, center1);
            number = _mm256_add_pd(number, one);
        }
        StoreAvx2(i, first0, second0, center0, nearest);
        StoreAvx2(i + 4, first1, second1, center1, nearest);
    }
}

#endif

}  // namespace

TNearestColumns::TNearestColumns(std::size_t rows)
    : Center(std::make_unique_for_overwrite<int32_t[]>(rows + ScanWidth - 1)),
      Distance(std::make_unique_for_overwrite<double[]>(rows + ScanWidth - 1)),
      Second(std::make_unique_for_overwrite<double[]>(rows + ScanWidth - 1))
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
    : Kind_(ScanKindAvailable(kind) ? kind : TScanKind::Scalar),
      X_(k),
      Y_(k)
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
