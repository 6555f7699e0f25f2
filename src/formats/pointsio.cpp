#include "pointsio.h"

#include "atomicfile.h"
#include "binfile.h"
#include "viewerstate.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

bool StartsWithNumber(const std::string& line)
{
    std::size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        ++i;
    if (i < line.size() && line[i] == '.')
        ++i;
    return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
}

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out.push_back(static_cast<uint8_t>(v >> (8 * b)));
}

// The next line with content: no CR at its end, not blank, not a '#' comment. number counts
// every line read; first is where the content starts.
bool NextContentLine(std::istream& in, std::string& line, int& number, std::size_t& first)
{
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] != '#')
            return true;
    }
    return false;
}

// "line N: why" in error; false, for returning.
bool LineFault(std::string& error, int number, const std::string& why)
{
    error = "line " + std::to_string(number) + ": " + why;
    return false;
}

// Would the viewer take this pixel coordinate once the file stores it as a 32-bit float? Beyond
// 2^64 in size the float is far beyond what the viewer takes (and the conversion beyond the float
// range is left out).
bool HoldsAsPixel(double value)
{
    int16_t pixel = 0;
    return std::abs(value) < 0x1p64 && CoordinateToPixel(static_cast<float>(value), pixel);
}

} // namespace

bool ParsePoints(std::istream& in, std::vector<TPointF>& points, std::string& error, TCoordinates coordinates)
{
    std::string line;
    int number = 0;
    std::size_t first = 0;
    bool seenContent = false;
    while (NextContentLine(in, line, number, first)) {
        if (!seenContent) {
            seenContent = true;
            if (!StartsWithNumber(line))
                continue;  // a header
        }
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
            written[axis].assign(text, static_cast<std::size_t>(end - text));
            text = end;
        }
        while (*text == ' ')
            ++text;
        if (*text != '\0')
            return LineFault(error, number, "unexpected text after x and y");
        if (!std::isfinite(xy[0]) || !std::isfinite(xy[1]))
            return LineFault(error, number, "coordinates must be finite numbers");
        for (int axis = 0; coordinates == TCoordinates::Pixels && axis < 2; ++axis)
            if (!HoldsAsPixel(xy[axis]))
                return LineFault(error, number, std::string(axis == 0 ? "x = " : "y = ") + written[axis] +
                                                    " is too large for a clustering file (its coordinates must "
                                                    "be below 2^63 in size)");
        points.push_back({xy[0], xy[1]});
    }
    return true;
}

bool ParseLabels(std::istream& in, std::size_t count, std::vector<uint8_t>& labels, std::string& error)
{
    std::vector<long long> values;
    values.reserve(count);
    std::string line;
    int number = 0;
    const auto fail = [&](const std::string& why) { return LineFault(error, number, why); };
    std::size_t first = 0;
    while (NextContentLine(in, line, number, first)) {
        const char* text = line.c_str() + first;
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(text, &end, 10);
        if (end == text || errno != 0)
            return fail("expected one whole-number label");
        while (*end == ' ' || *end == '\t')
            ++end;
        if (*end != '\0')
            return fail("expected one whole-number label");
        if (values.size() == count)
            return fail("more labels than the " + std::to_string(count) + " points");
        values.push_back(value);
    }
    ++number;
    if (values.size() < count)
        return fail("the file ends after " + std::to_string(values.size()) + " labels; the " +
                    std::to_string(count) + " points need one each");
    const bool bytes =
        std::all_of(values.begin(), values.end(), [](long long v) { return v >= 0 && v < MaxClusterNumbers; });
    std::vector<long long> seen;
    labels.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
        if (bytes) {
            labels[j] = static_cast<uint8_t>(values[j]);
            continue;
        }
        const auto at = std::find(seen.begin(), seen.end(), values[j]);
        if (at == seen.end() && seen.size() == MaxClusterNumbers) {
            error = "more than " + std::to_string(MaxClusterNumbers) + " distinct labels";
            return false;
        }
        if (at == seen.end())
            seen.push_back(values[j]);
        labels[j] = static_cast<uint8_t>(std::find(seen.begin(), seen.end(), values[j]) - seen.begin());
    }
    return true;
}

std::vector<TPointF> FitToField(const std::vector<TPointF>& points, double margin)
{
    if (points.empty())
        return {};
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (const TPointF& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Halves keep the spans finite for any finite coordinates (1e308 and -1e308 included).
    const double halfX = maxX / 2 - minX / 2, halfY = maxY / 2 - minY / 2;
    const double halfSpan = std::max(halfX, halfY);
    const double room = 600 - 2 * margin;
    const double perHalf = halfSpan > 0 ? room / halfSpan : 0;  // pixels per half unit
    const double offsetX = margin + (room - halfX * perHalf) / 2;
    const double offsetY = margin + (room - halfY * perHalf) / 2;
    std::vector<TPointF> fitted;
    fitted.reserve(points.size());
    for (const TPointF& p : points)
        fitted.push_back({offsetX + (p.x / 2 - minX / 2) * perHalf, offsetY + (maxY / 2 - p.y / 2) * perHalf});
    return fitted;
}

std::string WriteBinFile(const std::string& path, const std::vector<TPointF>& points,
                         const std::vector<std::vector<uint8_t>>& rows)
{
    std::vector<uint8_t> head;
    Put(head, static_cast<uint32_t>(points.size()), 2);
    for (const TPointF& p : points) {
        Put(head, std::bit_cast<uint32_t>(static_cast<float>(p.x)), 4);
        Put(head, std::bit_cast<uint32_t>(static_cast<float>(p.y)), 4);
    }
    Put(head, static_cast<uint32_t>(rows.size()), 4);
    TAtomicFile out(path);
    bool written = out.Write(head.data(), head.size());
    for (std::size_t m = 0; written && m < rows.size(); ++m)
        written = out.Write(rows[m].data(), rows[m].size());
    if (written)
        out.Commit();
    return out.Error();
}
