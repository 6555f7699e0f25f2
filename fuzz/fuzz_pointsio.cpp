// Feeds arbitrary text through the points reader and the labels reader, and the points read
// through the fit to the field, checking what each promises of its result.

#include "pointsio.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

int Lines(const std::string& text)
{
    int lines = 1;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

// "line N: ..." with N from 1 to one past the last line.
void CheckError(const std::string& error, int lines)
{
    if (error.rfind("line ", 0) != 0)
        return Fail("error without a line number");
    const int line = std::atoi(error.c_str() + 5);
    if (line < 1 || line > lines + 1)
        Fail("error names a line that is not there");
}

void CheckPoints(const std::string& text)
{
    std::istringstream in(text);
    std::vector<TPointF> points;
    std::string error;
    if (!ParsePoints(in, points, error))
        return CheckError(error, Lines(text));
    for (const TPointF& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            Fail("a point read is not finite");
    if (points.empty() || points.size() > 4000)
        return;
    for (const TPointF& p : FitToField(points))
        if (!(p.x >= -0.01 && p.x <= 600.01 && p.y >= -0.01 && p.y <= 600.01))
            Fail("a fitted point is outside the field");
}

void CheckLabels(const std::string& text, std::size_t count)
{
    std::istringstream in(text);
    std::vector<uint8_t> labels;
    std::string error;
    if (!ParseLabels(in, count, labels, error)) {
        if (error.rfind("more than 256", 0) != 0)
            CheckError(error, Lines(text));
        return;
    }
    if (labels.size() != count)
        Fail("labels read are not one per point");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how many labels the points would need.
    const std::size_t count = data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckPoints(text);
    CheckLabels(text, count);
    return 0;
}
