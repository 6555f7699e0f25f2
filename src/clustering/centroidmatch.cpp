#include "centroidmatch.h"

// Built with -ffp-contract=off: a fused multiply-add would round a distance differently from
// NearestCentroidOf, and the vector table must hold its distances to the bit.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr double Far = std::numeric_limits<double>::infinity();

#if defined(__x86_64__)

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// A row of the table is taken four columns to a vector; the columns past the last are padded
// with centroids at infinity, whose distances are infinite and so never the least.
constexpr std::size_t Lanes = 4;
constexpr std::size_t MostColumns = (MaxClusterNumbers + Lanes - 1) / Lanes * Lanes;

// The least of a vector's four distances, in every lane.
__attribute__((target("avx2"))) inline __m256d LeastOf(__m256d v)
{
    const __m128d half = _mm_min_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm256_broadcastsd_pd(_mm_min_sd(half, _mm_unpackhi_pd(half, half)));
}

// What the columns keep as the rows go by: the least distance so far, the first row that reached
// it, and whether a later row met it again (all bits set).
struct alignas(32) TColumns {
    std::array<double, MostColumns> X, Y, Least;
    std::array<int64_t, MostColumns> From, Tied;
};

// The first column of the row whose distance is `least` (finite); tie is set when another column
// has it too.
__attribute__((target("avx2"))) inline int FirstLeast(const double* row, std::size_t width, __m256d least, bool& tie)
{
    int found = -1;
    tie = false;
    for (std::size_t k = 0; k < width; k += Lanes) {
        const auto mask =
            static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(_mm256_load_pd(row + k), least, _CMP_EQ_OQ)));
        if (mask == 0)
            continue;
        if (found >= 0 || (mask & (mask - 1)) != 0)
            tie = true;
        if (found < 0)
            found = static_cast<int>(k) + __builtin_ctz(mask);
        if (tie)
            break;
    }
    return found;
}

// Every row's distances in one pass over the columns, a vector of four at a time. A distance
// that is NaN is never the least, as in NearestCentroidOf: it is the first operand of every min,
// which then gives the second. Rows and columns whose least distance is shared by another
// (or is not finite) are left to NearestCentroidOf, which settles ties by the overlaps.
__attribute__((target("avx2"))) void NearestAvx2(const TClusterStats& first, const TClusterStats& second,
                                                 const TOverlapOf& overlap, TNearestBothWays& nearest)
{
    const std::size_t rows = first.Sizes.size();
    const std::size_t columns = second.Sizes.size();
    const std::size_t width = (columns + Lanes - 1) / Lanes * Lanes;
    TColumns state;
    std::copy(second.MeanX.begin(), second.MeanX.end(), state.X.begin());
    std::copy(second.MeanY.begin(), second.MeanY.end(), state.Y.begin());
    std::fill(state.X.begin() + static_cast<std::ptrdiff_t>(columns),
              state.X.begin() + static_cast<std::ptrdiff_t>(width), Far);
    std::fill(state.Y.begin() + static_cast<std::ptrdiff_t>(columns),
              state.Y.begin() + static_cast<std::ptrdiff_t>(width), Far);
    std::fill_n(state.Least.begin(), width, Far);
    std::fill_n(state.From.begin(), width, 0);
    std::fill_n(state.Tied.begin(), width, 0);
    alignas(32) std::array<double, MostColumns> row;
    for (std::size_t a = 0; a < rows; ++a) {
        const __m256d ax = _mm256_set1_pd(first.MeanX[a]);
        const __m256d ay = _mm256_set1_pd(first.MeanY[a]);
        const __m256d number = _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<int64_t>(a)));
        __m256d rowLeast = _mm256_set1_pd(Far);
        for (std::size_t k = 0; k < width; k += Lanes) {
            const __m256d dx = _mm256_sub_pd(ax, _mm256_load_pd(&state.X[k]));
            const __m256d dy = _mm256_sub_pd(ay, _mm256_load_pd(&state.Y[k]));
            const __m256d d = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
            _mm256_store_pd(&row[k], d);
            rowLeast = _mm256_min_pd(d, rowLeast);
            const __m256d was = _mm256_load_pd(&state.Least[k]);
            const __m256d nearer = _mm256_cmp_pd(d, was, _CMP_LT_OQ);
            const __m256d equal = _mm256_cmp_pd(d, was, _CMP_EQ_OQ);
            _mm256_store_pd(&state.Least[k], _mm256_min_pd(d, was));
            auto* const from = reinterpret_cast<__m256i*>(&state.From[k]);
            auto* const tied = reinterpret_cast<__m256i*>(&state.Tied[k]);
            const __m256d wasFrom = _mm256_castsi256_pd(_mm256_load_si256(from));
            const __m256d wasTied = _mm256_castsi256_pd(_mm256_load_si256(tied));
            _mm256_store_si256(from, _mm256_castpd_si256(_mm256_blendv_pd(wasFrom, number, nearer)));
            _mm256_store_si256(tied, _mm256_castpd_si256(_mm256_or_pd(_mm256_andnot_pd(nearer, wasTied), equal)));
        }
        const __m256d least = LeastOf(rowLeast);
        bool tie = false;
        const int found = _mm256_cvtsd_f64(least) < Far ? FirstLeast(row.data(), width, least, tie) : -1;
        const bool settled = found >= 0 && (!tie || !overlap);
        nearest.OfFirst[a] = settled ? found : NearestCentroidOf(first, static_cast<int>(a), second, overlap);
    }
    TOverlapOf swapped;  // made only when a column needs it
    for (std::size_t b = 0; b < columns; ++b) {
        const bool settled = state.Least[b] < Far && (state.Tied[b] == 0 || !overlap);
        if (settled) {
            nearest.OfSecond[b] = static_cast<int>(state.From[b]);
            continue;
        }
        if (overlap && !swapped)
            swapped = Swapped(overlap);
        nearest.OfSecond[b] = NearestCentroidOf(second, static_cast<int>(b), first, swapped);
    }
}

