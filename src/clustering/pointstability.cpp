#include "pointstability.h"

#include <algorithm>
#include <cmath>

namespace {

// A point's cell, its reference label times 256 plus the row's number, fits 16 bits.
static_assert(MaxClusterNumbers * MaxClusterNumbers - 1 <= UINT16_MAX, "a point's cell must fit 16 bits");

} // namespace

TPointStabilitySums::TPointStabilitySums(std::span<const uint8_t> reference, const TDenseLabels& referenceDense,
                                         std::size_t parts)
    : Reference_(reference.size()), Parts_(parts)
{
    for (std::size_t j = 0; j < reference.size(); ++j)
        Reference_[j] = static_cast<uint16_t>(referenceDense.Map[reference[j]] * MaxClusterNumbers);
    for (TPart& part : Parts_)
        part.Sums.assign(reference.size(), 0);
}

void TPointStabilitySums::Add(std::size_t part, const TContingency& table, std::span<const uint8_t> row,
                              const TDenseLabels& rowDense, int64_t runs)
{
    TPart& sums = Parts_[part];
    const std::size_t columns = static_cast<std::size_t>(table.Columns);
    // Cells no point lies in keep whatever they held: no point reads them.
    sums.Weights.resize(std::max(sums.Weights.size(), static_cast<std::size_t>(table.Rows) * MaxClusterNumbers));
    for (std::size_t i = 0; i < static_cast<std::size_t>(table.Rows); ++i)
        for (std::size_t c = 0; c < columns; ++c) {
            const int32_t both = table.Counts[i * columns + c];
            if (both == 0)
                continue;
            const double jaccard = static_cast<double>(both) / (table.RowSums[i] + table.ColumnSums[c] - both);
            sums.Weights[i * MaxClusterNumbers + rowDense.Number[c]] =
                SimilarityUnits::Of(jaccard) * static_cast<TUnits>(runs);
        }
    const TUnits* const weights = sums.Weights.data();
    const uint16_t* const reference = Reference_.data();
    TUnits* const out = sums.Sums.data();
    for (std::size_t j = 0; j < row.size(); ++j)
        out[j] += weights[reference[j] | row[j]];
}

std::vector<double> TPointStabilitySums::Means(int64_t runs) const
{
    std::vector<double> means(Reference_.size(), 0);
    if (runs <= 0)
        return means;
    for (std::size_t j = 0; j < means.size(); ++j) {
        TUnits sum = 0;
        for (const TPart& part : Parts_)
            sum += part.Sums[j];
        means[j] = SimilarityUnits::Value(sum) / static_cast<double>(runs);
    }
    return means;
}
