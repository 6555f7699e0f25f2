// Animations of the points in their stability colours: every frame written, exact where a GIF
// frame holds its colours, on a coarser stability scale where it does not.

#include "binfixture.h"
#include "colorscale.h"
#include "frame.h"
#include "gifread.h"
#include "gifwriter.h"
#include "picture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// points on a grid of 30 columns, each at least 19 pixels from the next; row r puts point j in
// cluster (j / 3 + r) % k.
TViewerState GridState(int points, int k, int runs)
{
    std::vector<TGraphPoint> grid;
    for (int j = 0; j < points; ++j)
        grid.push_back({static_cast<int16_t>(15 + 19 * (j % 30)), static_cast<int16_t>(15 + 19 * (j / 30))});
    std::vector<std::vector<uint8_t>> rows(static_cast<std::size_t>(runs));
    for (int r = 0; r < runs; ++r)
        for (int j = 0; j < points; ++j)
            rows[static_cast<std::size_t>(r)].push_back(static_cast<uint8_t>((j / 3 + r) % k));
    return MakeState(grid, rows);
}

// Point j's stability j / (points - 1): every entry of the scale taken when there are enough.
std::vector<TColor> SpreadColors(int points)
{
    std::vector<TColor> colors;
    for (int j = 0; j < points; ++j)
        colors.push_back(ScaleColor(static_cast<double>(j) / (points - 1)));
    return colors;
}

std::vector<uint32_t> Rgb(const std::vector<uint32_t>& pixels)
{
    std::vector<uint32_t> rgb(pixels);
    for (uint32_t& pixel : rgb)
        pixel &= 0xFFFFFFu;
    return rgb;
}

std::size_t Distinct(const std::vector<uint32_t>& pixels)
{
    return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

TEST(StabilityAnimation, AFrameOfMoreColoursThanAGifHoldsIsWrittenOnACoarserScale)
{
    TViewerState state = GridState(600, 12, 2);
    const std::vector<TColor> colors = SpreadColors(600);
    TAnimation animation;
    animation.Frame.PointColors = colors;
    // as drawn, more colours than a frame holds
    ASSERT_GT(Distinct(Rgb(DrawFrameBitmap(state, 0, animation.Frame).Pixels)), std::size_t{MaxGifColors});

    TTempDir dir;
    const std::string path = (dir.Path() / "stability.gif").string();
    ASSERT_EQ(WriteAnimation(state, 0, 1, animation, path), "");
    const TGifRead read = ReadGif(path);
    ASSERT_EQ(read.Error, "");
    ASSERT_EQ(read.Frames.size(), 2u);
    // each frame the drawing with the stability colours in 128 steps: the finest that fits
    const std::vector<TColor> coarser = CoarserScaleColors(colors, 2);
    TFrameRequest coarse;
    coarse.PointColors = coarser;
    for (int32_t m = 0; m < 2; ++m) {
        EXPECT_EQ(read.Frames[static_cast<std::size_t>(m)], Rgb(DrawFrameBitmap(state, m, coarse).Pixels)) << m;
    }
    // every point still in a colour of its own step: 128 of them
    EXPECT_EQ(std::set<TColor>(coarser.begin(), coarser.end()).size(), 128u);
}

TEST(StabilityAnimation, FramesAGifHoldsAreExact)
{
    TViewerState state = GridState(90, 5, 3);
    const std::vector<TColor> colors = SpreadColors(90);
    TAnimation animation;
    animation.Frame.PointColors = colors;
    TTempDir dir;
    const std::string path = (dir.Path() / "exact.gif").string();
    ASSERT_EQ(WriteAnimation(state, 0, 2, animation, path), "");
    const TGifRead read = ReadGif(path);
    ASSERT_EQ(read.Frames.size(), 3u);
    for (int32_t m = 0; m < 3; ++m)
        EXPECT_EQ(read.Frames[static_cast<std::size_t>(m)], Rgb(DrawFrameBitmap(state, m, animation.Frame).Pixels))
            << m;
}

// The coarser scale keeps each colour within half a step of its own: entry k to the middle of
// its group, the last group's middle within the scale. Two neighbours of the scale share a
// colour twice (8 bits a channel): the colour stands for the lower.
TEST(StabilityAnimation, TheCoarserScaleKeepsEachValueWithinHalfAStep)
{
    const auto entry = [](int k) { return ScaleColor((k + 0.5) / ScaleEntries); };
    for (const int step : {2, 4, 16, 256}) {
        for (int k = 0; k < ScaleEntries; ++k) {
            const TColor coarse = CoarserScaleColors(std::vector<TColor>{entry(k)}, step)[0];
            int lowest = k;
            while (lowest > 0 && entry(lowest - 1) == entry(k))
                --lowest;
            const int group = lowest / step;
            const int middle = std::min(group * step + step / 2, ScaleEntries - 1);
            ASSERT_EQ(coarse, entry(middle)) << "step " << step << ", entry " << k;
        }
    }
    // a colour not on the scale stays
    EXPECT_EQ(CoarserScaleColors(std::vector<TColor>{0x123456}, 4)[0], 0x123456u);
}

}  // namespace
