#pragma once

// The pixels of a line by their definition, every step tested against the field: the reference
// the canvas's lines (clipped or not, portable or vector) are held to.

#include "canvas.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// Step i of the major axis moves the minor one by floor((2*i*minor + major) / (2*major)); the
// end pixel is left out. pixel is the stored value (TCanvas::StoredPixel).
inline void NaiveLine(std::vector<uint32_t>& bits, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t pixel)
{
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int64_t major = xMajor ? std::abs(dx) : std::abs(dy);
    const int64_t minor = xMajor ? std::abs(dy) : std::abs(dx);
    for (int64_t i = 0; i < major; ++i) {
        const int64_t t = (2 * i * minor + major) / (2 * major);
        const int64_t x = xMajor ? x0 + (dx < 0 ? -i : i) : x0 + (dx < 0 ? -t : t);
        const int64_t y = xMajor ? y0 + (dy < 0 ? -t : t) : y0 + (dy < 0 ? -i : i);
        if (x >= 0 && x < GraphWidth && y >= 0 && y < GraphHeight)
            bits[static_cast<std::size_t>(y * GraphWidth + x)] = pixel;
    }
}
