/*
 * Builds the two cluster palettes and maps each palette kind to and from its name. The distinct
 * palette converts a fixed table of RGB values into TColor byte order. The standard palette comes
 * from MakePalette.
 */
#include "palette.h"

namespace {

// 0xRRGGBB as written, stored as TColor's 0x00BBGGRR.
constexpr TColor FromRgb(uint32_t rgb)
{
    // Swaps the red and blue bytes and keeps green, for example 0x123456 becomes 0x563412.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

constexpr std::array<uint32_t, PaletteSize> DistinctRgb{
    0x0000FF, 0x00E100, 0x783C3C, 0x00E1E1, 0x0087FF, 0x69872D, 0x960096, 0xF0C396, 0xFF3C87, 0x78C3FF,
    0xFF785A, 0x2D2DC3, 0x9678B4, 0x4B8778, 0x5A4B0F, 0x3C4B5A, 0xF087B4, 0x00C369, 0x4BA500, 0xF00FFF,
};

}  // namespace

std::array<TColor, PaletteSize> DistinctPalette()
{
    std::array<TColor, PaletteSize> colors{};
    for (std::size_t c = 0; c < colors.size(); ++c)
        colors[c] = FromRgb(DistinctRgb[c]);
    return colors;
}

std::array<TColor, PaletteSize> PaletteOf(TPaletteKind kind)
{
    // Any kind other than Distinct gets the standard palette.
    return kind == TPaletteKind::Distinct ? DistinctPalette() : MakePalette();
}

const char* PaletteName(TPaletteKind kind)
{
    // The views are built from string literals, so data() points at text ending in a terminating
    // null.
    return kind == TPaletteKind::Distinct ? DistinctPaletteName.data() : StandardPaletteName.data();
}

std::optional<TPaletteKind> PaletteNamed(std::string_view name)
{
    // The match is exact and case-sensitive, so "Standard" gives no kind.
    if (name == StandardPaletteName)
        return TPaletteKind::Standard;
    if (name == DistinctPaletteName)
        return TPaletteKind::Distinct;
    return std::nullopt;
}
