#pragma once

// Several clustering files of the same points side by side: each file's summary against one
// reference, so that their figures can be compared.

#include "summary.h"
#include "viewerstate.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Where the points of two files part: the first point (from 0) whose pixels differ, or the
// smaller count when one file holds the other's points and more.
struct TPointsDiffer {
    std::size_t File = 0;  // the first file, in the order given, whose points are not the first file's
    int32_t Point = 0;     // from 0
    bool CountsDiffer = false;
};

// Empty when every state holds the first one's points, pixel for pixel, in the same order.
std::optional<TPointsDiffer> FirstPointsDifference(std::span<const TViewerState* const> states);
// "point 17 is (3, 4) here and (3, 5) in the first file", or "3000 points against 2999 in the
// first file": why the file's points are not the first's.
std::string PointsDifferenceText(const TViewerState& first, const TViewerState& other, const TPointsDiffer& where,
                                 const std::string& firstName);

struct TComparedFile {
    std::string Label;
    std::string File;
    TSummary Summary;
    bool OverallBest = false;  // its best SSE is the lowest of all the files'
};

struct TComparison {
    // Truth: the labels given; BestRun: the best run of all the files (ReferenceFile's
    // ReferenceRun); empty when no file holds a run and no truth is given.
    std::optional<TReference::TKind> ReferenceKind;
    std::size_t ReferenceFile = 0;
    TRun ReferenceRun;
    std::optional<double> BestSse;  // the lowest SSE of all the files' runs
    std::vector<TComparedFile> Files;
    bool Cancelled = false;
};

struct TCompareInput {
    const TViewerState* State = nullptr;
    std::string Label;
    std::string File;
};

struct TCompareOptions {
    // A truth to compare every file with (Kind == Truth); otherwise the best run of all the files.
    std::optional<TReference> Truth;
    // Called as the work goes on: the file (from 0), the summary's stage, steps done and in all.
    std::function<void(std::size_t file, const char* stage, int64_t done, int64_t total)> Progress;
    const std::atomic<bool>* Cancel = nullptr;
};

// The best run of all the files: the lowest SSE, ties to the earliest file, then the lowest run;
// empty when none holds a run.
struct TBestRunOfAll {
    std::size_t File = 0;
    TRun Run;
    double Sse = 0;
};
std::optional<TBestRunOfAll> BestRunOfAll(std::span<const TCompareInput> inputs);

// Every file's summary against the one reference. The files must hold the same points (see
// FirstPointsDifference); throws std::invalid_argument when they do not, or the truth does not
// fit them.
TComparison Compare(std::span<const TCompareInput> inputs, const TCompareOptions& options = {});

// The largest CI of any run of any file (the histograms' common length less one); 0 without runs.
int LargestCi(const TComparison& comparison);
