/*
 * Tests ParseRunList and OrderRuns. ParseRunList turns comma-separated one-based numbers and
 * inclusive ranges into zero-based indices, checked against a clustering count. OrderRuns re-sorts
 * such a list by file position, by SSE or by ci, and keeps ties in the list's own order.
 */
#include "runorder.h"

#include <gtest/gtest.h>

namespace {

TEST(RunOrder, ListsAndRanges)
{
    // Order and repeats are kept as written: "5,2,5" gives 4, 1, 4, and a range may come before a
    // lower single number.
    const struct {
        const char* Text;
        std::vector<int32_t> Indices;
    } cases[] = {
        {"1", {0}},           {"3,7,12-15", {2, 6, 11, 12, 13, 14}}, {"20-20", {19}},
        {"5,2,5", {4, 1, 4}}, {"18-20,1", {17, 18, 19, 0}},
    };
    for (const auto& c : cases) {
        const TRunList list = ParseRunList(c.Text, 20);
        EXPECT_EQ(list.Error, "") << c.Text;
        EXPECT_EQ(list.Indices, c.Indices) << c.Text;
    }
}

TEST(RunOrder, BadListsSayWhy)
{
    // Any failure leaves Indices empty and puts a reason in Error. A sign, a dangling dash, a
    // second dash and a number too long to hold all read as bad numbers, and a count of 0 rejects
    // even "1".
    const struct {
        const char* Text;
        int32_t Count;
        const char* Says;
    } cases[] = {
        {"", 20, "empty item"},
        {"3,", 20, "empty item"},
        {",3", 20, "empty item"},
        {"0", 20, "is outside 1 to 20"},
        {"21", 20, "is outside 1 to 20"},
        {"3-21", 20, "is outside 1 to 20"},
        {"7-3", 20, "runs backwards"},
        {"x", 20, "bad clustering number"},
        {"3-", 20, "bad clustering number"},
        {"+3", 20, "bad clustering number"},
        {"1-2-3", 20, "bad clustering number"},
        {"99999999999999999999", 20, "bad clustering number"},
        {"1", 0, "holds no clusterings"},
    };
    for (const auto& c : cases) {
        const TRunList list = ParseRunList(c.Text, c.Count);
        EXPECT_NE(list.Error.find(c.Says), std::string::npos) << c.Text << ": " << list.Error;
        EXPECT_TRUE(list.Indices.empty()) << c.Text;
    }
}

TEST(RunOrder, OrdersAreStable)
{
    // sses and cis are indexed by run number, not by position in the list being sorted.
    const std::vector<double> sses{5, 1, 3, 1, 9};
    const std::vector<int> cis{0, 2, 1, 2, 0};
    const struct {
        TRunOrder Order;
        std::vector<int32_t> Expected;
    } cases[] = {
        {TRunOrder::File, {0, 1, 2, 3, 4}},
        // best first; runs 2 and 4 tie on 1 and keep their order
        {TRunOrder::Sse, {1, 3, 2, 0, 4}},
        // worst first; ties keep their order
        {TRunOrder::Ci, {1, 3, 2, 0, 4}},
    };
    for (const auto& c : cases) {
        // The list starts out of run order, so the tied pairs 1,3 and 0,4 show that the sort keeps
        // the order they had in the list.
        std::vector<int32_t> indices{2, 0, 4, 1, 3};
        OrderRuns(indices, c.Order, sses, cis);
        EXPECT_EQ(indices, c.Expected);
    }
    // The order of a list as given is what ties keep.
    std::vector<int32_t> given{4, 0};
    OrderRuns(given, TRunOrder::Ci, sses, cis);
    EXPECT_EQ(given, (std::vector<int32_t>{4, 0}));
}

TEST(RunOrder, Names)
{
    EXPECT_EQ(RunOrderNamed("file"), TRunOrder::File);
    EXPECT_EQ(RunOrderNamed("sse"), TRunOrder::Sse);
    EXPECT_EQ(RunOrderNamed("ci"), TRunOrder::Ci);
    // Names match case-sensitively, and an unknown name gives nullopt.
    EXPECT_EQ(RunOrderNamed("CI"), std::nullopt);
}

}  // namespace
