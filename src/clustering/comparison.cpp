/*
 * Checks that several clustering files hold the same points, fixes one reference for all of them,
 * and summarises each file against it. Compare rejects any point mismatch through
 * FirstPointsDifference. It takes the lowest-SSE run of all files from BestRunOfAll and passes
 * that run's labels, or a given truth, as the reference to Summarise for each file in order. A
 * cancelled summary ends the loop, and the comparison then holds only the files finished before
 * it.
 */
#include "comparison.h"

#include <algorithm>
#include <stdexcept>

namespace {

std::string PointText(const TGraphPoint& point)
{
    return "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
}

bool SamePoint(const TGraphPoint& a, const TGraphPoint& b)
{
    return a.x == b.x && a.y == b.y;
}

// The reference as labels: a truth as given, or the best run's row as a truth of its own, so
// that every file is measured against the same clusters.
TReference ReferenceFor(std::span<const TCompareInput> inputs, const TCompareOptions& options,
                        const std::optional<TBestRunOfAll>& best)
{
    if (options.Truth)
        return *options.Truth;
    // This is reached only without a truth, and Compare calls it then only when it has found a
    // best run, so best is set here. The row's per-point cluster numbers become the labels and the
    // kind is Truth, so Summarise treats the best run like a given truth.
    const std::span<const uint8_t> row = inputs[best->File].State->Row(best->Run);
    TReference reference;
    reference.Kind = TReference::Truth;
    reference.Labels.assign(row.begin(), row.end());
    return reference;
}

}  // namespace

std::optional<TPointsDiffer> FirstPointsDifference(std::span<const TViewerState* const> states)
{
    if (states.empty())
        return std::nullopt;
    const TViewerState& first = *states[0];
    for (std::size_t f = 1; f < states.size(); ++f) {
        const TViewerState& other = *states[f];
        // Only the shared prefix is compared, so a file that differs in both a point and its count
        // reports the point. Example: 2999 points in the first file and the same 2999 plus one
        // more in another give Point 2999 with CountsDiffer set.
        const int32_t common = std::min(first.NPoints, other.NPoints);
        for (int32_t i = 0; i < common; ++i)
            if (!SamePoint(first.Points[static_cast<std::size_t>(i)], other.Points[static_cast<std::size_t>(i)]))
                return TPointsDiffer{f, i, false};
        if (first.NPoints != other.NPoints)
            return TPointsDiffer{f, common, true};
    }
    return std::nullopt;
}

std::string PointsDifferenceText(const TViewerState& first, const TViewerState& other, const TPointsDiffer& where,
                                 const std::string& firstName)
{
    // Point counts from 0 but is shown from 1, so Point 2999 reads as point 3000.
    const std::string number = std::to_string(where.Point + 1);
    if (where.CountsDiffer)
        return std::to_string(other.NPoints) + " points against " + std::to_string(first.NPoints) + " in " + firstName +
               " (point " + number + " is in only one of them)";
    const std::size_t i = static_cast<std::size_t>(where.Point);
    return "point " + number + " is " + PointText(other.Points[i]) + " here and " + PointText(first.Points[i]) +
           " in " + firstName;
}

std::optional<TBestRunOfAll> BestRunOfAll(std::span<const TCompareInput> inputs)
{
    std::optional<TBestRunOfAll> best;
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        const std::vector<double> sses = RunSses(*inputs[f].State);
        const std::optional<TRun> run = BestRun(sses);
        // Strictly lower only: ties go to the earlier file, and BestRun ties to the lowest run.
        if (run && (!best || sses[static_cast<std::size_t>(run->Index())] < best->Sse))
            best = TBestRunOfAll{f, *run, sses[static_cast<std::size_t>(run->Index())]};
    }
    return best;
}

TComparison Compare(std::span<const TCompareInput> inputs, const TCompareOptions& options)
{
    std::vector<const TViewerState*> states;
    for (const TCompareInput& input : inputs)
        states.push_back(input.State);
    // On a mismatch nothing is summarised; the message starts with the mismatching file's name and
    // measures it against inputs[0].
    if (const std::optional<TPointsDiffer> differ = FirstPointsDifference(states))
        throw std::invalid_argument(inputs[differ->File].File + ": " +
                                    PointsDifferenceText(*states[0], *states[differ->File], *differ, inputs[0].File));
    TComparison comparison;
    const std::optional<TBestRunOfAll> best = BestRunOfAll(inputs);
    if (best) {
        comparison.BestSse = best->Sse;
        comparison.ReferenceFile = best->File;
        comparison.ReferenceRun = best->Run;
    }
    // A truth wins as the reference, though BestSse, ReferenceFile and ReferenceRun still come
    // from the best run whenever one exists.
    if (options.Truth)
        comparison.ReferenceKind = TReference::Truth;
    else if (best)
        comparison.ReferenceKind = TReference::BestRun;

    TSummaryOptions summaryOptions;
    summaryOptions.PointStability = false;
    summaryOptions.Cancel = options.Cancel;
    if (comparison.ReferenceKind)
        summaryOptions.Reference = ReferenceFor(inputs, options, best);
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        if (options.Progress)
            summaryOptions.Progress = [&options, f](const char* stage, int64_t done, int64_t total) {
                options.Progress(f, stage, done, total);
            };
        TComparedFile file{inputs[f].Label, inputs[f].File, Summarise(*inputs[f].State, summaryOptions), false};
        if (file.Summary.Cancelled) {
            comparison.Cancelled = true;
            return comparison;
        }
        // This is exact equality with the overall lowest SSE: files sharing that value are all
        // marked, and a file without runs never is.
        file.OverallBest = file.Summary.BestSse && comparison.BestSse && *file.Summary.BestSse == *comparison.BestSse;
        comparison.Files.push_back(std::move(file));
    }
    return comparison;
}

int LargestCi(const TComparison& comparison)
{
    std::size_t levels = 0;
    for (const TComparedFile& file : comparison.Files)
        levels = std::max(levels, file.Summary.CiHistogram.size());
    return levels ? static_cast<int>(levels) - 1 : 0;
}
