#pragma once

// k-means runs and synthetic data for making clustering files. Plain C++: no Qt.

#include "field.h"
#include "lloyd.h"
#include "points.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

enum class TInit {
    Random,          // k distinct points chosen at random as the first centers
    KMeansPlusPlus,  // greedy k-means++ seeding: the best of 2 + ln k candidates per center
    Partition,       // every point given a random cluster, the centers their means
    Maxmin,          // a random point, then each next center the point farthest from those chosen
};

struct TKMeansRun {
    std::vector<uint8_t> Labels;  // renumbered from 0 in order of first appearance
    int Iterations = 0;
};

// A small random generator whose output is fixed by its seed on every platform.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : State_(seed) {}
    uint64_t Next();
    // Uniform in [0, bound).
    uint64_t Below(uint64_t bound);
    // Uniform in [0, 1).
    double Unit();
    // Standard normal (Box-Muller).
    double Normal();

private:
    uint64_t State_;
};

// The seed of run r of a series started from seed: independent of how runs are spread over threads.
uint64_t RunSeed(uint64_t seed, uint64_t run);

// How the iterations find each point's nearest center; both give the same assignments in every
// iteration, and so the same run to the bit.
enum class TLloyd {
    Bounded,  // Hamerly's bounds skip the points whose center cannot have changed, the rest are
              // scanned several at a time
    Plain,    // every point against every center: the definition, kept as the reference
};

// Lloyd's iterations from the given start until no assignment changes or maxIterations is reached.
// Each point goes to its nearest center (squared distance, the lowest number among equally near
// ones). A cluster that ends an iteration empty takes the point farthest from its own center.
// Needs 1 <= k <= 256 and k <= points.size(). Many runs on the same points share one TKMeansPoints.
TKMeansRun RunKMeans(const TKMeansPoints& points, int k, TInit init, uint64_t seed, int maxIterations = LloydIterations,
                     TLloyd lloyd = TLloyd::Bounded);
TKMeansRun RunKMeans(std::span<const TPointF> points, int k, TInit init, uint64_t seed,
                     int maxIterations = LloydIterations, TLloyd lloyd = TLloyd::Bounded);

// Two runs, each exactly what RunKMeans makes from its seed (the k-means++ starts by
// PlusPlusStartPair).
std::array<TKMeansRun, 2> RunKMeansPair(const TKMeansPoints& points, int k, TInit init, uint64_t firstSeed,
                                        uint64_t secondSeed, int maxIterations = LloydIterations);

// Random swap from the start init gives: two Lloyd iterations, then `swaps` trials, each moving a
// random center to a random point (center drawn first) and making two Lloyd iterations, kept
// when it lowers the SSE; then Lloyd's iterations to the end from the centers kept, as RunKMeans
// makes them (Iterations counts these last ones). With no swaps the partition is RunKMeans's.
TKMeansRun RunRandomSwap(const TKMeansPoints& points, int k, TInit init, uint64_t seed, int swaps,
                         int maxIterations = LloydIterations);

// The maxmin start from point first: each next center the point farthest from the centers
// chosen (squared distance to the nearest of them; the lowest point number among equally far).
std::vector<TPointF> MaxminStart(std::span<const TPointF> points, int k, std::size_t first);

// k Gaussian blobs of n points in all (as even as can be), centers spread over a square of side
// `side`, each blob with standard deviation sigma; point j belongs to blob j mod k.
std::vector<TPointF> MakeBlobs(int k, int n, uint64_t seed, double side = FieldWidth, double sigma = 12);

// What a trace of one run is made of. StartOfRun is the start RunKMeans makes from seed: the
// start centers, and labels the assignment before the first iteration (the random partition for
// TInit::Partition, all 0 otherwise). LloydIteration is one of TLloyd::Plain's iterations:
// each point to its nearest center, the centers to their clusters' means, an empty cluster
// filled. From there the centers are always the means of labels, so an iteration that leaves
// labels as they were leaves the whole run as it was: RunKMeans's labels (before their
// renumbering) are those after the iterations up to the first that changes nothing, or after
// maxIterations.
std::vector<TPointF> StartOfRun(const TKMeansPoints& points, int k, TInit init, uint64_t seed,
                                std::vector<uint8_t>& labels);
std::vector<TPointF> StartOfRun(std::span<const TPointF> points, int k, TInit init, uint64_t seed,
                                std::vector<uint8_t>& labels);
void LloydIteration(std::span<const TPointF> points, std::vector<TPointF>& centers, std::vector<uint8_t>& labels);
