#pragma once

// The passes of one k-means++ start over its points in the seeding's order (seedingorder.h):
// the nearest distances so far, at the places and in point order with their running sums for
// the draws, and for each new center's candidates their values and fast sums. A pass makes no
// values of a candidate where it cannot come nearer than the nearest distances: in a block whose
// box is at least as far from it as every point of the block is from its nearest center. Plain
// C++: no Qt.
//
// Every sum here is of doubles >= 0, in an order of its own, and so within SumBound
// (plusplus.h) of the same values added in point order; the portable and the AVX2 pass add the
// same values in the same order, so their sums are the same to the bit.

#include "points.h"
#include "seedingorder.h"

#include <cstddef>
#include <span>

// How the pass over the points is made; both give the same sums, and so the same picks, to the bit.
enum class TSeedingPass {
    Portable,  // one candidate after another for each point, in plain C++
    Avx2,      // four candidates per instruction, where the processor has AVX2
};

bool SeedingPassAvailable(TSeedingPass pass);
TSeedingPass FastestSeedingPass();

// The fast sums are kept as this many partial sums: part i holds the values at the places p
// with p % SeedingParts == i (the points' own order for the running sums of the nearest
// distances, kept at the end of every block of SeedingBlock points; the seeding's order for the
// candidates' sums), added block by block (below).
inline constexpr std::size_t SeedingParts = 4;

// The fast sum of the parts: (parts[0] + parts[1]) + (parts[2] + parts[3]).
inline double PartsSum(const double* parts)
{
    return (parts[0] + parts[1]) + (parts[2] + parts[3]);
}

// A column of doubles spread through a table: element i at Data[i * Stride].
struct TColumn {
    const double* Data = nullptr;
    std::size_t Stride = 1;
    double operator[](std::size_t i) const { return Data[i * Stride]; }
};

struct TSeedingBuffers;

class TSeedingPasses {
public:
    // The most candidates of a pass (2 + ln 256 is 7).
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
    // fast sum. The values are left unmade when not kept (for the last center).
    std::span<const double> Measure(std::span<const TPointF> candidates, bool keep);
    // The blocks the last pass read, counting each vector of candidates apart, and of them those
    // it made no values for.
    std::size_t BlocksRead() const;
    std::size_t BlocksLeftOut() const;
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
