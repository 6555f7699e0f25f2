/*
 * Runs k-means on points in the plane. A TRandom made from a seed picks start centers by the
 * scheme asked for, plain or bounded Lloyd iterations refine them, and Renumber rewrites the
 * labels before they are returned. Each run builds its own generator, so its seed fixes the whole
 * run, and RunSeed derives that seed from a base seed and a run number. RunKMeansPair seeds two
 * k-means++ runs together, and RunRandomSwap spends swap trials on its start before Lloyd.
 */
#include "kmeans.h"

#include "centertable.h"
#include "partition.h"
#include "plusplus.h"
#include "randomswap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

uint64_t SplitMix(uint64_t x)
{
    // This is the SplitMix64 finaliser: it adds the 64-bit golden-ratio constant, then applies two
    // xor-shift-multiply rounds, so nearby inputs give unrelated outputs.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Every point in a random cluster, the centers their means; an empty cluster starts at a random point.
std::vector<TPointF> PartitionStart(std::span<const TPointF> points, int k, TRandom& random,
                                    std::vector<uint8_t>& labels)
{
    // labels must already hold one entry per point, which MakeStart ensures. A cluster that no
    // point drew has no mean, so it takes a random point instead.
    for (auto& label : labels)
        label = static_cast<uint8_t>(random.Below(static_cast<uint64_t>(k)));
    std::vector<int> counts;
    std::vector<TPointF> centers = Means(points, labels, k, counts);
    for (int c = 0; c < k; ++c)
        if (counts[static_cast<std::size_t>(c)] == 0)
            centers[static_cast<std::size_t>(c)] = points[random.Below(points.size())];
    return centers;
}

// k distinct points: a partial Fisher-Yates shuffle of the point numbers, of which only the
// places the shuffle has written are kept (any other place still holds its own number).
std::vector<TPointF> RandomStart(std::span<const TPointF> points, int k, TRandom& random)
{
    const std::size_t n = points.size();
    // Only the places touched are stored, at most two per step. Reserving 2k means emplace_back
    // never reallocates, so the references that at returns stay valid.
    std::vector<std::pair<std::size_t, std::size_t>> written;  // place, number
    written.reserve(2 * static_cast<std::size_t>(k));
    const auto at = [&](std::size_t place) -> std::size_t& {
        for (auto& [p, number] : written)
            if (p == place)
                return number;
        return written.emplace_back(place, place).second;
    };
    std::vector<TPointF> centers;
    for (std::size_t c = 0; c < static_cast<std::size_t>(k); ++c) {
        // Example with 5 points and k = 2: if pick is 3 at c = 0, places 3 and 0 swap and point 3
        // is taken. If pick is 3 again at c = 1, place 3 now holds 0, so point 0 is taken and
        // place 1's number moves to place 3. Picks come only from places c and up, so no point is
        // taken twice.
        const std::size_t pick = c + random.Below(n - c);
        const std::size_t chosen = at(pick), displaced = at(c);
        at(pick) = displaced;
        at(c) = chosen;
        centers.push_back(points[chosen]);
    }
    return centers;
}

std::vector<TPointF> StartCenters(const TKMeansPoints& prepared, int k, TInit init, TRandom& random,
                                  std::vector<uint8_t>& labels)
{
    const std::span<const TPointF> points = prepared.Points;
    switch (init) {
    case TInit::Partition:
        return PartitionStart(points, k, random, labels);
    case TInit::Random:
        return RandomStart(points, k, random);
    case TInit::Maxmin:
        return MaxminStart(points, k, random.Below(points.size()));
    case TInit::KMeansPlusPlus:
        // Falls through to the seeding below, as does any value outside the listed cases.
        break;
    }
    return PlusPlusStart(prepared.Seeding, k, random);
}

void CheckK(std::span<const TPointF> points, int k)
{
    // Requiring k >= 1 and k <= points also keeps every later Below bound, k or the point count,
    // above 0.
    if (k < 1 || k > MaxClusterNumbers || static_cast<std::size_t>(k) > points.size())
        throw std::invalid_argument("k must be between 1 and min(256, number of points)");
}

// The start centers from random, labels the assignment before the first iteration (the random
// partition for TInit::Partition, all 0 otherwise).
std::vector<TPointF> MakeStart(const TKMeansPoints& points, int k, TInit init, TRandom& random,
                               std::vector<uint8_t>& labels)
{
    CheckK(points.Points, k);
    labels.assign(points.Points.size(), 0);
    return StartCenters(points, k, init, random, labels);
}

}  // namespace

uint64_t TRandom::Next()
{
    State_ += 0x9E3779B97F4A7C15ull;
    return SplitMix(State_);
}

uint64_t TRandom::Below(uint64_t bound)
{
    // rejection keeps it exactly uniform
    const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % bound;
    uint64_t x;
    do
        x = Next();
    while (x >= limit);
    return x % bound;
}

