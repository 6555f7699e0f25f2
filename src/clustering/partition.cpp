#include "partition.h"

#include <array>

void CanonicalRow(std::span<const uint8_t> row, std::vector<uint8_t>& out)
{
    std::array<int, MaxClusterNumbers> map;
    map.fill(-1);
    int next = 0;
    out.resize(row.size());
    for (std::size_t j = 0; j < row.size(); ++j) {
        int& label = map[row[j]];
        if (label < 0)
            label = next++;
        out[j] = static_cast<uint8_t>(label);
    }
}

void Renumber(std::vector<uint8_t>& labels)
{
    CanonicalRow(labels, labels);
}
