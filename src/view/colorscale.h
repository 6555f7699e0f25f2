#pragma once

// A colour scale for figures from 0 to 1, and the colour bar that explains it, drawn with the
// drawing surface's operations so that a bitmap and an SVG of it are one drawing.

#include "canvas.h"

#include <span>
#include <vector>

// The scale: viridis (van der Walt and Smith, 2015), perceptually uniform, readable in grey and
// by colour-blind eyes, in 256 entries; value v takes entry floor(256 v), 1 the last.
inline constexpr int ScaleEntries = 256;
TColor ScaleColor(double value);
// The colours on the scale taken to a scale of ScaleEntries / step entries (step a power of two up
// to ScaleEntries): entry k becomes the middle entry of its group of step, k - k % step + step / 2,
// so that each colour still shows its value to within step / 2 entries; other colours stay.
std::vector<TColor> CoarserScaleColors(std::span<const TColor> colors, int step);

// The bar's box: the scale from 0 on the left to 1 on the right, each entry two pixels wide,
// framed in black, with a tick and its number under 0, 1 and each of the marks. The numbers are
// seven-segment digits drawn with rectangles, so no font is needed.
inline constexpr int ColorBarWidth = 528;
inline constexpr int ColorBarHeight = 41;
// Draws the bar (not its box's background) with the box's top-left corner at (left, top).
void DrawColorBar(TDrawingSurface& surface, int left, int top, std::span<const double> marks);

// The strip a picture gains beneath the field: as wide as the field, framed as the field is, the
// bar in the middle.
inline constexpr int ColorStripHeight = 48;
void DrawColorStrip(TDrawingSurface& surface, int top, std::span<const double> marks);
