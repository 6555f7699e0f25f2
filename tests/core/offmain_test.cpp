// The counts through main cells against the same counts made point by point.
#include "binfixture.h"
#include "measures.h"
#include "offmain.h"
#include "pointstability.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using TRow = std::vector<uint8_t>;
using TPoints = std::vector<TGraphPoint>;

// A row of n points in k clusters taken in turn, then `moved` points given a random number
// below `numbers`: rows alike but for a few points, as runs of k-means are.
TRow NearlyInTurn(std::size_t n, int k, std::size_t moved, int numbers, uint32_t seed, int offset = 0)
{
    std::mt19937 random(seed);
    TRow row(n);
    for (std::size_t j = 0; j < n; ++j)
        row[j] = static_cast<uint8_t>((j / 7 + static_cast<std::size_t>(offset)) % static_cast<std::size_t>(k));
    for (std::size_t m = 0; m < moved && n > 0; ++m)
        row[random() % n] = static_cast<uint8_t>(random() % static_cast<uint32_t>(numbers));
    return row;
}

TRow Random(std::size_t n, int numbers, uint32_t seed)
{
    std::mt19937 random(seed);
    TRow row(n);
    for (uint8_t& number : row)
        number = static_cast<uint8_t>(random() % static_cast<uint32_t>(numbers));
    return row;
}

struct TRowPair {
    const char* Name;
    TRow A, B;
};

// Lengths on both sides of the 32-point blocks, numbers on both sides of 16 (the two halves of
// the vector lookup), rows that agree, differ a little, or not at all.
std::vector<TRowPair> SmallNumberedPairs()
{
    return {
        {"one point", {3}, {5}},
        {"31 points", Random(31, 32, 1), Random(31, 32, 2)},
        {"32 points", Random(32, 32, 3), Random(32, 32, 4)},
        {"33 points", Random(33, 32, 5), Random(33, 32, 6)},
        {"the same row", NearlyInTurn(999, 20, 0, 20, 7), NearlyInTurn(999, 20, 0, 20, 7)},
        {"renumbered", NearlyInTurn(1000, 20, 0, 20, 8), NearlyInTurn(1000, 20, 0, 20, 8, 3)},
        {"a few moved", NearlyInTurn(4000, 20, 40, 20, 9), NearlyInTurn(4000, 20, 300, 20, 10)},
        {"high numbers", NearlyInTurn(4000, 32, 50, 32, 11, 17), NearlyInTurn(4000, 31, 500, 32, 12)},
        {"unrelated", Random(4000, 32, 13), Random(4000, 20, 14)},
    };
}

TEST(OffMain, EveryPointOffItsPartnerIsFoundAndCountedByEitherScan)
{
    for (const TRowPair& pair : SmallNumberedPairs()) {
        SCOPED_TRACE(pair.Name);
        for (const TMainNumbers& main : {GuessMainNumbers(pair.A, pair.B), TMainNumbers{}}) {
            std::vector<uint16_t> expected;
            TOffCells expectedCells{};
            for (std::size_t j = 0; j < pair.A.size(); ++j)
                if (pair.B[j] != main[pair.A[j]]) {
                    expected.push_back(static_cast<uint16_t>(j));
                    ++expectedCells[pair.A[j] * OffMainNumbers + pair.B[j]];
                }
            for (const auto scan : {&CountOffMain, &CountOffMainPlain}) {
                std::vector<uint16_t> points(pair.A.size());
                TOffCells cells{};
                const std::size_t count = scan(pair.A, pair.B, main, &cells, points.data());
                points.resize(count);
                EXPECT_EQ(points, expected);
                EXPECT_EQ(cells, expectedCells);
                EXPECT_EQ(scan(pair.A, pair.B, main, nullptr, nullptr), count);
                // Either output alone.
                TOffCells onlyCells{};
                EXPECT_EQ(scan(pair.A, pair.B, main, &onlyCells, nullptr), count);
                EXPECT_EQ(onlyCells, expectedCells);
                std::vector<uint16_t> onlyPoints(pair.A.size());
                EXPECT_EQ(scan(pair.A, pair.B, main, nullptr, onlyPoints.data()), count);
                onlyPoints.resize(count);
                EXPECT_EQ(onlyPoints, expected);
            }
        }
    }
}

TEST(OffMain, TheGuessIsEachClustersMostCommonPartner)
{
    // Points in clusters taken in turn by 5: every cluster must still be sampled.
    TRow a(4000), b(4000);
    for (std::size_t j = 0; j < a.size(); ++j) {
        a[j] = static_cast<uint8_t>(j % 20);
        b[j] = static_cast<uint8_t>((j % 20 + 7) % 20);
    }
    const TMainNumbers main = GuessMainNumbers(a, b);
    for (uint8_t i = 0; i < 20; ++i)
        EXPECT_EQ(main[i], (i + 7) % 20) << int{i};
}