#endif

}  // namespace

int NearestCentroidOf(const TClusterStats& from, int a, const TClusterStats& to, const TOverlapOf& overlap)
{
    double nearestDistance = Far;
    int64_t nearestOverlap = -1;  // asked for once a tie is met
    int chosen = -1;
    for (int b = 0; b < to.Clusters(); ++b) {
        const double dx = from.MeanX[static_cast<std::size_t>(a)] - to.MeanX[static_cast<std::size_t>(b)];
        const double dy = from.MeanY[static_cast<std::size_t>(a)] - to.MeanY[static_cast<std::size_t>(b)];
        const double d = dx * dx + dy * dy;
        if (d < nearestDistance) {
            nearestDistance = d;
            nearestOverlap = -1;
            chosen = b;
        } else if (d == nearestDistance && overlap) {
            if (nearestOverlap < 0)
                nearestOverlap = overlap(a, chosen);
            const int64_t shared = overlap(a, b);
            if (shared > nearestOverlap) {
                nearestOverlap = shared;
                chosen = b;
            }
        }
    }
    return chosen;
}

TNearestBothWays NearestBothWaysPlain(const TClusterStats& first, const TClusterStats& second,
                                      const TOverlapOf& overlap)
{
    return {NearestCentroids(first, second, overlap), NearestCentroids(second, first, Swapped(overlap))};
}

TNearestBothWays NearestBothWays(const TClusterStats& first, const TClusterStats& second, const TOverlapOf& overlap)
{
#if defined(__x86_64__)
    if (HasAvx2()) {
        TNearestBothWays nearest{std::vector<int>(first.Sizes.size(), -1), std::vector<int>(second.Sizes.size(), -1)};
        if (!first.Sizes.empty() && !second.Sizes.empty())
            NearestAvx2(first, second, overlap, nearest);
        return nearest;
    }
#endif
    return NearestBothWaysPlain(first, second, overlap);
}

int Unreached(std::span<const int> nearest, int clusters)
{
    if (clusters <= MaxClusterNumbers) {
        std::bitset<MaxClusterNumbers> reached;
        for (const int n : nearest)
            if (n >= 0)
                reached.set(static_cast<std::size_t>(n));
        return clusters - static_cast<int>(reached.count());
    }
    std::vector<bool> reached(static_cast<std::size_t>(clusters), false);
    for (const int n : nearest)
        if (n >= 0)
            reached[static_cast<std::size_t>(n)] = true;
    return static_cast<int>(std::count(reached.begin(), reached.end(), false));
}
