#pragma once

#include "canvas.h"
#include "viewerstate.h"

#include <array>
#include <cstdint>
#include <span>

// Position of C against the directed edge A -> B in single precision: s is the signed distance
// in units of the edge length, d = L2 * s. This is the rule the outline is defined by; the
// outline itself uses EdgeNumerator, which orders members the same way inside the field and
// stays exact for any 16-bit coordinates.
struct TPointToLine {
    float s;
    float d;
};
TPointToLine PointToLine(TGraphPoint a, TGraphPoint b, TGraphPoint c);

// Twice the signed area of the triangle A, B, C; positive when C lies outside the edge A -> B
// of an outline traversed clockwise on the screen.
inline int64_t EdgeNumerator(TGraphPoint a, TGraphPoint b, TGraphPoint c)
{
    return (int64_t{a.y} - c.y) * (int64_t{b.x} - a.x) - (int64_t{a.x} - c.x) * (int64_t{b.y} - a.y);
}

// Outlines every cluster below number `clusters` that has three or more points of the row by its
// convex hull, in the cluster's palette color.
void DrawHulls(std::span<const TGraphPoint> points, std::span<const uint8_t> row, int clusters,
               const std::array<TColor, PaletteSize>& colors, TDrawingSurface& canvas);

// Outlines the cluster whose members (indices into points, ascending) are given, in the current
// pen color: from the topmost member clockwise through every outline vertex and back.
// Among members with equal extreme coordinates, or at equal distance outside an edge, the first
// in the list wins.
void DrawHull(std::span<const TGraphPoint> points, std::span<const int16_t> list, TDrawingSurface& canvas);
