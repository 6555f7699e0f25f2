/*
 * Turns text files into points and cluster numbers, and writes the clustering file. ParsePoints
 * takes its lines from NextDataLine and checks each pair of numbers. ParseLabels and
 * ParsePartition both read labels through ReadLabelLines and then map them with
 * ClusterNumbersOfLabels; the partition first drops its header and lowers every label by one.
 * BinFileHead builds the bytes that come before the rows, which BinFileBytes uses in memory and
 * WriteBinFile streams through TAtomicFile. FieldPoints rounds coordinates to 32-bit floats, so
 * later steps see the values the file stores.
 */
#include "pointsio.h"

#include "atomicfile.h"
#include "binfile.h"
#include "binlayout.h"
#include "firstappearance.h"
#include "textlines.h"
#include "viewerstate.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <sstream>

namespace {

// "line N: why" in error; false, for returning.
bool LineFault(std::string& error, int number, const std::string& why)
{
    error = "line " + std::to_string(number) + ": " + why;
    return false;
}

}  // namespace

// Beyond 2^64 in size the float is far beyond what the viewer takes (and the conversion beyond the
// float range is left out).
bool HoldsAsPixel(double value)
{
    int16_t pixel = 0;
    // The && test comes first, so a value of 2^64 or more in size is refused before any float
    // cast. CoordinateToPixel then judges the 32-bit float rather than the double. pixel only
    // receives its result.
    return std::abs(value) < 0x1p64 && CoordinateToPixel(static_cast<float>(value), pixel);
}

bool ParsePoints(std::istream& in, std::vector<TPointF>& points, std::string& error, TCoordinates coordinates,
                 std::size_t maxPoints)
{
    std::string line;
    int number = 0;
    bool seenContent = false;
    while (NextDataLine(in, line, number, seenContent)) {
        // Every separator becomes a space, so "1,2", "1;2", "1\t2" and "1 2" read alike. "1,,2"
        // also gives two numbers, because runs of spaces are skipped below.
        for (char& c : line)
            if (c == ',' || c == ';' || c == '\t')
                c = ' ';
        double xy[2];
        std::string written[2];
        const char* text = line.c_str();
        for (int axis = 0; axis < 2; ++axis) {
            while (*text == ' ')
                ++text;
            char* end = nullptr;
            xy[axis] = std::strtod(text, &end);
            if (end == text)
                return LineFault(error, number, "expected two numbers, x and y");
            // The exact text is kept so that the error for an oversized pixel quotes what the file
            // says, for example "x = 1e30", rather than a reprinted double.
            written[axis].assign(text, static_cast<std::size_t>(end - text));
            text = end;
        }
        while (*text == ' ')
            ++text;
        // A third field is refused here, so "1 2 3" fails at the 3.
        if (*text != '\0')
            return LineFault(error, number, "unexpected text after x and y");
        // strtod accepts "nan" and "inf", so they get this far and are refused here.
        if (!std::isfinite(xy[0]) || !std::isfinite(xy[1]))
            return LineFault(error, number, "coordinates must be finite numbers");
        // The coordinates test is part of the loop condition, so in Data mode the body never runs.
        for (int axis = 0; coordinates == TCoordinates::Pixels && axis < 2; ++axis)
            if (!HoldsAsPixel(xy[axis]))
                return LineFault(error, number,
                                 std::string(axis == 0 ? "x = " : "y = ") + written[axis] +
                                     " is too large for a clustering file (its coordinates must "
                                     "be below 2^63 in size)");
        // This is checked before push_back, so the line reported is the one holding point
        // maxPoints + 1. With maxPoints 0, the first point already fails.
        if (points.size() == maxPoints)
            return LineFault(error, number,
                             "point " + std::to_string(maxPoints + 1) + ": a clustering file holds at most " +
                                 std::to_string(maxPoints) + " points");
        points.push_back({xy[0], xy[1]});
    }
    return true;
}

