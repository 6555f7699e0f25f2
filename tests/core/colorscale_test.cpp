#include "colorscale.h"
#include "summary.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr TColor Rgb(uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The published viridis at 0, 0.5 and 1 (matplotlib's #440154, #21918C and #FDE725).
TEST(ColorScale, ViridisFromDarkToLight)
{
    EXPECT_EQ(ScaleColor(0), Rgb(0x440154));
    EXPECT_EQ(ScaleColor(0.5), Rgb(0x21918C));
    EXPECT_EQ(ScaleColor(1), Rgb(0xFDE725));
    EXPECT_EQ(ScaleColor(std::nextafter(1.0, 0.0)), Rgb(0xFDE725));
    EXPECT_NE(ScaleColor(std::nextafter(0.5, 0.0)), ScaleColor(0.5));
}

// The bar shows the colour every value is drawn in, left to right, and each tick (the ends and
// the verdicts' limits) stands where its value lies, over its value's colour.
TEST(ColorScale, BarColumnsAndTicksAgreeWithThePoints)
{
    TCanvas canvas;
    canvas.Pen.Color = clWhite;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(0, 0, ColorBarWidth, ColorBarHeight);
    DrawColorBar(canvas, 0, 0, StabilityLimits);

    const int row = ColorBarHeight / 4;  // through the scale
    int x0 = 0;
    while (x0 < ColorBarWidth && canvas.Pixel(x0, row) != ScaleColor(0))
        ++x0;
    ASSERT_LT(x0, ColorBarWidth);
    constexpr int Columns = 2 * ScaleEntries;
    for (int c = 0; c < Columns; ++c)
        ASSERT_EQ(canvas.Pixel(x0 + c, row), ScaleColor((c + 0.5) / Columns)) << "column " << c;
    EXPECT_EQ(canvas.Pixel(x0 - 1, row), clBlack);  // the frame
    EXPECT_EQ(canvas.Pixel(x0 + Columns, row), clBlack);

    int frameBottom = row;
    while (canvas.Pixel(x0, frameBottom) != clBlack)
        ++frameBottom;
    std::vector<int> ticks;
    for (int c = 0; c < Columns; ++c)
        if (canvas.Pixel(x0 + c, frameBottom + 1) == clBlack)
            ticks.push_back(c);
    // Under each tick, the colour of its value: 0, the limits, 1.
    std::vector<double> values{0.0};
    values.insert(values.end(), StabilityLimits.begin(), StabilityLimits.end());
    values.push_back(1.0);
    ASSERT_EQ(ticks.size(), values.size());
    for (std::size_t t = 0; t < ticks.size(); ++t) {
        EXPECT_EQ(canvas.Pixel(x0 + ticks[t], row), ScaleColor(values[t])) << values[t];
        // where it lies, the last column for 1
        EXPECT_EQ(ticks[t], static_cast<int>(std::min(values[t] * Columns, Columns - 1.0))) << values[t];
    }
}

}  // namespace
