#pragma once

// The field the points are drawn in: pixels, origin top-left, y growing downwards.

inline constexpr int FieldWidth = 600;
inline constexpr int FieldHeight = 600;
