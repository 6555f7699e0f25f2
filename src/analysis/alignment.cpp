/*
 * Renumbers one clustering's labels so they agree as far as possible with a reference labelling.
 * AlignToReference counts how many points each cluster of the row shares with each reference
 * cluster, and passes that square table to MaximumAssignment. MaximumAssignment pairs row clusters
 * with reference clusters so that the total number of shared points is as large as possible. Each
 * matched row cluster then takes its partner's reference number, and the others take the lowest
 * numbers still free. The vector overload only allocates the output and calls the span overload.
 */
#include "alignment.h"

#include "measures.h"

#include <array>
#include <limits>

// overlap is an n by n table stored row by row (row i, column j at i*n+j). The function returns
// the largest total overlap over one-to-one pairings and fills columnOfRow with each 0-based row's
// 0-based column. Each pass of the outer loop adds row i to the matching, keeping potentials u and
// v so that every reduced cost stays non-negative.
int64_t MaximumAssignment(const std::vector<int32_t>& overlap, int n, std::vector<int>& columnOfRow)
{
    // Minimum-cost assignment with potentials (Kuhn-Munkres in its O(n^3) form), cost = -overlap;
    // rows and columns are counted from 1, column 0 is the free start of each augmenting path.
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    // A quarter of the int64 maximum leaves room for potentials to be subtracted from it without
    // overflow.
    constexpr int64_t Infinity = std::numeric_limits<int64_t>::max() / 4;
    std::vector<int64_t> u(size, 0), v(size, 0), least(size);
    std::vector<int> rowOfColumn(size, 0), way(size, 0);
    std::vector<bool> used(size);
    const auto cost = [&](int i, int j) {
        return -int64_t{overlap[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1)]};
    };
    for (int i = 1; i <= n; ++i) {
        // The new row is placed on the free column 0, which serves as the root of the search for
        // an augmenting path.
        rowOfColumn[0] = i;
        int column = 0;
        std::fill(least.begin(), least.end(), Infinity);
        std::fill(used.begin(), used.end(), false);
        do {
            // Each step marks one column as used and relaxes the reduced costs from its row to
            // every unused column. way remembers which column reached each one, and the unused
            // column with the least slack is chosen next.
            used[static_cast<std::size_t>(column)] = true;
            const int row = rowOfColumn[static_cast<std::size_t>(column)];
            int64_t delta = Infinity;
            int next = 0;
            for (int j = 1; j <= n; ++j) {
                const std::size_t jj = static_cast<std::size_t>(j);
                if (used[jj])
                    continue;
                const int64_t reduced = cost(row, j) - u[static_cast<std::size_t>(row)] - v[jj];
                if (reduced < least[jj]) {
                    least[jj] = reduced;
                    way[jj] = column;
                }
                if (least[jj] < delta) {
                    delta = least[jj];
                    next = j;
                }
            }
            // Shifting by delta keeps the edges of the search tree tight and lowers every unused
            // slack. Column next therefore reaches zero slack, and the search stops once that
            // column has no row.
            for (std::size_t j = 0; j < size; ++j) {
                if (used[j]) {
                    u[static_cast<std::size_t>(rowOfColumn[j])] += delta;
                    v[j] -= delta;
                } else {
                    least[j] -= delta;
                }
            }
            column = next;
        } while (rowOfColumn[static_cast<std::size_t>(column)] != 0);
        // Walking back along way moves each row one column further along the path, so the matching
        // grows by exactly the new row.
        do {
            const int previous = way[static_cast<std::size_t>(column)];
            rowOfColumn[static_cast<std::size_t>(column)] = rowOfColumn[static_cast<std::size_t>(previous)];
            column = previous;
        } while (column != 0);
    }
    columnOfRow.assign(static_cast<std::size_t>(n), -1);
    int64_t total = 0;
    for (int j = 1; j <= n; ++j) {
        const int row = rowOfColumn[static_cast<std::size_t>(j)];
        if (row == 0)
            continue;
        columnOfRow[static_cast<std::size_t>(row - 1)] = j - 1;
        // Subtracting the negated cost adds back the overlap of that pair.
        total -= cost(row, j);
    }
    return total;
}

// reference and out are read and written at the row's positions, so each must hold at least
// row.size() labels.
void AlignToReference(std::span<const uint8_t> row, std::span<const uint8_t> reference, std::span<uint8_t> out)
{
    // The row's clusters by first appearance; the reference's by number.
    const TDenseLabels runClusters(row);
    std::array<int, MaxClusterNumbers> referenceIndex;
    referenceIndex.fill(-1);
    // Present numbers are first marked 0 and then given indices in number order. For example,
    // reference labels {5,2,5} give referenceNumber {2,5}, with 2 at index 0 and 5 at index 1.
    for (const uint8_t label : reference)
        referenceIndex[label] = 0;
    std::vector<uint8_t> referenceNumber;
    for (int number = 0; number < MaxClusterNumbers; ++number)
        if (referenceIndex[static_cast<std::size_t>(number)] == 0) {
            referenceIndex[static_cast<std::size_t>(number)] = static_cast<int>(referenceNumber.size());
            referenceNumber.push_back(static_cast<uint8_t>(number));
        }

    // The smaller side is padded with empty rows or columns so that the assignment is square. Any
    // pairing with padding has zero overlap.
    const int n = std::max(runClusters.Clusters, static_cast<int>(referenceNumber.size()));
    std::vector<int32_t> overlap(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
    for (std::size_t j = 0; j < row.size(); ++j)
        ++overlap[runClusters.Map[row[j]] * static_cast<std::size_t>(n) +
                  static_cast<std::size_t>(referenceIndex[reference[j]])];
    std::vector<int> match;
    MaximumAssignment(overlap, n, match);

    std::array<int, MaxClusterNumbers> numberOf;  // by first appearance: the new number, or -1
    numberOf.fill(-1);
    std::array<bool, MaxClusterNumbers> taken{};
    for (int c = 0; c < runClusters.Clusters; ++c) {
        const int r = match[static_cast<std::size_t>(c)];
        // A match is kept only if it is a real reference cluster that shares at least one point
        // with the row cluster. Any other row cluster is numbered in the next loop.
        if (r >= 0 && r < static_cast<int>(referenceNumber.size()) &&
            overlap[static_cast<std::size_t>(c) * static_cast<std::size_t>(n) + static_cast<std::size_t>(r)] > 0) {
            numberOf[static_cast<std::size_t>(c)] = referenceNumber[static_cast<std::size_t>(r)];
            taken[referenceNumber[static_cast<std::size_t>(r)]] = true;
        }
    }
    // Unmatched clusters take the lowest untaken numbers, in order of first appearance. For
    // example, with reference numbers {0,1} both matched, a third row cluster gets 2.
    std::size_t free = 0;
    for (int c = 0; c < runClusters.Clusters; ++c) {
        if (numberOf[static_cast<std::size_t>(c)] >= 0)
            continue;
        while (taken[free])
            ++free;
        taken[free] = true;
        numberOf[static_cast<std::size_t>(c)] = static_cast<int>(free);
    }
    for (std::size_t j = 0; j < row.size(); ++j)
        out[j] = static_cast<uint8_t>(numberOf[runClusters.Map[row[j]]]);
}

std::vector<uint8_t> AlignToReference(std::span<const uint8_t> row, std::span<const uint8_t> reference)
{
    std::vector<uint8_t> out(row.size());
    AlignToReference(row, reference, out);
    return out;
}
