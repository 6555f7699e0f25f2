/*
 * Reads points and clustering label runs from .npy arrays, text tables and partition files, and
 * appends each run of labels to the caller's TRunSink. ReadPointsFile and ReadLabelsFile pick the
 * reader by the .npy magic string or the path's suffix. Labels take one path: the table's shape or
 * the array's header decides, through RunsAlongRows, which axis holds the runs. HasRoom then
 * checks the sink's Limit, and CollectRuns turns each run into cluster numbers. CollectRuns cuts
 * the sink back to the size it had on entry when any label fails, so a refused file leaves Runs as
 * it found it.
 */
#include "imports.h"

#include "pointsio.h"
#include "replaystream.h"
#include "textlines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

TLabelsResult Bad(const std::string& message)
{
    return {TLabelsOutcome::Bad, message, {}};
}

// NumPy's index of an element, "[3]" or "[3, 17]" (built by appending: GCC 12 warns wrongly of
// an overlap in "[" + text).
std::string Index(uint64_t i)
{
    std::string text(1, '[');
    return text.append(std::to_string(i)).append("]");
}

std::string Index(uint64_t row, uint64_t column)
{
    std::string text(1, '[');
    return text.append(std::to_string(row)).append(", ").append(std::to_string(column)).append("]");
}

// Only the path's side is lowered before each compare, so suffix must be given in lower case:
// "DATA.NPY" matches ".npy", but a suffix of ".NPY" would match nothing.
bool HasSuffix(const std::string& path, const std::string& suffix)
{
    if (path.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Whether the file holds a .npy array, by its magic string at the start or the path's suffix.
bool IsNpy(const TSniffedStream& file, const std::string& path)
{
    // The magic string counts only when a full NpyMagicLength bytes were sniffed; a shorter file
    // falls back to its suffix.
    return (file.Start().size() == NpyMagicLength && HasNpyMagic(file.Start())) || HasSuffix(path, ".npy");
}

// Whether the runs lie along the rows of a table of rows x columns labels (table describes it:
// "3 rows of 5 labels", "shape (3, 5)"), given points points and what the user said.
TLabelsResult RunsAlongRows(uint64_t rows, uint64_t columns, std::size_t points, TRunsIn runsIn,
                            const std::string& table, bool& alongRows)
{
    const std::string forPoints = " for " + std::to_string(points) + " points";
    if (runsIn == TRunsIn::Either && rows == points && columns == points)
        return {TLabelsOutcome::Ambiguous, table + forPoints + ": say --runs-in rows or --runs-in columns", {}};
    // Either picks rows when the columns match points, else it tries columns, which the next test
    // accepts only if rows == points. Example: with 10 points, a 4 x 10 table gives four runs
    // along its rows, and a 10 x 4 table gives four runs in its columns.
    alongRows = runsIn == TRunsIn::Rows || (runsIn == TRunsIn::Either && columns == points);
    // An empty result has Outcome Read: the axis is settled and alongRows is set.
    if ((alongRows ? columns : rows) == points)
        return {};
    if (runsIn == TRunsIn::Either)
        return Bad(table + ": neither axis has one label for each of the " + std::to_string(points) + " points");
    return Bad(table + forPoints + ": with --runs-in " + (alongRows ? "rows" : "columns") + " each " +
               (alongRows ? "row" : "column") + " must have one label for each point");
}

// Whether runs more runs fit; else the first run too many, named by where(run, point).
template <typename Where>
[[nodiscard]] bool HasRoom(uint64_t runs, Where where, const TRunSink& sink, TLabelsResult& result)
{
    // Limit minus what is already held, floored at 0, so a sink already past Limit has no room
    // instead of wrapping. The error names run room of this file, the first that does not fit.
    // Example: with Limit 100, 98 runs held and 5 to add, room is 2, and the third run, where(2,
    // 0), is reported as run 101.
    const std::size_t room = sink.Limit - std::min(sink.Limit, sink.Runs.size());
    if (runs > room)
        result = Bad(where(room, 0) + ": run " + std::to_string(sink.Limit + 1) + ": a clustering file holds at most " +
                     std::to_string(sink.Limit) + " runs");
    return runs <= room;
}

// Reads runs runs of points labels each through labelAt(run, point, value, why), which is false
// with why set when the label cannot be read, and names the places with where(run, point).
template <typename LabelAt, typename Where>
TLabelsResult CollectRuns(uint64_t runs, std::size_t points, LabelAt labelAt, Where where, TRunSink sink)
{
    if (TLabelsResult full; !HasRoom(runs, where, sink, full))
        return full;
    // fail cuts the sink back to this count, so a file refused part way adds none of its runs.
    const std::size_t before = sink.Runs.size();
    const auto fail = [&](uint64_t r, std::size_t j, const std::string& why) {
        sink.Runs.resize(before);
        return Bad(where(r, j) + ": " + why);
    };
    // values is reused for every run; each of its points entries is overwritten before
    // ClusterNumbersOfLabels reads it.
    std::vector<int64_t> values(points);
    std::vector<uint8_t> row;
    for (uint64_t r = 0; r < runs; ++r) {
        for (std::size_t j = 0; j < points; ++j) {
            std::string why;
            if (!labelAt(r, j, values[j], why))
                return fail(r, j, why);
            if (values[j] < 0)
                return fail(r, j,
                            "label " + std::to_string(values[j]) +
                                " is negative (a noise mark?): every point needs a cluster");
        }
        // A return below points is the point whose label was the 257th distinct one in the run;
        // points itself means the whole run fit.
        const std::size_t beyond = ClusterNumbersOfLabels(values, row);
        if (beyond < points)
            return fail(r, beyond, "a 257th distinct label in one run: a run has at most 256 clusters");
        sink.Runs.push_back(row);
    }
    return {};
}

// A text table of labels as read: row-major, with the line of every row.
struct TTextTable {
    std::vector<int64_t> Values;
    // Lines[r] is the file line of table row r, used only to name places in messages; Columns is
    // set by the first row.
    std::vector<int> Lines;
    std::size_t Columns = 0;
};

// These must each have a label on both sides; spaces are handled apart in SplitLine, where any run
// of them separates once.
bool IsHardSeparator(char c)
{
    return c == ',' || c == ';' || c == '\t';
}

// The labels of one line, appended to values; false with error set at the first bad one.
bool SplitLine(const std::string& line, int number, std::vector<int64_t>& values, std::size_t& count,
               std::string& error)
{
    // The column named is the number of labels already read plus one, the label being looked for.
    const auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ", column " + std::to_string(count + 1) + ": " + why;
        return false;
    };
    count = 0;
    // wantLabel is true at the start and after a hard separator, when another hard separator means
    // an empty field. afterSeparator marks that the last thing seen was a hard separator, so a
    // line ending there lacks a label. Example: "1,,2", ",1" and "1,2," fail; "1 ,2" and "1  2"
    // each give two labels.
    bool wantLabel = true, afterSeparator = false;
    for (std::size_t i = 0;;) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size())
            return !afterSeparator || fail("missing label");
        if (IsHardSeparator(line[i])) {
            if (wantLabel)
                return fail("missing label");
            wantLabel = afterSeparator = true;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && !IsHardSeparator(line[end]))
            ++end;
        const std::string token = line.substr(i, end - i);
        char* stop = nullptr;
        // errno is cleared so that only an ERANGE from this strtoll is seen. strtoll takes a
        // leading sign and stops at the first other character, so the token must be used up: "3.0"
        // is refused.
        errno = 0;
        const long long value = std::strtoll(token.c_str(), &stop, 10);
        if (*stop != '\0' || stop == token.c_str())
            return fail("'" + token + "' is not a whole-number label");
        if (errno != 0)
            return fail(token + " is beyond the signed 64-bit range");
        values.push_back(value);
        ++count;
        wantLabel = afterSeparator = false;
        i = end;
    }
}

