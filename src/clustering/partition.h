#pragma once

// Partitions of the points as rows of cluster numbers: the numbering itself never matters.

#include "viewerstate.h"

#include <cstdint>
#include <span>
#include <vector>

// The row relabelled so that cluster numbers appear in ascending order of first use, from 0:
// two rows partition the points identically exactly when their canonical forms are equal.
// out may be the row itself.
void CanonicalRow(std::span<const uint8_t> row, std::vector<uint8_t>& out);

// Renumbers labels in place, as CanonicalRow does.
void Renumber(std::vector<uint8_t>& labels);

// Do the two rows (over the same points) partition them the same way? The numbers may differ.
bool SamePartition(std::span<const uint8_t> a, std::span<const uint8_t> b);