double TRandom::Unit()
{
    // The top 53 bits are scaled by 2^-53, giving a multiple of 2^-53 in [0, 1), with 0 included.
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

double TRandom::Normal()
{
    double u = Unit();
    // u must be above 0 for the logarithm. Only Box-Muller's cosine branch is used, so each normal
    // takes two uniforms.
    while (u <= 0)
        u = Unit();
    const double v = Unit();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
}

uint64_t RunSeed(uint64_t seed, uint64_t run)
{
    // Each (seed, run) pair gets its own stream; run 0 reduces to SplitMix(SplitMix(seed)).
    return SplitMix(SplitMix(seed) ^ (run * 0xD1B54A32D192ED03ull));
}

TKMeansRun RunKMeans(const TKMeansPoints& prepared, int k, TInit init, uint64_t seed, int maxIterations, TLloyd lloyd)
{
    const std::span<const TPointF> points = prepared.Points;
    TKMeansRun run;
    std::vector<TPointF> centers = StartOfRun(prepared, k, init, seed, run.Labels);
    run.Iterations = lloyd == TLloyd::Plain ? PlainLloyd(points, centers, run.Labels, maxIterations)
                                            : BoundedLloyd(prepared, centers, run.Labels, maxIterations);
    Renumber(run.Labels);
    return run;
}

TKMeansRun RunKMeans(std::span<const TPointF> points, int k, TInit init, uint64_t seed, int maxIterations, TLloyd lloyd)
{
    return RunKMeans(TKMeansPoints(points), k, init, seed, maxIterations, lloyd);
}

std::array<TKMeansRun, 2> RunKMeansPair(const TKMeansPoints& prepared, int k, TInit init, uint64_t firstSeed,
                                        uint64_t secondSeed, int maxIterations)
{
    if (init != TInit::KMeansPlusPlus)
        return {RunKMeans(prepared, k, init, firstSeed, maxIterations),
                RunKMeans(prepared, k, init, secondSeed, maxIterations)};
    const std::span<const TPointF> points = prepared.Points;
    CheckK(points, k);
    TRandom first(firstSeed), second(secondSeed);
    std::array<std::vector<TPointF>, 2> starts = PlusPlusStartPair(prepared.Seeding, k, first, second);
    std::array<TKMeansRun, 2> runs;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        runs[r].Labels.assign(points.size(), 0);
        runs[r].Iterations = BoundedLloyd(prepared, starts[r], runs[r].Labels, maxIterations);
        Renumber(runs[r].Labels);
    }
    return runs;
}

TKMeansRun RunRandomSwap(const TKMeansPoints& prepared, int k, TInit init, uint64_t seed, int swaps, int maxIterations)
{
    const std::span<const TPointF> points = prepared.Points;
    TRandom random(seed);
    TKMeansRun run;
    TSwapSearch search(prepared, MakeStart(prepared, k, init, random, run.Labels));
    // One generator serves the start and then the trials, each trial drawing a center and then a
    // point. Reordering these draws changes every result for a given seed.
    for (int trial = 0; trial < swaps; ++trial) {
        const std::size_t center = random.Below(static_cast<uint64_t>(k));
        search.Try(center, random.Below(points.size()));
    }
    std::vector<TPointF> centers = search.Centers();
    run.Labels = search.Labels();
    run.Iterations = BoundedLloyd(prepared, centers, run.Labels, maxIterations);
    Renumber(run.Labels);
    return run;
}

std::vector<TPointF> MaxminStart(std::span<const TPointF> points, int k, std::size_t first)
{
    std::vector<TPointF> centers{points[first]};
    std::vector<double> nearest(points.size());
    for (std::size_t j = 0; j < points.size(); ++j)
        nearest[j] = Distance2(points[j], centers[0]);
    while (static_cast<int>(centers.size()) < k) {
        // nearest holds each point's squared distance to its closest center so far. max_element
        // takes the first of the largest, so ties go to the lowest index. With fewer distinct
        // points than k the largest is 0, and a point lying on a center is taken again.
        const std::size_t far =
            static_cast<std::size_t>(std::max_element(nearest.begin(), nearest.end()) - nearest.begin());
        centers.push_back(points[far]);
        for (std::size_t j = 0; j < points.size(); ++j)
            nearest[j] = std::min(nearest[j], Distance2(points[j], points[far]));
    }
    return centers;
}

std::vector<TPointF> MakeBlobs(int k, int n, uint64_t seed, double side, double sigma)
{
    TRandom random(seed);
    std::vector<TPointF> centers(static_cast<std::size_t>(k));
    // Example: k = 5 gives 3 columns and 2 rows, so center 4 sits in column 1, row 1. Each center
    // is jittered by up to 15% of a cell, inside a border of 4 sigma.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(k))));
    const int rows = (k + columns - 1) / columns;
    const double margin = 4 * sigma;
    for (int c = 0; c < k; ++c) {
        // a jittered grid keeps the blobs apart
        const double cellW = (side - 2 * margin) / columns, cellH = (side - 2 * margin) / rows;
        centers[static_cast<std::size_t>(c)] = {margin + cellW * (c % columns + 0.5 + (random.Unit() - 0.5) * 0.3),
                                                margin + cellH * (c / columns + 0.5 + (random.Unit() - 0.5) * 0.3)};
    }
    std::vector<TPointF> points(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        // Points go to the blobs in turn, so each blob gets n / k points and the first n % k blobs
        // get one more.
        const TPointF& center = centers[static_cast<std::size_t>(j % k)];
        points[static_cast<std::size_t>(j)] = {center.x + sigma * random.Normal(), center.y + sigma * random.Normal()};
    }
    return points;
}

std::vector<TPointF> StartOfRun(const TKMeansPoints& points, int k, TInit init, uint64_t seed,
                                std::vector<uint8_t>& labels)
{
    TRandom random(seed);
    return MakeStart(points, k, init, random, labels);
}

std::vector<TPointF> StartOfRun(std::span<const TPointF> points, int k, TInit init, uint64_t seed,
                                std::vector<uint8_t>& labels)
{
    return StartOfRun(TKMeansPoints(points), k, init, seed, labels);
}

void LloydIteration(std::span<const TPointF> points, std::vector<TPointF>& centers, std::vector<uint8_t>& labels)
{
    PlainLloyd(points, centers, labels, 1);
}