// The maxValues test comes after a whole line is added, so at most one line more than maxValues is
// held before reading stops.
bool ReadTextTable(std::istream& in, std::size_t maxValues, TTextTable& table, std::string& error)
{
    std::string line;
    int number = 0;
    bool seenContent = false;
    while (NextDataLine(in, line, number, seenContent)) {
        std::size_t count = 0;
        if (!SplitLine(line, number, table.Values, count, error))
            return false;
        // The first row sets the width every later row must match, and the message names that
        // first row's line.
        if (table.Lines.empty())
            table.Columns = count;
        else if (count != table.Columns) {
            error = "line " + std::to_string(number) + ": " + std::to_string(count) + " labels where line " +
                    std::to_string(table.Lines[0]) + " has " + std::to_string(table.Columns);
            return false;
        }
        table.Lines.push_back(number);
        if (table.Values.size() > maxValues) {
            error = "line " + std::to_string(number) + ": more labels than a clustering file holds";
            return false;
        }
    }
    if (table.Lines.empty()) {
        error = "no labels";
        return false;
    }
    return true;
}

// A first line 0, 1, ..., C - 1 above more lines is the column names a data frame writes when
// either the table needs it gone (its runs in columns, one line for each point without it) or,
// kept, it would be a run of C >= 3 points each in a cluster of its own (the runs in rows: the
// table not square, nor said to have its runs in columns). It is removed from the table; returns
// what was done, for the user, or "" when nothing was.
std::string DropColumnNames(TTextTable& table, std::size_t points, TRunsIn runsIn)
{
    // Example: 5 points and 6 lines of 3 labels, the first 0 1 2: needed holds, the line goes, and
    // 5 lines remain with 3 runs in columns. With 4 points and 3 lines of 4 labels, the first 0 1
    // 2 3: singletons holds, and 2 runs in rows remain.
    const std::size_t columns = table.Columns;
    const std::size_t lines = table.Lines.size();
    const bool needed = columns >= 2 && columns != points && lines == points + 1;
    const bool singletons =
        columns >= 3 && columns == points && lines >= 2 && lines != points && runsIn != TRunsIn::Columns;
    if (!needed && !singletons)
        return {};
    // Either case needs the first row to be exactly 0 to C - 1 in order; any other first row is
    // kept as labels.
    for (std::size_t c = 0; c < columns; ++c)
        if (table.Values[c] != static_cast<int64_t>(c))
            return {};
    table.Values.erase(table.Values.begin(), table.Values.begin() + static_cast<std::ptrdiff_t>(columns));
    const int line = table.Lines.front();
    table.Lines.erase(table.Lines.begin());
    return "line " + std::to_string(line) + " (0 to " + std::to_string(columns - 1) +
           ", the column numbers a data frame writes above its values) taken as a header, not as labels";
}

