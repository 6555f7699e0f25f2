/*
 * Turns the text naming runs into 0-based indices and puts them in a chosen order. ParseRunList
 * walks the text one comma-separated item at a time. It checks each number or range against 1 to
 * count and appends the indices in the order written. The first bad item clears the list and sets
 * Error. OrderRuns then sorts those indices by file position, SSE or CI.
 */
#include "runorder.h"

#include <algorithm>
#include <charconv>

namespace {

// A cap on the number of indices the whole list may expand to, counted across all items.
constexpr int64_t MaxRunsInList = 100000000;

// A whole number written with digits only, or -1 when the text is not one (or too long for 64 bits).
int64_t WholeNumber(std::string_view text)
{
    int64_t value = 0;
    // from_chars accepts a leading minus, which the value < 0 test then rejects. It also rejects a
    // plus sign, and it reports an error for numbers too large for 64 bits. A trailing non-digit,
    // as in 3x, leaves end short of the text's end.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0)
        return -1;
    return value;
}

}  // namespace

std::optional<TRunOrder> RunOrderNamed(std::string_view name)
{
    if (name == "file")
        return TRunOrder::File;
    if (name == "sse")
        return TRunOrder::Sse;
    if (name == "ci")
        return TRunOrder::Ci;
    return std::nullopt;
}

TRunList ParseRunList(std::string_view text, int32_t count)
{
    TRunList list;
    const auto fail = [&](std::string reason) {
        list.Indices.clear();
        list.Error = std::move(reason);
        return list;
    };
    // The allowed range, used in the out-of-range message; with count 0 every number fails.
    const std::string range = count > 0 ? "1 to " + std::to_string(count) : "none (the file holds no clusterings)";
    std::size_t start = 0;
    while (true) {
        // When no comma remains, the item runs to the end of the text.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = text.substr(start, comma - start);
        const std::size_t dash = item.find('-');
        // For "12-15", first is 12 and last is 15. For "3" there is no dash, so the whole item is
        // read and last equals first. For "-5" the part before the dash is empty, so first is -1.
        const int64_t first = WholeNumber(item.substr(0, dash));
        const int64_t last = dash == std::string_view::npos ? first : WholeNumber(item.substr(dash + 1));
        // Empty text, two commas in a row or a trailing comma all fail here.
        if (item.empty())
            return fail("an empty item in the list of clusterings '" + std::string(text) + "'");
        if (first < 0 || last < 0)
            return fail("bad clustering number '" + std::string(item) + "' (N or A-B, as in 3,7,12-15)");
        if (first < 1 || last > count)
            return fail("clustering " + std::string(item) + " is outside " + range);
        if (first > last)
            return fail("the range " + std::string(item) + " runs backwards");
        // The size check comes before expansion, so an oversized range fails without pushing any
        // index.
        if (static_cast<int64_t>(list.Indices.size()) + (last - first + 1) > MaxRunsInList)
            return fail("the list '" + std::string(text) + "' names more than " + std::to_string(MaxRunsInList) +
                        " clusterings");
        // The list "3,7,12-15" yields 2, 6, 11, 12, 13, 14.
        for (int64_t m = first; m <= last; ++m)
            list.Indices.push_back(static_cast<int32_t>(m - 1));
        if (comma == text.size())
            return list;
        start = comma + 1;
    }
}

void OrderRuns(std::vector<int32_t>& indices, TRunOrder order, std::span<const double> sses, std::span<const int> cis)
{
    // Reads sses or cis at a run's index; every index must lie within both spans for the order
    // chosen.
    const auto at = [](auto figures, int32_t index) { return figures[static_cast<std::size_t>(index)]; };
    switch (order) {
    case TRunOrder::File:
        std::stable_sort(indices.begin(), indices.end());
        return;
    case TRunOrder::Sse:
        std::stable_sort(indices.begin(), indices.end(),
                         [&](int32_t a, int32_t b) { return at(sses, a) < at(sses, b); });
        return;
    case TRunOrder::Ci:
        // Greater-than puts the highest CI first.
        std::stable_sort(indices.begin(), indices.end(), [&](int32_t a, int32_t b) { return at(cis, a) > at(cis, b); });
        return;
    }
}
