/*
 * Turns each stage report into a share of the bar: the stage's position plus the fraction done in
 * it, over the three stages.
 */
#include "measureprogress.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<std::string_view, 3> Stages{"grouping", "measuring", "pairs"};

}  // namespace

int TMeasureProgress::Report(std::string_view stage, int64_t done, int64_t total)
{
    const auto found = std::find(Stages.begin(), Stages.end(), stage);
    if (found == Stages.end())
        return Value_;
    const double part =
        total > 0 ? static_cast<double>(std::clamp<int64_t>(done, 0, total)) / static_cast<double>(total) : 0;
    // Example: measuring, 50 of 100 done, gives (1 + 0.5) / 3 * 1000 = 500.
    const double stages = static_cast<double>(found - Stages.begin()) + part;
    Value_ = std::max(Value_, static_cast<int>(stages / static_cast<double>(Stages.size()) * Steps));
    return Value_;
}
