#pragma once

// Greedy k-means++ seeding: each new center the best of 2 + ln k candidates, each drawn in
// proportion to the squared distance to the nearest center so far. Plain C++: no Qt.
//
// Its picks depend on sums of doubles added point by point in order, to the last bit. One pass
// over the points makes every candidate's sum at once, in an order that does not wait for each
// addition, with a bound on how far it can be from the sum in point order: where the bounds
// settle which candidate is least, and where a draw's point, those sums in order are never made;
// elsewhere they are, and the picks are those of the sums in order. The pass reads the points
// block by block in the seeding's order (seedingorder.h), and makes no values of a candidate in
// a block it cannot come nearer to (seedingpass.h).

#include "kmeans.h"
#include "seedingorder.h"
#include "seedingpass.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// How often a start needed what the fast sums could not settle.
struct TSeedingCounts {
    std::size_t Centers = 0;        // centers picked from candidates
    std::size_t PicksInDoubt = 0;   // of them, those whose candidates' bounds overlapped
    std::size_t SumsInOrder = 0;    // candidates' sums then added in point order
    std::size_t Draws = 0;          // candidates drawn by distance (the total above 0)
    std::size_t TotalsInOrder = 0;  // totals added in point order for a draw
    std::size_t Walks = 0;          // draws made by walking the distances
    std::size_t Blocks = 0;         // blocks a pass read for a vector of candidates
    std::size_t BlocksLeftOut = 0;  // of them, those it made no values for
};

// The start of k centers (1 <= k <= min(256, points.size())), the first a random point. A pass that is not
// available falls back to the portable one. Counts, when given, are added to. Many starts on the
// same points share one TSeedingPoints; the other form finds it for the one start.
std::vector<TPointF> PlusPlusStart(const TSeedingPoints& points, int k, TRandom& random,
                                   TSeedingPass pass = FastestSeedingPass(), TSeedingCounts* counts = nullptr);
std::vector<TPointF> PlusPlusStart(std::span<const TPointF> points, int k, TRandom& random,
                                   TSeedingPass pass = FastestSeedingPass(), TSeedingCounts* counts = nullptr);

// Two starts, each what PlusPlusStart makes from its own random (one after the other: a start's
// pass already keeps the processor busy).
std::array<std::vector<TPointF>, 2> PlusPlusStartPair(const TSeedingPoints& points, int k, TRandom& first,
                                                      TRandom& second, TSeedingPass pass = FastestSeedingPass(),
                                                      TSeedingCounts* counts = nullptr);

// How far a fast sum of n values >= 0 (fast: the values added in any order or grouping) can be
// from the same values added in order from 0: a bound that holds with its own rounding; infinity where fast is too
// small or too large for one (0 included), or not a number.
double SumBound(double fast, std::size_t n);

// What one pass gives for each candidate (a point number): Values[c][p] = min(nearest[p], the
// squared distance of point p to candidate c), whether the pass made it or left its block out;
// Totals[c] the fast sum of the values (their parts in the seeding's order), LeftOut the blocks
// the pass made no values for (counting each vector of candidates apart).
struct TCandidateSums {
    std::vector<std::vector<double>> Values;
    std::vector<double> Totals;
    std::size_t LeftOut = 0;
};

// The pass of a start with candidates.size() candidates (at most 2 + ln 256), made alone.
TCandidateSums MeasureCandidates(std::span<const TPointF> points, std::span<const double> nearest,
                                 std::span<const std::size_t> candidates, TSeedingPass pass);

// Where the search cannot settle the walk's index.
inline constexpr std::size_t NotSure = SIZE_MAX;

// The draw's walk: target less values[0], then values[1], ... (each a double subtraction, all
// values >= 0); the first index at which the rest falls below zero, n when it never does.
// blockSums[b] is values' fast running sum at the end of block b: PartsSum of the running parts
// (blocks of SeedingBlock values; a last part block as if padded with zeros). The index the walk gives for every target
// within spread of target, where the sums settle it; NotSure where a target could lie too near a running sum for their
// rounding (the caller walks then).
std::size_t SearchBelowZero(TColumn values, TColumn blockSums, std::size_t n, double target, double spread);
