/*
 * Runs k-means on 2-D points, drawing every random choice from TRandom, so a seed fixes the whole
 * result. RunSeed derives a separate seed for each run number. RunKMeans picks starting centres by
 * a random partition, by distinct random points or by a greedy k-means++. It then alternates
 * between assigning points to their nearest centre and recomputing means, refilling empty
 * clusters, until a pass changes nothing or the iteration limit is reached. Afterwards it
 * renumbers the labels and records their SSE. MakeBlobs uses the same generator to produce test
 * data.
 */
#include "kmeans.h"

#include "partition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// A pure bit mixer: the same input always gives the same output. Next feeds it a counter, and
// RunSeed applies it twice.
uint64_t SplitMix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double Distance2(const TPointF& a, const TPointF& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Every label must be below k. A cluster with no points keeps the centre (0,0) and a count of 0,
// and callers check for this.
std::vector<TPointF> Means(std::span<const TPointF> points, std::span<const uint8_t> labels, int k,
                           std::vector<int>& counts)
{
    std::vector<TPointF> centres(static_cast<std::size_t>(k));
    counts.assign(static_cast<std::size_t>(k), 0);
    for (std::size_t j = 0; j < points.size(); ++j) {
        centres[labels[j]].x += points[j].x;
        centres[labels[j]].y += points[j].y;
        ++counts[labels[j]];
    }
    for (int c = 0; c < k; ++c)
        if (counts[static_cast<std::size_t>(c)] > 0) {
            centres[static_cast<std::size_t>(c)].x /= counts[static_cast<std::size_t>(c)];
            centres[static_cast<std::size_t>(c)].y /= counts[static_cast<std::size_t>(c)];
        }
    return centres;
}

// Only the Partition scheme writes labels; the other schemes leave them as they are.
std::vector<TPointF> StartCentres(std::span<const TPointF> points, int k, TInit init, TRandom& random,
                                  std::vector<uint8_t>& labels)
{
    const std::size_t n = points.size();
    std::vector<TPointF> centres;
    if (init == TInit::Partition) {
        for (auto& label : labels)
            label = static_cast<uint8_t>(random.Below(static_cast<uint64_t>(k)));
        std::vector<int> counts;
        centres = Means(points, labels, k, counts);
        // An empty random cluster has no mean, so it takes a random point as its centre instead.
        for (int c = 0; c < k; ++c)
            if (counts[static_cast<std::size_t>(c)] == 0)
                centres[static_cast<std::size_t>(c)] = points[random.Below(n)];
        return centres;
    }
    if (init == TInit::Random) {
        // k distinct indices: a partial Fisher-Yates shuffle
        std::vector<std::size_t> order(n);
        for (std::size_t j = 0; j < n; ++j)
            order[j] = j;
        for (int c = 0; c < k; ++c) {
            // The partial Fisher-Yates shuffle draws k distinct indices. Each pick comes from the
            // positions not yet used, so no point is chosen twice (RunKMeans guarantees k ≤ n).
            const std::size_t pick = static_cast<std::size_t>(c) + random.Below(n - static_cast<std::size_t>(c));
            std::swap(order[static_cast<std::size_t>(c)], order[pick]);
            centres.push_back(points[order[static_cast<std::size_t>(c)]]);
        }
        return centres;
    }
    // k-means++, greedy: each new centre is the best of a few candidates drawn in proportion to
    // the squared distance to the nearest centre so far.
    const int trials = 2 + static_cast<int>(std::log(static_cast<double>(k)));
    centres.push_back(points[random.Below(n)]);
    std::vector<double> nearest(n), candidate(n), best(n);
    double total = 0;
    for (std::size_t j = 0; j < n; ++j)
        total += nearest[j] = Distance2(points[j], centres[0]);
    while (static_cast<int>(centres.size()) < k) {
        double bestTotal = -1;
        std::size_t bestPick = 0;
        for (int t = 0; t < trials; ++t) {
            std::size_t pick = random.Below(n);
            // Walking down the weights until the target goes negative picks point j with chance
            // nearest[j]/total. If total is zero, or rounding leaves target non-negative, the
            // uniform pick stands.
            if (total > 0) {
                double target = random.Unit() * total;
                for (std::size_t j = 0; j < n; ++j) {
                    target -= nearest[j];
                    if (target < 0) {
                        pick = j;
                        break;
                    }
                }
            }
            double candidateTotal = 0;
            for (std::size_t j = 0; j < n; ++j)
                candidateTotal += candidate[j] = std::min(nearest[j], Distance2(points[j], points[pick]));
            // The candidate that most reduces the total squared distance wins. Swapping the
            // buffers keeps its per-point distances without a copy, and they become nearest for
            // the next centre.
            if (bestTotal < 0 || candidateTotal < bestTotal) {
                bestTotal = candidateTotal;
                bestPick = pick;
                best.swap(candidate);
            }
        }
        centres.push_back(points[bestPick]);
        nearest.swap(best);
        total = bestTotal;
    }
    return centres;
}

} // namespace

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
    // The top 53 bits scaled by 2^-53 give a value in [0,1) that is never 1.
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

