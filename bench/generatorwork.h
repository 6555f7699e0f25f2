#pragma once

// The generator's work that the benchmarks measure: k-means from random starts on 3000 points in
// 20 blobs, k = 20, as tremalux-kmeans clusters them.

#include "kmeans.h"

#include <cstdint>
#include <vector>

inline constexpr uint64_t GeneratorRuns = 1000;
inline constexpr int GeneratorK = 20;

// The points as the file stores them (32-bit floats).
inline std::vector<TPointF> GeneratorPoints()
{
    std::vector<TPointF> points = MakeBlobs(GeneratorK, 3000, 1, 600, 12);
    for (TPointF& p : points)
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};
    return points;
}

inline TKMeansRun GeneratorRun(const TKMeansPoints& points, uint64_t run, TLloyd lloyd)
{
    return RunKMeans(points, GeneratorK, TInit::Random, RunSeed(1, run), 300, lloyd);
}