namespace {

// One whole-number label per line with content until the file ends, count of them at most; the
// line of each kept in lines. number counts the lines read before and after.
bool ReadLabelLines(std::istream& in, std::size_t count, int& number, std::vector<int64_t>& values,
                    std::vector<int>& lines, std::string& error)
{
    values.reserve(count);
    std::string line;
    const auto fail = [&](const std::string& why) { return LineFault(error, number, why); };
    std::size_t first = 0;
    while (NextContentLine(in, line, number, first)) {
        const char* text = line.c_str() + first;
        char* end = nullptr;
        // errno is cleared so that ERANGE can only come from this strtoll. An out-of-range label
        // such as 99999999999999999999 is refused rather than clamped.
        errno = 0;
        const long long value = std::strtoll(text, &end, 10);
        if (end == text || errno != 0)
            return fail("expected one whole-number label");
        // Trailing blanks are allowed; NextContentLine has already removed a final CR.
        while (*end == ' ' || *end == '\t')
            ++end;
        if (*end != '\0')
            return fail("expected one whole-number label");
        // Checked before push_back, so the error names the first line beyond count.
        if (values.size() == count)
            return fail("more labels than the " + std::to_string(count) + " points");
        values.push_back(value);
        lines.push_back(number);
    }
    // After the last content line, number names the line that would follow, and the too-few error
    // points at it.
    ++number;
    if (values.size() < count)
        return fail("the file ends after " + std::to_string(values.size()) + " labels; the " + std::to_string(count) +
                    " points need one each");
    return true;
}

std::string TooManyDistinct()
{
    return "more than " + std::to_string(MaxClusterNumbers) + " distinct labels";
}

// Whether a line is the dashes that end a partition file's header.
bool IsDashes(const std::string& line)
{
    // last > first requires at least two characters, so a lone "-" is not a dashes line but "--"
    // is. "- -" fails because its inner space comes before last.
    const std::size_t first = line.find_first_not_of(" \t"), last = line.find_last_not_of(" \t\r");
    return first != std::string::npos && last > first && line.find_first_not_of('-', first) > last;
}

}  // namespace

bool ParseLabels(std::istream& in, std::size_t count, std::vector<uint8_t>& labels, std::string& error,
                 std::vector<int64_t>* names)
{
    std::vector<int64_t> values;
    std::vector<int> lines;
    int number = 0;
    if (!ReadLabelLines(in, count, number, values, lines, error))
        return false;
    // A result below count is the index of the 257th distinct label; this error carries no line
    // number.
    if (ClusterNumbersOfLabels(values, labels) < count) {
        error = TooManyDistinct();
        return false;
    }
    if (names) {
        names->clear();
        // When every value equals its number, nothing was renumbered and names stays empty. For
        // example, labels 5,300,5 become 0,1,0 and names becomes {5,300}, while 0,3,3 are kept as
        // they are.
        const bool renumbered = !std::equal(values.begin(), values.end(), labels.begin(), labels.end(),
                                            [](int64_t value, uint8_t number) { return value == number; });
        if (renumbered)
            for (std::size_t j = 0; j < count; ++j) {
                // names grows to the largest number seen plus one.
                if (names->size() <= labels[j])
                    names->resize(labels[j] + std::size_t{1});
                (*names)[labels[j]] = values[j];
            }
    }
    return true;
}

