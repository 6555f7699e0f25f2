#pragma once

#include "viewerstate.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int GraphWidth = 600;
inline constexpr int GraphHeight = 600;

struct TPen {
    TColor Color = clBlack;
};

struct TBrush {
    TColor Color = clWhite;
};

// The operations the view draws with. Coordinates are pixels, origin top-left, y downwards.
// LineTo leaves out its end pixel; Rectangle and Ellipse take boxes whose right and bottom
// bounds are exclusive, fill with the brush and outline with the pen.
class TDrawingSurface {
public:
    virtual ~TDrawingSurface() = default;

    TPen Pen;
    TBrush Brush;

    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
};

// A 600 x 600 bitmap of TColor (0x00BBGGRR), row by row from the top, each pixel stored with
// 0xFF in its top byte: on a little-endian machine its bytes read R, G, B, 255, an opaque RGBA
// image that a window can show without conversion.
// Everything outside the field is clipped before any pixel is stepped over.
class TCanvas : public TDrawingSurface {
public:
    TCanvas();

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;

    const TColor* Bits() const { return Bits_.data(); }
    TColor Pixel(int x, int y) const
    {
        return Bits_[static_cast<std::size_t>(y) * GraphWidth + static_cast<std::size_t>(x)] & 0xFFFFFF;
    }
    static constexpr TColor Opaque(TColor colour) { return colour | 0xFF000000u; }
    int PenX() const { return PenX_; }
    int PenY() const { return PenY_; }

private:
    void Span(int64_t y, int64_t xFirst, int64_t xLast, TColor colour);

    std::vector<TColor> Bits_;
    int PenX_ = 0;
    int PenY_ = 0;
};
