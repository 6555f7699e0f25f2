#pragma once

// A batch of k-means runs made into the rows of a clustering file, as tremalux-kmeans and the web
// page make them: the runs from seeds given by their numbers, then measured on the points as the
// viewer will draw them, renumbered to match the best run and ordered as asked.

#include "kmeans.h"
#include "viewerstate.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

struct TBatchOptions {
    int K = 0;
    int Runs = 0;
    TInit Init = TInit::Random;
    bool Swap = false;  // random swap with Swaps trials instead of Lloyd's iterations alone
    int Swaps = 0;
    uint64_t Seed = 0;
    int Workers = 0;  // 0: every core
};

// Called with the runs done and in all, from the calling thread only, as the runs are made;
// returning false stops the batch.
using TBatchProgress = std::function<bool(int done, int total)>;

// Every run's labels, renumbered from 0 in order of first appearance; the result does not depend
// on the workers. Needs 1 <= K <= min(256, points). Empty when progress stopped it.
std::vector<std::vector<uint8_t>> RunBatch(const std::vector<TPointF>& points, const TBatchOptions& options,
                                           const TBatchProgress& progress = {});

// With the SSE of the drawn points (ClusteringSse, as the summary has it): renumbers the rows to
// match the best run (BestRun) when align is set, and orders them by SSE, best first and ties in
// their order, when sortBySse is set. measured(done, total) is told as the SSEs are taken.
void OrderBatch(std::span<const TGraphPoint> drawn, std::vector<std::vector<uint8_t>>& rows, bool align, bool sortBySse,
                const std::function<void(int64_t done, int64_t total)>& measured = {});
