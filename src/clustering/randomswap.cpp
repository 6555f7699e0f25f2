#include "randomswap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

// The points whose tests are gathered together, one bit each.
constexpr std::size_t BlockPoints = 64;

} // namespace

TSwapSearch::TSwapSearch(const TKMeansPoints& points, std::vector<TPointF> start)
    : Points_(points.Points), Fits_(points.Fits), ExactSums_(points.ExactSums), Margin_(points.Margin),
      K_(start.size()), Table_(K_), Found_(Points_.size()), Every_(Points_.size()), Nearest_(Points_.size()),
      NearestDistance_(Points_.size()), NearestRoot_(Points_.size()), NearestSecond_(Points_.size()),
      TrialCenters_(std::move(start)), TrialLabels_(Points_.size()), ToMoved_(Points_.size()), Moved_(K_), Slack_(K_)
{
    std::iota(Every_.begin(), Every_.end(), 0);
    Open_.reserve(Points_.size());
    Near_.reserve(Points_.size());
    Scan(Every_, TrialCenters_);
    for (std::size_t j = 0; j < Points_.size(); ++j)
        TrialLabels_[j] = static_cast<uint8_t>(Found_.Center[j]);
    SumAnew(TrialLabels_, TrialSums_, TrialCounts_);
    FinishTrial(true);
    Keep();
}

bool TSwapSearch::Try(std::size_t center, std::size_t point)
{
    TrialCenters_ = Centers_;
    TrialCenters_[center] = Points_[point];
    TrialSums_ = NearestSums_;
    TrialCounts_ = NearestCounts_;
    FirstAssignment(center);
    FinishTrial(false);
    if (!(TrialSse_ < Sse_))
        return false;
    Keep();
    return true;
}

// The nearest of the centers to each point listed, into Found_.
void TSwapSearch::Scan(std::span<const uint32_t> which, const std::vector<TPointF>& centers)
{
    if (Fits_) {
        for (std::size_t c = 0; c < K_; ++c)
            Table_.Set(c, centers[c]);
        Table_.FindNearest(Points_, which, Found_);
        return;
    }
    for (std::size_t i = 0; i < which.size(); ++i) {
        const TNearest nearest = Nearest(Points_[which[i]], centers);
        Found_.Center[i] = nearest.Center;
        Found_.Distance[i] = std::sqrt(nearest.Distance);
        Found_.Second[i] = std::sqrt(nearest.Second);
    }
}

// The other centers are where they were, so a point's nearest is its old nearest or the moved
// center (the lower number of the two when equally near), unless its old nearest was the center
// moved: those points are scanned. Each point's squared distance to the moved center is kept
// for the second assignment's bounds, 0 for the points found here that are not where they were
// (which makes the second assignment scan them).
void TSwapSearch::FirstAssignment(std::size_t center)
{
    const TPointF moved = TrialCenters_[center];
    const auto movedNumber = static_cast<uint8_t>(center);
    const std::size_t n = Points_.size();
    const TPointF* points = Points_.data();
    const uint8_t* nearest = Nearest_.data();
    const double* nearestDistance = NearestDistance_.data();
    double* toMoved = ToMoved_.data();
    Open_.clear();
    Near_.clear();
    for (std::size_t block = 0; block < n; block += BlockPoints) {
        const std::size_t end = std::min(n, block + BlockPoints);
        uint64_t near = 0;
        for (std::size_t j = block; j < end; ++j) {
            const double d = Distance2(points[j], moved);
            toMoved[j] = d;
            near |= static_cast<uint64_t>((nearest[j] == movedNumber) | (d <= nearestDistance[j])) << (j - block);
        }
        for (; near != 0; near &= near - 1)
            Near_.push_back(static_cast<uint32_t>(block + static_cast<std::size_t>(std::countr_zero(near))));
    }
    TrialLabels_ = Nearest_;
    for (const uint32_t j : Near_) {
        const uint8_t was = Nearest_[j];
        const double d = ToMoved_[j], old = NearestDistance_[j];
        if (was == movedNumber)
            Open_.push_back(j);
        else if (d < old || (d == old && movedNumber < was))
            Relabel(j, movedNumber);
        ToMoved_[j] = 0;
    }
    Scan(Open_, TrialCenters_);
    for (std::size_t i = 0; i < Open_.size(); ++i)
        Relabel(Open_[i], static_cast<uint8_t>(Found_.Center[i]));
}

// The first assignment made: the rest of the two Lloyd iterations, and the SSE. Without bounds
// for the first assignment's centers (the start has none), the second scans every point.
void TSwapSearch::FinishTrial(bool scanAll)
{
    const std::vector<TPointF> assigned = TrialCenters_;
    // a point given to an empty cluster has no bounds for its new center either
    const bool filled = Recenter();
    SecondAssignment(assigned, scanAll || filled || !Fits_);
    Recenter();
    TrialSse_ = SseAround(Points_, TrialLabels_, TrialCenters_);
}

