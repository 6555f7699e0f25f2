#include "exactsum.h"

#include <cmath>
#include <utility>

// Shewchuk's adaptive-precision addition: each new term is added to every partial in turn, the
// rounding error of each addition kept as a smaller partial, so the partials stay non-overlapping
// and their sum exact. This file is built without fused multiply-add, on which the error terms
// rely.
void TExactSum::Add(double x)
{
    std::size_t kept = 0;
    for (double y : Partials_) {
        if (std::fabs(x) < std::fabs(y))
            std::swap(x, y);
        const double hi = x + y;
        const double lo = y - (hi - x);
        if (lo != 0.0)
            Partials_[kept++] = lo;
        x = hi;
    }
    Partials_.resize(kept);
    if (x != 0.0)
        Partials_.push_back(x);
}

void TExactSum::AddProduct(double a, double b)
{
    const double product = a * b;
    Add(product);
    Add(std::fma(a, b, -product));  // a * b - product, exactly
}

double TExactSum::Value() const
{
    // From the largest partial down, until an addition is inexact; then the half-way case is
    // settled by the sign of the next partial, as rounding the exact sum to even would.
    std::size_t n = Partials_.size();
    if (n == 0)
        return 0.0;
    double hi = Partials_[--n];
    double lo = 0.0;
    while (n > 0) {
        const double x = hi;
        const double y = Partials_[--n];
        hi = x + y;
        lo = y - (hi - x);
        if (lo != 0.0)
            break;
    }
    if (n > 0 && ((lo < 0.0 && Partials_[n - 1] < 0.0) || (lo > 0.0 && Partials_[n - 1] > 0.0))) {
        const double y = lo * 2.0;
        const double x = hi + y;
        if (y == x - hi)
            hi = x;
    }
    return hi;
}
