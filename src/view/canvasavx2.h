#pragma once

// The canvas's drawing with 256-bit vectors, for processors that have AVX2. Each routine gives
// exactly the pixels of the canvas's portable loops; the canvas calls them only when
// CanvasAvx2Available() says the processor can run them.

#include "stamp.h"

#include <cstdint>

bool CanvasAvx2Available();

// Bresenham's line in the field moves the minor axis at step i of major by
// floor((2*i*minor + major) / (2*major)). For a line wholly inside the field that is
// (i * LineSlope + LineHalf) >> LineFractionBits, with the slope rounded up to
// LineFractionBits: the rounding adds less than i / 2^LineFractionBits, while the quotient's
// fraction stays at least 1 / (2*major) below the next whole number, so the floor is the same
// as long as 2 * major * (major - 1) < 2^LineFractionBits (major up to 724).
inline constexpr int LineFractionBits = 20;
inline constexpr int32_t LineHalf = int32_t{1} << (LineFractionBits - 1);
inline constexpr int32_t LineMajorLimit = 724;

inline constexpr int32_t LineSlope(int32_t major, int32_t minor)
{
    return ((minor << LineFractionBits) + major - 1) / major;
}
inline constexpr int32_t LineMinorAt(int32_t slope, int32_t step)
{
    return (step * slope + LineHalf) >> LineFractionBits;
}

#if defined(__x86_64__)
// Fills count pixels from p.
void FillAvx2(uint32_t* p, int64_t count, uint32_t pixel);
// The line from (x0, y0) to (x1, y1) less its end pixel, both ends inside the field of
// rowPixels-wide rows whose first pixel is bits.
void LineAvx2(uint32_t* bits, int64_t rowPixels, int x0, int y0, int x1, int y1, uint32_t pixel);
// The stamp with the top left of its box at topLeft.
void StampAvx2(uint32_t* topLeft, const TStamp& stamp, uint32_t pen, uint32_t brush);
#endif
