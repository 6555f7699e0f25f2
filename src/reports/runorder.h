#pragma once

// Which runs a picture draws and in what order: a list of runs and ranges as -i gives it
// ("3,7,12-15", counted from 1), and the order file, sse (best first) or ci (worst first).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TRunOrder { File, Sse, Ci };

// "file", "sse" or "ci"; empty for any other name.
std::optional<TRunOrder> RunOrderNamed(std::string_view name);

struct TRunList {
    std::vector<int32_t> Indices;  // 0-based, in the order written
    std::string Error;             // why the text is not a list of runs of 1 to count; empty when it is
};

// Items separated by commas, each N or A-B (A <= B, inclusive), every number from 1 to count;
// a run named twice is drawn twice.
TRunList ParseRunList(std::string_view text, int32_t count);

// Sorts indices (stable, so equal figures keep their order) by order: File, by index; Sse, by
// sses[index] lowest first; Ci, by cis[index] highest first.
void OrderRuns(std::vector<int32_t>& indices, TRunOrder order, std::span<const double> sses, std::span<const int> cis);
