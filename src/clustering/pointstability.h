#pragma once

// Point stability: how firmly each point stays with its reference cluster. For point i and a
// run m it is the Jaccard similarity |R(i) ∩ C_m(i)| / |R(i) ∪ C_m(i)| of the reference cluster
// R(i) and the run's cluster C_m(i) that hold it, and its stability is the mean of these over the
// runs. All points of one cell of the contingency table of the reference and a run share the
// similarity n_ij / (a_i + b_j - n_ij), so a run costs one pass over the points.
//
// The figures are exact and do not depend on the order in which runs are added nor on how many
// cores add them: each run's similarity is the double nearest n_ij / (a_i + b_j - n_ij); with
// at most 4096 points it lies in [2^-12, 1] and so is a whole number of units of 2^-64, and the
// units are summed as 128-bit integers. The mean is that exact sum rounded once to a double,
// then divided by the number of runs: math.fsum(similarities) / runs, as Python would say it.

#include "exactsum.h"
#include "measures.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TPointStabilitySums {
public:
    // reference: the reference's cluster numbers, one per point; parts: how many adders work side
    // by side, each into sums of its own.
    TPointStabilitySums(std::span<const uint8_t> reference, const TDenseLabels& referenceDense, std::size_t parts);

    // Adds `runs` runs that partition the points as row does; table is the contingency table of
    // the reference (its rows) and row (its columns). Calls with different parts may run at once.
    void Add(std::size_t part, const TContingency& table, std::span<const uint8_t> row, const TDenseLabels& rowDense,
             int64_t runs);

    // The same, given the points of the reference off their main partners in row (offMain, taken
    // with the table): every point of a reference cluster gets its main cell's similarity in one
    // sum for the cluster, and only the points off the main are visited, each given the
    // difference to its own cell's (modulo 2^128, so that the totals stay exact).
    // With bestJaccard, also each reference cluster's best Jaccard similarity, BestJaccard(table),
    // from the same similarities.
    void Add(std::size_t part, const TContingency& table, std::span<const uint8_t> row, const TDenseLabels& rowDense,
             int64_t runs, const TOffMain& offMain, std::vector<double>* bestJaccard = nullptr);

    // Per point, the mean over `runs` runs of its similarities added so far.
    std::vector<double> Means(int64_t runs) const;

private:
    using TUnits = SimilarityUnits::TUnits;

    struct TPart {
        std::vector<TUnits> Sums;  // per point
        // Per cell of the table being added, by the reference's dense label times 256 plus the
        // row's cluster number, so that a point's cell is found without renumbering the row.
        std::vector<TUnits> Weights;
        // Per dense label of the reference, what every one of its points has been given at once.
        std::array<TUnits, MaxClusterNumbers> Base{};
    };

    // The weights of the table's cells, as Add keeps them.
    void Weigh(TPart& sums, const TContingency& table, const TDenseLabels& rowDense, int64_t runs,
               std::vector<double>* bestJaccard = nullptr) const;

    std::vector<uint16_t> Reference_;                  // per point, its dense label times 256
    std::array<uint8_t, MaxClusterNumbers> Number_{};  // the reference's dense label -> number
    std::vector<TPart> Parts_;
};
