/*
 * Accumulates, per point, the Jaccard similarities between its reference cluster and the clusters
 * that hold it in the added runs, as exact integer units kept in separate parts so that parts can
 * be filled at once. Each add first turns the table's filled cells into weights indexed by
 * reference label and row number, then adds a weight to every point. Given the off-main points, it
 * instead adds each cluster's main weight into Base once and visits only the other points. Means
 * combines every part's sums and bases per point.
 */
#include "pointstability.h"

#include <algorithm>
#include <cmath>

namespace {

// A point's cell, its reference label times 256 plus the row's number, fits 16 bits.
static_assert(MaxClusterNumbers * MaxClusterNumbers - 1 <= UINT16_MAX, "a point's cell must fit 16 bits");

}  // namespace

TPointStabilitySums::TPointStabilitySums(std::span<const uint8_t> reference, const TDenseLabels& referenceDense,
                                         std::size_t parts)
    : Reference_(reference.size()),
      Parts_(parts)
{
    for (std::size_t j = 0; j < reference.size(); ++j)
        Reference_[j] = static_cast<uint16_t>(referenceDense.Map[reference[j]] * MaxClusterNumbers);
    Number_ = referenceDense.Number;
    for (TPart& part : Parts_)
        part.Sums.assign(reference.size(), 0);
}

void TPointStabilitySums::Weigh(TPart& sums, const TContingency& table, const TDenseLabels& rowDense, int64_t runs,
                                std::vector<double>* bestJaccard) const
{
    if (bestJaccard)
        bestJaccard->assign(static_cast<std::size_t>(table.Rows), 0);
    // Cells no point lies in keep whatever they held: no point reads them.
    sums.Weights.resize(std::max(sums.Weights.size(), static_cast<std::size_t>(table.Rows) * MaxClusterNumbers));
    ForEachFilledCell(table, [&](std::size_t i, std::size_t c, int32_t both) {
        // The union size is the denominator: a_i = 10, b_j = 8, n_ij = 6 gives 6 / 12 = 0.5.
        const double jaccard = static_cast<double>(both) / (table.RowSums[i] + table.ColumnSums[c] - both);
        // Indexed by the row's own cluster number rather than its dense column, to match the index
        // the point loops build from the raw row.
        sums.Weights[i * MaxClusterNumbers + rowDense.Number[c]] =
            SimilarityUnits::Of(jaccard) * static_cast<TUnits>(runs);
        if (bestJaccard)
            (*bestJaccard)[i] = std::max((*bestJaccard)[i], jaccard);
    });
}

void TPointStabilitySums::Add(std::size_t part, const TContingency& table, std::span<const uint8_t> row,
                              const TDenseLabels& rowDense, int64_t runs)
{
    TPart& sums = Parts_[part];
    Weigh(sums, table, rowDense, runs);
    const TUnits* const weights = sums.Weights.data();
    const uint16_t* const reference = Reference_.data();
    TUnits* const out = sums.Sums.data();
    for (std::size_t j = 0; j < row.size(); ++j)
        out[j] += weights[reference[j] | row[j]];
}

void TPointStabilitySums::Add(std::size_t part, const TContingency& table, std::span<const uint8_t> row,
                              const TDenseLabels& rowDense, int64_t runs, const TOffMain& offMain,
                              std::vector<double>* bestJaccard)
{
    if (!offMain.Valid) {
        Add(part, table, row, rowDense, runs);
        if (bestJaccard)
            *bestJaccard = BestJaccard(table);
        return;
    }
    TPart& sums = Parts_[part];
    Weigh(sums, table, rowDense, runs, bestJaccard);
    // Each reference cluster's main cell; one the row does not hold has no points, and weight 0.
    std::array<TUnits, MaxClusterNumbers> main{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(table.Rows); ++i) {
        const uint8_t partner = offMain.Main[Number_[i]];
        const bool held =
            rowDense.Map[partner] < rowDense.Clusters && rowDense.Number[rowDense.Map[partner]] == partner;
        const int32_t both =
            held ? table.Counts[i * static_cast<std::size_t>(table.Columns) + rowDense.Map[partner]] : 0;
        // An empty main cell gets 0 rather than its Weights entry, which may still hold a value
        // from an earlier table.
        main[i] = both == 0 ? 0 : sums.Weights[i * MaxClusterNumbers + partner];
        sums.Base[i] += main[i];
    }
    // A point off the main gets its own cell's weight less its row's main one: made once a cell.
    ForEachFilledCell(table, [&](std::size_t i, std::size_t c, int32_t) {
        // After this, Base plus a cell's weight equals that cell's similarity, and the main cell's
        // weight becomes 0, so its points need no visit.
        sums.Weights[i * MaxClusterNumbers + rowDense.Number[c]] -= main[i];
    });
    const TUnits* const weights = sums.Weights.data();
    const uint16_t* const reference = Reference_.data();
    TUnits* const out = sums.Sums.data();
    for (std::size_t k = 0; k < offMain.Count; ++k) {
        const std::size_t j = offMain.Points[k];
        out[j] += weights[reference[j] | row[j]];
    }
}

std::vector<double> TPointStabilitySums::Means(int64_t runs) const
{
    std::vector<double> means(Reference_.size(), 0);
    // With no runs, zeros are returned rather than dividing by zero.
    if (runs <= 0)
        return means;
    for (std::size_t j = 0; j < means.size(); ++j) {
        TUnits sum = 0;
        for (const TPart& part : Parts_)
            sum += part.Sums[j] + part.Base[Reference_[j] / MaxClusterNumbers];
        means[j] = SimilarityUnits::Value(sum) / static_cast<double>(runs);
    }
    return means;
}
