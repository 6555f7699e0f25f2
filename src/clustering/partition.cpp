#include "partition.h"

#include "firstappearance.h"

void CanonicalRow(std::span<const uint8_t> row, std::vector<uint8_t>& out)
{
    TFirstAppearance appearance;
    out.resize(row.size());
    for (std::size_t j = 0; j < row.size(); ++j)
        out[j] = appearance.LabelOf(row[j]);
}

void Renumber(std::vector<uint8_t>& labels)
{
    CanonicalRow(labels, labels);
}
