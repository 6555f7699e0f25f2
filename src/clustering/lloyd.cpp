#include "lloyd.h"

#include "centertable.h"
#include "viewerstate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The bounds decide only with this margin, relative to the largest coordinate: far above the
// rounding of a distance, far below any gap between two distances that matters.
constexpr double BoundMargin = 1e-9;

// The points whose bounds are tested together, one bit each.
constexpr std::size_t BlockPoints = 64;

// The points scanned together: the nearest centers of every center fit, and the memory a run
// takes stays small enough to be reused from run to run rather than given back and taken anew.
constexpr std::size_t ScanRows = 256;
static_assert(ScanRows >= MaxClusterNumbers);

// The point farthest from its own center among clusters of more than one point (the first of
// equally far ones); centerOf(c) gives center c.
template <class TCenterOf>
std::size_t FarthestPoint(std::span<const TPointF> points, std::span<const uint8_t> labels, std::span<const int> counts,
                          const TCenterOf& centerOf)
{
    std::size_t far = 0;
    double farDistance = -1;
    for (std::size_t j = 0; j < points.size(); ++j) {
        const double d = Distance2(points[j], centerOf(labels[j]));
        if (counts[labels[j]] > 1 && d > farDistance) {
            farDistance = d;
            far = j;
        }
    }
    return far;
}

}  // namespace

bool FillEmptyClusters(std::span<const TPointF> points, std::vector<uint8_t>& labels, std::vector<TPointF>& centers,
                       std::vector<int>& counts)
{
    bool filled = false;
    for (std::size_t c = 0; c < centers.size(); ++c) {
        if (counts[c] != 0)
            continue;
        const std::size_t far = FarthestPoint(points, labels, counts, [&](uint8_t l) { return centers[l]; });
        --counts[labels[far]];
        labels[far] = static_cast<uint8_t>(c);
        counts[c] = 1;
        centers = Means(points, labels, static_cast<int>(centers.size()), counts);
        filled = true;
    }
    return filled;
}

namespace {

// The lowest power of two of which v is a multiple (v != 0, finite), as its exponent.
int LowestBit(double v)
{
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (exponent == 0)  // subnormal
        return -1074 + std::countr_zero(fraction);
    return exponent - 1075 + std::countr_zero(fraction | (uint64_t{1} << 52));
}

// Every coordinate is a multiple of 2^lowest; every partial sum, in any order, is then one too,
// at most the sum of the magnitudes: exact while that stays below 2^53 of those steps (half of
// that here, for the rounding of the total itself).
bool AxisSumsAreExact(std::span<const TPointF> points, double TPointF::*axis)
{
    int lowest = std::numeric_limits<int>::max();
    double total = 0;
    for (const TPointF& p : points) {
        const double v = p.*axis;
        if (v != 0) {
            total += std::abs(v);
            lowest = std::min(lowest, LowestBit(v));
        }
    }
    return total == 0 || (std::isfinite(total) && total <= std::ldexp(1.0, 52 + lowest));
}

// Hamerly's bounds: per point an upper bound on the distance to its center and a lower bound on
// the distance to every other; a point whose upper bound is below both its lower bound and half
// the distance from its center to the nearest other center keeps its center without a scan. A
// bound decides only with a margin far above the rounding of the distances; anything closer (a
// near-tie) is settled by the full scan, which gives Nearest's answer, so every iteration assigns
// exactly as PlainLloyd does. The means are those of Means to the bit: summed anew in the points'
// order, or, where every sum is exact, kept up to date as points change cluster.
//
// When the centers move, every upper bound grows by its own center's move and every lower bound
// shrinks by the largest move of any other center. Those moves are kept summed per cluster since
// the run began (Grown_, Shrunk_), and a point's bounds are stored less what its cluster had
// grown or shrunk by when they were set: a pass over the points then only reads.
class TBoundedLloyd {
public:
    TBoundedLloyd(const TKMeansPoints& points, const std::vector<TPointF>& centers, std::vector<uint8_t>& labels);

