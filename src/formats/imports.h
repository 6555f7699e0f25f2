#pragma once

// Points and runs brought in from elsewhere: what tremalux-pack reads. The points are the text
// ParsePoints reads or a .npy array of shape (N, 2); a labels file is a text matrix of integer
// labels, a .npy integer array or a partition file (.pa), and gives one or more runs of N labels
// each. Every error names where it is: "line 4, column 2: ...", "[3, 17]: ..." (NumPy's indexes,
// from 0), "byte 12: ...". The file's name is left to the caller.

#include "npy.h"
#include "points.h"
#include "pointsio.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Which axis of a table of labels holds the runs: the one with N entries, or as the user says
// when both have.
enum class TRunsIn { Either, Rows, Columns };

enum class TLabelsOutcome {
    Read,
    Ambiguous,  // both axes have N entries and TRunsIn::Either was given: the user must say
    Bad,
};

struct [[nodiscard]] TLabelsResult {
    TLabelsOutcome Outcome = TLabelsOutcome::Read;
    std::string Message;  // what is wrong, and where
    std::string Note;     // something read otherwise than it might have been, for the user to know
};

// Where the runs go: every run is a row of N cluster numbers; at most Limit runs in all, so that
// a file that brings the count past it is refused at the first run too many.
struct TRunSink {
    std::vector<std::vector<uint8_t>>& Runs;
    std::size_t Limit;
};

// Points from a text file (as ParsePoints reads them) or from a .npy array (by its magic string
// or the suffix ".npy") of shape (N, 2) of integers or floats; at most maxPoints of them, and as
// pixels each one a clustering file holds. in may be a pipe: it is read once, from its start.
[[nodiscard]] bool ReadPointsFile(std::istream& in, const std::string& path, std::vector<TPointF>& points,
                                  TCoordinates coordinates, std::size_t maxPoints, std::string& error);
[[nodiscard]] bool ReadNpyPoints(std::istream& in, std::vector<TPointF>& points, TCoordinates coordinates,
                                 std::size_t maxPoints, std::string& error);

// A text matrix of integer labels: separated by commas, semicolons, tabs or spaces (a run of
// spaces is one separator, spaces around the others are ignored, and nothing between two of the
// others is a missing label); blank lines, '#' lines and a header (IsHeader) skipped; every line
// with as many labels as the first. A first line 0, 1, ..., C - 1 above more lines of C labels,
// the column names a data frame writes above its values, is taken as a header (the result's Note
// says so) when the table has one line for each point without it, or when, kept, it would be a
// run of three or more points each in a cluster of its own (in a table that is not square, and
// whose runs are not said to be in its columns).
TLabelsResult ReadLabelMatrix(std::istream& in, std::size_t points, TRunsIn runsIn, TRunSink sink);
// A .npy integer array of shape (N,) (one run), (M, N) or (N, M).
TLabelsResult ReadNpyLabels(std::istream& in, std::size_t points, TRunsIn runsIn, TRunSink sink);
// A partition file (see ParsePartition): one run.
TLabelsResult ReadPartitionLabels(std::istream& in, std::size_t points, TRunSink sink);

// Any labels file: .npy by its magic string or its suffix, a partition file by the suffix ".pa",
// else a text matrix.
TLabelsResult ReadLabelsFile(std::istream& in, const std::string& path, std::size_t points, TRunsIn runsIn,
                             TRunSink sink);
