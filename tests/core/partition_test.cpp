// Rows as partitions: labels by first appearance, worked out point by point or for a whole row at
// once, and whether two rows partition the points the same way.

#include "firstappearance.h"
#include "measures.h"
#include "partition.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using TRow = std::vector<uint8_t>;

// Rows with few clusters, every cluster number, numbers that appear once, and the empty row.
std::vector<TRow> SampleRows()
{
    std::vector<TRow> rows = {{}, {7}, {255, 0, 255, 3}};
    std::mt19937 random(5);
    for (const int numbers : {2, 17, 256}) {
        for (const std::size_t points : {std::size_t{50}, std::size_t{4000}}) {
            TRow row(points);
            std::uniform_int_distribution<int> number(0, numbers - 1);
            for (uint8_t& label : row)
                label = static_cast<uint8_t>(number(random) * (256 / numbers));
            rows.push_back(row);
        }
    }
    TRow every(256);
    for (int n = 0; n < 256; ++n)
        every[static_cast<std::size_t>(n)] = static_cast<uint8_t>((n * 37 + 11) % 256);
    rows.push_back(every);
    return rows;
}

TEST(FirstAppearance, TheWholeRowGivesThePointByPointLabels)
{
    for (const TRow& row : SampleRows()) {
        TFirstAppearance pointByPoint;
        for (const uint8_t number : row)
            pointByPoint.LabelOf(number);
        TFirstAppearance whole = TFirstAppearance::OfRow(row);
        ASSERT_EQ(whole.Count(), pointByPoint.Count());
        EXPECT_EQ(whole.Numbers(), pointByPoint.Numbers());
        // and goes on as the point-by-point one does
        for (const uint8_t number : row)
            ASSERT_EQ(whole.LabelOf(number), pointByPoint.LabelOf(number));
        // the two ways TDenseLabels takes, with and without a hash
        uint64_t hash = 0;
        const TDenseLabels hashed(row, &hash), plain(row);
        EXPECT_EQ(plain.Clusters, hashed.Clusters);
        EXPECT_EQ(plain.Number, hashed.Number);
        EXPECT_EQ(plain.Map, hashed.Map);
    }
}

TEST(FirstAppearance, WideNumbersRunOutAfterAllLabelsAreGiven)
{
    TFirstAppearanceOf<int64_t> appearance;
    EXPECT_EQ(appearance.LabelOf(int64_t{1} << 40), 0);
    EXPECT_EQ(appearance.LabelOf(-3), 1);
    EXPECT_EQ(appearance.LabelOf(int64_t{1} << 40), 0);
    for (int64_t n = 0; n < MaxClusterNumbers - 2; ++n)
        ASSERT_EQ(appearance.LabelOf(1000 + n), n + 2);
    EXPECT_EQ(appearance.LabelOf(-3), 1);
    EXPECT_EQ(appearance.LabelOf(999), -1);
    EXPECT_EQ(appearance.Count(), MaxClusterNumbers);
}

TEST(SamePartition, OnlyWhenAOneToOneMapCarriesOneRowIntoTheOther)
{
    struct TCase {
        TRow A, B;
        bool Same;
    };
    const TCase cases[] = {
        {{}, {}, true},
        {{0, 0, 1, 1}, {5, 5, 2, 2}, true},
        {{0, 1, 0, 2}, {255, 3, 255, 0}, true},
        {{0, 0, 1, 1}, {0, 0, 0, 0}, false},  // two clusters merged
        {{0, 0, 0, 0}, {0, 0, 1, 1}, false},  // one cluster split
        {{0, 1, 2, 0}, {0, 1, 1, 0}, false},  // the same first points, then merged
        {{0, 1, 0, 1}, {0, 1, 1, 0}, false},  // as many clusters, other members
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(SamePartition(c.A, c.B), c.Same)
            << ::testing::PrintToString(c.A) << " " << ::testing::PrintToString(c.B);
        EXPECT_EQ(SamePartition(c.B, c.A), c.Same);
    }
}

}  // namespace
