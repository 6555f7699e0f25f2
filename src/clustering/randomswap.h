#pragma once

// Random swap (Fränti and Kivijärvi 2000): a k-means solution improved by trials, each moving
// one center to a point and making two Lloyd iterations from there, kept only when it lowers the
// SSE. Plain C++: no Qt.

#include "centertable.h"
#include "lloyd.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The SSE a trial is judged by: the sum of the points' squared distances to their centers, added
// in the points' order.
double SseAround(std::span<const TPointF> points, std::span<const uint8_t> labels, std::span<const TPointF> centers);

// The solution and its trials. A trial gives what PlainLloyd(points, moved centers, labels, 2)
// gives, to the bit, with far less work. The solution keeps each point's nearest of its centers:
// - a trial's first assignment compares a point only with the moved center, the other centers
//   being where they were (but the points whose nearest was the center moved look at every
//   center), and passes over the clusters more than twice their radius from the moved center;
// - its second assignment passes over the clusters whose center did not shift in the update
//   and that every shifted center is more than twice their radius from, and in the others skips
//   the points Hamerly's test keeps (the distance to the own center, grown by that center's
//   shift, below the distance to any other, shrunk by the largest shift of another);
// - the means follow the points that change cluster, where every sum of the points is exact
//   (TKMeansPoints::ExactSums), and are summed anew where not.
// A bound decides only with a margin far above the rounding of the distances.
class TSwapSearch {
public:
    // The first solution: two Lloyd iterations from start (k = start.size(), 1 to 256).
    TSwapSearch(const TKMeansPoints& points, std::vector<TPointF> start);

    // Center `center` moved to point `point`, then two Lloyd iterations; the result becomes the
    // solution when its SSE is below the solution's. Returns whether it did.
    bool Try(std::size_t center, std::size_t point);

    // The solution: the centers are the means of the labels, the SSE the sum around them.
    const std::vector<TPointF>& Centers() const { return Centers_; }
    const std::vector<uint8_t>& Labels() const { return Labels_; }
    double Sse() const { return Sse_; }

    // The last trial's result (the first solution's before any), kept or not.
    const std::vector<TPointF>& TrialCenters() const { return TrialCenters_; }
    const std::vector<uint8_t>& TrialLabels() const { return TrialLabels_; }
    double TrialSse() const { return TrialSse_; }

private:
    void Scan(std::span<const uint32_t> which, const std::vector<TPointF>& centers);
    void FirstAssignment(std::size_t center);
    std::span<const uint32_t> Members(std::size_t c) const;
    void GroupMembers();
    void FinishTrial(bool scanAll);
    bool Recenter();
    void SecondAssignment(const std::vector<TPointF>& assigned, bool scanAll);
    void MeasureSlack(const std::vector<TPointF>& assigned);
    bool Untouched(std::size_t c) const;
    void OpenMembers(std::size_t c);
    void Relabel(uint32_t j, uint8_t to);
    void SumAnew(std::span<const uint8_t> labels, std::vector<TPointF>& sums, std::vector<int>& counts) const;
    void Keep();

    std::span<const TPointF> Points_;
    bool Fits_;
    bool ExactSums_;
    double Margin_;
    std::size_t K_;
    TCenterTable Table_;
    TNearestColumns Found_;        // what the last Scan found
    std::vector<uint32_t> Every_;  // 0, 1, 2, ... n - 1
    std::vector<uint32_t> Open_;   // the points an assignment scans
    std::vector<int> Counts_;

    std::vector<TPointF> Centers_;
    std::vector<uint8_t> Labels_;
    double Sse_ = 0;
    // Each point's nearest of the solution's centers: its number, the squared distance to it
    // (as NearestOf compares it) and its root, and the square of the next nearest's distance.
    std::vector<uint8_t> Nearest_;
    std::vector<double> NearestDistance_, NearestRoot_, NearestSecond_;
    // The sums of x and y and the counts of the clusters of Nearest_ (where sums are exact).
    std::vector<TPointF> NearestSums_;
    std::vector<int> NearestCounts_;
    // The points of each cluster of Nearest_ (cluster c's from MembersStart_[c]) and the largest
    // distance of a point to its center.
    std::vector<uint32_t> Members_;
    std::vector<std::size_t> MembersStart_;
    std::vector<double> Radius_;

    std::vector<TPointF> TrialCenters_;
    std::vector<uint8_t> TrialLabels_;
    double TrialSse_ = 0;
    // Each point's squared distance to the moved center, or a lower bound on it (0 where the
    // second assignment must scan: the points the first assignment scanned or moved, Forced_).
    std::vector<double> ToMoved_;
    std::vector<uint32_t> Forced_;
    // Per center: its move in the first update, and what it and the others' moves take from the
    // bounds.
    std::vector<double> Moved_, Slack_;
    std::vector<std::size_t> Shifted_;  // the centers the first update moved
    std::vector<uint8_t> Still_;        // per cluster: its points stay, but for the forced ones
    std::vector<TPointF> TrialSums_;
    std::vector<int> TrialCounts_;
};
