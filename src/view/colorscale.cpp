/*
 * Maps values in [0, 1] to colours of a 256-step scale, snaps scale colours to coarser bands, and
 * draws a labelled colour bar on any TDrawingSurface. Everything is drawn as filled rectangles
 * with pen and brush set to the same colour, including the seven-segment digits. DrawColorStrip
 * frames a full-width strip and centres DrawColorBar in it. DrawColorBar frames the scale, paints
 * each entry and hangs a tick and a number under every mark. Each call leaves the surface's pen
 * and brush as its last fill set them.
 */
#include "colorscale.h"

#include <unordered_map>

#include "renderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// viridis as 8-bit sRGB, 0xRRGGBB: the 256 entries of the published data (matplotlib's
// lib/matplotlib/_cm_listed.py, _viridis_data, CC0), each channel rounded to the nearest of 0 to 255.
constexpr std::array<uint32_t, ScaleEntries> Viridis{
    0x440154, 0x440256, 0x450457, 0x450559, 0x46075A, 0x46085C, 0x460A5D, 0x460B5E, 0x470D60, 0x470E61, 0x471063,
    0x471164, 0x471365, 0x481467, 0x481668, 0x481769, 0x48186A, 0x481A6C, 0x481B6D, 0x481C6E, 0x481D6F, 0x481F70,
    0x482071, 0x482173, 0x482374, 0x482475, 0x482576, 0x482677, 0x482878, 0x482979, 0x472A7A, 0x472C7A, 0x472D7B,
    0x472E7C, 0x472F7D, 0x46307E, 0x46327E, 0x46337F, 0x463480, 0x453581, 0x453781, 0x453882, 0x443983, 0x443A83,
    0x443B84, 0x433D84, 0x433E85, 0x423F85, 0x424086, 0x424186, 0x414287, 0x414487, 0x404588, 0x404688, 0x3F4788,
    0x3F4889, 0x3E4989, 0x3E4A89, 0x3E4C8A, 0x3D4D8A, 0x3D4E8A, 0x3C4F8A, 0x3C508B, 0x3B518B, 0x3B528B, 0x3A538B,
    0x3A548C, 0x39558C, 0x39568C, 0x38588C, 0x38598C, 0x375A8C, 0x375B8D, 0x365C8D, 0x365D8D, 0x355E8D, 0x355F8D,
    0x34608D, 0x34618D, 0x33628D, 0x33638D, 0x32648E, 0x32658E, 0x31668E, 0x31678E, 0x31688E, 0x30698E, 0x306A8E,
    0x2F6B8E, 0x2F6C8E, 0x2E6D8E, 0x2E6E8E, 0x2E6F8E, 0x2D708E, 0x2D718E, 0x2C718E, 0x2C728E, 0x2C738E, 0x2B748E,
    0x2B758E, 0x2A768E, 0x2A778E, 0x2A788E, 0x29798E, 0x297A8E, 0x297B8E, 0x287C8E, 0x287D8E, 0x277E8E, 0x277F8E,
    0x27808E, 0x26818E, 0x26828E, 0x26828E, 0x25838E, 0x25848E, 0x25858E, 0x24868E, 0x24878E, 0x23888E, 0x23898E,
    0x238A8D, 0x228B8D, 0x228C8D, 0x228D8D, 0x218E8D, 0x218F8D, 0x21908D, 0x21918C, 0x20928C, 0x20928C, 0x20938C,
    0x1F948C, 0x1F958B, 0x1F968B, 0x1F978B, 0x1F988B, 0x1F998A, 0x1F9A8A, 0x1E9B8A, 0x1E9C89, 0x1E9D89, 0x1F9E89,
    0x1F9F88, 0x1FA088, 0x1FA188, 0x1FA187, 0x1FA287, 0x20A386, 0x20A486, 0x21A585, 0x21A685, 0x22A785, 0x22A884,
    0x23A983, 0x24AA83, 0x25AB82, 0x25AC82, 0x26AD81, 0x27AD81, 0x28AE80, 0x29AF7F, 0x2AB07F, 0x2CB17E, 0x2DB27D,
    0x2EB37C, 0x2FB47C, 0x31B57B, 0x32B67A, 0x34B679, 0x35B779, 0x37B878, 0x38B977, 0x3ABA76, 0x3BBB75, 0x3DBC74,
    0x3FBC73, 0x40BD72, 0x42BE71, 0x44BF70, 0x46C06F, 0x48C16E, 0x4AC16D, 0x4CC26C, 0x4EC36B, 0x50C46A, 0x52C569,
    0x54C568, 0x56C667, 0x58C765, 0x5AC864, 0x5CC863, 0x5EC962, 0x60CA60, 0x63CB5F, 0x65CB5E, 0x67CC5C, 0x69CD5B,
    0x6CCD5A, 0x6ECE58, 0x70CF57, 0x73D056, 0x75D054, 0x77D153, 0x7AD151, 0x7CD250, 0x7FD34E, 0x81D34D, 0x84D44B,
    0x86D549, 0x89D548, 0x8BD646, 0x8ED645, 0x90D743, 0x93D741, 0x95D840, 0x98D83E, 0x9BD93C, 0x9DD93B, 0xA0DA39,
    0xA2DA37, 0xA5DB36, 0xA8DB34, 0xAADC32, 0xADDC30, 0xB0DD2F, 0xB2DD2D, 0xB5DE2B, 0xB8DE29, 0xBADE28, 0xBDDF26,
    0xC0DF25, 0xC2DF23, 0xC5E021, 0xC8E020, 0xCAE11F, 0xCDE11D, 0xD0E11C, 0xD2E21B, 0xD5E21A, 0xD8E219, 0xDAE319,
    0xDDE318, 0xDFE318, 0xE2E418, 0xE5E419, 0xE7E419, 0xEAE51A, 0xECE51B, 0xEFE51C, 0xF1E51D, 0xF4E61E, 0xF6E620,
    0xF8E621, 0xFBE723, 0xFDE725,
};

