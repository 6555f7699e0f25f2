#pragma once

// Numbers renumbered from 0 in order of first appearance: the one building block every canonical
// form of a row is made of, whether the numbers are a row's cluster numbers or the labels of a
// text file (any 64-bit integers).

#include "viewerstate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

template <typename TNumber> class TFirstAppearanceOf {
    // A cluster number indexes a table of labels; a wider number is looked up among the numbers
    // seen so far, of which there are at most MaxClusterNumbers.
    static constexpr bool ByTable = sizeof(TNumber) == 1;

public:
    TFirstAppearanceOf()
    {
        if constexpr (ByTable)
            Label_.fill(-1);
    }

    // The label of a number: the next one not yet given where the number first appears. -1 when
    // the number is new and every one of the MaxClusterNumbers labels is given, which only wider
    // numbers can reach.
    int LabelOf(TNumber number)
    {
        int label = Find(number);
        if (label < 0 && Count_ < MaxClusterNumbers) {
            label = Count_++;
            Number_[static_cast<std::size_t>(label)] = number;
            if constexpr (ByTable)
                Label_[number] = static_cast<int16_t>(label);
        }
        return label;
    }

    // The same labels for a whole row of cluster numbers at once, without a branch per point:
    // each number's first point is found by a backward pass, then the numbers are sorted by it.
    static TFirstAppearanceOf OfRow(std::span<const uint8_t> row) requires ByTable
    {
        std::array<uint32_t, MaxClusterNumbers> firstPoint;
        firstPoint.fill(UINT32_MAX);
        for (std::size_t j = row.size(); j-- > 0;)
            firstPoint[row[j]] = static_cast<uint32_t>(j);
        TFirstAppearanceOf appearance;
        for (int number = 0; number < MaxClusterNumbers; ++number)
            if (firstPoint[static_cast<std::size_t>(number)] != UINT32_MAX)
                appearance.Number_[static_cast<std::size_t>(appearance.Count_++)] = static_cast<uint8_t>(number);
        std::sort(appearance.Number_.begin(), appearance.Number_.begin() + appearance.Count_,
                  [&](uint8_t a, uint8_t b) { return firstPoint[a] < firstPoint[b]; });
        for (int label = 0; label < appearance.Count_; ++label)
            appearance.Label_[appearance.Number_[static_cast<std::size_t>(label)]] = static_cast<int16_t>(label);
        return appearance;
    }

    // Labels given so far, and the number of each (label -> number).
    int Count() const { return Count_; }
    const std::array<TNumber, MaxClusterNumbers>& Numbers() const { return Number_; }

private:
    int Find(TNumber number) const
    {
        if constexpr (ByTable) {
            return Label_[number];
        } else {
            const auto end = Number_.begin() + Count_;
            const auto at = std::find(Number_.begin(), end, number);
            return at == end ? -1 : static_cast<int>(at - Number_.begin());
        }
    }

    std::array<int16_t, ByTable ? MaxClusterNumbers : 0> Label_;
    std::array<TNumber, MaxClusterNumbers> Number_{};
    int Count_ = 0;
};

using TFirstAppearance = TFirstAppearanceOf<uint8_t>;
