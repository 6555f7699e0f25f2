#include "canvas.h"

#include "canvasavx2.h"

#include <algorithm>
#include <array>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <numbers>
#include <utility>

namespace {

__extension__ typedef __int128 TInt128;

TInt128 FloorDiv(TInt128 a, TInt128 b)
{
    TInt128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

TInt128 CeilDiv(TInt128 a, TInt128 b)
{
    return -FloorDiv(-a, b);
}

// Box coordinates are kept within this bound so that the ellipse arithmetic stays exact.
constexpr int64_t BoxLimit = int64_t{1} << 30;

int64_t ClampBox(int v)
{
    return std::clamp<int64_t>(v, -BoxLimit, BoxLimit);
}

uint64_t ISqrt(uint64_t n)
{
    auto r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r > 0 && static_cast<TInt128>(r) * r > n)
        --r;
    while (static_cast<TInt128>(r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

struct TSpan {
    int64_t First = 0;
    int64_t Last = -1;
    bool Empty() const { return Last < First; }
};

// The pixels of row y that lie inside the ellipse fitting the box [x1, x2) x [y1, y2):
// those whose centers satisfy ((2x+1-x1-x2)/w)^2 + ((2y+1-y1-y2)/h)^2 <= 1.
TSpan EllipseRow(int64_t x1, int64_t y1, int64_t w, int64_t h, int64_t y)
{
    if (y < y1 || y >= y1 + h)
        return {};
    const int64_t v = 2 * y + 1 - 2 * y1 - h;
    const TInt128 q = static_cast<TInt128>(w) * w * (static_cast<TInt128>(h) * h - static_cast<TInt128>(v) * v) /
                      (static_cast<TInt128>(h) * h);
    auto uMax = static_cast<int64_t>(ISqrt(static_cast<uint64_t>(q)));
    if (((uMax - (w + 1)) & 1) != 0)
        --uMax;
    if (uMax < 0)
        return {};
    return {x1 + (w - 1 - uMax) / 2, x1 + (w - 1 + uMax) / 2};
}

// Fills count pixels from p. The marks' spans are short: four pixels to a store, the last four
// overlapping those before when count is not a multiple of four.
inline void FillPixels(uint32_t* p, int64_t count, uint32_t pixel)
{
#if defined(__SSE2__)
    if (count >= 4) {
        const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
        for (int64_t i = 0; i + 4 < count; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + count - 4), four);
        return;
    }
#endif
    for (int64_t i = 0; i < count; ++i)
        p[i] = pixel;
}

// 1 when pixel (x, y) is in the field, 0 when not, found without a branch.
unsigned InField(int x, int y)
{
    return static_cast<unsigned>(static_cast<unsigned>(x) < unsigned{GraphWidth}) &
           static_cast<unsigned>(static_cast<unsigned>(y) < unsigned{GraphHeight});
}

// Is the box [left, right) x [top, bottom) all inside the field?
bool Inside(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    return left >= 0 && top >= 0 && right <= GraphWidth && bottom <= GraphHeight;
}

}  // namespace

bool CanvasPathAvailable(TCanvasPath path)
{
    return path == TCanvasPath::Portable || CanvasAvx2Available();
}

TCanvasPath FastestCanvasPath()
{
    return CanvasAvx2Available() ? TCanvasPath::Avx2 : TCanvasPath::Portable;
}

TCanvas::TCanvas(TCanvasPath path)
    : Bits_(static_cast<std::size_t>(GraphWidth) * GraphHeight, StoredPixel(clBlack)),
      Avx2_(path == TCanvasPath::Avx2 && CanvasAvx2Available())
{
}

void TCanvas::Fill(uint32_t* p, int64_t count, uint32_t pixel) const
{
#if defined(__x86_64__)
    if (Avx2_) {
        FillAvx2(p, count, pixel);
        return;
    }
#endif
    FillPixels(p, count, pixel);
}

bool TCanvas::StampedBox(const TStamp& stamp, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
#if defined(__x86_64__)
    if (!Avx2_ || stamp.Height() == 0 || right - left != stamp.Width() || bottom - top != stamp.Height())
        return false;
    if (!Inside(left, top, right, bottom))
        return false;
    StampAvx2(Bits_.data() + top * GraphWidth + left, stamp, StoredPixel(Pen.Color), StoredPixel(Brush.Color));
    return true;
#else
    static_cast<void>(stamp);
    static_cast<void>(left);
    static_cast<void>(top);
    static_cast<void>(right);
    static_cast<void>(bottom);
    return false;
#endif
}

void TCanvas::Span(int64_t y, int64_t xFirst, int64_t xLast, uint32_t pixel)
{
    if (y < 0 || y >= GraphHeight)
        return;
    xFirst = std::max<int64_t>(xFirst, 0);
    xLast = std::min<int64_t>(xLast, GraphWidth - 1);
    if (xFirst > xLast)
        return;
    Fill(Bits_.data() + y * GraphWidth + xFirst, xLast - xFirst + 1, pixel);
}

void TCanvas::MoveTo(int x, int y)
{
    PenX_ = x;
    PenY_ = y;
}

// A line with both ends in the field needs no clipping: the vectors draw it where they can.
void TCanvas::LineTo(int x, int y)
{
    const int x0 = PenX_;
    const int y0 = PenY_;
    PenX_ = x;
    PenY_ = y;
    const bool inside = (InField(x0, y0) & InField(x, y)) != 0;
#if defined(__x86_64__)
    if (inside && Avx2_) {
        LineAvx2(Bits_.data(), GraphWidth, x0, y0, x, y, StoredPixel(Pen.Color));
        return;
    }
#endif
    SteppedLine(x0, y0, x, y, inside);
}

// Bresenham's line: step i of n along the major axis moves the minor axis by
// floor((2*i*minor + major) / (2*major)). The steps that land inside the field are found
// first, and stepping starts there with the same error term, so a clipped line has exactly
// the pixels of the unclipped one and costs only its visible part.
void TCanvas::SteppedLine(int64_t x0, int64_t y0, int64_t x, int64_t y, bool inside)
{
    const int64_t dx = x - x0;
    const int64_t dy = y - y0;
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const int64_t major = xMajor ? std::abs(dx) : std::abs(dy);
    const int64_t minor = xMajor ? std::abs(dy) : std::abs(dx);
    if (major == 0)
        return;
    const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t majorStart = xMajor ? x0 : y0;
    const int64_t minorStart = xMajor ? y0 : x0;
    const int64_t majorLimit = (xMajor ? GraphWidth : GraphHeight) - 1;
    const int64_t minorLimit = (xMajor ? GraphHeight : GraphWidth) - 1;

    // Steps 0 .. major-1 are drawn; the end pixel is left out.
    TInt128 first = 0;
    TInt128 last = major - 1;
    if (!inside) {
        if (majorStep > 0) {
            first = std::max<TInt128>(first, -majorStart);
            last = std::min<TInt128>(last, majorLimit - majorStart);
        } else {
            first = std::max<TInt128>(first, majorStart - majorLimit);
            last = std::min<TInt128>(last, majorStart);
        }
        // Minor offsets t that keep the minor coordinate inside the field.
        const TInt128 tLow = minorStep > 0 ? -minorStart : minorStart - minorLimit;
        const TInt128 tHigh = minorStep > 0 ? minorLimit - minorStart : minorStart;
        if (minor == 0) {
            if (tLow > 0 || tHigh < 0)
                return;
        } else {
            first = std::max(first,
                             CeilDiv(2 * static_cast<TInt128>(major) * tLow - major, 2 * static_cast<TInt128>(minor)));
            last = std::min(last, FloorDiv(2 * static_cast<TInt128>(major) * (tHigh + 1) - major - 1,
                                           2 * static_cast<TInt128>(minor)));
        }
        if (first > last)
            return;
    }

    int64_t t = 0;
    int64_t error = major;
    if (first != 0) {
        const TInt128 numerator = 2 * first * minor + major;
        t = static_cast<int64_t>(numerator / (2 * major));
        error = static_cast<int64_t>(numerator % (2 * major));
    }
    const int64_t majorPos = majorStart + majorStep * static_cast<int64_t>(first);
    const int64_t minorPos = minorStart + minorStep * t;
    const int64_t px = xMajor ? majorPos : minorPos;
    const int64_t py = xMajor ? minorPos : majorPos;
    // Index steps along both axes.
    const int64_t majorDelta = xMajor ? majorStep : majorStep * GraphWidth;
    const int64_t minorDelta = xMajor ? minorStep * GraphWidth : minorStep;
    int64_t pixel = py * GraphWidth + px;
    uint32_t* bits = Bits_.data();
    const uint32_t color = StoredPixel(Pen.Color);
    const int64_t twiceMinor = 2 * minor;
    const int64_t twiceMajor = 2 * major;
    for (auto n = static_cast<int64_t>(last - first); n >= 0; --n) {
        bits[pixel] = color;
        pixel += majorDelta;
        // branch-free: the minor step is taken on roughly every other pixel of a steep line
        error += twiceMinor;
        const int64_t step = -static_cast<int64_t>(error >= twiceMajor);
        error -= twiceMajor & step;
        pixel += minorDelta & step;
    }
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (StampedBox(RectangleStamp_, x1, y1, x2, y2))
        return;
    int64_t left = ClampBox(x1), right = ClampBox(x2), top = ClampBox(y1), bottom = ClampBox(y2);
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (right == left || bottom == top)
        return;
    const int64_t first = std::max<int64_t>(top, 0);
    const int64_t last = std::min<int64_t>(bottom - 1, GraphHeight - 1);
    const uint32_t pen = StoredPixel(Pen.Color);
    const uint32_t brush = StoredPixel(Brush.Color);
    if (Inside(left, top, right, bottom)) {
        const int64_t width = right - left;
        const int64_t height = bottom - top;
        if (Avx2_ && TStamp::Fits(width, height)) {
            if (RectangleStamp_.Width() != width || RectangleStamp_.Height() != height) {
                std::array<TMarkRow, TStamp::MaxHeight> rows{};
                for (int64_t y = 0; y < height; ++y)
                    rows[static_cast<std::size_t>(y)] = y == 0 || y == height - 1
                                                            ? TMarkRow{0, width - 1, 0, -1}
                                                            : TMarkRow{0, width - 1, 1, width - 2};
                RectangleStamp_.Set(width, {rows.data(), static_cast<std::size_t>(height)}, GraphWidth);
            }
            if (StampedBox(RectangleStamp_, left, top, right, bottom))
                return;
        }
        // Nothing to clip: the first and last rows outline, every other row its two ends.
        uint32_t* row = Bits_.data() + top * GraphWidth + left;
        Fill(row, width, pen);
        for (int64_t y = top + 1; y < bottom - 1; ++y) {
            row += GraphWidth;
            row[0] = pen;
            Fill(row + 1, width - 2, brush);
            row[width - 1] = pen;
        }
        if (height > 1)
            Fill(Bits_.data() + (bottom - 1) * GraphWidth + left, width, pen);
        return;
    }
    for (int64_t y = first; y <= last; ++y) {
        if (y == top || y == bottom - 1) {
            Span(y, left, right - 1, pen);
        } else {
            Span(y, left, left, pen);
            Span(y, left + 1, right - 2, brush);
            Span(y, right - 1, right - 1, pen);
        }
    }
}

// The outline is every inside pixel with a 4-neighbour outside; the rest is filled.
TMarkRow TCanvas::EllipseRowAt(int64_t w, int64_t h, int64_t y)
{
    const TSpan row = EllipseRow(0, 0, w, h, y);
    if (row.Empty())
        return {0, -1, 0, -1};
    const TSpan above = EllipseRow(0, 0, w, h, y - 1);
    const TSpan below = EllipseRow(0, 0, w, h, y + 1);
    TSpan inner{row.First + 1, row.Last - 1};
    if (above.Empty() || below.Empty()) {
        inner = {};
    } else {
        inner.First = std::max({inner.First, above.First, below.First});
        inner.Last = std::min({inner.Last, above.Last, below.Last});
    }
    return {row.First, row.Last, inner.First, inner.Last};
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (StampedBox(EllipseStamp_, x1, y1, x2, y2))
        return;
    int64_t left = ClampBox(x1), right = ClampBox(x2), top = ClampBox(y1), bottom = ClampBox(y2);
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    const int64_t w = right - left;
    const int64_t h = bottom - top;
    if (w == 0 || h == 0)
        return;
    const int64_t first = std::max<int64_t>(top, 0);
    const int64_t last = std::min<int64_t>(bottom - 1, GraphHeight - 1);
    if (first > last || left >= GraphWidth || right <= 0)
        return;
    // Points are drawn as many ellipses of one size: their rows are worked out once.
    const bool cached = h <= EllipseCacheRows;
    if (cached && (w != CachedWidth_ || h != CachedHeight_)) {
        CachedRows_.resize(static_cast<std::size_t>(h));
        for (int64_t y = 0; y < h; ++y)
            CachedRows_[static_cast<std::size_t>(y)] = EllipseRowAt(w, h, y);
        CachedWidth_ = w;
        CachedHeight_ = h;
        if (Avx2_ && TStamp::Fits(w, h))
            EllipseStamp_.Set(w, CachedRows_, GraphWidth);
    }
    const uint32_t pen = StoredPixel(Pen.Color);
    const uint32_t brush = StoredPixel(Brush.Color);
    if (cached && Inside(left, top, right, bottom)) {
        if (StampedBox(EllipseStamp_, left, top, right, bottom))
            return;
        // Nothing to clip: each row outlined whole, then its inside filled over it.
        for (int64_t y = top; y < bottom; ++y) {
            const TMarkRow& row = CachedRows_[static_cast<std::size_t>(y - top)];
            if (row.Last < row.First)
                continue;
            uint32_t* const pixels = Bits_.data() + y * GraphWidth + left;
            Fill(pixels + row.First, row.Last - row.First + 1, pen);
            if (row.InnerFirst <= row.InnerLast)
                Fill(pixels + row.InnerFirst, row.InnerLast - row.InnerFirst + 1, brush);
        }
        return;
    }
    for (int64_t y = first; y <= last; ++y) {
        const TMarkRow row = cached ? CachedRows_[static_cast<std::size_t>(y - top)] : EllipseRowAt(w, h, y - top);
        if (row.Last < row.First)
            continue;
        if (row.InnerLast < row.InnerFirst) {
            Span(y, left + row.First, left + row.Last, pen);
            continue;
        }
        Span(y, left + row.First, left + row.InnerFirst - 1, pen);
        Span(y, left + row.InnerFirst, left + row.InnerLast, brush);
        Span(y, left + row.InnerLast + 1, left + row.Last, pen);
    }
}

namespace {

// Pixels x with first <= x <= last, as whole numbers clamped to just beyond the field's columns.
struct TColumns {
    int64_t First, Last;
};

TColumns ColumnsBetween(double first, double last)
{
    const auto clamp = [](double v) { return static_cast<int64_t>(std::clamp(v, -1.0, double{GraphWidth})); };
    return {clamp(std::ceil(first)), clamp(std::floor(last))};
}

// A stand-in for the angle of (x, y) in 0 .. 4 that grows with it (y down: clockwise on the
// screen) and needs no trigonometry: a quarter turn per unit, along the edges of a diamond.
double DiamondAngle(double x, double y)
{
    if (x == 0 && y == 0)
        return 0;
    if (y >= 0)
        return x >= 0 ? y / (x + y) : 1 - x / (y - x);
    return x < 0 ? 2 + y / (x + y) : 3 + x / (x - y);
}

// The drawn part of each dash period of a ring, as diamond angles: dash k from Starts[k] to
// before Ends[k]; none for a solid ring.
struct TDashes {
    std::vector<double> Starts, Ends;

    explicit TDashes(const TRing& ring)
    {
        for (int k = 0; k < ring.Dashes; ++k) {
            const double start = 2 * std::numbers::pi * k / ring.Dashes;
            const double end = 2 * std::numbers::pi * (k + ring.DashShare) / ring.Dashes;
            Starts.push_back(DiamondAngle(std::cos(start), std::sin(start)));
            Ends.push_back(DiamondAngle(std::cos(end), std::sin(end)));
        }
    }

    bool Drawn(double dx, double dy) const
    {
        const double angle = DiamondAngle(dx, dy);
        const auto k = std::upper_bound(Starts.begin(), Starts.end(), angle) - Starts.begin() - 1;
        return k >= 0 && angle < Ends[static_cast<std::size_t>(k)];
    }
};

}  // namespace

// Row by row: the pixels within the outer circle less those strictly inside the inner one, one
// span on either side (or one across); a dashed ring keeps the pixels whose direction from the
// centre falls in the drawn part of a period.
void TCanvas::Ring(const TRing& ring)
{
    const double outer = ring.Radius + ring.Width / 2;
    const double inner = std::max(0.0, ring.Radius - ring.Width / 2);
    if (!std::isfinite(ring.X) || !std::isfinite(ring.Y) || !std::isfinite(outer) || !(outer >= 0) || ring.Width <= 0)
        return;
    const uint32_t pen = StoredPixel(Pen.Color);
    const TDashes dashes(ring);
    const auto draw = [&](int64_t y, TColumns columns) {
        if (dashes.Starts.empty()) {
            Span(y, columns.First, columns.Last, pen);
            return;
        }
        columns.First = std::max<int64_t>(columns.First, 0);
        columns.Last = std::min<int64_t>(columns.Last, GraphWidth - 1);
        uint32_t* row = Bits_.data() + y * GraphWidth;
        for (int64_t x = columns.First; x <= columns.Last; ++x)
            if (dashes.Drawn(static_cast<double>(x) - ring.X, static_cast<double>(y) - ring.Y))
                row[x] = pen;
    };
    const double top = std::max(0.0, std::ceil(ring.Y - outer));
    const double bottom = std::min(double{GraphHeight - 1}, std::floor(ring.Y + outer));
    for (double yy = top; yy <= bottom; ++yy) {
        const auto y = static_cast<int64_t>(yy);
        const double dy = yy - ring.Y;
        const double outerSquared = outer * outer - dy * dy;
        if (outerSquared < 0)
            continue;
        const double a = std::sqrt(outerSquared);
        const double innerSquared = inner * inner - dy * dy;
        if (innerSquared <= 0) {
            draw(y, ColumnsBetween(ring.X - a, ring.X + a));
            continue;
        }
        const double b = std::sqrt(innerSquared);
        draw(y, ColumnsBetween(ring.X - a, ring.X - b));
        draw(y, ColumnsBetween(ring.X + b, ring.X + a));
    }
}
