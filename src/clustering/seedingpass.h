#pragma once

// The passes of one k-means++ start over its points in the seeding's order (seedingorder.h):
// the nearest distances so far, at the places and in point order with their running sums for
// the draws, and for each new center's candidates their values and fast sums. A pass makes no
// values of a candidate where it cannot come nearer than the nearest distances: in a block whose
// box is at least as far from it as every point of the block is from its nearest center. Plain
// C++: no Qt.
//
// Every sum here is of doubles >= 0, in an order of its own, and so within SumBound of the same
// values added in point order; the portable and the AVX2 pass add the same values in the same
// order, so their sums are the same to the bit.

#include "plusplus.h"
#include "seedingorder.h"

#include <cstddef>
#include <span>

struct TSeedingBuffers;

class TSeedingPasses {
public:
    // The most candidates of a pass: 2 + ln 256.
    static constexpr std::size_t MostCandidates = 8;

    // For candidates candidates a pass (1 to MostCandidates; std::invalid_argument otherwise); a
    // kind not available falls back to the portable one. The buffers are the thread's, kept from
    // one start to the next: one start at a time on a thread.
    TSeedingPasses(const TSeedingPoints& points, std::size_t candidates, TSeedingPass kind);

    // The squared distances to first as the nearest distances; their fast total in point order.
    double Start(TPointF first);
    // Other nearest distances (in point order, one a point) instead (for a pass measured alone).
    void SetNearest(std::span<const double> nearest);

    // One pass for the candidates (points, as many as the passes were made for) against the
    // nearest distances: each one's parts, SeedingParts doubles a candidate, whose PartsSum is its
    // fast sum. The values are left unmade when not kept (for the last center). Counts, when
    // given, are added the blocks read and left out.
    std::span<const double> Measure(std::span<const TPointF> candidates, bool keep, TSeedingCounts* counts);
    // Candidate c's values of the last pass (kept) as the nearest distances; their fast total in
    // point order.
    double Take(std::size_t c);
    // Candidate c's value of the last pass (kept) at place p.
    double ValueAt(std::size_t c, std::size_t p) const;

    // The nearest distances in point order, and their fast running sums at the ends of the
    // blocks of SeedingBlock points.
    TColumn InOrder() const;
    TColumn RunningSums() const;
    const TSeedingPoints& Points() const { return Points_; }

private:
    double MakeRunningSums();
    void Summarize();

    const TSeedingPoints& Points_;
    std::size_t Candidates_;
    std::size_t Groups_;
    TSeedingPass Kind_;
    TSeedingBuffers& Buffers_;
    double Totals_[MostCandidates * SeedingParts] = {};
};
