#pragma once

// Sums of doubles taken exactly and rounded once: the double nearest the true sum of the terms
// (ties to even), whatever their order, as Python's math.fsum gives it. The means the summary
// reports are such a sum divided by the count, so that they do not depend on the order the runs
// are added in, nor drift with the number of runs.

#include "binlayout.h"

#include <cmath>
#include <cstdint>
#include <vector>

class TExactSum {
public:
    // Terms must be finite.
    void Add(double x);
    // Adds a * b exactly (the product and its rounding error).
    void AddProduct(double a, double b);
    // The double nearest the exact sum of everything added.
    double Value() const;

private:
    // Non-overlapping partial sums in increasing magnitude; their exact sum is the sum so far.
    std::vector<double> Partials_;
};

// Similarities of two clusters of the points, |A ∩ B| / |A ∪ B|, are exact sums at less cost: one
// that is not 0 is at least 1 / MaxPoints, so at 2^-12 or more, where a double is a whole number of
// units of 2^-64; such units add exactly as 128-bit integers.
namespace SimilarityUnits {

__extension__ typedef unsigned __int128 TUnits;
inline constexpr int UnitBits = 64;
static_assert(MaxPoints <= 4096, "a similarity must be a whole number of units");

// 2^UnitBits as a double: multiplying by it is exact.
inline constexpr double Unit = 0x1p64;
static_assert(UnitBits == 64, "Unit is 2^UnitBits");

// similarity * 2^64 cut to a whole number; below 2^64 (every similarity but 1) it converts as a
// 64-bit number, which the processor does in one step.
inline TUnits Of(double similarity)
{
    const double scaled = similarity * Unit;
    return scaled < Unit ? TUnits{static_cast<uint64_t>(scaled)} : static_cast<TUnits>(scaled);
}

// The double nearest a sum of units.
inline double Value(TUnits units)
{
    return std::ldexp(static_cast<double>(units), -UnitBits);
}

}  // namespace SimilarityUnits