TEST(OffMain, TheTableThroughMainCellsIsTheTableCountedPointByPoint)
{
    std::vector<TRowPair> pairs = SmallNumberedPairs();
    pairs.push_back({"a number past the scan", NearlyInTurn(500, 20, 5, 20, 15, 40), NearlyInTurn(500, 20, 5, 40, 16)});
    for (const TRowPair& pair : pairs) {
        SCOPED_TRACE(pair.Name);
        const TDenseLabels denseA(pair.A), denseB(pair.B);
        std::vector<int32_t> sizesA(static_cast<std::size_t>(denseA.Clusters), 0);
        for (const uint8_t number : pair.A)
            ++sizesA[denseA.Map[number]];
        const TContingency plain(pair.A, denseA, pair.B, denseB);
        TOffMain off;
        const TContingency throughMain(pair.A, denseA, sizesA, pair.B, denseB, &off);
        EXPECT_EQ(throughMain.Counts, plain.Counts);
        EXPECT_EQ(throughMain.RowSums, plain.RowSums);
        EXPECT_EQ(throughMain.ColumnSums, plain.ColumnSums);
        EXPECT_EQ(throughMain.Points, plain.Points);
        int64_t squares = 0;
        for (const int32_t n : plain.Counts)
            squares += int64_t{n} * n;
        EXPECT_EQ(plain.SquaredCells, squares);
        EXPECT_EQ(throughMain.SquaredCells, squares);
        EXPECT_EQ(off.Valid, std::string(pair.Name) != "a number past the scan");
        const int64_t pairsA = PairsWithin(sizesA), pairsB = PairsWithin(plain.ColumnSums);
        const double ari = AdjustedRand(pair.A, denseA, sizesA, pairsA, pair.B, denseB, pairsB);
        EXPECT_EQ(std::bit_cast<uint64_t>(ari), std::bit_cast<uint64_t>(AdjustedRand(plain)));
    }
}

// Moving the words of the points off the main turns the first row's sums, given to the main
// partners, into the second row's sums, modulo 2^64, by either scan.
TEST(OffMain, MovingThePointsOffTheMainGivesTheSecondRowsSums)
{
    for (const TRowPair& pair : SmallNumberedPairs()) {
        SCOPED_TRACE(pair.Name);
        std::mt19937_64 random(pair.A.size());
        std::vector<uint64_t> words(pair.A.size());
        for (uint64_t& word : words)
            word = random();
        const auto sumsOf = [&](const TRow& row) {
            std::pair<std::array<uint64_t, OffMainNumbers>, std::array<int32_t, OffMainNumbers>> sums{};
            for (std::size_t j = 0; j < row.size(); ++j) {
                sums.first[row[j]] += words[j];
                ++sums.second[row[j]];
            }
            return sums;
        };
        const auto first = sumsOf(pair.A), expected = sumsOf(pair.B);
        const TMainNumbers main = GuessMainNumbers(pair.A, pair.B);
        for (const auto move : {&MoveOffMain, &MoveOffMainPlain}) {
            std::array<uint64_t, OffMainNumbers> sums{};
            std::array<int32_t, OffMainNumbers> counts{};
            for (std::size_t i = 0; i < OffMainNumbers; ++i) {
                sums[main[i]] += first.first[i];
                counts[main[i]] += first.second[i];
            }
            std::array<uint64_t, OffMainNumbers> sumsOnly = sums;
            const std::size_t moved = move(pair.A, pair.B, main, words.data(), sums.data(), counts.data());
            EXPECT_EQ(moved, CountOffMainPlain(pair.A, pair.B, main, nullptr));
            EXPECT_EQ(sums, expected.first);
            EXPECT_EQ(counts, expected.second);
            EXPECT_EQ(move(pair.A, pair.B, main, words.data(), sumsOnly.data(), nullptr), moved);
            EXPECT_EQ(sumsOnly, expected.first);
        }
    }
}

