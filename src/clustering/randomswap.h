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

// The solution and its trials. A trial gives what PlainLloyd(points, moved centers, labels, 2)
// gives, to the bit, with far less work:
// - its first assignment compares each point only with the moved center, the other centers
//   being where they were (except the points whose nearest was the center moved: they look at
//   every center);
// - its second assignment skips the points that cannot change cluster (Hamerly's test: the
//   distance to the own center, grown by that center's move, below the distance to any other,
//   shrunk by the largest move of another, by a margin far above the rounding);
// - the means follow the points that change cluster, where every sum of the points is exact
//   (TKMeansPoints::ExactSums), and are summed anew where not.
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
    void FinishTrial(bool scanAll);
    bool Recenter();
    void SecondAssignment(const std::vector<TPointF>& assigned, bool scanAll);
    void MeasureSlack(const std::vector<TPointF>& assigned);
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
    std::vector<uint32_t> Near_;   // the points a first assignment looks at again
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

    std::vector<TPointF> TrialCenters_;
    std::vector<uint8_t> TrialLabels_;
    double TrialSse_ = 0;
    // Each point's squared distance to the moved center (0 where the second assignment must scan).
    std::vector<double> ToMoved_;
    // Per center: its move in the first update, and what it and the others' moves take from the
    // bounds.
    std::vector<double> Moved_, Slack_;
    std::vector<TPointF> TrialSums_;
    std::vector<int> TrialCounts_;
};
