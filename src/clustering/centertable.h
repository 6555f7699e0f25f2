#pragma once

// The nearest of k centers to a point, the rule k-means assigns by, and a table of centers that
// finds it for several points per instruction with exactly the same result. Plain C++: no Qt.

#include "points.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

// The squared distance, rounded as written: two products and a sum, never fused.
inline double Distance2(const TPointF& a, const TPointF& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The nearest center by squared distance, the lowest number among equally near ones; the
// squared distances to it and to the next nearest (the second smallest of all k, so equal to
// the first when two centers are equally near).
struct TNearest {
    int Center = 0;
    double Distance = 0;
    double Second = std::numeric_limits<double>::infinity();
};

// The rule itself, center by center in order: distance(c) gives the squared distance to center c.
template <class TDistance> TNearest NearestOf(std::size_t k, const TDistance& distance)
{
    TNearest nearest{0, distance(0)};
    for (std::size_t c = 1; c < k; ++c) {
        const double d = distance(c);
        if (d < nearest.Distance) {
            nearest.Second = nearest.Distance;
            nearest.Distance = d;
            nearest.Center = static_cast<int>(c);
        } else if (d < nearest.Second) {
            nearest.Second = d;
        }
    }
    return nearest;
}

inline TNearest Nearest(const TPointF& point, std::span<const TPointF> centers)
{
    return NearestOf(centers.size(), [&](std::size_t c) { return Distance2(point, centers[c]); });
}

// How a table scans its centers. Every kind gives NearestOf's answer to the bit, provided no
// distance overflows (TCenterTable::Fits).
enum class TScanKind {
    Scalar,  // one point at a time
    Sse2,    // four points at a time (every x86-64 processor)
    Avx2,    // eight points at a time, where the processor has AVX2
};

// Whether this processor and build can scan with that kind; the fastest that can.
bool ScanKindAvailable(TScanKind kind);
TScanKind FastestScanKind();

// The nearest centers of a list of points, a column for each field: Center[i], Distance[i] and
// Second[i] for the i-th point of the list, the distances being the square roots of those
// NearestOf compares. The columns hold a few rows more than asked for, which a scan may fill,
// and nothing until a scan fills them.
struct TNearestColumns {
    explicit TNearestColumns(std::size_t rows);
    std::unique_ptr<int32_t[]> Center;
    std::unique_ptr<double[]> Distance, Second;
};

// The k centers as separate x and y columns.
class TCenterTable {
public:
    explicit TCenterTable(std::size_t k, TScanKind kind = FastestScanKind());

    // Coordinates this large or larger could overflow a squared distance: the table does not
    // take them.
    static constexpr double CoordinateLimit = 0x1p500;
    static bool Fits(std::span<const TPointF> points);

    std::size_t Size() const { return X_.size(); }
    TPointF Center(std::size_t c) const { return {X_[c], Y_[c]}; }
    void Set(std::size_t c, const TPointF& center) { X_[c] = center.x, Y_[c] = center.y; }

    // The nearest centers of points[which[i]] for every i, into rows 0 to which.size() - 1.
    void FindNearest(std::span<const TPointF> points, std::span<const uint32_t> which, TNearestColumns& nearest) const;

private:
    TScanKind Kind_;
    std::vector<double> X_, Y_;
};
