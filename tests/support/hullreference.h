#pragma once

// The outline refinement in its plainest form, for checking the fast one and for measuring it.

#include "hull.h"

#include <cstdint>
#include <utility>
#include <vector>

// The positions an outline visits: its MoveTo, then every LineTo.
using Path = std::vector<std::pair<int, int>>;

// The refinement as first written: every edge scans the whole member list, recursively.
// Choose decides whether member k beats the best so far.
template <typename TRule> class TLiteralHull {
public:
    TLiteralHull(const std::vector<TGraphPoint>& points, const std::vector<int16_t>& list, TRule rule)
        : Points_(points),
          List_(list),
          Rule_(rule)
    {
    }

    Path Run()
    {
        int16_t top = List_[0], bottom = List_[0], right = List_[0], left = List_[0];
        for (const int16_t k : List_) {
            if (P(k).y > P(bottom).y)
                bottom = k;
            if (P(k).y < P(top).y)
                top = k;
            if (P(k).x > P(right).x)
                right = k;
            if (P(k).x < P(left).x)
                left = k;
        }
        Path_.emplace_back(P(top).x, P(top).y);
        Edge(top, right);
        Edge(right, bottom);
        Edge(bottom, left);
        Edge(left, top);
        Path_.emplace_back(P(top).x, P(top).y);
        return Path_;
    }

private:
    TGraphPoint P(int16_t k) const { return Points_[static_cast<std::size_t>(k)]; }

    void Edge(int16_t a, int16_t b)
    {
        if (a == b)
            return;
        typename TRule::TBest best{};
        int chosen = -1;
        for (const int16_t k : List_)
            if (Rule_(P(a), P(b), P(k), best))
                chosen = k;
        if (chosen >= 0) {
            Edge(a, static_cast<int16_t>(chosen));
            Edge(static_cast<int16_t>(chosen), b);
        } else {
            Path_.emplace_back(P(a).x, P(a).y);
        }
    }

    const std::vector<TGraphPoint>& Points_;
    const std::vector<int16_t>& List_;
    TRule Rule_;
    Path Path_;
};

// s > 0 and d > best, in single precision.
struct TFloatRule {
    using TBest = float;
    bool operator()(TGraphPoint a, TGraphPoint b, TGraphPoint c, float& best) const
    {
        const TPointToLine r = PointToLine(a, b, c);
        if (r.s > 0 && r.d > best) {
            best = r.d;
            return true;
        }
        return false;
    }
};

// The same with exact products, for clusters wider than 32767.
struct TExactRule {
    using TBest = int64_t;
    bool operator()(TGraphPoint a, TGraphPoint b, TGraphPoint c, int64_t& best) const
    {
        const int64_t n = EdgeNumerator(a, b, c);
        if (n > best) {
            best = n;
            return true;
        }
        return false;
    }
};
