#pragma once

// Greedy k-means++ seeding: each new center the best of 2 + ln k candidates, each drawn in
// proportion to the squared distance to the nearest center so far. Plain C++: no Qt.
//
// Its picks depend on sums of doubles added point by point in order, to the last bit: one pass
// over the points makes every candidate's sum at once (each its own chain of additions in point
// order), and the draws search the running sums the previous pass kept instead of walking the
// points, wherever that provably lands on the walk's point.

#include "kmeans.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

// How the pass over the points is made; both give the same sums, and so the same picks, to the bit.
enum class TSeedingPass {
    Portable,  // one candidate after another for each point, in plain C++
    Avx2,      // four candidates per instruction, where the processor has AVX2
};

bool SeedingPassAvailable(TSeedingPass pass);
TSeedingPass FastestSeedingPass();

// The start of k centers (1 <= k <= points.size()), the first a random point. A pass that is not
// available falls back to the portable one.
std::vector<TPointF> PlusPlusStart(std::span<const TPointF> points, int k, TRandom& random,
                                   TSeedingPass pass = FastestSeedingPass());

// Two starts, each what PlusPlusStart makes from its own random, made side by side where their
// candidates fit one pass: each start's sums are chains of dependent additions, and two chains
// keep the processor busier than one.
std::array<std::vector<TPointF>, 2> PlusPlusStartPair(std::span<const TPointF> points, int k, TRandom& first,
                                                      TRandom& second, TSeedingPass pass = FastestSeedingPass());

// The running sums are kept at the end of every block of this many points.
inline constexpr std::size_t SeedingBlock = 16;

// What one pass gives for each candidate (a point number): Values[c][p] = min(nearest[p], the
// squared distance of point p to candidate c), Totals[c] their sum added from 0 in point order,
// BlockSums[c][b] that running sum at the end of block b (the last when n ends inside a block).
struct TCandidateSums {
    std::vector<std::vector<double>> Values;
    std::vector<std::vector<double>> BlockSums;
    std::vector<double> Totals;
};

// The pass of a start with candidates.size() candidates (at most 2 + ln 256), made alone.
TCandidateSums MeasureCandidates(std::span<const TPointF> points, std::span<const double> nearest,
                                 std::span<const std::size_t> candidates, TSeedingPass pass);

// A column of doubles spread through a table: element i at Data[i * Stride].
struct TColumn {
    const double* Data = nullptr;
    std::size_t Stride = 1;
    double operator[](std::size_t i) const { return Data[i * Stride]; }
};

// The draw's walk: target less values[0], then values[1], ... (each a double subtraction, all
// values >= 0); the first index at which the rest falls below zero, n when it never does.
// blockSums[b] is the running sum 0 + values[0] + ... added in order up to the end of block b
// (blocks of SeedingBlock values; a last part block as if padded with zeros). The sums settle the
// index but where target lies too near one of them for their rounding; there the walk is made.
std::size_t FirstBelowZero(TColumn values, TColumn blockSums, std::size_t n, double target);
