#pragma once

// The cluster palettes a drawing can take: the viewer's own, and twenty colours chosen to be told
// apart on a projector and by eyes with a red-green deficiency.

#include "viewerstate.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class TPaletteKind { Standard, Distinct };

inline constexpr std::string_view StandardPaletteName = "standard";
inline constexpr std::string_view DistinctPaletteName = "distinct";

// Twenty colours, most distinct first, picked greedily (then improved by single swaps) from an
// sRGB grid of step 15 with CIELAB lightness 30 to 82, so that each shows on the white field and
// apart from black; the pick maximises the least pairwise distance, each pair's distance being
// the smaller of its CIELAB distance in normal vision and twice that after a protanope's or a
// deuteranope's view (Machado, Oliveira and Fernandes 2009, full severity). Every pair differs
// by more than 30 in normal vision and by more than 15 for either deficiency.
std::array<TColor, PaletteSize> DistinctPalette();

std::array<TColor, PaletteSize> PaletteOf(TPaletteKind kind);
const char* PaletteName(TPaletteKind kind);
// "standard" or "distinct"; empty for any other name.
std::optional<TPaletteKind> PaletteNamed(std::string_view name);
