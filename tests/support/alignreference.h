#pragma once

// One row aligned to a reference, as a value: what TAligner does for many rows, for the tests.

#include "alignment.h"

#include <cstdint>
#include <span>
#include <vector>

inline std::vector<uint8_t> AlignToReference(std::span<const uint8_t> row, std::span<const uint8_t> reference)
{
    std::vector<uint8_t> out(row.size());
    TAligner(reference).Align(row, out);
    return out;
}
