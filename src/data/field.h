#pragma once

// The field the points are drawn in: pixels, origin top-left, y growing downwards.

#include "points.h"

#include <vector>

inline constexpr int FieldWidth = 600;
inline constexpr int FieldHeight = 600;

// Maps points into the field with one scale for both axes, keeping `margin` pixels
// free on every side and centring the data; y is flipped so that it grows upwards, as in a plot.
std::vector<TPointF> FitToField(const std::vector<TPointF>& points, double margin = 20);