// Top to bottom the bar is Padding, the scale with a one-pixel frame, a tick, NumberGap, the
// digits and Padding again; the static_asserts below hold the header's bar size to that sum.
constexpr int PixelsPerEntry = 2;
constexpr int Margin = 8;   // beside the scale, for the numbers at its ends
constexpr int Padding = 4;  // above the scale and under the numbers
constexpr int ScaleHeight = 14;
constexpr int TickLength = 4;
constexpr int NumberGap = 2;  // between a tick and its number

// Seven-segment glyphs: a digit is 7 x 12 pixels in strokes 2 wide, the point 2 x 2, and 2
// pixels between glyphs. Every stroke is at least 2 pixels wide, so that SVG draws it.
constexpr int DigitWidth = 7;
constexpr int DigitHeight = 12;
constexpr int Stroke = 2;
constexpr int GlyphGap = 2;

// A box relative to a glyph's origin, right and bottom exclusive as in Rectangle.
struct TBox {
    int X1, Y1, X2, Y2;
};

// The segments a, b, c, d, e, f, g (top, upper right, lower right, bottom, lower left, upper
// left, middle) of a digit at the origin.
constexpr std::array<TBox, 7> Segments{{
    {0, 0, DigitWidth, Stroke},
    {DigitWidth - Stroke, 0, DigitWidth, DigitHeight / 2 + 1},
    {DigitWidth - Stroke, DigitHeight / 2 - 1, DigitWidth, DigitHeight},
    {0, DigitHeight - Stroke, DigitWidth, DigitHeight},
    {0, DigitHeight / 2 - 1, Stroke, DigitHeight},
    {0, 0, Stroke, DigitHeight / 2 + 1},
    {0, DigitHeight / 2 - 1, DigitWidth, DigitHeight / 2 + 1},
}};

