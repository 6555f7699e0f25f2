#pragma once

// Pictures of small canvas regions as rows of characters, so a failing comparison shows the
// picture.

#include "canvas.h"

#include <map>
#include <string>
#include <vector>

// Rows y0 .. y0+h-1, columns x0 .. x0+w-1; a color missing from the legend shows as '?'.
inline std::vector<std::string> Picture(const TCanvas& canvas, int x0, int y0, int w, int h,
                                        const std::map<TColor, char>& legend)
{
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + h; ++y) {
        std::string row;
        for (int x = x0; x < x0 + w; ++x) {
            const auto it = legend.find(canvas.Pixel(x, y));
            row += it == legend.end() ? '?' : it->second;
        }
        rows.push_back(row);
    }
    return rows;
}

// Paints the whole canvas one color.
inline void Fill(TCanvas& canvas, TColor color)
{
    canvas.Pen.Color = color;
    canvas.Brush.Color = color;
    canvas.Rectangle(0, 0, GraphWidth, GraphHeight);
}
