// The exact sum against the values Python's math.fsum is tested with, and against the tests' own
// exact sum on terms of every size in every order.

#include "exactsum.h"
#include "fsumreference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

double SumOf(const std::vector<double>& terms)
{
    TExactSum sum;
    for (const double x : terms)
        sum.Add(x);
    return sum.Value();
}

TEST(ExactSum, PythonsFsumCases)
{
    // The cases of CPython's own test of math.fsum, with its expected sums.
    std::vector<double> harmonic, alternating, steps;
    for (int n = 1; n <= 1000; ++n) {
        harmonic.push_back(1.0 / n);
        alternating.push_back((n % 2 ? -1.0 : 1.0) / n);
    }
    for (int n = -1074; n < 972; n += 2)
        steps.push_back(std::ldexp(1.0, n) - std::ldexp(1.0, n + 50) + std::ldexp(1.0, n + 52));
    steps.push_back(-std::ldexp(1.0, 1022));
    const double p53 = std::ldexp(1.0, 53);
    const struct {
        std::vector<double> Terms;
        double Sum;
    } cases[] = {
        {{}, 0.0},
        {{0.0}, 0.0},
        {{1e100, 1.0, -1e100, 1e-100, 1e50, -1.0, -1e50}, 1e-100},
        {{p53, -0.5, -std::ldexp(1.0, -54)}, p53 - 1.0},
        {{p53, 1.0, std::ldexp(1.0, -100)}, p53 + 2.0},
        {{p53 + 10.0, 1.0, std::ldexp(1.0, -100)}, p53 + 12.0},
        {{p53 - 4.0, 0.5, std::ldexp(1.0, -54)}, p53 - 3.0},
        {harmonic, 0x1.df11f45f4e61ap+2},
        {alternating, -0x1.62a2af1bd3624p-1},
        {{1e16, 1., 1e-16}, 10000000000000002.0},
        {{1e16 - 2., 1. - std::ldexp(1.0, -53), -(1e16 - 2.), -(1. - std::ldexp(1.0, -53))}, 0.0},
        {steps, 0x1.5555555555555p+970},
        {std::vector<double>(10, 0.1), 1.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SumOf(c.Terms), c.Sum) << ::testing::PrintToString(c.Terms.size()) << " terms";
}

TEST(ExactSum, EveryOrderGivesTheSameSum)
{
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<double> terms(200);
        for (double& x : terms)
            x = std::ldexp(mantissa(random), exponent(random));
        const double expected = FsumReference(terms);
        for (int order = 0; order < 5; ++order) {
            std::shuffle(terms.begin(), terms.end(), random);
            ASSERT_EQ(SumOf(terms), expected) << "trial " << trial;
        }
    }
}

TEST(ExactSum, ProductsAreAddedWhole)
{
    // (2^27 + 1)^2 = 2^54 + 2^28 + 1 needs 55 bits: its rounding error must not be lost.
    const double a = std::ldexp(1.0, 27) + 1;
    TExactSum sum;
    sum.AddProduct(a, a);
    sum.Add(-std::ldexp(1.0, 54));
    EXPECT_EQ(sum.Value(), std::ldexp(1.0, 28) + 1);
    // A count of runs times a similarity, as the summary adds them.
    TExactSum runs;
    runs.AddProduct(39999, 0.1);
    runs.AddProduct(1, 0.1);
    EXPECT_EQ(runs.Value(), FsumReference(std::vector<double>(40000, 0.1)));
}

}  // namespace