    int Run(int maxIterations);
    std::vector<TPointF> Centers() const;

private:
    bool Assign();
    bool Scan(std::span<const uint32_t> which, bool sumsFollow);
    void SetBounds(std::size_t j, uint8_t cluster, double upper, double lower);
    void MoveSums(std::size_t j, uint8_t to);
    void Recenter(bool sumAnew);
    bool FillEmptyClusters();
    void MeasureSpacing();
    void MeasureDrift();

    std::span<const TPointF> Points_;
    std::vector<uint8_t>& Labels_;
    std::size_t K_;
    double Margin_;
    bool ExactSums_;
    TCenterTable Centers_;
    std::vector<TPointF> Previous_;  // the centers before the last Recenter
    std::vector<TPointF> Sums_;
    std::vector<int> Counts_;
    // Per point, each written before it is read.
    std::unique_ptr<double[]> Upper_, Lower_;  // as SetBounds stores them
    std::unique_ptr<uint32_t[]> Open_;         // the points a pass leaves to the scan
    TNearestColumns Nearest_;                  // ScanRows rows
    std::vector<uint32_t> CenterNumbers_;      // 0, 1, 2, ... k - 1
    std::vector<double> Grown_, Shrunk_;
    // What a pass compares a point's stored bounds with: it keeps its center when
    // Upper_ < max(SpacingTest_, Lower_ - LowerTest_) for its cluster.
    std::vector<double> SpacingTest_, LowerTest_;
};

TBoundedLloyd::TBoundedLloyd(const TKMeansPoints& points, const std::vector<TPointF>& centers,
                             std::vector<uint8_t>& labels)
    : Points_(points.Points),
      Labels_(labels),
      K_(centers.size()),
      Margin_(points.Margin),
      ExactSums_(points.ExactSums),
      Centers_(K_),
      Previous_(K_),
      Sums_(K_),
      Counts_(K_),
      Upper_(std::make_unique_for_overwrite<double[]>(Points_.size())),
      Lower_(std::make_unique_for_overwrite<double[]>(Points_.size())),
      Open_(std::make_unique_for_overwrite<uint32_t[]>(Points_.size())),
      Nearest_(ScanRows),
      CenterNumbers_(K_),
      Grown_(K_),
      Shrunk_(K_),
      SpacingTest_(K_),
      LowerTest_(K_)
{
    std::iota(CenterNumbers_.begin(), CenterNumbers_.end(), 0);
    for (std::size_t c = 0; c < K_; ++c)
        Centers_.Set(c, centers[c]);
}

std::vector<TPointF> TBoundedLloyd::Centers() const
{
    std::vector<TPointF> centers(K_);
    for (std::size_t c = 0; c < K_; ++c)
        centers[c] = Centers_.Center(c);
    return centers;
}

int TBoundedLloyd::Run(int maxIterations)
{
    int iteration = 0;
    for (; iteration < maxIterations; ++iteration) {
        bool changed = true;
        if (iteration == 0) {
            std::iota(Open_.get(), Open_.get() + Points_.size(), 0);
            Scan({Open_.get(), Points_.size()}, false);
        } else {
            changed = Assign();
        }
        for (std::size_t c = 0; c < K_; ++c)
            Previous_[c] = Centers_.Center(c);
        Recenter(iteration == 0 || !ExactSums_);
        if (FillEmptyClusters())
            changed = true;
        if (!changed)
            break;
        MeasureDrift();
    }
    return iteration;
}

// Point j's bounds as they stand now, for its cluster.
void TBoundedLloyd::SetBounds(std::size_t j, uint8_t cluster, double upper, double lower)
{
    Upper_[j] = upper - Grown_[cluster];
    Lower_[j] = lower + Shrunk_[cluster];
}

// The points listed take their nearest centers and exact bounds. Returns whether any changed
// cluster. The rows whose center changed are listed without a branch (about half of them change,
// at random), then moved: with the sums where those follow the points (not when all are to be
// summed anew), else only their labels.
bool TBoundedLloyd::Scan(std::span<const uint32_t> which, bool sumsFollow)
{
    bool changed = false;
    std::array<uint16_t, ScanRows> moved;
    for (std::size_t start = 0; start < which.size(); start += ScanRows) {
        const std::span<const uint32_t> rows = which.subspan(start, std::min(ScanRows, which.size() - start));
        Centers_.FindNearest(Points_, rows, Nearest_);
        std::size_t movedRows = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const uint32_t j = rows[i];
            const auto center = static_cast<uint8_t>(Nearest_.Center[i]);
            moved[movedRows] = static_cast<uint16_t>(i);
            movedRows += static_cast<std::size_t>(center != Labels_[j]);
            SetBounds(j, center, Nearest_.Distance[i], Nearest_.Second[i]);
        }
        for (std::size_t m = 0; m < movedRows; ++m) {
            const auto center = static_cast<uint8_t>(Nearest_.Center[moved[m]]);
            if (sumsFollow)
                MoveSums(rows[moved[m]], center);
            else
                Labels_[rows[moved[m]]] = center;
        }
        changed = changed || movedRows > 0;
    }
    return changed;
}