bool ParsePartition(std::istream& in, std::size_t count, std::vector<uint8_t>& labels, std::string& error)
{
    // The whole input is read first so that the header can be searched for before any label is
    // parsed.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The header, when there is one, ends with the first line of dashes.
    int number = 0;
    std::size_t body = 0;
    // When no line of dashes is found, body and number stay 0 and the whole text is read as
    // labels.
    for (std::size_t start = 0, line = 1; start < text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (IsDashes(text.substr(start, end - start))) {
            // The min covers a dashes line that is the file's last and has no newline.
            body = std::min(end + 1, text.size());
            // number starts at the dashes line, so the line numbers that ReadLabelLines counts
            // match the whole file.
            number = static_cast<int>(line);
            break;
        }
        start = end + 1;
    }
    std::istringstream rest(text.substr(body));
    std::vector<int64_t> values;
    std::vector<int> lines;
    if (!ReadLabelLines(rest, count, number, values, lines, error))
        return false;
    for (std::size_t j = 0; j < values.size(); ++j) {
        if (values[j] < 1)
            return LineFault(error, lines[j],
                             "label " + std::to_string(values[j]) + ": a partition file counts its clusters from 1");
        // Labels 1..256 thus become 0..255, which the first path of ClusterNumbersOfLabels keeps
        // as they are.
        --values[j];
    }
    const std::size_t bad = ClusterNumbersOfLabels(values, labels);
    if (bad < count)
        return LineFault(error, lines[bad], TooManyDistinct());
    return true;
}

std::size_t ClusterNumbersOfLabels(std::span<const int64_t> labels, std::vector<uint8_t>& numbers)
{
    numbers.resize(labels.size());
    // In this path the labels are copied unchanged; {0,3,3} stays {0,3,3}. Otherwise, numbers
    // follow first appearance, so {5,300,5} becomes {0,1,0}.
    if (std::all_of(labels.begin(), labels.end(), [](int64_t v) { return v >= 0 && v < MaxClusterNumbers; })) {
        std::copy(labels.begin(), labels.end(), numbers.begin());
        return labels.size();
    }
    TFirstAppearanceOf<int64_t> appearance;
    for (std::size_t j = 0; j < labels.size(); ++j) {
        const int label = appearance.LabelOf(labels[j]);
        // A negative result means no number is left. numbers then holds valid entries only before
        // j.
        if (label < 0)
            return j;
        numbers[j] = static_cast<uint8_t>(label);
    }
    return labels.size();
}

namespace {

// The clustering file up to its rows: N, the points as 32-bit floats, M.
std::vector<uint8_t> BinFileHead(const std::vector<TPointF>& points, std::size_t rowCount)
{
    using namespace BinLayout;
    std::vector<uint8_t> head;
    // RowsOffset gives the size of the bytes before the rows, so head never reallocates.
    head.reserve(RowsOffset(points.size()));
    PutLittleEndian(head, static_cast<uint32_t>(points.size()), PointCountBytes);
    for (const TPointF& p : points) {
        // The float's bits are stored, little-endian, exactly as the viewer will read them.
        PutLittleEndian(head, std::bit_cast<uint32_t>(static_cast<float>(p.x)), CoordinateBytes);
        PutLittleEndian(head, std::bit_cast<uint32_t>(static_cast<float>(p.y)), CoordinateBytes);
    }
    PutLittleEndian(head, static_cast<uint32_t>(rowCount), ClusteringCountBytes);
    return head;
}

}  // namespace

std::vector<uint8_t> BinFileBytes(const std::vector<TPointF>& points, const std::vector<std::vector<uint8_t>>& rows)
{
    std::vector<uint8_t> bytes = BinFileHead(points, rows.size());
    for (const std::vector<uint8_t>& row : rows)
        bytes.insert(bytes.end(), row.begin(), row.end());
    return bytes;
}

std::string WriteBinFile(const std::string& path, const std::vector<TPointF>& points,
                         const std::vector<std::vector<uint8_t>>& rows)
{
    const std::vector<uint8_t> head = BinFileHead(points, rows.size());
    TAtomicFile out(path);
    // The head and then each row are written in turn, without building the whole file in memory.
    // The loop stops at the first failed Write, and Commit runs only when everything was written.
    bool written = out.Write(head.data(), head.size());
    for (std::size_t m = 0; written && m < rows.size(); ++m)
        written = out.Write(rows[m].data(), rows[m].size());
    if (written && out.Commit())
        return {};
    return out.Error();
}

std::vector<TPointF> FieldPoints(std::vector<TPointF> points, bool fit)
{
    if (fit)
        points = FitToField(points);
    for (TPointF& p : points)
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};
    return points;
}