// Declared ahead because ReadLabelMatrix, outside this namespace, calls it before its definition.
TLabelsResult ReadTable(const TTextTable& table, std::size_t points, TRunsIn runsIn, TRunSink sink);

}  // namespace

bool ReadNpyPoints(std::istream& in, std::vector<TPointF>& points, TCoordinates coordinates, std::size_t maxPoints,
                   std::string& error)
{
    TNpyArray array;
    if (!ReadNpyHeader(in, array.Header, error))
        return false;
    const TNpyHeader& header = array.Header;
    // Only a two-axis array of exactly two columns is taken; (N,) or (N, 3) is refused before any
    // data is read.
    if (header.Shape.size() != 2 || header.Shape[1] != 2) {
        error = "shape " + header.ShapeText() + ": points need shape (N, 2)";
        return false;
    }
    // Checked from the header, before ReadData, so an array of too many points is refused without
    // reading its elements.
    if (header.Shape[0] > maxPoints) {
        error = "[" + std::to_string(maxPoints) + ", :]: point " + std::to_string(maxPoints + 1) +
                ": a clustering file holds at most " + std::to_string(maxPoints) + " points";
        return false;
    }
    if (!array.ReadData(in, error))
        return false;
    points.resize(header.Shape[0]);
    for (std::size_t j = 0; j < points.size(); ++j) {
        double xy[2];
        for (uint64_t c = 0; c < 2; ++c) {
            // Position honours fortran_order, so (j, 0) and (j, 1) are the x and y of point j in
            // either layout; integer arrays come through NumberAt as doubles.
            xy[c] = array.NumberAt(array.Position(j, c));
            if (!std::isfinite(xy[c])) {
                error = Index(j, c) + ": a coordinate that is not a finite number";
                return false;
            }
            // %g keeps the coordinate short in the message.
            if (coordinates == TCoordinates::Pixels && !HoldsAsPixel(xy[c])) {
                char text[32];
                std::snprintf(text, sizeof text, "%g", xy[c]);
                error = Index(j, c) + ": " + text +
                        " is too large for a clustering file (its coordinates must be below 2^63 in size)";
                return false;
            }
        }
        points[j] = {xy[0], xy[1]};
    }
    return true;
}

