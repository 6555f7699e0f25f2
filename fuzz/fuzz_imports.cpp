// Feeds arbitrary bytes through the readers of points and runs brought in from elsewhere (NumPy
// arrays, text tables of labels, partition files), checking what each promises of its result.

#include "imports.h"
#include "npy.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Aborting makes the fuzzer keep the input as a crash, with the rule that broke printed.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Every message says where: a byte, a line, an index, the header, the shape or the type, or the
// table as a whole ("3 rows of 2 labels").
void CheckWhere(const std::string& message)
{
    for (const char* start : {"byte ", "line ", "[", "header: ", "shape ", "type ", "no labels"})
        if (message.rfind(start, 0) == 0)
            return;
    // digits is the index of the first non-digit. It must be above 0 (at least one leading digit)
    // and not npos (not all digits). For "3 rows of 2 labels", digits is 1 and the text from there
    // begins " rows of ".
    const std::size_t digits = message.find_first_not_of("0123456789");
    if (digits > 0 && digits != std::string::npos &&
        (message.compare(digits, 9, " rows of ") == 0 || message.compare(digits, 8, " row of ") == 0))
        return;
    Fail("a message that does not say where");
}

void CheckHeader(const std::string& bytes)
{
    std::istringstream in(bytes);
    TNpyArray array;
    std::string error;
    // Only the header is read first. A refusal must name its place; an accepted header must then
    // be consistent before any data is read.
    if (!ReadNpyHeader(in, array.Header, error))
        return CheckWhere(error);
    const TNpyHeader& h = array.Header;
    // The element count is the product of the axes, so an empty shape gives 1 and any zero axis
    // gives 0.
    uint64_t count = 1;
    for (const uint64_t axis : h.Shape)
        count *= axis;
    if (count != h.Count || (h.ItemSize != 1 && h.ItemSize != 2 && h.ItemSize != 4 && h.ItemSize != 8))
        Fail("a header read with a count or size it does not have");
    if (h.DataOffset > bytes.size())
        Fail("the data starts beyond the file");
    if (!array.ReadData(in, error))
        return CheckWhere(error);
    // The data read must be exactly Count × ItemSize bytes and must end inside the input. For
    // example, 10 items of 4 bytes at offset 128 need 168 bytes.
    if (array.Data.size() != h.Count * static_cast<uint64_t>(h.ItemSize) ||
        h.DataOffset + array.Data.size() > bytes.size())
        Fail("data read that the file does not hold");
}

void CheckPoints(const std::string& bytes, std::size_t maxPoints)
{
    std::istringstream in(bytes);
    std::vector<TPointF> points;
    std::string error;
    // An odd maxPoints reads in data coordinates and an even one in pixels, so each input byte 0
    // value exercises one mode and both get fuzzed.
    if (!ReadNpyPoints(in, points, maxPoints % 2 ? TCoordinates::Data : TCoordinates::Pixels, maxPoints, error))
        return CheckWhere(error);
    if (points.size() > maxPoints)
        Fail("more points than allowed");
    for (const TPointF& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            Fail("a point read is not finite");
}

template <typename Reader> void CheckLabels(Reader read, std::size_t points, TRunsIn runsIn, std::size_t limit)
{
    // The sink starts with limit / 2 runs already in it, so readers are tested appending to a
    // non-empty sink. With limit 5, two zero runs are present, and a read must end with 3 to 5
    // runs.
    std::vector<std::vector<uint8_t>> runs(limit / 2, std::vector<uint8_t>(points, 0));
    const std::size_t before = runs.size();
    const TLabelsResult result = read({runs, limit});
    if (result.Outcome != TLabelsOutcome::Read) {
        // A refused file must leave the runs exactly as they were, with no partial run left
        // behind.
        if (runs.size() != before)
            Fail("a refused file added runs");
        // Only a reader told it may read either axis is allowed to answer that the axis is
        // ambiguous.
        if (result.Outcome == TLabelsOutcome::Ambiguous && runsIn != TRunsIn::Either)
            Fail("ambiguous although the axis was given");
        return CheckWhere(result.Message);
    }
    if (runs.size() > limit || runs.size() == before)
        Fail("runs read past the limit, or none");
    // This covers the runs that were already present as well as the new ones.
    for (const auto& run : runs)
        if (run.size() != points)
            Fail("a run without one label per point");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes pick the number of points, the axis of the runs and how many fit.
    const std::size_t points = data[0] % 16 + 1;
    const TRunsIn runsIn = static_cast<TRunsIn>(data[1] % 3);
    // One byte encodes both values. For example, 23 gives axis 23 % 3 = 2 and room 23 / 3 % 8 + 1
    // = 8 runs.
    const std::size_t limit = data[1] / 3 % 8 + 1;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    CheckHeader(bytes);
    CheckPoints(bytes, points);
    CheckLabels(
        [&](TRunSink sink) {
            // Each reader gets a fresh stream, so every reader starts at the first byte of the
            // file.
            std::istringstream in(bytes);
            return ReadNpyLabels(in, points, runsIn, sink);
        },
        points, runsIn, limit);
    CheckLabels(
        [&](TRunSink sink) {
            std::istringstream in(bytes);
            return ReadLabelMatrix(in, points, runsIn, sink);
        },
        points, runsIn, limit);
    CheckLabels(
        [&](TRunSink sink) {
            std::istringstream in(bytes);
            // The partition reader takes no axis, but the chosen runsIn still decides whether an
            // Ambiguous answer is allowed.
            return ReadPartitionLabels(in, points, sink);
        },
        points, runsIn, limit);
    return 0;
}
