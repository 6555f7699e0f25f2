#include "kmeans.h"

#include "partition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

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

std::vector<TPointF> Means(std::span<const TPointF> points, std::span<const uint8_t> labels, int k,
                           std::vector<int>& counts)
{
    std::vector<TPointF> centers(static_cast<std::size_t>(k));
    counts.assign(static_cast<std::size_t>(k), 0);
    for (std::size_t j = 0; j < points.size(); ++j) {
        centers[labels[j]].x += points[j].x;
        centers[labels[j]].y += points[j].y;
        ++counts[labels[j]];
    }
    for (int c = 0; c < k; ++c)
        if (counts[static_cast<std::size_t>(c)] > 0) {
            centers[static_cast<std::size_t>(c)].x /= counts[static_cast<std::size_t>(c)];
            centers[static_cast<std::size_t>(c)].y /= counts[static_cast<std::size_t>(c)];
        }
    return centers;
}

// Every point in a random cluster, the centers their means; an empty cluster starts at a random point.
std::vector<TPointF> PartitionStart(std::span<const TPointF> points, int k, TRandom& random, std::vector<uint8_t>& labels)
{
    for (auto& label : labels)
        label = static_cast<uint8_t>(random.Below(static_cast<uint64_t>(k)));
    std::vector<int> counts;
    std::vector<TPointF> centers = Means(points, labels, k, counts);
    for (int c = 0; c < k; ++c)
        if (counts[static_cast<std::size_t>(c)] == 0)
            centers[static_cast<std::size_t>(c)] = points[random.Below(points.size())];
    return centers;
}

// k distinct points: a partial Fisher-Yates shuffle.
std::vector<TPointF> RandomStart(std::span<const TPointF> points, int k, TRandom& random)
{
    const std::size_t n = points.size();
    std::vector<std::size_t> order(n);
    for (std::size_t j = 0; j < n; ++j)
        order[j] = j;
    std::vector<TPointF> centers;
    for (int c = 0; c < k; ++c) {
        const std::size_t pick = static_cast<std::size_t>(c) + random.Below(n - static_cast<std::size_t>(c));
        std::swap(order[static_cast<std::size_t>(c)], order[pick]);
        centers.push_back(points[order[static_cast<std::size_t>(c)]]);
    }
    return centers;
}

// A point drawn in proportion to its squared distance to the nearest center so far.
std::size_t DrawByDistance(std::span<const double> nearest, double total, TRandom& random)
{
    std::size_t pick = random.Below(nearest.size());
    if (total > 0) {
        double target = random.Unit() * total;
        for (std::size_t j = 0; j < nearest.size(); ++j) {
            target -= nearest[j];
            if (target < 0) {
                pick = j;
                break;
            }
        }
    }
    return pick;
}

// Greedy k-means++: each new center is the best of a few candidates drawn in proportion to the
// squared distance to the nearest center so far.
std::vector<TPointF> PlusPlusStart(std::span<const TPointF> points, int k, TRandom& random)
{
    const std::size_t n = points.size();
    const int trials = 2 + static_cast<int>(std::log(static_cast<double>(k)));
    std::vector<TPointF> centers{points[random.Below(n)]};
    std::vector<double> nearest(n), candidate(n), best(n);
    double total = 0;
    for (std::size_t j = 0; j < n; ++j)
        total += nearest[j] = Distance2(points[j], centers[0]);
    while (static_cast<int>(centers.size()) < k) {
        double bestTotal = -1;
        std::size_t bestPick = 0;
        for (int t = 0; t < trials; ++t) {
            const std::size_t pick = DrawByDistance(nearest, total, random);
            double candidateTotal = 0;
            for (std::size_t j = 0; j < n; ++j)
                candidateTotal += candidate[j] = std::min(nearest[j], Distance2(points[j], points[pick]));
            if (bestTotal < 0 || candidateTotal < bestTotal) {
                bestTotal = candidateTotal;
                bestPick = pick;
                best.swap(candidate);
            }
        }
        centers.push_back(points[bestPick]);
        nearest.swap(best);
        total = bestTotal;
    }
    return centers;
}

