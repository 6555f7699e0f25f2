#pragma once

#include "field.h"
#include "stamp.h"
#include "viewerstate.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr int GraphWidth = FieldWidth;
inline constexpr int GraphHeight = FieldHeight;

struct TPen {
    TColor Color = clBlack;
};

struct TBrush {
    TColor Color = clWhite;
};

// A circle's stroke in the pen's colour, nothing filled: the pixels whose centres lie within
// Width / 2 of the circle of Radius around (X, Y), where pixel (x, y) has its centre at (x, y).
// With Dashes > 0 the circle is cut into that many equal periods, starting at the point to the
// right of the centre and going clockwise on the screen (y is down), and each is drawn for its
// first DashShare only. Class says what the ring marks, for readers of the drawing (an SVG
// element's class); it must outlive every recording of the ring.
struct TRing {
    double X = 0, Y = 0;
    double Radius = 0;
    double Width = 1;
    int Dashes = 0;
    double DashShare = 1;
    std::string_view Class = {};

    bool operator==(const TRing&) const = default;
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
    virtual void Ring(const TRing& ring) = 0;
};

// How a canvas draws: with its portable loops, or with AVX2 vectors where the processor has
// them. Both give the same pixels.
enum class TCanvasPath { Portable, Avx2 };
bool CanvasPathAvailable(TCanvasPath path);
TCanvasPath FastestCanvasPath();

// A 600 x 600 bitmap, row by row from the top. Each pixel is stored as the 32-bit value
// 0xFFRRGGBB, the layout of a window's own opaque backing store, so the bitmap is put on screen
// without a per-pixel conversion; Pixel() gives it back as a TColor (0x00BBGGRR).
// Everything outside the field is clipped before any pixel is stepped over. A path the
// processor lacks falls back to the portable one.
class TCanvas : public TDrawingSurface {
public:
    explicit TCanvas(TCanvasPath path = FastestCanvasPath());

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Ring(const TRing& ring) override;

    const uint32_t* Bits() const { return Bits_.data(); }
    TColor Pixel(int x, int y) const
    {
        return ColorOf(Bits_[static_cast<std::size_t>(y) * GraphWidth + static_cast<std::size_t>(x)]);
    }

    static constexpr uint32_t StoredPixel(TColor c)
    {
        return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }
    static constexpr TColor ColorOf(uint32_t pixel) { return StoredPixel(pixel) & 0xFFFFFFu; }
    int PenX() const { return PenX_; }
    int PenY() const { return PenY_; }

private:
    static constexpr int64_t EllipseCacheRows = 1024;

    // Clips the span of row y to the field and fills it with a stored pixel value.
    void Span(int64_t y, int64_t xFirst, int64_t xLast, uint32_t pixel);
    void Fill(uint32_t* p, int64_t count, uint32_t pixel) const;
    // The line less its end pixel by Bresenham's steps, clipped to the field unless inside says
    // both ends are in it.
    void SteppedLine(int64_t x0, int64_t y0, int64_t x, int64_t y, bool inside);
    static TMarkRow EllipseRowAt(int64_t w, int64_t h, int64_t y);
    // Draws the box [left, right) x [top, bottom) from the stamp when the vectors can: when it
    // has the stamp's size and lies in the field.
    bool StampedBox(const TStamp& stamp, int64_t left, int64_t top, int64_t right, int64_t bottom);

    std::vector<uint32_t> Bits_;
    bool Avx2_ = false;
    int64_t CachedWidth_ = -1;
    int64_t CachedHeight_ = -1;
    std::vector<TMarkRow> CachedRows_;
    TStamp EllipseStamp_;
    TStamp RectangleStamp_;
    int PenX_ = 0;
    int PenY_ = 0;
};