// Rows summed one after another, each from the one before where they are alike, against each
// summed on its own: every size, centroid and SSE to the bit, on points of the field and on
// points far outside it (the wide words, whose counts are kept apart).
TEST(OffMain, RowsSummedFromTheRowBeforeHaveTheirOwnStatistics)
{
    const std::size_t n = 3000;
    std::mt19937 random(40);
    TPoints field(n), far(n);
    for (std::size_t j = 0; j < n; ++j) {
        field[j] = {static_cast<int16_t>(random() % 1024), static_cast<int16_t>(random() % 1024)};
        far[j] = {static_cast<int16_t>(static_cast<int>(random() % 60000) - 30000),
                  static_cast<int16_t>(static_cast<int>(random() % 60000) - 30000)};
    }
    const std::vector<TRow> rows{
        NearlyInTurn(n, 20, 0, 20, 41),
        NearlyInTurn(n, 20, 100, 20, 42),     // alike: moved
        NearlyInTurn(n, 20, 300, 32, 43, 5),  // renumbered, with numbers up to 31
        Random(n, 20, 44),                    // unrelated: summed from its points
        NearlyInTurn(n, 20, 50, 20, 45),      // after an unrelated one
        NearlyInTurn(n, 20, 20, 40, 46),      // numbers past the scan
        NearlyInTurn(n, 20, 10, 20, 47),      // after numbers past the scan
        NearlyInTurn(n, 20, 10, 20, 47),      // the same row again
        NearlyInTurn(n, 7, 200, 7, 48),       // fewer clusters
        NearlyInTurn(n, 25, 200, 25, 49, 3),  // more
    };
    for (const TPoints* points : {&field, &far}) {
        SCOPED_TRACE(points == &field ? "field" : "far");
        const TPackedPoints packed(*points);
        ASSERT_EQ(packed.Narrow, points == &field);
        TClusterSummer summer(packed);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            SCOPED_TRACE(r);
            const TDenseLabels dense(rows[r]);
            const TClusterStats got = summer.StatsOf(rows[r], dense);
            const TClusterStats expected = ClusterStatsOf(*points, rows[r], dense);
            EXPECT_EQ(got.Sizes, expected.Sizes);
            EXPECT_EQ(got.MeanX, expected.MeanX);
            EXPECT_EQ(got.MeanY, expected.MeanY);
            EXPECT_EQ(std::bit_cast<uint64_t>(got.Sse), std::bit_cast<uint64_t>(expected.Sse));
        }
    }
}

// The point stabilities added through the points off the main against those added point by
// point, to the bit, for several runs, some standing for more than one.
TEST(OffMain, PointStabilityThroughMainCellsKeepsEveryBit)
{
    const std::size_t n = 3000;
    const TRow reference = NearlyInTurn(n, 20, 0, 20, 20);
    const TDenseLabels referenceDense(reference);
    std::vector<int32_t> sizes(static_cast<std::size_t>(referenceDense.Clusters), 0);
    for (const uint8_t number : reference)
        ++sizes[referenceDense.Map[number]];
    TPointStabilitySums plain(reference, referenceDense, 1), throughMain(reference, referenceDense, 2);
    int64_t runs = 0;
    for (uint32_t r = 0; r < 12; ++r) {
        const TRow row = r % 4 == 3 ? Random(n, 24, r) : NearlyInTurn(n, 20, 30 * r, 23, 100 + r, static_cast<int>(r));
        const TDenseLabels dense(row);
        const int64_t times = 1 + r % 3;
        TOffMain off;
        const TContingency table(reference, referenceDense, sizes, row, dense, &off);
        ASSERT_TRUE(off.Valid);
        plain.Add(0, table, row, dense, times);
        std::vector<double> best;
        throughMain.Add(r % 2, table, row, dense, times, off, &best);
        const std::vector<double> expectedBest = BestJaccard(table);
        ASSERT_EQ(best.size(), expectedBest.size());
        for (std::size_t i = 0; i < best.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint64_t>(best[i]), std::bit_cast<uint64_t>(expectedBest[i])) << r << " " << i;
        runs += times;
    }
    const std::vector<double> expected = plain.Means(runs), got = throughMain.Means(runs);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t j = 0; j < n; ++j)
        ASSERT_EQ(std::bit_cast<uint64_t>(got[j]), std::bit_cast<uint64_t>(expected[j])) << j;
}

// The canonical hash is taken 32 points at a time while every number is small and one point at
// a time otherwise: the same partition must hash alike either way.
TEST(OffMain, RowsThatPartitionAlikeHashAlikeWhateverTheirNumbers)
{
    const TRow row = NearlyInTurn(4000, 20, 200, 20, 30);
    const auto renumbered = [&](int shift, int step) {
        TRow out(row.size());
        for (std::size_t j = 0; j < row.size(); ++j)
            out[j] = static_cast<uint8_t>((row[j] * step + shift) % 256);
        return out;
    };
    uint64_t expected = 0;
    (void)TDenseLabels(row, &expected);
    const TRow late = [&] {
        TRow out = row;
        for (uint8_t& number : out)
            number = number == 5 ? 200 : number;  // a large number first met deep in the row
        return out;
    }();
    for (const TRow& other : {renumbered(0, 1), renumbered(11, 1), renumbered(31, 7), renumbered(100, 3), late}) {
        uint64_t hash = 0;
        const TDenseLabels dense(other, &hash);
        EXPECT_EQ(hash, expected);
        EXPECT_EQ(dense.Clusters, 20);
    }
    uint64_t different = 0;
    (void)TDenseLabels(NearlyInTurn(4000, 20, 201, 20, 30), &different);
    EXPECT_NE(different, expected);
}

}  // namespace
