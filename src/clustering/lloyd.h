#pragma once

// Lloyd's iterations, as defined and accelerated; both give the same assignments in every
// iteration, and so the same run to the bit. Plain C++: no Qt.

#include "points.h"
#include "seedingorder.h"

// Lloyd's iterations a run takes at most unless told otherwise.
inline constexpr int LloydIterations = 300;

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

// Each cluster's mean, summed point by point in the points' order (the count of each cluster in
// counts); an empty cluster's mean is (0, 0).
std::vector<TPointF> Means(std::span<const TPointF> points, std::span<const uint8_t> labels, int k,
                           std::vector<int>& counts);

// A cluster that ends an iteration empty takes the point farthest from its own center (the
// first of equally far ones, in a cluster of more than one point); the centers are then the
// means again (counts kept with them). Returns whether any did.
bool FillEmptyClusters(std::span<const TPointF> points, std::vector<uint8_t>& labels, std::vector<TPointF>& centers,
                       std::vector<int>& counts);

// The points k-means runs on, with what the accelerated iterations need to know about them,
// found once for any number of runs. Holds a view of the points, not a copy.
struct TKMeansPoints {
    explicit TKMeansPoints(std::span<const TPointF> points);
    std::span<const TPointF> Points;
    double Margin;  // the bounds decide only with this margin: far above a distance's rounding
    bool Fits;      // no squared distance can overflow (the vector scans' condition)
    // Every sum of the points' x (and of their y) is exact in a double, whatever the order of
    // the additions: means can then follow the points that change cluster instead of being
    // summed anew, and still equal Means to the bit.
    bool ExactSums;
    TSeedingPoints Seeding;  // the points as the k-means++ starts read them
};

// After the centers moved (moved[c]: how far center c went), the largest move of any center but
// c: how much nearer than before any other center can have come to a point of cluster c. The
// bounds of the accelerated iterations and of random swap's trials shrink by it.
class TLargestOtherMove {
public:
    explicit TLargestOtherMove(std::span<const double> moved)
    {
        for (std::size_t c = 0; c < moved.size(); ++c)
            if (moved[c] > moved[Farthest_])
                Farthest_ = c;
        for (std::size_t c = 0; c < moved.size(); ++c)
            if (c != Farthest_)
                Second_ = std::max(Second_, moved[c]);
        First_ = moved.empty() ? 0 : moved[Farthest_];
    }
    double operator()(std::size_t c) const { return c == Farthest_ ? Second_ : First_; }

private:
    std::size_t Farthest_ = 0;
    double First_ = 0;
    double Second_ = 0;
};

// Iterations from centers until no assignment changes or maxIterations is reached, labels the
// assignment before the first (any, it is made anew). Each point goes to its nearest center
// (squared distance, the lowest number among equally near ones). A cluster that ends an iteration
// empty takes the point farthest from its own center. On return centers are the means of labels;
// the result is the number of iterations made.
//
// PlainLloyd is the definition: every point against every center, every iteration.
int PlainLloyd(std::span<const TPointF> points, std::vector<TPointF>& centers, std::vector<uint8_t>& labels,
               int maxIterations);
// BoundedLloyd skips the points whose center cannot have changed and scans the others several
// at a time; its result is PlainLloyd's to the bit.
int BoundedLloyd(const TKMeansPoints& points, std::vector<TPointF>& centers, std::vector<uint8_t>& labels,
                 int maxIterations);
