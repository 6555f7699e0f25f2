// Text handed on in blocks: the blocks are the text in order, every one full but the last, and a
// writer that stops is given nothing more.

#include "textout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t Block = TTextOut::BlockSize;

// Pieces of a text whose length is given, cut where each case says: the bytes number their place,
// so a piece written twice, dropped or out of order shows.
std::vector<std::string> Pieces(const std::vector<std::size_t>& lengths)
{
    std::vector<std::string> pieces;
    std::size_t at = 0;
    for (const std::size_t length : lengths) {
        std::string piece;
        for (std::size_t i = 0; i < length; ++i, ++at)
            piece += static_cast<char>('a' + at * 7 % 26);
        pieces.push_back(piece);
    }
    return pieces;
}

TEST(TextOut, BlocksAreTheTextInOrder)
{
    struct TCase {
        const char* Name;
        std::vector<std::size_t> Lengths;
    };
    const TCase cases[] = {
        {"nothing", {}},
        {"an empty piece", {0}},
        {"less than a block", {10, 20, 30}},
        {"one block exactly", {Block}},
        {"a block less one, then two", {Block - 1, 2}},
        {"a block in two pieces", {Block / 2, Block - Block / 2}},
        {"one piece of several blocks", {3 * Block + 5}},
        {"pieces across several blocks", {Block - 3, 7, Block, 2 * Block + 1, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::string> pieces = Pieces(c.Lengths);
        std::string expected;
        for (const std::string& piece : pieces)
            expected += piece;
        std::vector<std::string> blocks;
        TTextOut out([&](std::string_view block) {
            blocks.emplace_back(block);
            return true;
        });
        for (const std::string& piece : pieces)
            out += piece;
        EXPECT_TRUE(out.Finish());
        std::string joined;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            EXPECT_FALSE(blocks[b].empty());
            if (b + 1 < blocks.size()) {
                EXPECT_EQ(blocks[b].size(), Block);
            }
            EXPECT_LE(blocks[b].size(), Block);
            joined += blocks[b];
        }
        EXPECT_EQ(joined, expected);
        EXPECT_EQ(blocks.size(), (expected.size() + Block - 1) / Block);
        EXPECT_EQ(TextOf([&](TTextOut& whole) {
                      for (const std::string& piece : pieces)
                          whole += piece;
                  }),
                  expected);
    }
}

// A writer that fails (a full disk) is not asked again, and Finish says so.
TEST(TextOut, AWriterThatStopsIsGivenNothingMore)
{
    for (const int acceptedBlocks : {0, 1, 2}) {
        SCOPED_TRACE(acceptedBlocks);
        int calls = 0;
        TTextOut out([&](std::string_view) { return calls++ < acceptedBlocks; });
        for (const std::string& piece : Pieces({Block + 1, 2 * Block, Block / 2, 3}))
            out += piece;
        EXPECT_FALSE(out.Finish());
        EXPECT_EQ(calls, acceptedBlocks + 1);
    }
}

}  // namespace