double TRandom::Normal()
{
    // This is the Box-Muller transform. u is redrawn while zero because log(0) is not finite.
    double u = Unit();
    while (u <= 0)
        u = Unit();
    const double v = Unit();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
}

uint64_t RunSeed(uint64_t seed, uint64_t run)
{
    return SplitMix(SplitMix(seed) ^ (run * 0xD1B54A32D192ED03ull));
}

double Sse(std::span<const TPointF> points, std::span<const uint8_t> labels)
{
    std::vector<int> counts;
    // k is one more than the largest label. Means leaves any number that does not appear empty,
    // and such a cluster adds nothing to the sum.
    const int k = labels.empty() ? 0 : *std::max_element(labels.begin(), labels.end()) + 1;
    const std::vector<TPointF> centres = Means(points, labels, k, counts);
    double sse = 0;
    for (std::size_t j = 0; j < points.size(); ++j)
        sse += Distance2(points[j], centres[labels[j]]);
    return sse;
}

TKMeansRun RunKMeans(std::span<const TPointF> points, int k, TInit init, uint64_t seed, int maxIterations)
{
    const std::size_t n = points.size();
    // Labels are stored as uint8_t and every cluster needs at least one point, which fixes both
    // bounds on k.
    if (k < 1 || k > MaxClusterNumbers || static_cast<std::size_t>(k) > n)
        throw std::invalid_argument("k must be between 1 and min(256, number of points)");
    TRandom random(seed);
    TKMeansRun run;
    run.Labels.assign(n, 0);
    std::vector<TPointF> centres = StartCentres(points, k, init, random, run.Labels);
    std::vector<int> counts;
    for (run.Iterations = 0; run.Iterations < maxIterations; ++run.Iterations) {
        // The first pass never counts as unchanged. A later pass that changes nothing ends the
        // loop before it is counted, so Iterations counts the passes before it.
        bool changed = run.Iterations == 0;
        for (std::size_t j = 0; j < n; ++j) {
            int best = 0;
            double bestDistance = Distance2(points[j], centres[0]);
            for (int c = 1; c < k; ++c) {
                const double d = Distance2(points[j], centres[static_cast<std::size_t>(c)]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
            if (run.Labels[j] != best) {
                run.Labels[j] = static_cast<uint8_t>(best);
                changed = true;
            }
        }
        centres = Means(points, run.Labels, k, counts);
        // An empty cluster takes the point farthest from its own centre.
        for (int c = 0; c < k; ++c) {
            if (counts[static_cast<std::size_t>(c)] != 0)
                continue;
            std::size_t far = 0;
            double farDistance = -1;
            for (std::size_t j = 0; j < n; ++j) {
                const double d = Distance2(points[j], centres[run.Labels[j]]);
                if (counts[run.Labels[j]] > 1 && d > farDistance) {
                    farDistance = d;
                    far = j;
                }
            }
            --counts[run.Labels[far]];
            run.Labels[far] = static_cast<uint8_t>(c);
            counts[static_cast<std::size_t>(c)] = 1;
            centres = Means(points, run.Labels, k, counts);
            changed = true;
        }
        if (!changed)
            break;
    }
    Renumber(run.Labels);
    // The SSE is taken from the final labels after renumbering.
    run.Sse = Sse(points, run.Labels);
    return run;
}

std::vector<TPointF> MakeBlobs(int k, int n, uint64_t seed, double side, double sigma)
{
    TRandom random(seed);
    std::vector<TPointF> centres(static_cast<std::size_t>(k));
    // Centres lie on a jittered grid. For example, k = 5 gives 3 columns and 2 rows, and each
    // centre is moved by up to 15% of a cell inside a margin of 4 sigma.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(k))));
    const int rows = (k + columns - 1) / columns;
    const double margin = 4 * sigma;
    for (int c = 0; c < k; ++c) {
        // a jittered grid keeps the blobs apart
        const double cellW = (side - 2 * margin) / columns, cellH = (side - 2 * margin) / rows;
        centres[static_cast<std::size_t>(c)] = {margin + cellW * (c % columns + 0.5 + (random.Unit() - 0.5) * 0.3),
                                                margin + cellH * (c / columns + 0.5 + (random.Unit() - 0.5) * 0.3)};
    }
    std::vector<TPointF> points(static_cast<std::size_t>(n));
    // Points go to blobs in turn (j % k), so blob sizes differ by at most one. Each coordinate
    // gets Gaussian noise scaled by sigma.
    for (int j = 0; j < n; ++j) {
        const TPointF& centre = centres[static_cast<std::size_t>(j % k)];
        points[static_cast<std::size_t>(j)] = {centre.x + sigma * random.Normal(), centre.y + sigma * random.Normal()};
    }
    return points;
}
