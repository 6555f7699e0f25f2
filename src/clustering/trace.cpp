/*
 * Replays k-means runs step by step as rows of labels. TraceKMeans takes a run's start from
 * StartOfRun and hands it to TraceLloyd, which applies LloydIteration and keeps each assignment
 * that differs from the previous one. AlignToLastRow then renumbers the rows to match the final
 * one.
 */
#include "trace.h"

#include "alignment.h"
#include "partition.h"

std::vector<std::vector<uint8_t>> TraceLloyd(std::span<const TPointF> points, std::vector<TPointF> centers,
                                             std::vector<uint8_t> labels, bool writeStart, int maxIterations)
{
    std::vector<std::vector<uint8_t>> rows;
    if (writeStart)
        rows.push_back(labels);
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        LloydIteration(points, centers, labels);
        // After the first iteration the centers are the means of the labels: labels that stay
        // the same are the run's end.
        if (!rows.empty() && labels == rows.back()) {
            // At iteration 0 the start centers need not be the means of the start labels, so an
            // unchanged assignment there is skipped without stopping.
            if (iteration > 0)
                break;
            continue;
        }
        rows.push_back(labels);
    }
    return rows;
}

std::vector<std::vector<uint8_t>> TraceKMeans(std::span<const TPointF> points, int k, TInit init, uint64_t seed,
                                              int maxIterations)
{
    std::vector<uint8_t> labels;
    std::vector<TPointF> centers = StartOfRun(points, k, init, seed, labels);
    return TraceLloyd(points, std::move(centers), std::move(labels), init == TInit::Partition, maxIterations);
}

void AlignToLastRow(std::vector<std::vector<uint8_t>>& rows)
{
    if (rows.empty())
        return;
    Renumber(rows.back());
    TAligner aligner(rows.back());
    std::vector<uint8_t> aligned;
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        aligned.resize(rows[r].size());
        aligner.Align(rows[r], aligned);
        rows[r].swap(aligned);
    }
}