// The bounds tested, without a branch, a block of points at a time; the points they cannot
// decide are scanned.
bool TBoundedLloyd::Assign()
{
    MeasureSpacing();
    const std::size_t n = Points_.size();
    const uint8_t* labels = Labels_.data();
    const double* upper = Upper_.get();
    const double* lower = Lower_.get();
    const double* spacingTest = SpacingTest_.data();
    const double* lowerTest = LowerTest_.data();
    uint32_t* open = Open_.get();
    std::size_t opened = 0;
    for (std::size_t block = 0; block < n; block += BlockPoints) {
        const std::size_t end = std::min(n, block + BlockPoints);
        uint64_t left = 0;
        for (std::size_t j = block; j < end; ++j) {
            const uint8_t label = labels[j];
            const bool kept = upper[j] < std::max(spacingTest[label], lower[j] - lowerTest[label]);
            left |= static_cast<uint64_t>(!kept) << (j - block);
        }
        for (; left != 0; left &= left - 1)
            open[opened++] = static_cast<uint32_t>(block + static_cast<std::size_t>(std::countr_zero(left)));
    }
    return Scan({open, opened}, true);
}

inline void TBoundedLloyd::MoveSums(std::size_t j, uint8_t to)
{
    if (ExactSums_) {
        const TPointF& p = Points_[j];
        TPointF& from = Sums_[Labels_[j]];
        from.x -= p.x;
        from.y -= p.y;
        --Counts_[Labels_[j]];
        Sums_[to].x += p.x;
        Sums_[to].y += p.y;
        ++Counts_[to];
    } else {
        --Counts_[Labels_[j]];
        ++Counts_[to];
    }
    Labels_[j] = to;
}

// The centers become the means of their clusters, as Means divides them.
void TBoundedLloyd::Recenter(bool sumAnew)
{
    if (sumAnew) {
        Sums_.assign(K_, {});
        Counts_.assign(K_, 0);
        for (std::size_t j = 0; j < Points_.size(); ++j) {
            Sums_[Labels_[j]].x += Points_[j].x;
            Sums_[Labels_[j]].y += Points_[j].y;
            ++Counts_[Labels_[j]];
        }
    }
    for (std::size_t c = 0; c < K_; ++c) {
        const int count = Counts_[c];
        Centers_.Set(c, count > 0 ? TPointF{Sums_[c].x / count, Sums_[c].y / count} : TPointF{});
    }
}

bool TBoundedLloyd::FillEmptyClusters()
{
    bool filled = false;
    for (std::size_t c = 0; c < K_; ++c) {
        if (Counts_[c] != 0)
            continue;
        const std::size_t far = FarthestPoint(Points_, Labels_, Counts_, [&](uint8_t l) { return Centers_.Center(l); });
        MoveSums(far, static_cast<uint8_t>(c));
        Recenter(!ExactSums_);
        // Its bounds were about its old center: only half the center spacing still holds.
        SetBounds(far, static_cast<uint8_t>(c), Infinity, -Infinity);
        filled = true;
    }
    return filled;
}