std::vector<TPointF> StartCenters(std::span<const TPointF> points, int k, TInit init, TRandom& random,
                                  std::vector<uint8_t>& labels)
{
    switch (init) {
    case TInit::Partition:
        return PartitionStart(points, k, random, labels);
    case TInit::Random:
        return RandomStart(points, k, random);
    case TInit::KMeansPlusPlus:
        break;
    }
    return PlusPlusStart(points, k, random);
}

// The nearest center by squared distance, the lowest number among equally near ones; the
// squared distances to it and to the next nearest.
struct TNearest {
    int Center = 0;
    double Distance = 0;
    double Second = std::numeric_limits<double>::infinity();
};

TNearest Nearest(const TPointF& point, const std::vector<TPointF>& centers)
{
    TNearest nearest{0, Distance2(point, centers[0])};
    for (std::size_t c = 1; c < centers.size(); ++c) {
        const double d = Distance2(point, centers[c]);
        if (d < nearest.Distance) {
            nearest.Second = nearest.Distance;
            nearest.Distance = d;
            nearest.Center = static_cast<int>(c);
        } else if (d < nearest.Second) {
            nearest.Second = d;
        }
    }
    return nearest;
}

// A cluster that ends an iteration empty takes the point farthest from its own center (among
// clusters of more than one point). Returns the points moved.
std::vector<std::size_t> FillEmptyClusters(std::span<const TPointF> points, int k, std::vector<uint8_t>& labels,
                                           std::vector<TPointF>& centers, std::vector<int>& counts)
{
    std::vector<std::size_t> moved;
    for (int c = 0; c < k; ++c) {
        if (counts[static_cast<std::size_t>(c)] != 0)
            continue;
        std::size_t far = 0;
        double farDistance = -1;
        for (std::size_t j = 0; j < points.size(); ++j) {
            const double d = Distance2(points[j], centers[labels[j]]);
            if (counts[labels[j]] > 1 && d > farDistance) {
                farDistance = d;
                far = j;
            }
        }
        --counts[labels[far]];
        labels[far] = static_cast<uint8_t>(c);
        counts[static_cast<std::size_t>(c)] = 1;
        centers = Means(points, labels, k, counts);
        moved.push_back(far);
    }
    return moved;
}

// Lloyd's iterations as defined: every point's distance to every center, every iteration.
void PlainLloyd(std::span<const TPointF> points, int k, std::vector<TPointF>& centers, TKMeansRun& run,
                int maxIterations)
{
    std::vector<int> counts;
    for (run.Iterations = 0; run.Iterations < maxIterations; ++run.Iterations) {
        bool changed = run.Iterations == 0;
        for (std::size_t j = 0; j < points.size(); ++j) {
            const int best = Nearest(points[j], centers).Center;
            if (run.Labels[j] != best) {
                run.Labels[j] = static_cast<uint8_t>(best);
                changed = true;
            }
        }
        centers = Means(points, run.Labels, k, counts);
        if (!FillEmptyClusters(points, k, run.Labels, centers, counts).empty())
            changed = true;
        if (!changed)
            break;
    }
}

