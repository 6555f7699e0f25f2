#pragma once

// A run: one clustering of the file. It is kept as its place among the file's rows, counted from
// 0, which is how rows are looked up; its number, counted from 1, is how the viewer's caption,
// the tools' options and every report name it. The type keeps the two counts from being mixed:
// neither converts to the other without saying which it is.

#include <compare>
#include <cstdint>

class TRun {
public:
    constexpr TRun() = default;  // the first run
    static constexpr TRun AtIndex(int32_t index) { return TRun(index); }
    static constexpr TRun Numbered(int32_t number) { return TRun(number - 1); }

    constexpr int32_t Index() const { return Index_; }
    constexpr int32_t Number() const { return Index_ + 1; }

    friend constexpr auto operator<=>(TRun, TRun) = default;

private:
    explicit constexpr TRun(int32_t index) : Index_(index) {}

    int32_t Index_ = 0;
};
