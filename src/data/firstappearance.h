#pragma once

// Cluster numbers renumbered from 0 in order of first appearance: the one building block every
// canonical form of a row is made of.

#include "viewerstate.h"

#include <array>
#include <cstdint>
#include <span>

class TFirstAppearance {
public:
    TFirstAppearance() { Label_.fill(-1); }

    // The label of a cluster number: the next one not yet given where the number first appears.
    uint8_t LabelOf(uint8_t number)
    {
        if (Label_[number] < 0) {
            Label_[number] = static_cast<int16_t>(Count_);
            Number_[static_cast<std::size_t>(Count_++)] = number;
        }
        return static_cast<uint8_t>(Label_[number]);
    }

    // Labels given so far, and the cluster number of each (label -> number).
    int Count() const { return Count_; }
    const std::array<uint8_t, MaxClusterNumbers>& Numbers() const { return Number_; }

private:
    std::array<int16_t, MaxClusterNumbers> Label_;
    std::array<uint8_t, MaxClusterNumbers> Number_{};
    int Count_ = 0;
};