// The same iterations with Hamerly's bounds: per point an upper bound on the distance to its
// center and a lower bound on the distance to every other; a point whose upper bound is below
// both its lower bound and half the distance from its center to the nearest other center keeps
// its center without a scan. A bound decides only with a margin far above the rounding of the
// distances; anything closer (a near-tie) is settled by the full scan of PlainLloyd, so every
// iteration assigns exactly as PlainLloyd does, and the centers, computed by the same Means, are
// the same to the bit.
void BoundedLloyd(std::span<const TPointF> points, int k, std::vector<TPointF>& centers, TKMeansRun& run,
                  int maxIterations)
{
    const std::size_t n = points.size();
    const std::size_t kk = static_cast<std::size_t>(k);
    double scale = 1;
    for (const TPointF& p : points)
        scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    const double margin = scale * 1e-9;
    std::vector<double> upper(n), lower(n), half(kk), moved(kk);
    std::vector<int> counts;
    const auto scan = [&](std::size_t j) {
        const TNearest nearest = Nearest(points[j], centers);
        upper[j] = std::sqrt(nearest.Distance);
        lower[j] = std::sqrt(nearest.Second);
        const bool changed = run.Labels[j] != nearest.Center;
        run.Labels[j] = static_cast<uint8_t>(nearest.Center);
        return changed;
    };
    for (run.Iterations = 0; run.Iterations < maxIterations; ++run.Iterations) {
        bool changed = run.Iterations == 0;
        for (std::size_t c = 0; c < kk; ++c) {
            double closest = std::numeric_limits<double>::infinity();
            for (std::size_t other = 0; other < kk; ++other)
                if (other != c)
                    closest = std::min(closest, Distance2(centers[c], centers[other]));
            half[c] = std::sqrt(closest) / 2;
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (run.Iterations > 0) {
                const double bound = std::max(half[run.Labels[j]], lower[j]) - margin;
                if (upper[j] < bound)
                    continue;
                upper[j] = std::sqrt(Distance2(points[j], centers[run.Labels[j]]));
                if (upper[j] < bound)
                    continue;
            }
            if (scan(j))
                changed = true;
        }
        const std::vector<TPointF> previous = centers;
        centers = Means(points, run.Labels, k, counts);
        for (const std::size_t j : FillEmptyClusters(points, k, run.Labels, centers, counts)) {
            // Its bounds were about its old center: only half the center spacing still holds.
            upper[j] = std::numeric_limits<double>::infinity();
            lower[j] = -std::numeric_limits<double>::infinity();
            changed = true;
        }
        if (!changed)
            break;
        std::size_t farthest = 0;
        for (std::size_t c = 0; c < kk; ++c) {
            moved[c] = std::sqrt(Distance2(previous[c], centers[c]));
            if (moved[c] > moved[farthest])
                farthest = c;
        }
        double secondFarthest = 0;
        for (std::size_t c = 0; c < kk; ++c)
            if (c != farthest)
                secondFarthest = std::max(secondFarthest, moved[c]);
        for (std::size_t j = 0; j < n; ++j) {
            upper[j] += moved[run.Labels[j]] + margin;
            lower[j] -= (run.Labels[j] == farthest ? secondFarthest : moved[farthest]) + margin;
        }
    }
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
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

double TRandom::Normal()
{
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

TKMeansRun RunKMeans(std::span<const TPointF> points, int k, TInit init, uint64_t seed, int maxIterations,
                     TLloyd lloyd)
{
    const std::size_t n = points.size();
    if (k < 1 || k > MaxClusterNumbers || static_cast<std::size_t>(k) > n)
        throw std::invalid_argument("k must be between 1 and min(256, number of points)");
    TRandom random(seed);
    TKMeansRun run;
    run.Labels.assign(n, 0);
    std::vector<TPointF> centers = StartCenters(points, k, init, random, run.Labels);
    if (lloyd == TLloyd::Plain)
        PlainLloyd(points, k, centers, run, maxIterations);
    else
        BoundedLloyd(points, k, centers, run, maxIterations);
    Renumber(run.Labels);
    return run;
}

std::vector<TPointF> MakeBlobs(int k, int n, uint64_t seed, double side, double sigma)
{
    TRandom random(seed);
    std::vector<TPointF> centers(static_cast<std::size_t>(k));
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
        const TPointF& center = centers[static_cast<std::size_t>(j % k)];
        points[static_cast<std::size_t>(j)] = {center.x + sigma * random.Normal(), center.y + sigma * random.Normal()};
    }
    return points;
}

std::vector<TPointF> StartOfRun(std::span<const TPointF> points, int k, TInit init, uint64_t seed,
                                std::vector<uint8_t>& labels)
{
    if (k < 1 || k > MaxClusterNumbers || static_cast<std::size_t>(k) > points.size())
        throw std::invalid_argument("k must be between 1 and min(256, number of points)");
    TRandom random(seed);
    labels.assign(points.size(), 0);
    return StartCenters(points, k, init, random, labels);
}

void LloydIteration(std::span<const TPointF> points, std::vector<TPointF>& centers, std::vector<uint8_t>& labels)
{
    TKMeansRun run;
    run.Labels.swap(labels);
    PlainLloyd(points, static_cast<int>(centers.size()), centers, run, 1);
    labels.swap(run.Labels);
}
