// The text readers' shared rules: a byte order mark is not part of the first line, and a header
// is a line none of whose fields is a number.

#include "pointsio.h"
#include "textlines.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(TextLines, AByteOrderMarkIsNotPartOfTheFirstLine)
{
    std::istringstream truth(std::string(Utf8ByteOrderMark) + "4\n4\n7\n");
    std::vector<uint8_t> labels;
    std::string error;
    ASSERT_TRUE(ParseLabels(truth, 3, labels, error)) << error;
    EXPECT_EQ(labels, (std::vector<uint8_t>{4, 4, 7}));
    // only at the start of the file
    std::istringstream later(std::string("4\n") + Utf8ByteOrderMark + "4\n7\n");
    EXPECT_FALSE(ParseLabels(later, 3, labels, error));
    EXPECT_EQ(error, "line 2: expected one whole-number label");
}

TEST(TextLines, AHeaderHasNoFieldThatIsANumber)
{
    struct TCase {
        const char* Line;
        bool Header;
    } cases[] = {
        {"x,y", true},  {"\"V1\",\"V2\"", true}, {"run one;run two", true}, {"a\tb", true},     {"NA 1 1", false},
        {"x,1", false}, {"0,1,2", false},        {"-.5 , 3", false},        {"nan,inf", false}, {"1e3", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsHeader(c.Line), c.Header) << c.Line;
}

}  // namespace