bool ReadPointsFile(std::istream& in, const std::string& path, std::vector<TPointF>& points, TCoordinates coordinates,
                    std::size_t maxPoints, std::string& error)
{
    TSniffedStream file(in, NpyMagicLength);
    if (IsNpy(file, path))
        return ReadNpyPoints(file.Stream(), points, coordinates, maxPoints, error);
    return ParsePoints(file.Stream(), points, error, coordinates, maxPoints);
}

TLabelsResult ReadLabelMatrix(std::istream& in, std::size_t points, TRunsIn runsIn, TRunSink sink)
{
    TTextTable table;
    std::string error;
    // A run more than the file holds is named by CollectRuns; a table far larger stops here.
    if (!ReadTextTable(in, points * (sink.Limit + 1), table, error))
        return Bad(error);
    // The header line is dropped before ReadTable picks the runs' axis, since it changes the row
    // count; the Note is kept even when reading then fails.
    std::string note = DropColumnNames(table, points, runsIn);
    TLabelsResult result = ReadTable(table, points, runsIn, sink);
    result.Note = std::move(note);
    return result;
}

namespace {

TLabelsResult ReadTable(const TTextTable& table, std::size_t points, TRunsIn runsIn, TRunSink sink)
{
    const std::size_t rows = table.Lines.size();
    bool alongRows = true;
    const std::string shape =
        std::to_string(rows) + (rows == 1 ? " row of " : " rows of ") + std::to_string(table.Columns) + " labels";
    if (TLabelsResult chosen = RunsAlongRows(rows, table.Columns, points, runsIn, shape, alongRows);
        chosen.Outcome != TLabelsOutcome::Read)
        return chosen;
    // Maps a run and a point to the table's row and column: runs along rows are rows, else
    // columns.
    const auto cell = [&](uint64_t run, std::size_t point) {
        return alongRows ? std::pair<std::size_t, std::size_t>{run, point}
                         : std::pair<std::size_t, std::size_t>{point, run};
    };
    // Every cell is already a number, so labelAt never fails here; CollectRuns still checks signs
    // and distinct counts, and where names the file line and the column from 1.
    return CollectRuns(
        alongRows ? rows : table.Columns, points,
        [&](uint64_t run, std::size_t point, int64_t& value, std::string&) {
            const auto [row, column] = cell(run, point);
            value = table.Values[row * table.Columns + column];
            return true;
        },
        [&](uint64_t run, std::size_t point) {
            const auto [row, column] = cell(run, point);
            return "line " + std::to_string(table.Lines[row]) + ", column " + std::to_string(column + 1);
        },
        sink);
}

}  // namespace

