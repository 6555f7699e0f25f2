#pragma once

// The tests' own copy of the exact sum (the same algorithm as the program's), so that a change to
// the program's cannot change what its tests expect; the published cases in exactsum_test hold
// the program's to the true sums.

#include <cmath>
#include <utility>
#include <vector>

// The exactly rounded sum of doubles by Shewchuk's exact partial sums, as Python's math.fsum
// takes it.
inline double FsumReference(const std::vector<double>& values)
{
    std::vector<double> partials;
    for (double x : values) {
        std::size_t kept = 0;
        for (double y : partials) {
            if (std::fabs(x) < std::fabs(y))
                std::swap(x, y);
            const double high = x + y;
            const double low = y - (high - x);
            if (low != 0)
                partials[kept++] = low;
            x = high;
        }
        partials.resize(kept);
        partials.push_back(x);
    }
    std::size_t n = partials.size();
    if (n == 0)
        return 0;
    double high = partials[--n], low = 0;
    while (n > 0) {
        const double x = high, y = partials[--n];
        high = x + y;
        low = y - (high - x);
        if (low != 0)
            break;
    }
    // Half-way between two doubles: the partials below decide the direction.
    if (n > 0 && ((low < 0 && partials[n - 1] < 0) || (low > 0 && partials[n - 1] > 0))) {
        const double y = low * 2, x = high + y;
        if (y == x - high)
            high = x;
    }
    return high;
}
