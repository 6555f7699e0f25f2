/*
 * Normalises and compares rows of cluster numbers by relabelling each number in order of its first
 * appearance, so rows that differ only in their numbering match.
 */
#include "partition.h"

#include "firstappearance.h"

void CanonicalRow(std::span<const uint8_t> row, std::vector<uint8_t>& out)
{
    TFirstAppearance appearance;
    out.resize(row.size());
    for (std::size_t j = 0; j < row.size(); ++j)
        out[j] = static_cast<uint8_t>(appearance.LabelOf(row[j]));
}

void Renumber(std::vector<uint8_t>& labels)
{
    // Passing labels as both row and out works because the resize keeps the same size, and each
    // entry is read before it is overwritten.
    CanonicalRow(labels, labels);
}

bool SamePartition(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    // Exactly when their labels by first appearance agree point for point.
    TFirstAppearance first, second;
    for (std::size_t j = 0; j < a.size(); ++j)
        if (first.LabelOf(a[j]) != second.LabelOf(b[j]))
            return false;
    return true;
}
