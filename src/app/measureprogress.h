#pragma once

#include <cstdint>
#include <string_view>

// The summary's progress reports as one bar from 0 to Steps that never moves back. Its stages,
// "grouping", "measuring" and "pairs" in that order, take about a third of the time each and
// get a third of the bar each; a stage may go over its items more than once (the grouping does),
// and a report of a stage not known keeps the bar where it is.
class TMeasureProgress {
public:
    static constexpr int Steps = 1000;

    // The bar after the report of done items of total in stage.
    int Report(std::string_view stage, int64_t done, int64_t total);
    int Value() const { return Value_; }

private:
    int Value_ = 0;
};
