/*
 * Tests AlignToReference, which renumbers a run's cluster labels so they agree as far as possible
 * with a reference row, and MaximumAssignment, the best one-to-one matching of rows to columns in
 * an n by n overlap table. Hand-made cases fix how splits, ties and left-over clusters are
 * numbered. Random trials check the matching total against a brute-force search and check that the
 * match is a permutation. They also check that aligning only renames clusters and that a reference
 * aligned to itself comes back unchanged.
 */
#include "alignment.h"
#include "alignreference.h"
#include "partition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

using TRow = std::vector<uint8_t>;

TEST(Alignment, SmallCases)
{
    // One point per position: the reference's label, the run's label, and the run's labels as
    // alignment must give them back.
    struct TCase {
        const char* Name;
        TRow Reference;
        TRow Run;
        TRow Aligned;
    };
    // Worked case for "left over below the reference's numbers": run labels 0 and 1 each share one
    // point with reference 5, and the first to appear takes 5. Label 2 shares both of its points
    // with 9. Label 1 is left over and gets 0, the lowest number the reference does not use,
    // giving {5, 0, 9, 9}.
    const TCase cases[] = {
        {"relabelled copy", {0, 0, 1, 1, 2, 2}, {9, 9, 4, 4, 0, 0}, {0, 0, 1, 1, 2, 2}},
        // 0 and 1 swapped, 2 split in halves: the half that appears first keeps 2, the other takes 3
        {"swapped and split", {0, 0, 1, 1, 2, 2, 2, 2}, {1, 1, 0, 0, 5, 5, 3, 3}, {0, 0, 1, 1, 2, 2, 3, 3}},
        // the larger part of a split keeps the number, wherever it appears
        {"uneven split", {0, 0, 0, 0, 1, 1}, {7, 3, 3, 3, 1, 1}, {2, 0, 0, 0, 1, 1}},
        {"more clusters", {0, 0, 0, 1, 1, 1}, {4, 4, 2, 3, 3, 1}, {0, 0, 2, 1, 1, 3}},
        {"fewer clusters", {0, 0, 1, 1, 2, 2}, {5, 5, 5, 5, 6, 6}, {0, 0, 0, 0, 2, 2}},
        {"gaps in the reference", {3, 3, 7, 7, 200, 200}, {0, 0, 1, 1, 2, 2}, {3, 3, 7, 7, 200, 200}},
        {"left over below the reference's numbers", {5, 5, 9, 9}, {0, 1, 2, 2}, {5, 0, 9, 9}},
        {"nothing in common but one cluster", {0, 0, 0, 0}, {1, 1, 2, 2}, {0, 0, 1, 1}},
        {"no points", {}, {}, {}},
    };
    for (const TCase& c : cases) {
        // Adds the case name to any failure reported inside this loop iteration.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AlignToReference(c.Run, c.Reference), c.Aligned);
    }
}

// Every assignment of rows to distinct columns, tried one by one.
int64_t ExhaustiveMaximum(const std::vector<int32_t>& overlap, int n)
{
    // Starts from the identity order, which is the sorted one, so next_permutation visits each of
    // the n! orders exactly once before returning false; n is at most 7, so at most 5040 orders.
    std::vector<int> columns(static_cast<std::size_t>(n));
    std::iota(columns.begin(), columns.end(), 0);
    // Starting at 0 is enough because every overlap the trials generate is zero or positive.
    int64_t best = 0;
    do {
        int64_t total = 0;
        for (int i = 0; i < n; ++i)
            total += overlap[static_cast<std::size_t>(i * n + columns[static_cast<std::size_t>(i)])];
        best = std::max(best, total);
    } while (std::next_permutation(columns.begin(), columns.end()));
    return best;
}

TEST(Alignment, AssignmentIsOptimalAndThePartitionUnchanged)
{
    std::mt19937 random(19);
    for (int trial = 0; trial < 300; ++trial) {
        // n stays between 1 and 7 so the exhaustive search stays cheap.
        const int n = 1 + static_cast<int>(random() % 7);
        std::vector<int32_t> overlap(static_cast<std::size_t>(n * n));
        for (int32_t& o : overlap)
            o = random() % 3 ? static_cast<int32_t>(random() % 20) : 0;
        std::vector<int> match;
        const int64_t total = MaximumAssignment(overlap, n, match);
        ASSERT_EQ(total, ExhaustiveMaximum(overlap, n)) << "trial " << trial;
        // Sorting the match and comparing it with 0..n-1 proves that each row got a distinct
        // column.
        std::vector<int> sorted = match;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> all(static_cast<std::size_t>(n));
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(sorted, all);
        int64_t recomputed = 0;
        for (int i = 0; i < n; ++i)
            recomputed += overlap[static_cast<std::size_t>(i * n + match[static_cast<std::size_t>(i)])];
        EXPECT_EQ(recomputed, total);

        // rows over the same points with up to 256 clusters: same partition, and an aligned copy
        // of the reference is the reference
        const std::size_t points = 1 + random() % 400;
        // Every 50th trial lets the reference use all 256 values a uint8_t can hold; the other
        // trials use up to 30 reference labels and up to 12 run labels.
        const unsigned ka = trial % 50 == 0 ? 256 : 1 + random() % 30, kb = 1 + random() % 12;
        TRow reference(points), row(points);
        for (std::size_t j = 0; j < points; ++j) {
            reference[j] = static_cast<uint8_t>(random() % ka);
            row[j] = static_cast<uint8_t>(random() % kb);
        }
        TRow canonicalBefore, canonicalAfter;
        // Equal canonical rows before and after alignment show that the same points still share a
        // cluster; only the numbers changed.
        CanonicalRow(row, canonicalBefore);
        CanonicalRow(AlignToReference(row, reference), canonicalAfter);
        EXPECT_EQ(canonicalAfter, canonicalBefore);
        EXPECT_EQ(AlignToReference(reference, reference), reference);
    }
}

}  // namespace
