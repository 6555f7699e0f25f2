#include "randomswap.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

double SseAround(std::span<const TPointF> points, std::span<const uint8_t> labels, std::span<const TPointF> centers)
{
    double sse = 0;
    for (std::size_t j = 0; j < points.size(); ++j)
        sse += Distance2(points[j], centers[labels[j]]);
    return sse;
}

TSwapSearch::TSwapSearch(const TKMeansPoints& points, std::vector<TPointF> start)
    : Points_(points.Points),
      Fits_(points.Fits),
      ExactSums_(points.ExactSums),
      Margin_(points.Margin),
      K_(start.size()),
      Table_(K_),
      Found_(Points_.size()),
      Every_(Points_.size()),
      Nearest_(Points_.size()),
      NearestDistance_(Points_.size()),
      NearestRoot_(Points_.size()),
      NearestSecond_(Points_.size()),
      Members_(Points_.size()),
      TrialCenters_(std::move(start)),
      TrialLabels_(Points_.size()),
      ToMoved_(Points_.size()),
      Moved_(K_),
      Slack_(K_),
      Still_(K_)
{
    std::iota(Every_.begin(), Every_.end(), 0);
    Open_.reserve(Points_.size());
    Forced_.reserve(Points_.size());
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
// moved: those points are scanned. A cluster whose center is more than twice its radius from the
// moved center keeps all its points without a look at them. Each point gets the squared distance
// to the moved center, or a lower bound on it, for the second assignment's bounds: 0 for the
// points that this assignment moves or scans (which makes the second assignment scan them).
void TSwapSearch::FirstAssignment(std::size_t center)
{
    const TPointF moved = TrialCenters_[center];
    const auto movedNumber = static_cast<uint8_t>(center);
    TrialLabels_ = Nearest_;
    Open_.clear();
    Forced_.clear();
    for (std::size_t c = 0; c < K_; ++c) {
        const std::span<const uint32_t> members = Members(c);
        if (c == center) {
            for (const uint32_t j : members) {
                Open_.push_back(j);
                Forced_.push_back(j);
                ToMoved_[j] = 0;
            }
            continue;
        }
        const double gap = std::sqrt(Distance2(Centers_[c], moved));
        if (Fits_ && gap > 2 * Radius_[c] + Margin_) {
            const double floor = gap - Radius_[c] - Margin_;
            for (const uint32_t j : members)
                ToMoved_[j] = floor * floor;
            continue;
        }
        for (const uint32_t j : members) {
            const double d = Distance2(Points_[j], moved);
            const double old = NearestDistance_[j];
            ToMoved_[j] = d;
            if (d <= old) {
                if (d < old || movedNumber < c)
                    Relabel(j, movedNumber);
                Forced_.push_back(j);
                ToMoved_[j] = 0;
            }
        }
    }
    Scan(Open_, TrialCenters_);
    for (std::size_t i = 0; i < Open_.size(); ++i)
        Relabel(Open_[i], static_cast<uint8_t>(Found_.Center[i]));
}

// The points whose nearest of the solution's centers is c, in the points' order.
std::span<const uint32_t> TSwapSearch::Members(std::size_t c) const
{
    return std::span(Members_).subspan(MembersStart_[c], MembersStart_[c + 1] - MembersStart_[c]);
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
        Shifted_.clear();
        for (std::size_t c = 0; c < K_; ++c)
            if (TrialCenters_[c].x != assigned[c].x || TrialCenters_[c].y != assigned[c].y)
                Shifted_.push_back(c);
        Open_.clear();
        for (std::size_t c = 0; c < K_; ++c) {
            Still_[c] = Untouched(c);
            if (!Still_[c])
                OpenMembers(c);
        }
        // the points the first assignment scanned or moved are scanned again wherever they are
        for (const uint32_t j : Forced_)
            if (Still_[Nearest_[j]])
                Open_.push_back(j);
    }
    Scan(Open_, TrialCenters_);
    for (std::size_t i = 0; i < Open_.size(); ++i)
        Relabel(Open_[i], static_cast<uint8_t>(Found_.Center[i]));
}

// Whether every point of cluster c (of the solution's nearest centers) that the first assignment
// did not force open must stay: every center the first update shifted, c's own among them (at
// distance 0), is more than twice the cluster's radius from c's center. The distances to the
// centers that did not shift are the same numbers as before, which put the point in c.
bool TSwapSearch::Untouched(std::size_t c) const
{
    const double reach = 2 * Radius_[c] + Margin_;
    for (const std::size_t o : Shifted_)
        if (!(std::sqrt(Distance2(TrialCenters_[c], TrialCenters_[o])) > reach))
            return false;
    return true;
}

// The points of cluster c (of the solution's nearest centers) that Hamerly's test cannot keep
// are opened: a point keeps its center when its distance to it, grown by the center's move,
// stays below its distance to any other, shrunk by the largest move of another.
void TSwapSearch::OpenMembers(std::size_t c)
{
    for (const uint32_t j : Members(c)) {
        const double reach = NearestRoot_[j] + Slack_[TrialLabels_[j]];
        if (!(reach * reach < std::min(NearestSecond_[j], ToMoved_[j])))
            Open_.push_back(j);
    }
}

// How far each center moved from assigned, grown by the largest move of any other and the margin.
void TSwapSearch::MeasureSlack(const std::vector<TPointF>& assigned)
{
    for (std::size_t c = 0; c < K_; ++c)
        Moved_[c] = std::sqrt(Distance2(assigned[c], TrialCenters_[c]));
    const TLargestOtherMove othersMove(Moved_);
    for (std::size_t c = 0; c < K_; ++c)
        Slack_[c] = Moved_[c] + othersMove(c) + Margin_;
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
    GroupMembers();
}

// Members_ and MembersStart_ from Nearest_, each cluster's radius from NearestRoot_.
void TSwapSearch::GroupMembers()
{
    MembersStart_.assign(K_ + 1, 0);
    Radius_.assign(K_, 0);
    for (std::size_t j = 0; j < Points_.size(); ++j) {
        ++MembersStart_[Nearest_[j] + 1];
        Radius_[Nearest_[j]] = std::max(Radius_[Nearest_[j]], NearestRoot_[j]);
    }
    std::partial_sum(MembersStart_.begin(), MembersStart_.end(), MembersStart_.begin());
    std::vector<uint32_t> next(MembersStart_.begin(), MembersStart_.end() - 1);
    for (std::size_t j = 0; j < Points_.size(); ++j)
        Members_[next[Nearest_[j]]++] = static_cast<uint32_t>(j);
}
