#pragma once

#include "canvas.h"

#include <string>
#include <vector>

// One drawing operation as issued, with the pen and brush colors it was issued with.
struct TDrawOp {
    enum TKind { MoveTo, LineTo, Rectangle, Ellipse, Ring };
    TKind Kind;
    int X1 = 0, Y1 = 0;  // LineTo: where the line starts
    int X2 = 0, Y2 = 0;  // MoveTo: unused
    TColor PenColor = 0;
    TColor BrushColor = 0;
    TRing Circle{};  // Ring: the ring itself; the box is unused

    bool operator==(const TDrawOp&) const = default;
};

// The shortest text that reads back as the same double: "0.1", "12", "1e+300".
std::string ShortestText(double value);

// "moveto 1,2", "lineto 1,2->3,4 pen=00ff00", "rect 1,2,3,4 pen=000000 brush=ffffff",
// "ring 10.5,20 r=12 w=3 dashes=8x0.6 pen=0000ff missing", ...
std::string ToString(const TDrawOp& op);

// A drawing surface that keeps the operations instead of pixels.
class TRecordingSurface : public TDrawingSurface {
public:
    std::vector<TDrawOp> Ops;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Ring(const TRing& ring) override;

    // The operations as text, one per line.
    std::vector<std::string> Lines() const;

private:
    int PenX_ = 0;
    int PenY_ = 0;
};
