/*
 * Tests the palettes by turning each colour into CIELAB as a normal, protanope or deuteranope eye
 * would see it, and measuring straight-line distances between pairs. LabOf decodes the channels
 * with the sRGB curve, applies the eye's matrix, clamps, then goes through XYZ to Lab. Distance
 * and LeastDistance build on it. The tests ask that the distinct palette's closest pair stay above
 * a floor for each eye and that its lightness stay within a band. They also ask that the standard
 * palette have a closer pair and that palette names map back to their kinds.
 */
#include "palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using TLab = std::array<double, 3>;
using TMatrix = std::array<std::array<double, 3>, 3>;

// The colour-vision simulations on linear RGB (Machado, Oliveira and Fernandes 2009, severity 1).
constexpr TMatrix Normal{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr TMatrix Protanope{
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr TMatrix Deuteranope{
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};

double Linear(uint32_t channel)
{
    const double c = channel / 255.0;
    // sRGB decoding: values up to 0.04045 lie on the linear segment and the rest on the 2.4 power
    // curve, so channel 0 gives 0 and 255 gives 1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// CIELAB (D65) of a TColor (0x00BBGGRR) as the given eye sees it.
TLab LabOf(TColor color, const TMatrix& eye)
{
    const std::array<double, 3> rgb{Linear(color & 0xFF), Linear((color >> 8) & 0xFF), Linear((color >> 16) & 0xFF)};
    std::array<double, 3> seen{};
    // A simulated colour can leave the gamut, such as a negative mix from a colour-blind matrix
    // row, so each channel is clamped to [0, 1].
    for (int i = 0; i < 3; ++i)
        seen[i] = std::clamp(eye[i][0] * rgb[0] + eye[i][1] * rgb[1] + eye[i][2] * rgb[2], 0.0, 1.0);
    // X and Z are divided by the D65 white's values, so white comes out as Lab (100, 0, 0).
    const double x = (0.4124564 * seen[0] + 0.3575761 * seen[1] + 0.1804375 * seen[2]) / 0.95047;
    const double y = 0.2126729 * seen[0] + 0.7151522 * seen[1] + 0.0721750 * seen[2];
    const double z = (0.0193339 * seen[0] + 0.1191920 * seen[1] + 0.9503041 * seen[2]) / 1.08883;
    // Cube root above (6/29)^3 and the linear segment below it, so black (t = 0) gives f = 16/116
    // and lightness 0.
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : t * 24389 / 27 / 116 + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double Distance(TColor a, TColor b, const TMatrix& eye)
{
    const TLab p = LabOf(a, eye);
    const TLab q = LabOf(b, eye);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

double LeastDistance(const std::array<TColor, PaletteSize>& palette, const TMatrix& eye)
{
    // A start above any Lab distance; it is returned as is when there are fewer than two colours
    // to pair.
    double least = 1e9;
    for (std::size_t i = 0; i < palette.size(); ++i)
        for (std::size_t j = i + 1; j < palette.size(); ++j)
            least = std::min(least, Distance(palette[i], palette[j], eye));
    return least;
}

TEST(DistinctPalette, DistinctColoursStayApartInEveryEye)
{
    const struct {
        const char* Eye;
        // A reference to the namespace-scope matrices, which outlive this array.
        const TMatrix& Matrix;
        double AtLeast;
    } eyes[] = {{"normal", Normal, 30}, {"protanope", Protanope, 15}, {"deuteranope", Deuteranope, 15}};
    for (const auto& eye : eyes)
        EXPECT_GT(LeastDistance(DistinctPalette(), eye.Matrix), eye.AtLeast) << eye.Eye;
}

TEST(DistinctPalette, DistinctColoursShowOnTheWhiteField)
{
    for (const TColor color : DistinctPalette()) {
        const double lightness = LabOf(color, Normal)[0];
        EXPECT_GE(lightness, 29) << std::hex << color;
        EXPECT_LE(lightness, 83) << std::hex << color;
    }
}

// The measure above tells the standard palette's near twins: clusters 0 and 13 are two maroons.
TEST(DistinctPalette, StandardPaletteHasTheNearTwinsTheDistinctOneAvoids)
{
    const std::array<TColor, PaletteSize> standard = PaletteOf(TPaletteKind::Standard);
    EXPECT_EQ(standard, MakePalette());
    EXPECT_LT(Distance(standard[0], standard[13], Normal), 10);
    EXPECT_LT(LeastDistance(standard, Normal), LeastDistance(DistinctPalette(), Normal));
}

TEST(DistinctPalette, Names)
{
    for (const TPaletteKind kind : {TPaletteKind::Standard, TPaletteKind::Distinct})
        EXPECT_EQ(PaletteNamed(PaletteName(kind)), kind);
    // Only exact names map back: this spelling and the empty string give no kind.
    EXPECT_EQ(PaletteNamed("Distinct"), std::nullopt);
    EXPECT_EQ(PaletteNamed(""), std::nullopt);
    EXPECT_EQ(PaletteOf(TPaletteKind::Distinct)[0], TColor{0xFF0000});  // pure blue, 0x00BBGGRR
}

}  // namespace
