/*
 * Turns a recorded list of drawing operations into SVG text whose elements cover the same pixels a
 * raster canvas fills. Integer pixel coordinates become pixel centres through Half and Center,
 * which write halves exactly, and colours go through Color. ToSvg walks the operations in order
 * and appends one element per drawn shape. The caption overload draws a taller picture and splices
 * a white caption band in just before its closing tag, escaping the caption's lines with
 * XmlEscaped.
 */
#include "svg.h"

#include "caption.h"

#include <cstdint>
#include <cstdio>
#include <numbers>

namespace {

// twice / 2 written exactly: "12", "-1.5", "0.5".
std::string Half(int64_t twice)
{
    // The parity of twice picks the format: 7 prints with one decimal as "3.5", 24 with none as
    // "12".
    char text[32];
    std::snprintf(text, sizeof text, twice % 2 == 0 ? "%.0f" : "%.1f", static_cast<double>(twice) / 2);
    return text;
}

std::string Color(TColor c)
{
    char text[8];
    // The low byte is written first as red, so c = 0x0000FF gives "#FF0000"; eight bytes hold the
    // seven characters and the terminator.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

// Half-integers are exact in double for every int, so "%.1f" prints them to the last digit.
std::string Center(int pixel)
{
    // Widened to 64 bits before doubling, so 2 * pixel + 1 cannot overflow near the int limit;
    // pixel 3 gives Half(7), "3.5".
    return Half(2 * int64_t{pixel} + 1);
}

// stroke-dasharray of a dashed ring: its drawn and its left-out length per period.
std::string DashArray(const TRing& ring)
{
    // A zero or negative dash count leaves the attribute out, and the ring is drawn solid.
    if (ring.Dashes <= 0)
        return "";
    // One period is the circumference split by the dash count: radius 10 with 4 dashes gives about
    // 15.71, and a DashShare of 0.25 draws about 3.93 of it and leaves out about 11.78.
    const double period = 2 * std::numbers::pi * ring.Radius / ring.Dashes;
    return " stroke-dasharray=\"" + ShortestText(period * ring.DashShare) + " " +
           ShortestText(period * (1 - ring.DashShare)) + "\"";
}

// A ring's circle starts at the point to the right of its centre and runs clockwise on the
// screen, as the canvas counts its dashes.
std::string Circle(const TDrawOp& op)
{
    const TRing& ring = op.Circle;
    // The class attribute appears only for a non-empty Class; the centre gets + 0.5 so that it
    // sits in the middle of its pixel, like the ends of lines.
    return "<circle" + (ring.Class.empty() ? std::string() : " class=\"" + std::string(ring.Class) + "\"") + " cx=\"" +
           ShortestText(ring.X + 0.5) + "\" cy=\"" + ShortestText(ring.Y + 0.5) + "\" r=\"" +
           ShortestText(ring.Radius) + "\" fill=\"none\" stroke=\"" + Color(op.PenColor) + "\" stroke-width=\"" +
           ShortestText(ring.Width) + "\"" + DashArray(ring) + "/>\n";
}

std::string CaptionBand(int top, std::span<const std::string> caption)
{
    std::string out = "<rect x=\"0\" y=\"" + std::to_string(top) + "\" width=\"" + std::to_string(GraphWidth) +
                      "\" height=\"" + std::to_string(CaptionBandHeight(caption.size())) +
                      "\" fill=\"#FFFFFF\" stroke=\"none\"/>\n";
    out += "<g font-family=\"sans-serif\" font-size=\"" + std::to_string(CaptionFontPixelSize) +
           "\" fill=\"#000000\" xml:space=\"preserve\">\n";
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // The baseline a little above the foot of the line, as the raster pictures place it.
        const int baseline = top + CaptionMargin + static_cast<int>(i + 1) * CaptionLineHeight - CaptionLineHeight / 4;
        out += "<text x=\"" + std::to_string(CaptionMargin) + "\" y=\"" + std::to_string(baseline) + "\">" +
               XmlEscaped(caption[i]) + "</text>\n";
    }
    return out + "</g>\n";
}

}  // namespace

std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string ToSvg(const std::vector<TDrawOp>& ops, int height, std::span<const std::string> caption)
{
    if (caption.empty())
        return ToSvg(ops, height);
    // The drawing is made at the full height, so its svg element and viewBox already include the
    // band; its trailing "</svg>\n", with which ToSvg always ends, is cut off, the band is
    // inserted at y = height and the end is put back.
    const std::string drawing = ToSvg(ops, height + CaptionBandHeight(caption.size()));
    const std::string end = "</svg>\n";
    return drawing.substr(0, drawing.size() - end.size()) + CaptionBand(height, caption) + end;
}

// A pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1), so one-pixel strokes run
// through pixel centers: x + 0.5.
std::string ToSvg(const std::vector<TDrawOp>& ops, int height)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                  "shape-rendering=\"crispEdges\" stroke-width=\"1\">\n",
                  GraphWidth, height, GraphWidth, height);
    std::string out = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + line;
    // The buffer line is reused for every element, so MoveTo and Ring skip the shared append: for
    // MoveTo it would repeat the previous element, and Circle's text is appended on its own,
    // outside the 256-byte buffer.
    for (const TDrawOp& op : ops) {
        switch (op.Kind) {
        case TDrawOp::MoveTo:
            continue;
        case TDrawOp::LineTo:
            std::snprintf(line, sizeof line, "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"%s\"/>\n",
                          Center(op.X1).c_str(), Center(op.Y1).c_str(), Center(op.X2).c_str(), Center(op.Y2).c_str(),
                          Color(op.PenColor).c_str());
            break;
        case TDrawOp::Rectangle:
            // X2 and Y2 lie one past the last pixel: X1 = 10 and X2 = 20 give x 10.5 and width 9,
            // so the stroke runs along the centres of pixels 10 and 19.
            std::snprintf(line, sizeof line,
                          "<rect x=\"%s\" y=\"%s\" width=\"%s\" height=\"%s\" fill=\"%s\" stroke=\"%s\"/>\n",
                          Center(op.X1).c_str(), Center(op.Y1).c_str(), Half(2 * (int64_t{op.X2} - op.X1 - 1)).c_str(),
                          Half(2 * (int64_t{op.Y2} - op.Y1 - 1)).c_str(), Color(op.BrushColor).c_str(),
                          Color(op.PenColor).c_str());
            break;
        case TDrawOp::Ellipse:
            // The ellipse spans the same centres as a rectangle: X1 = 10 and X2 = 20 give cx 15
            // and rx 4.5, so it reaches from 10.5 to 19.5.
            std::snprintf(line, sizeof line,
                          "<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" stroke=\"%s\"/>\n",
                          Half(int64_t{op.X1} + op.X2).c_str(), Half(int64_t{op.Y1} + op.Y2).c_str(),
                          Half(int64_t{op.X2} - op.X1 - 1).c_str(), Half(int64_t{op.Y2} - op.Y1 - 1).c_str(),
                          Color(op.BrushColor).c_str(), Color(op.PenColor).c_str());
            break;
        case TDrawOp::Ring:
            out += Circle(op);
            continue;
        }
        out += line;
    }
    out += "</svg>\n";
    return out;
}
