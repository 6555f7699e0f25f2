/*
 * Makes a batch of k-means runs and then prepares them for the viewer. RunBatch runs them in
 * parallel, each writing only its own row, with a seed taken from the run's number, so the rows do
 * not depend on how chunks fall to workers. Worker 0 reports progress, and a false answer stops
 * the remaining chunks. OrderBatch then takes each row's SSE in parallel, renumbers the rows to
 * match the best one, and stable-sorts them by SSE.
 */
#include "batch.h"

#include "alignment.h"
#include "measures.h"
#include "parallel.h"
#include "summary.h"

#include <algorithm>
#include <atomic>
#include <numeric>

std::vector<std::vector<uint8_t>> RunBatch(const std::vector<TPointF>& points, const TBatchOptions& options,
                                           const TBatchProgress& progress)
{
    // The points are prepared once and shared by every run.
    const TKMeansPoints prepared(points);
    std::vector<std::vector<uint8_t>> rows(static_cast<std::size_t>(options.Runs));
    std::atomic<int> done{0};
    std::atomic<bool> stopped{false};
    // A false answer before any work abandons the batch at once.
    if (progress && !progress(0, options.Runs))
        return {};
    // k-means++ runs go in pairs (RunKMeansPair); every run is the same whichever it is paired
    // with
    const bool paired = !options.Swap && options.Init == TInit::KMeansPlusPlus;
    const auto seedOf = [&](int64_t r) { return RunSeed(options.Seed, static_cast<uint64_t>(r)); };
    ParallelFor(options.Runs, {.Chunk = paired ? 2 : 1, .Workers = options.Workers ? options.Workers : Cores()},
                [&](int worker, int64_t begin, int64_t end) {
                    // Once stopped is set, chunks not yet started do nothing.
                    if (stopped.load(std::memory_order_relaxed))
                        return;
                    for (int64_t r = begin; r < end; ++r) {
                        const uint64_t seed = seedOf(r);
                        if (paired && r + 1 < end) {
                            auto pair = RunKMeansPair(prepared, options.K, options.Init, seed, seedOf(r + 1));
                            rows[static_cast<std::size_t>(r)] = std::move(pair[0].Labels);
                            rows[static_cast<std::size_t>(++r)] = std::move(pair[1].Labels);
                            continue;
                        }
                        rows[static_cast<std::size_t>(r)] =
                            (options.Swap ? RunRandomSwap(prepared, options.K, options.Init, seed, options.Swaps)
                                          : RunKMeans(prepared, options.K, options.Init, seed))
                                .Labels;
                    }
                    // Only worker 0 reports, so the count it sees may lag behind the runs actually
                    // finished.
                    const int now = done += static_cast<int>(end - begin);
                    if (worker == 0 && progress && !progress(now, options.Runs))
                        stopped = true;
                });
    if (stopped)
        return {};
    // The final call reports the full count, which worker 0 may never have seen.
    if (progress)
        progress(options.Runs, options.Runs);
    return rows;
}

void OrderBatch(std::span<const TGraphPoint> drawn, std::vector<std::vector<uint8_t>>& rows, bool align, bool sortBySse,
                const std::function<void(int64_t done, int64_t total)>& measured)
{
    const TPackedPoints packed(drawn);
    std::vector<double> sses(rows.size());
    const auto total = static_cast<int64_t>(rows.size());
    std::atomic<int64_t> done{0};
    // Each chunk writes only its own slots of sses.
    ParallelFor(total, {.Chunk = 16}, [&](int worker, int64_t begin, int64_t end) {
        for (auto r = static_cast<std::size_t>(begin); r < static_cast<std::size_t>(end); ++r)
            sses[r] = ClusteringSse(packed, rows[r]);
        const int64_t now = done += end - begin;
        if (worker == 0 && measured)
            measured(now, total);
    });
    if (measured)
        measured(total, total);
    // Aligning before sorting keeps BestRun's index pointing at the same row.
    if (align && !rows.empty())
        AlignToBestRun(rows, *BestRun(sses));
    if (sortBySse) {
        std::vector<std::size_t> order(rows.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // stable_sort keeps rows with equal SSE in their run order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sses[a] < sses[b]; });
        std::vector<std::vector<uint8_t>> sorted;
        sorted.reserve(rows.size());
        for (const std::size_t r : order)
            sorted.push_back(std::move(rows[r]));
        rows.swap(sorted);
    }
}
