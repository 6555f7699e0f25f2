/*
 * Records drawing operations as TDrawOp values and turns them back into text lines. Each surface
 * call appends one op that carries the pen and brush colours current at that moment. MoveTo and
 * LineTo also move a remembered pen position, so a LineTo op holds both its start and its end.
 * Lines renders the list in order through ToString.
 */
#include "recording.h"

#include <charconv>
#include <cstdio>

namespace {

// Six lower-case hex digits of the stored value's low 24 bits, printed as stored with no byte
// reordering; eight bytes hold the six digits and the terminator.
std::string Hex(TColor c)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06x", static_cast<unsigned>(c & 0xFFFFFF));
    return text;
}

std::string Pair(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

}  // namespace

// std::to_chars with no format gives the shortest text that reads back as the same double; the
// string spans the buffer up to the end pointer it reports, so no terminator is written.
std::string ShortestText(double value)
{
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

std::string ToString(const TDrawOp& op)
{
    switch (op.Kind) {
    case TDrawOp::MoveTo:
        return "moveto " + Pair(op.X1, op.Y1);
    case TDrawOp::LineTo:
        // X1,Y1 is where the line started, taken from the pen position that the last MoveTo or
        // LineTo left.
        return "lineto " + Pair(op.X1, op.Y1) + "->" + Pair(op.X2, op.Y2) + " pen=" + Hex(op.PenColor);
    case TDrawOp::Rectangle:
        return "rect " + Pair(op.X1, op.Y1) + "," + Pair(op.X2, op.Y2) + " pen=" + Hex(op.PenColor) +
               " brush=" + Hex(op.BrushColor);
    case TDrawOp::Ellipse:
        return "ellipse " + Pair(op.X1, op.Y1) + "," + Pair(op.X2, op.Y2) + " pen=" + Hex(op.PenColor) +
               " brush=" + Hex(op.BrushColor);
    case TDrawOp::Ring: {
        const TRing& ring = op.Circle;
        std::string text = "ring ";
        text += ShortestText(ring.X) + "," + ShortestText(ring.Y) + " r=" + ShortestText(ring.Radius) +
                " w=" + ShortestText(ring.Width);
        // Dashes and the class name are written only when set, so a solid ring without a class
        // ends at its pen colour.
        if (ring.Dashes > 0)
            text += " dashes=" + std::to_string(ring.Dashes) + "x" + ShortestText(ring.DashShare);
        text += " pen=" + Hex(op.PenColor);
        if (!ring.Class.empty())
            text += " " + std::string(ring.Class);
        return text;
    }
    }
    // A Kind that matches no case gives an empty line.
    return {};
}

void TRecordingSurface::MoveTo(int x, int y)
{
    Ops.push_back({TDrawOp::MoveTo, x, y, 0, 0, Pen.Color, Brush.Color});
    PenX_ = x;
    PenY_ = y;
}

void TRecordingSurface::LineTo(int x, int y)
{
    // Before any MoveTo the pen position is 0,0, so a first LineTo records a line from the origin.
    Ops.push_back({TDrawOp::LineTo, PenX_, PenY_, x, y, Pen.Color, Brush.Color});
    PenX_ = x;
    PenY_ = y;
}

void TRecordingSurface::Rectangle(int x1, int y1, int x2, int y2)
{
    Ops.push_back({TDrawOp::Rectangle, x1, y1, x2, y2, Pen.Color, Brush.Color});
}

void TRecordingSurface::Ellipse(int x1, int y1, int x2, int y2)
{
    Ops.push_back({TDrawOp::Ellipse, x1, y1, x2, y2, Pen.Color, Brush.Color});
}

void TRecordingSurface::Ring(const TRing& ring)
{
    // The box fields stay zero, so ring ops compare equal exactly when their colours and rings are
    // equal.
    Ops.push_back({.Kind = TDrawOp::Ring, .PenColor = Pen.Color, .BrushColor = Brush.Color, .Circle = ring});
}

std::vector<std::string> TRecordingSurface::Lines() const
{
    std::vector<std::string> lines;
    lines.reserve(Ops.size());
    for (const TDrawOp& op : Ops)
        lines.push_back(ToString(op));
    return lines;
}