TLabelsResult ReadNpyLabels(std::istream& in, std::size_t points, TRunsIn runsIn, TRunSink sink)
{
    TNpyArray array;
    std::string error;
    if (!ReadNpyHeader(in, array.Header, error))
        return Bad(error);
    const TNpyHeader& header = array.Header;
    // Float arrays are refused outright, even when every value is whole.
    if (header.Kind == TNpyKind::Float)
        return Bad("type '" + header.Descr + "': labels must be integers");
    const std::size_t axes = header.Shape.size();
    if (axes != 1 && axes != 2)
        return Bad("shape " + header.ShapeText() + ": labels are an array of 1 or 2 axes");
    bool alongRows = true;
    // A one-axis array is a single run, must have one label for each point, and ignores runsIn.
    if (axes == 1 && header.Shape[0] != points)
        return Bad("shape " + header.ShapeText() + ": " + std::to_string(header.Shape[0]) +
                   " labels, not one for each of the " + std::to_string(points) + " points");
    if (axes == 2) {
        if (TLabelsResult chosen = RunsAlongRows(header.Shape[0], header.Shape[1], points, runsIn,
                                                 "shape " + header.ShapeText(), alongRows);
            chosen.Outcome != TLabelsOutcome::Read)
            return chosen;
    }
    // runs is the length of the axis that is not the points': shape (4, 10) with 10 points along
    // rows gives 4. Shape (0, 10) passes RunsAlongRows but has no runs and is refused here.
    const uint64_t runs = axes == 1 ? 1 : header.Shape[alongRows ? 0 : 1];
    if (runs == 0)
        return Bad("shape " + header.ShapeText() + ": no runs");
    const auto position = [&](uint64_t run, std::size_t point) {
        return axes == 1 ? point : alongRows ? array.Position(run, point) : array.Position(point, run);
    };
    const auto where = [&](uint64_t run, std::size_t point) {
        return axes == 1 ? Index(point) : alongRows ? Index(run, point) : Index(point, run);
    };
    // Room is checked before the elements are read: a file of too many runs costs nothing.
    if (TLabelsResult full; !HasRoom(runs, where, sink, full))
        return full;
    if (!array.ReadData(in, error))
        return Bad(error);
    return CollectRuns(
        runs, points,
        [&](uint64_t run, std::size_t point, int64_t& value, std::string& why) {
            // IntegerAt fails only for an unsigned element above the int64_t maximum and leaves
            // its bits in value, so casting back to uint64_t shows the stored number.
            if (array.IntegerAt(position(run, point), value))
                return true;
            why = "label " + std::to_string(static_cast<uint64_t>(value)) + " is beyond the signed 64-bit range";
            return false;
        },
        where, sink);
}

TLabelsResult ReadPartitionLabels(std::istream& in, std::size_t points, TRunSink sink)
{
    if (TLabelsResult full; !HasRoom(
            1, [](uint64_t, std::size_t) { return std::string("line 1"); }, sink, full))
        return full;
    std::vector<uint8_t> row;
    std::string error;
    if (!ParsePartition(in, points, row, error))
        return Bad(error);
    sink.Runs.push_back(std::move(row));
    return {};
}

TLabelsResult ReadLabelsFile(std::istream& in, const std::string& path, std::size_t points, TRunsIn runsIn,
                             TRunSink sink)
{
    TSniffedStream file(in, NpyMagicLength);
    // The .npy test comes first, so a file with the magic string is read as an array whatever its
    // suffix; ".pa" is matched without regard to case.
    if (IsNpy(file, path))
        return ReadNpyLabels(file.Stream(), points, runsIn, sink);
    if (HasSuffix(path, ".pa"))
        return ReadPartitionLabels(file.Stream(), points, sink);
    return ReadLabelMatrix(file.Stream(), points, runsIn, sink);
}