// Per digit, its segments as bits: a is bit 0, g bit 6.
constexpr std::array<uint8_t, 10> DigitSegments{0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Swaps the outer bytes, so 0x123456 becomes 0x563412, the TColor layout.
TColor ColorOfRgb(uint32_t rgb)
{
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Pen and brush are set alike so the outline does not show as a separate edge. The box is shifted
// by (x, y).
void Fill(TDrawingSurface& surface, const TBox& box, int x, int y, TColor color)
{
    surface.Pen.Color = color;
    surface.Brush.Color = color;
    surface.Rectangle(x + box.X1, y + box.Y1, x + box.X2, y + box.Y2);
}

int GlyphWidth(char c)
{
    return c == '.' ? Stroke : DigitWidth;
}

// Each glyph plus a gap, less the last gap: "0.5" is 7 + 2 + 2 + 2 + 7 = 20.
int TextWidth(std::string_view text)
{
    int width = 0;
    for (const char c : text)
        width += GlyphWidth(c) + GlyphGap;
    return text.empty() ? 0 : width - GlyphGap;
}

// Digits and points, in black, from (x, y).
void DrawText(TDrawingSurface& surface, std::string_view text, int x, int y)
{
    for (const char c : text) {
        if (c == '.') {
            // The point is a Stroke-square on the digits' bottom line, at the left of its 2-pixel
            // slot.
            Fill(surface, {0, DigitHeight - Stroke, Stroke, DigitHeight}, x, y, clBlack);
        } else {
            // Indexes by c - '0', so only digits may reach here; 7 is 0x07, segments a, b and c.
            const uint8_t segments = DigitSegments[static_cast<std::size_t>(c - '0')];
            for (std::size_t s = 0; s < Segments.size(); ++s)
                if (segments >> s & 1)
                    Fill(surface, Segments[s], x, y, clBlack);
        }
        x += GlyphWidth(c) + GlyphGap;
    }
}

// floor(value * ScaleEntries), clamped: 0.5 gives 128, 1 gives 256 clamped to the last entry,
// negatives give 0.
int EntryOf(double value)
{
    return std::clamp(static_cast<int>(std::floor(value * ScaleEntries)), 0, ScaleEntries - 1);
}

}  // namespace

TColor ScaleColor(double value)
{
    return ColorOfRgb(Viridis[static_cast<std::size_t>(EntryOf(value))]);
}

std::vector<TColor> CoarserScaleColors(std::span<const TColor> colors, int step)
{
    // Filled from the top entry down, so a colour that appears at several entries keeps the lowest
    // one.
    std::unordered_map<TColor, int> entryOf;
    for (int k = ScaleEntries - 1; k >= 0; --k)
        entryOf[ColorOfRgb(Viridis[static_cast<std::size_t>(k)])] = k;
    // Colours not on the scale pass through unchanged; the result keeps the input's order and
    // length.
    std::vector<TColor> coarser(colors.begin(), colors.end());
    for (TColor& color : coarser)
        if (const auto found = entryOf.find(color); found != entryOf.end()) {
            const int k = found->second;
            // Snaps to the middle of the entry's band of step entries, capped at the last: with
            // step 16, entry 37 becomes 40 and entry 250 becomes 248.
            color = ColorOfRgb(Viridis[static_cast<std::size_t>(std::min(k - k % step + step / 2, ScaleEntries - 1))]);
        }
    return coarser;
}

static_assert(ColorBarWidth == 2 * Margin + ScaleEntries * PixelsPerEntry);
static_assert(ColorBarHeight == 2 * Padding + ScaleHeight + 1 + TickLength + NumberGap + DigitHeight);

void DrawColorBar(TDrawingSurface& surface, int left, int top, std::span<const double> marks)
{
    const int x0 = left + Margin, y0 = top + Padding, width = ScaleEntries * PixelsPerEntry;
    surface.Pen.Color = clBlack;
    surface.Brush.Color = clWhite;
    // A black frame one pixel outside the scale; the entries painted next cover its white inside.
    surface.Rectangle(x0 - 1, y0 - 1, x0 + width + 1, y0 + ScaleHeight + 1);
    for (int k = 0; k < ScaleEntries; ++k)
        Fill(surface, {k * PixelsPerEntry, 0, (k + 1) * PixelsPerEntry, ScaleHeight}, x0, y0,
             ColorOfRgb(Viridis[static_cast<std::size_t>(k)]));
    const auto mark = [&](double value) {
        // The first column of the value's entry; the last column for 1.
        const int x = x0 + std::min(width - 1, static_cast<int>(std::floor(value * width)));
        const int tickTop = y0 + ScaleHeight + 1;
        surface.Pen.Color = clBlack;
        surface.MoveTo(x, tickTop);
        // LineTo leaves out its end pixel, so the tick covers TickLength rows starting just under
        // the frame.
        surface.LineTo(x, tickTop + TickLength);
        char text[32];
        // to_chars gives the shortest form that reads back to the same double: 0 is "0", 0.25 is
        // "0.25".
        const char* const end = std::to_chars(text, text + sizeof text, value).ptr;
        const std::string_view number(text, static_cast<std::size_t>(end - text));
        // Centred on the tick, then pushed inside the bar's width so end numbers do not overhang
        // it.
        const int textLeft = std::clamp(x - TextWidth(number) / 2, left, left + ColorBarWidth - TextWidth(number));
        DrawText(surface, number, textLeft, tickTop + TickLength + NumberGap);
    };
    // The ends are always labelled, with the caller's marks drawn between them in their given
    // order.
    mark(0);
    for (const double value : marks)
        mark(value);
    mark(1);
}

void DrawColorStrip(TDrawingSurface& surface, int top, std::span<const double> marks)
{
    surface.Pen.Color = BorderColor;
    surface.Brush.Color = clWhite;
    surface.Rectangle(0, top, GraphWidth, top + ColorStripHeight);
    // Integer halving puts any odd leftover pixel to the right of and below the bar.
    DrawColorBar(surface, (GraphWidth - ColorBarWidth) / 2, top + (ColorStripHeight - ColorBarHeight) / 2, marks);
}
