/*
 * Turns a list of drawing operations into an SVG document with a fixed 600 by 600 canvas, writing
 * one SVG element for each line, rectangle or ellipse. Colour unpacks each TColor into "#RRGGBB"
 * text, and MoveTo operations add nothing.
 */
#include "svg.h"

#include <cstdio>

namespace {

// Red is read from bits 0 to 7, green from 8 to 15 and blue from 16 to 23, so 0x663300 gives
// "#003366"; eight chars hold the '#', six hex digits and the terminator.
std::string Colour(TColor c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

} // namespace

// A pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1), so one-pixel strokes run
// through pixel centres: x + 0.5.
std::string ToSvg(const std::vector<TDrawOp>& ops)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"600\" viewBox=\"0 0 600 600\" "
                      "shape-rendering=\"crispEdges\" stroke-width=\"1\">\n";
    char line[256];
    for (const TDrawOp& op : ops) {
        switch (op.Kind) {
        case TDrawOp::MoveTo:
            // The loop continues instead of breaking, so the buffer written by the previous
            // operation is not appended a second time.
            continue;
        case TDrawOp::LineTo:
            std::snprintf(line, sizeof line, "<line x1=\"%d.5\" y1=\"%d.5\" x2=\"%d.5\" y2=\"%d.5\" stroke=\"%s\"/>\n",
                          op.X1, op.Y1, op.X2, op.Y2, Colour(op.PenColor).c_str());
            break;
        case TDrawOp::Rectangle:
            // X2 and Y2 are the exclusive corner: with X1 = 10 and X2 = 20 the rectangle starts at
            // 10.5 and is 9 wide, so its one-pixel stroke covers pixels 10 to 19.
            std::snprintf(line, sizeof line,
                          "<rect x=\"%d.5\" y=\"%d.5\" width=\"%d\" height=\"%d\" fill=\"%s\" stroke=\"%s\"/>\n", op.X1,
                          op.Y1, op.X2 - op.X1 - 1, op.Y2 - op.Y1 - 1, Colour(op.BrushColor).c_str(),
                          Colour(op.PenColor).c_str());
            break;
        case TDrawOp::Ellipse:
            // The centre and radii use the same corner rule as rectangles: X1 = 0 and X2 = 11 give
            // cx 5.5 and rx 5, so the stroke runs from 0.5 to 10.5 through the centres of pixels 0
            // and 10.
            std::snprintf(line, sizeof line,
                          "<ellipse cx=\"%g\" cy=\"%g\" rx=\"%g\" ry=\"%g\" fill=\"%s\" stroke=\"%s\"/>\n",
                          (op.X1 + op.X2) / 2.0, (op.Y1 + op.Y2) / 2.0, (op.X2 - op.X1 - 1) / 2.0,
                          (op.Y2 - op.Y1 - 1) / 2.0, Colour(op.BrushColor).c_str(), Colour(op.PenColor).c_str());
            break;
        }
        out += line;
    }
    out += "</svg>\n";
    return out;
}