// The update of a Lloyd iteration: the trial's centers become the means of its labels, as Means
// divides them, and an empty cluster takes the farthest point. Returns whether one did.
bool TSwapSearch::Recenter()
{
    if (!ExactSums_) {
        TrialCenters_ = Means(Points_, TrialLabels_, static_cast<int>(K_), Counts_);
    } else {
        Counts_ = TrialCounts_;
        for (std::size_t c = 0; c < K_; ++c) {
            const int count = Counts_[c];
            TrialCenters_[c] = count > 0 ? TPointF{TrialSums_[c].x / count, TrialSums_[c].y / count} : TPointF{};
        }
    }
    if (!FillEmptyClusters(Points_, TrialLabels_, TrialCenters_, Counts_))
        return false;
    SumAnew(TrialLabels_, TrialSums_, TrialCounts_);
    return true;
}

// Every point whose center could have changed takes its nearest of the centers; with scanAll,
// every point. assigned: the centers of the first assignment, to which the bounds refer.
void TSwapSearch::SecondAssignment(const std::vector<TPointF>& assigned, bool scanAll)
{
    if (scanAll) {
        Open_ = Every_;
    } else {
        MeasureSlack(assigned);
        // A point keeps its center when its distance to it, grown by the center's move, stays
        // below its distance to any other, shrunk by the largest move of another.
        const std::size_t n = Points_.size();
        const uint8_t* labels = TrialLabels_.data();
        const double* root = NearestRoot_.data();
        const double* second = NearestSecond_.data();
        const double* toMoved = ToMoved_.data();
        const double* slack = Slack_.data();
        Open_.clear();
        for (std::size_t block = 0; block < n; block += BlockPoints) {
            const std::size_t end = std::min(n, block + BlockPoints);
            uint64_t left = 0;
            for (std::size_t j = block; j < end; ++j) {
                const double reach = root[j] + slack[labels[j]];
                const bool kept = reach * reach < std::min(second[j], toMoved[j]);
                left |= static_cast<uint64_t>(!kept) << (j - block);
            }
            for (; left != 0; left &= left - 1)
                Open_.push_back(static_cast<uint32_t>(block + static_cast<std::size_t>(std::countr_zero(left))));
        }
    }
    Scan(Open_, TrialCenters_);
    for (std::size_t i = 0; i < Open_.size(); ++i)
        Relabel(Open_[i], static_cast<uint8_t>(Found_.Center[i]));
}

// How far each center moved from assigned, grown by the largest move of any other and the margin.
void TSwapSearch::MeasureSlack(const std::vector<TPointF>& assigned)
{
    std::size_t farthest = 0;
    for (std::size_t c = 0; c < K_; ++c) {
        Moved_[c] = std::sqrt(Distance2(assigned[c], TrialCenters_[c]));
        if (Moved_[c] > Moved_[farthest])
            farthest = c;
    }
    double secondFarthest = 0;
    for (std::size_t c = 0; c < K_; ++c)
        if (c != farthest)
            secondFarthest = std::max(secondFarthest, Moved_[c]);
    for (std::size_t c = 0; c < K_; ++c)
        Slack_[c] = Moved_[c] + (c == farthest ? secondFarthest : Moved_[farthest]) + Margin_;
}

// Point j moves to cluster to, the sums following it where they are kept.
void TSwapSearch::Relabel(uint32_t j, uint8_t to)
{
    const uint8_t from = TrialLabels_[j];
    if (from == to)
        return;
    if (ExactSums_) {
        const TPointF& p = Points_[j];
        TrialSums_[from].x -= p.x;
        TrialSums_[from].y -= p.y;
        --TrialCounts_[from];
        TrialSums_[to].x += p.x;
        TrialSums_[to].y += p.y;
        ++TrialCounts_[to];
    }
    TrialLabels_[j] = to;
}

// The sums and counts of the clusters of labels, where sums are kept.
void TSwapSearch::SumAnew(std::span<const uint8_t> labels, std::vector<TPointF>& sums, std::vector<int>& counts) const
{
    if (!ExactSums_)
        return;
    sums.assign(K_, {});
    counts.assign(K_, 0);
    for (std::size_t j = 0; j < Points_.size(); ++j) {
        sums[labels[j]].x += Points_[j].x;
        sums[labels[j]].y += Points_[j].y;
        ++counts[labels[j]];
    }
}

// The trial becomes the solution, and every point's nearest of its centers is found anew.
void TSwapSearch::Keep()
{
    Centers_ = TrialCenters_;
    Labels_ = TrialLabels_;
    Sse_ = TrialSse_;
    Scan(Every_, Centers_);
    for (std::size_t j = 0; j < Points_.size(); ++j) {
        Nearest_[j] = static_cast<uint8_t>(Found_.Center[j]);
        NearestDistance_[j] = Distance2(Points_[j], Centers_[Nearest_[j]]);
        NearestRoot_[j] = Found_.Distance[j];
        NearestSecond_[j] = Found_.Second[j] * Found_.Second[j];
    }
    SumAnew(Nearest_, NearestSums_, NearestCounts_);
}
