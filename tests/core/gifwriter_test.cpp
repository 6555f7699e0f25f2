#include "binfixture.h"
#include "gifread.h"
#include "gifwriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr int Width = 7;
constexpr int Height = 5;

// A frame of the given number of distinct colors, spread so that neighbours differ; the top
// byte is noise the writer must ignore.
std::vector<uint32_t> Frame(int colors, uint32_t salt, int width = Width, int height = Height)
{
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t j = 0; j < pixels.size(); ++j) {
        const uint32_t c = static_cast<uint32_t>((j * 7) % static_cast<std::size_t>(colors));
        pixels[j] = (0x5Au << 24) | ((c * 0x9E3779u + salt) & 0xFFFFFFu);
    }
    return pixels;
}

std::vector<uint32_t> Rgb(std::vector<uint32_t> pixels)
{
    for (uint32_t& p : pixels)
        p &= 0xFFFFFFu;
    return pixels;
}

std::string Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// From one color (a table padded to two) to the most a frame holds, every pixel reads back as
// written, with its delay, in a file that loops forever.
TEST(GifWriter, FramesReadBackPixelForPixel)
{
    struct TCase {
        const char* Name;
        std::vector<int> Colors;  // per frame
        std::vector<int> Delays;
    };
    const TCase cases[] = {
        {"one color", {1}, {200}},
        {"two frames", {2, 3}, {20, 200}},
        {"a table not a power of two", {5, 17, 100}, {0, 1, 65535}},
        {"the most a frame holds", {256, 256}, {10, 10}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string path = (dir.Path() / "out.gif").string();
        // large enough for 256 colors
        const int side = 20;
        TGifWriter gif(path, side, side);
        std::vector<std::vector<uint32_t>> written;
        for (std::size_t f = 0; f < c.Colors.size(); ++f) {
            written.push_back(Frame(c.Colors[f], static_cast<uint32_t>(f) * 0x10101u, side, side));
            ASSERT_TRUE(gif.AddFrame(written.back(), c.Delays[f])) << gif.Error();
        }
        ASSERT_TRUE(gif.Commit()) << gif.Error();
        const TGifRead read = ReadGif(path);
        ASSERT_EQ(read.Error, "");
        EXPECT_EQ(read.Width, side);
        EXPECT_EQ(read.Height, side);
        EXPECT_TRUE(read.WholeFrames);
        EXPECT_EQ(read.LoopCount, 0);  // forever
        EXPECT_EQ(read.Delays, c.Delays);
        ASSERT_EQ(read.Frames.size(), written.size());
        for (std::size_t f = 0; f < written.size(); ++f) {
            EXPECT_EQ(read.Frames[f], Rgb(written[f])) << "frame " << f;
            EXPECT_FALSE(read.Transparent[f]);
        }
        EXPECT_EQ(Contents(path).substr(0, 6), "GIF89a");
    }
}

// One color past what a frame holds: refused with the reason, nothing dithered, and the old file
// stays as it was with nothing left beside it.
TEST(GifWriter, AFrameOfTooManyColorsIsRefusedAndNothingIsWritten)
{
    TTempDir dir;
    const std::string path = dir.Write("out.gif", {'o', 'l', 'd'});
    {
        TGifWriter gif(path, 20, 20);
        ASSERT_TRUE(gif.AddFrame(Frame(256, 0, 20, 20), 10));
        EXPECT_FALSE(gif.AddFrame(Frame(257, 0, 20, 20), 10));
        EXPECT_TRUE(gif.FrameRefused());
        EXPECT_EQ(gif.Error(), "a frame has more than 256 colors, more than a GIF frame holds (it is not dithered)");
        EXPECT_FALSE(gif.AddFrame(Frame(2, 0, 20, 20), 10));
        EXPECT_FALSE(gif.Commit());
    }
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(GifWriter, AFileThatCannotBeMadeGivesTheSystemsReason)
{
    TTempDir dir;
    TGifWriter gif((dir.Path() / "no-such-folder" / "out.gif").string(), Width, Height);
    EXPECT_EQ(gif.Error(), "No such file or directory");
    EXPECT_FALSE(gif.FrameRefused());
    EXPECT_FALSE(gif.AddFrame(Frame(2, 0), 10));
    EXPECT_FALSE(gif.Commit());
}

// Not committed (an error elsewhere, or the user stopped it): nothing is written.
TEST(GifWriter, AnAnimationNotCommittedLeavesNothing)
{
    TTempDir dir;
    {
        TGifWriter gif((dir.Path() / "out.gif").string(), Width, Height);
        ASSERT_TRUE(gif.AddFrame(Frame(3, 0), 10));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
}
