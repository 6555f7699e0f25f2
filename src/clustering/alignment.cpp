/*
 * Renumbers the clusters of one labelling so they agree with a reference labelling that covers the
 * same points, leaving the partition itself unchanged. TAligner works out the reference's cluster
 * numbers once. For each row, Align counts how many points each row cluster shares with each
 * reference cluster. MaximumAssignment then pairs the clusters so the most points fall in matched
 * pairs, and NewNumbers turns that pairing into a table from old number to new. AlignToBestRun
 * applies this to every row against one chosen row, in parallel.
 */
#include "alignment.h"

#include "binlayout.h"
#include "measures.h"
#include "parallel.h"

#include <algorithm>

#include <array>
#include <limits>

int64_t MaximumAssignment(const std::vector<int32_t>& overlap, int n, std::vector<int>& columnOfRow)
{
    // Minimum-cost assignment with potentials (Kuhn-Munkres in its O(n^3) form), cost = -overlap;
    // rows and columns are counted from 1, column 0 is the free start of each augmenting path.
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    // A quarter of the int64 range leaves headroom, so adding or subtracting potentials to this
    // sentinel cannot overflow.
    constexpr int64_t Infinity = std::numeric_limits<int64_t>::max() / 4;
    std::vector<int64_t> u(size, 0), v(size, 0), least(size);
    std::vector<int> rowOfColumn(size, 0), way(size, 0);
    std::vector<bool> used(size);
    // The table is row-major n by n and read with 1-based indices; negating it makes the least
    // total cost the greatest total overlap.
    const auto cost = [&](int i, int j) {
        return -int64_t{
            overlap[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1)]};
    };
    // Rows enter one at a time; the new row is parked on the virtual column 0, and an augmenting
    // path from there is grown until it reaches a free column.
    for (int i = 1; i <= n; ++i) {
        rowOfColumn[0] = i;
        int column = 0;
        std::fill(least.begin(), least.end(), Infinity);
        std::fill(used.begin(), used.end(), false);
        do {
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
                // The strict < keeps the lowest column among equally small reduced costs, so ties
                // are settled in column order.
                if (least[jj] < delta) {
                    delta = least[jj];
                    next = j;
                }
            }
            // Moving the potentials by delta keeps every reduced cost non-negative and zero along
            // the tree, and brings the next column within reach.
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
        // Walks back along way, moving each row one column along the path, which gives the new row
        // a column.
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
        // For example, the table [[1,5],[4,0]] puts row 0 on column 1 and row 1 on column 0, for a
        // total of 9.
        total -= cost(row, j);
    }
    return total;
}

// Marks each number used in the reference, then indexes those numbers 0, 1, ... in increasing
// order. For example, the labels {5,2,5} give ReferenceNumber_ {2,5} and ReferenceIndex_ {1,0,1}.
TAligner::TAligner(std::span<const uint8_t> reference) : ReferenceIndex_(reference.size())
{
    std::array<int, MaxClusterNumbers> index;
    index.fill(-1);
    for (const uint8_t label : reference)
        index[label] = 0;
    for (int number = 0; number < MaxClusterNumbers; ++number)
        if (index[static_cast<std::size_t>(number)] == 0) {
            index[static_cast<std::size_t>(number)] = static_cast<int>(ReferenceNumber_.size());
            ReferenceNumber_.push_back(static_cast<uint8_t>(number));
        }
    for (std::size_t j = 0; j < reference.size(); ++j)
        ReferenceIndex_[j] = static_cast<uint8_t>(index[reference[j]]);
}

namespace {

// The new number of every cluster number of the row: a cluster matched to a reference cluster it
// shares points with takes that cluster's number, the others the lowest numbers not taken, in
// order of first appearance. overlap is the square table of width n the match was made on.
std::array<uint8_t, MaxClusterNumbers> NewNumbers(const TDenseLabels& dense, std::span<const int> match,
                                                  std::span<const int32_t> overlap, std::size_t width,
                                                  std::span<const uint8_t> referenceNumber)
{
    const int references = static_cast<int>(referenceNumber.size());
    std::array<uint8_t, MaxClusterNumbers> numberOf{};  // cluster number -> new number
    std::array<bool, MaxClusterNumbers> matched{}, taken{};
    for (int c = 0; c < dense.Clusters; ++c) {
        const int r = match[static_cast<std::size_t>(c)];
        // Columns at or past references are the zero padding that makes the table square; a match
        // there, or to a cluster with no shared points, does not count.
        if (r < references && overlap[static_cast<std::size_t>(c) * width + static_cast<std::size_t>(r)] > 0) {
            const uint8_t number = referenceNumber[static_cast<std::size_t>(r)];
            numberOf[dense.Number[static_cast<std::size_t>(c)]] = number;
            matched[static_cast<std::size_t>(c)] = taken[number] = true;
        }
    }
    // The unmatched clusters take the lowest numbers not yet taken, in the order of dense's
    // clusters, and they skip the numbers already given to matched clusters.
    std::size_t free = 0;
    for (int c = 0; c < dense.Clusters; ++c) {
        if (matched[static_cast<std::size_t>(c)])
            continue;
        while (taken[free])
            ++free;
        taken[free] = true;
        numberOf[dense.Number[static_cast<std::size_t>(c)]] = static_cast<uint8_t>(free);
    }
    return numberOf;
}

}  // namespace

void TAligner::Align(std::span<const uint8_t> row, std::span<uint8_t> out)
{
    const TDenseLabels dense(row);
    // The table is padded to a square with zero rows or columns whenever the two cluster counts
    // differ.
    const int n = std::max(dense.Clusters, static_cast<int>(ReferenceNumber_.size()));
    const std::size_t width = static_cast<std::size_t>(n);
    Overlap_.assign(width * width, 0);
    int32_t* const overlap = Overlap_.data();
    const uint8_t* const referenceIndex = ReferenceIndex_.data();
    // The cell at row dense cluster, column reference index counts the points the two clusters
    // share.
    for (std::size_t j = 0; j < row.size(); ++j)
        ++overlap[dense.Map[row[j]] * width + referenceIndex[j]];
    MaximumAssignment(Overlap_, n, Match_);

    const std::array<uint8_t, MaxClusterNumbers> numberOf =
        NewNumbers(dense, Match_, Overlap_, width, ReferenceNumber_);
    for (std::size_t j = 0; j < row.size(); ++j)
        out[j] = numberOf[row[j]];
}

// The aligner is built once from the best row; that row is skipped, so its numbers stay as they
// are.
void AlignToBestRun(std::vector<std::vector<uint8_t>>& rows, TRun bestRun)
{
    const auto best = static_cast<std::size_t>(bestRun.Index());
    const TAligner aligner(rows[best]);
    ParallelFor(static_cast<int64_t>(rows.size()), {.Chunk = 64}, [&](int, int64_t begin, int64_t end) {
        // Each worker takes its own copy because Align rewrites the Overlap_ and Match_ scratch
        // vectors.
        TAligner mine = aligner;
        std::vector<uint8_t> aligned;
        for (auto r = static_cast<std::size_t>(begin); r < static_cast<std::size_t>(end); ++r)
            if (r != best) {
                aligned.resize(rows[r].size());
                mine.Align(rows[r], aligned);
                // After the swap, aligned holds the old row, and its storage is reused by the next
                // resize.
                rows[r].swap(aligned);
            }
    });
}