// Half the distance from each center to its nearest other (the second nearest center to a
// center is its nearest other, itself at 0 being the nearest or equally near; a lone center's is
// infinitely far), less the margin and what the cluster's upper bounds have grown by.
void TBoundedLloyd::MeasureSpacing()
{
    const std::vector<TPointF> centers = Centers();
    Centers_.FindNearest(centers, CenterNumbers_, Nearest_);
    for (std::size_t c = 0; c < K_; ++c) {
        SpacingTest_[c] = Nearest_.Second[c] / 2 - Margin_ - Grown_[c];
        LowerTest_[c] = Shrunk_[c] + Margin_ + Grown_[c];
    }
}

// How far the centers moved in the last Recenter, each move widened by the margin: the upper
// bounds of a cluster grow by its own center's move, its lower bounds shrink by the largest move
// of any other center.
void TBoundedLloyd::MeasureDrift()
{
    std::vector<double> moved(K_);
    for (std::size_t c = 0; c < K_; ++c)
        moved[c] = std::sqrt(Distance2(Previous_[c], Centers_.Center(c)));
    const TLargestOtherMove othersMove(moved);
    for (std::size_t c = 0; c < K_; ++c) {
        Grown_[c] += moved[c] + Margin_;
        Shrunk_[c] += othersMove(c) + Margin_;
    }
}

}  // namespace

std::vector<TPointF> Means(std::span<const TPointF> points, std::span<const uint8_t> labels, int k,
                           std::vector<int>& counts)
{
    std::vector<TPointF> centers(static_cast<std::size_t>(k));
    counts.assign(static_cast<std::size_t>(k), 0);
    for (std::size_t j = 0; j < points.size(); ++j) {
        centers[labels[j]].x += points[j].x;
        centers[labels[j]].y += points[j].y;
        ++counts[labels[j]];
    }
    for (int c = 0; c < k; ++c)
        if (counts[static_cast<std::size_t>(c)] > 0) {
            centers[static_cast<std::size_t>(c)].x /= counts[static_cast<std::size_t>(c)];
            centers[static_cast<std::size_t>(c)].y /= counts[static_cast<std::size_t>(c)];
        }
    return centers;
}

TKMeansPoints::TKMeansPoints(std::span<const TPointF> points)
    : Points(points),
      Fits(TCenterTable::Fits(points)),
      ExactSums(AxisSumsAreExact(points, &TPointF::x) && AxisSumsAreExact(points, &TPointF::y)),
      Seeding(points)
{
    double scale = 1;
    for (const TPointF& p : points)
        scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    Margin = scale * BoundMargin;
}

int PlainLloyd(std::span<const TPointF> points, std::vector<TPointF>& centers, std::vector<uint8_t>& labels,
               int maxIterations)
{
    std::vector<int> counts;
    int iteration = 0;
    for (; iteration < maxIterations; ++iteration) {
        bool changed = iteration == 0;
        // A view of its own: a label written could otherwise be the centers' bookkeeping to the
        // compiler, which would read that anew for every point.
        const std::span<const TPointF> current = centers;
        uint8_t* const assigned = labels.data();
        for (std::size_t j = 0; j < points.size(); ++j) {
            const int best = Nearest(points[j], current).Center;
            if (assigned[j] != best) {
                assigned[j] = static_cast<uint8_t>(best);
                changed = true;
            }
        }
        centers = Means(points, labels, static_cast<int>(centers.size()), counts);
        if (FillEmptyClusters(points, labels, centers, counts))
            changed = true;
        if (!changed)
            break;
    }
    return iteration;
}

int BoundedLloyd(const TKMeansPoints& points, std::vector<TPointF>& centers, std::vector<uint8_t>& labels,
                 int maxIterations)
{
    if (!points.Fits)
        return PlainLloyd(points.Points, centers, labels, maxIterations);
    TBoundedLloyd lloyd(points, centers, labels);
    const int iterations = lloyd.Run(maxIterations);
    centers = lloyd.Centers();
    return iterations;
}
