/*
 * Writes a comparison of several clustering files as one SVG chart. Each file gets a stacked bar
 * of the share of its runs at each CI, beside a legend of the CI colours and, when asked, a panel
 * of each run's SSE above the best. LayoutOf computes every position once from the file count,
 * label lengths and options. CompareChartSize and CompareChartSvg both use it, so the stated size
 * matches the drawing. Text widths are estimated from character counts, not measured. Colours
 * follow a CIE LCh ramp from a light colour at CI 0 to a dark one at the largest CI.
 */
#include "comparechart.h"

#include "recording.h"
#include "svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

const char* const FontFamily = "DejaVu Sans, Liberation Sans, sans-serif";
constexpr int TitleSize = 16;
constexpr int TextSize = 13;
constexpr int SmallSize = 12;
// A sans font's mean advance per character, in ems: for laying out labels without metrics.
constexpr double CharWidthEm = 0.62;

constexpr int MarginLeft = 76;
constexpr int MarginRight = 16;
constexpr int TitleTop = 24;
constexpr int PlotTop = 104;  // the title, the reference, and two lines over each bar
constexpr int PlotHeight = 300;
constexpr int BarWidth = 56;
constexpr int MinSlotWidth = 104;
// The widest line over a bar, "CI = 0: 100.0 %", in bold.
constexpr int HeaderChars = 15;
constexpr double BoldWidening = 1.08;
// Ticks of the SSE axis at least this far apart.
constexpr int MinTickSpacing = 64;
constexpr int SlotPadding = 16;
constexpr int XLabelsHeight = 56;
constexpr int LegendGap = 24;
constexpr int LegendSwatch = 14;
constexpr int LegendRow = 20;
constexpr int LegendWidth = 104;
constexpr int MaxLegendRows = 12;
constexpr int PanelGap = 40;
constexpr int StripHeight = 28;
constexpr int PanelAxisHeight = 52;
constexpr double DotRadius = 3.5;
// Dots are spread up to this many pixels above or below a strip's middle.
constexpr double Jitter = 8;
constexpr int YTicks = 4;  // 0, 25, 50, 75, 100 %
const char* const AxisColor = "#333333";
const char* const GridColor = "#D9D9D9";

// The colour ramp: CIE L*C*h from right to wrong.
constexpr double LightRight = 86, LightWrong = 30;
constexpr double HueRight = 135, HueWrong = 25;
constexpr double Chroma = 58;

std::string Printf(const char* format, auto... values)
{
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Rounds to two decimals so coordinates stay short: 12.3456 prints as 12.35.
std::string Num(double value)
{
    return ShortestText(std::round(value * 100) / 100);
}

std::string Hex(uint32_t rgb)
{
    // Only the low 24 bits are printed, as six hex digits of RGB.
    return Printf("#%06X", rgb & 0xFFFFFFu);
}

double TextWidth(const std::string& text, int size)
{
    // Characters times size times CharWidthEm: 10 characters at 13 px give about 80.6 px. It
    // counts bytes, so non-ASCII text is estimated wider.
    return static_cast<double>(text.size()) * size * CharWidthEm;
}

std::string Text(double x, double y, const std::string& text, int size, const char* anchor = "middle",
                 const char* extra = "")
{
    // The text is XML-escaped, but extra is pasted raw, so it must already be attribute text
    // starting with a space.
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"" + std::to_string(size) + "\" text-anchor=\"" +
           anchor + "\"" + extra + ">" + XmlEscaped(text) + "</text>\n";
}

std::string Rect(double x, double y, double width, double height, const std::string& fill, const char* extra = "")
{
    return "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(width) + "\" height=\"" + Num(height) +
           "\" fill=\"" + fill + "\"" + extra + "/>\n";
}

std::string Line(double x1, double y1, double x2, double y2, const char* color)
{
    return "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) +
           "\" stroke=\"" + color + "\"/>\n";
}

// sRGB's transfer function from linear light, to 8 bits, clipped to the gamut.
int Encode(double linear)
{
    // Out-of-gamut channels are clamped first, so each lands in 0..255.
    linear = std::clamp(linear, 0.0, 1.0);
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(v * 255));
}

uint32_t FromLch(double l, double c, double hDegrees)
{
    // Converts LCh to Lab (a and b from chroma and hue), Lab to XYZ against the D65 white, then
    // XYZ to linear sRGB, each channel encoded to 8 bits and packed as 0xRRGGBB.
    const double h = hDegrees * std::numbers::pi / 180;
    const double a = c * std::cos(h), b = c * std::sin(h);
    const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
    const auto inverse = [](double t) {
        // The inverse of Lab's cube-root function, with its linear segment below 6/29.
        return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29);
    };
    const double x = 0.95047 * inverse(fx), y = inverse(fy), z = 1.08883 * inverse(fz);  // D65 white
    const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    const double bl = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    return static_cast<uint32_t>(Encode(r) << 16 | Encode(g) << 8 | Encode(bl));
}

// Slot is each file's width, PlotLeft the x of the share axis, PanelTop where the SSE panel's area
// begins, and Width and Height the chart at scale 1.
struct TLayout {
    int Slot = MinSlotWidth;
    int Files = 0;
    int LargestCi = 0;
    int PlotLeft = MarginLeft;
    int PlotWidth = 0;
    int LegendLeft = 0;
    int PanelTop = 0;
    int Width = 0;
    int Height = 0;
};

TLayout LayoutOf(const TComparison& comparison, const TCompareChartOptions& options)
{
    TLayout layout;
    // A slot fits the bold header over a bar plus padding: ceil(15*12*0.62*1.08) + 16 = 137, above
    // MinSlotWidth's 104, so every slot is at least 137.
    layout.Slot = std::max(
        MinSlotWidth, static_cast<int>(std::ceil(HeaderChars * SmallSize * CharWidthEm * BoldWidening)) + SlotPadding);
    layout.Files = static_cast<int>(comparison.Files.size());
    layout.LargestCi = LargestCi(comparison);
    // A label wider than the slot widens every slot alike, keeping the bars evenly spaced.
    for (const TComparedFile& file : comparison.Files)
        layout.Slot = std::max(layout.Slot, static_cast<int>(std::ceil(TextWidth(file.Label, TextSize))) + SlotPadding);
    // The panel's strips are named at their left.
    if (options.SsePanel)
        for (const TComparedFile& file : comparison.Files)
            layout.PlotLeft =
                std::max(layout.PlotLeft, static_cast<int>(std::ceil(TextWidth(file.Label, SmallSize))) + SlotPadding);
    // With no files the plot keeps one slot's width, so the axes and legend still have room.
    layout.PlotWidth = std::max(1, layout.Files) * layout.Slot;
    layout.LegendLeft = layout.PlotLeft + layout.PlotWidth + LegendGap;
    // The chart is also made wide enough for the reference line under the title, which may be
    // longer than the plot and legend together.
    const int titleWidth = static_cast<int>(std::ceil(TextWidth("against " + options.ReferenceText, TextSize))) +
                           layout.PlotLeft + MarginRight;
    layout.Width = std::max(layout.LegendLeft + LegendWidth + MarginRight, titleWidth);
    layout.PanelTop = PlotTop + PlotHeight + XLabelsHeight;
    layout.Height = layout.PanelTop;
    // The panel adds its gap, one strip per file and its axis, below the bars' x labels.
    if (options.SsePanel)
        layout.Height += PanelGap + layout.Files * StripHeight + PanelAxisHeight;
    return layout;
}

double BarX(const TLayout& layout, int f)
{
    // Centres the bar in its slot: with slots of 137, file 1's bar starts 137 + 40.5 px right of
    // PlotLeft.
    return layout.PlotLeft + f * layout.Slot + (layout.Slot - BarWidth) / 2.0;
}

double ShareY(double share)
{
    // Share 0 maps to the plot's bottom and 1 to its top: share 0.25 gives 104 + 225 = 329.
    return PlotTop + PlotHeight * (1 - share);
}

std::string Axes(const TLayout& layout)
{
    std::string out;
    for (int t = 0; t <= YTicks; ++t) {
        const double y = ShareY(static_cast<double>(t) / YTicks);
        // No grid line at tick 0, where the x axis is drawn.
        if (t > 0)
            out += Line(layout.PlotLeft, y, layout.PlotLeft + layout.PlotWidth, y, GridColor);
        out += Line(layout.PlotLeft - 5, y, layout.PlotLeft, y, AxisColor);
        // Integer percents: 100*t/4 gives 0, 25, 50, 75, 100.
        out += Text(layout.PlotLeft - 8, y + 4, std::to_string(100 * t / YTicks) + " %", SmallSize, "end");
    }
    out += Line(layout.PlotLeft, PlotTop, layout.PlotLeft, PlotTop + PlotHeight, AxisColor);
    out += Line(layout.PlotLeft, PlotTop + PlotHeight, layout.PlotLeft + layout.PlotWidth, PlotTop + PlotHeight,
                AxisColor);
    const double middle = PlotTop + PlotHeight / 2.0;
    // The rotated axis title sits 54 px left of the plot edge, so it moves with PlotLeft when the
    // panel's labels widen it.
    const double titleX = layout.PlotLeft - (MarginLeft - 22);
    out += Text(titleX, middle, "share of runs", TextSize, "middle",
                (" transform=\"rotate(-90 " + Num(titleX) + " " + Num(middle) + ")\"").c_str());
    out += Text(layout.PlotLeft + layout.PlotWidth / 2.0, PlotTop + PlotHeight + XLabelsHeight - 8, "clustering file",
                TextSize);
    return out;
}

std::string Bar(const TLayout& layout, int f, const TComparedFile& file)
{
    const TSummary& s = file.Summary;
    const double x = BarX(layout, f);
    const double centre = x + BarWidth / 2.0;
    std::string out = "<g class=\"bar\" data-file=\"" + XmlEscaped(file.Label) + "\">\n";
    const double runs = static_cast<double>(s.Rows.size());
    double below = 0;
    // Segments stack upward from share 0 with CI 0 at the bottom; empty counts are skipped, and
    // with no runs no segment is drawn, which keeps the division off zero.
    for (std::size_t c = 0; c < s.CiHistogram.size() && runs > 0; ++c) {
        if (s.CiHistogram[c] == 0)
            continue;
        // With 200 runs and 50 at CI 1, that segment spans share 0.25, or 75 px.
        const double share = s.CiHistogram[c] / runs;
        const double top = ShareY(below + share);
        // Each segment carries its CI and run count as data attributes, and a thin white stroke
        // separates neighbouring segments.
        out += Rect(x, top, BarWidth, ShareY(below) - top, Hex(CiColor(static_cast<int>(c), layout.LargestCi)),
                    (" class=\"ci\" stroke=\"#FFFFFF\" stroke-width=\"0.75\" data-ci=\"" + std::to_string(c) +
                     "\" data-runs=\"" + std::to_string(s.CiHistogram[c]) + "\"")
                        .c_str());
        below += share;
    }
    // An unfilled outline of the full height frames the whole bar around its segments.
    out += Rect(x, ShareY(1), BarWidth, PlotHeight, "none", " stroke=\"#333333\"");
    // A summary without a success rate shows "no runs"; without a mean CI the second line is left
    // out.
    const std::string success =
        s.SuccessRate ? Printf("CI = 0: %.1f %%", 100 * *s.SuccessRate) : std::string("no runs");
    const std::string mean = s.MeanCi ? Printf("mean CI %.3f", *s.MeanCi) : std::string("");
    out += Text(centre, PlotTop - 26, success, SmallSize, "middle", " class=\"success\" font-weight=\"bold\"");
    if (!mean.empty())
        out += Text(centre, PlotTop - 10, mean, SmallSize, "middle", " class=\"mean\"");
    out += Text(centre, PlotTop + PlotHeight + 20, file.Label, TextSize, "middle", " class=\"label\"");
    return out + "</g>\n";
}

// The levels the legend names: every CI up to MaxLegendRows, else evenly spaced ones with the
// first and the last.
std::vector<int> LegendLevels(int largestCi)
{
    std::vector<int> levels;
    // Up to 12 levels, CI 0 to 11, are listed one by one.
    const int count = largestCi + 1;
    if (count <= MaxLegendRows) {
        for (int c = 0; c < count; ++c)
            levels.push_back(c);
        return levels;
    }
    // Otherwise 12 evenly spread levels, rounded: a largest CI of 22 gives 0, 2, 4, ..., 22, and
    // for 30, i = 1 gives round(30/11) = 3.
    for (int i = 0; i < MaxLegendRows; ++i)
        levels.push_back(static_cast<int>(std::lround(static_cast<double>(i) * largestCi / (MaxLegendRows - 1))));
    return levels;
}

std::string Legend(const TLayout& layout)
{
    std::string out = "<g class=\"legend\">\n";
    out += Text(layout.LegendLeft, PlotTop - 10, "runs at", TextSize, "start");
    // The worst on top, as the bars stack.
    const std::vector<int> levels = LegendLevels(layout.LargestCi);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Walking from the last level puts the largest CI in the top row.
        const int c = levels[levels.size() - 1 - i];
        const double y = PlotTop + static_cast<double>(i) * LegendRow;
        out += Rect(layout.LegendLeft, y, LegendSwatch, LegendSwatch, Hex(CiColor(c, layout.LargestCi)),
                    " stroke=\"#333333\" stroke-width=\"0.5\"");
        std::string name = "CI = " + std::to_string(c);
        if (c == 0)
            name += " (right)";
        out += Text(layout.LegendLeft + LegendSwatch + 6, y + LegendSwatch - 2, name, SmallSize, "start");
    }
    return out + "</g>\n";
}

// A round step for an axis from 0 to top: 1, 2, 2.5 or 5 times a power of ten, at most ticks
// steps.
double NiceStep(double top, int ticks)
{
    // The rough step is top over the tick count, raised to the next of 1, 2, 2.5, 5 or 10 times
    // its power of ten: top 340 over 5 ticks gives 68, and so a step of 100.
    const double raw = top / std::max(1, ticks);
    const double power = std::pow(10, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0})
        if (raw <= m * power)
            return m * power;
    return 10 * power;
}

// A fixed scatter across the strip, so that runs of the same SSE do not hide each other.
double JitterOf(std::size_t run)
{
    // Multiplies the run number plus one by a fixed odd 64-bit constant, wrapping, then takes the
    // top 53 bits as a fraction in [0, 1), shifted and scaled to within plus or minus Jitter. A
    // given run always lands at the same offset.
    const uint64_t h = (static_cast<uint64_t>(run) + 1) * 0x9E3779B97F4A7C15ull;
    return (static_cast<double>(h >> 11) / static_cast<double>(1ull << 53) - 0.5) * 2 * Jitter;
}

std::string SsePanel(const TLayout& layout, const TComparison& comparison)
{
    // SSEs are plotted as percent above the best; with no best, or a best of 0, the excess is
    // divided by 1 and so shows as 100 times the raw difference.
    const double best = comparison.BestSse.value_or(0);
    const double divisor = best > 0 ? best : 1;
    double largest = 0;
    for (const TComparedFile& file : comparison.Files)
        for (const TClusteringFigures& row : file.Summary.Rows)
            largest = std::max(largest, 100 * (row.Sse - best) / divisor);
    // At most 5 ticks, and fewer when the width cannot hold them 64 px apart; when every excess is
    // 0 the step is 1.
    const double step = largest > 0 ? NiceStep(largest, std::min(5, layout.PlotWidth / MinTickSpacing)) : 1;
    // The axis ends at the first whole step at or above the largest excess and never at 0, so xOf
    // never divides by zero: largest 68 with step 100 gives top 100.
    const double top = std::max(step, std::ceil(largest / step) * step);
    const double left = layout.PlotLeft, width = layout.PlotWidth;
    const double panelTop = layout.PanelTop + PanelGap;
    const auto xOf = [&](double excess) { return left + width * excess / top; };
    std::string out = "<g class=\"sse\">\n";
    out += Text(left, panelTop - 12, "Each run's SSE above the best of all the files", TextSize, "start",
                " font-weight=\"bold\"");
    const double bottom = panelTop + layout.Files * StripHeight;
    // Half a step of slack keeps the last tick despite rounding error from the repeated additions.
    for (double tick = 0; tick <= top + step / 2; tick += step) {
        out += Line(xOf(tick), panelTop, xOf(tick), bottom, GridColor);
        out += Line(xOf(tick), bottom, xOf(tick), bottom + 5, AxisColor);
        out += Text(xOf(tick), bottom + 18, ShortestText(tick) + " %", SmallSize);
    }
    out += Line(left, bottom, left + width, bottom, AxisColor);
    out += Text(left + width / 2, bottom + 40, "SSE above the best, % (colour: the run's CI)", TextSize);
    for (int f = 0; f < layout.Files; ++f) {
        const TComparedFile& file = comparison.Files[static_cast<std::size_t>(f)];
        // Each file has its own strip in file order, its dots jittered vertically around the
        // strip's middle.
        const double middle = panelTop + (f + 0.5) * StripHeight;
        out += Text(left - 8, middle + 4, file.Label, SmallSize, "end");
        if (f > 0)
            out += Line(left, panelTop + f * StripHeight, left + width, panelTop + f * StripHeight, GridColor);
        for (std::size_t r = 0; r < file.Summary.Rows.size(); ++r) {
            const TClusteringFigures& row = file.Summary.Rows[r];
            // Each dot sits at its run's excess and is coloured by that run's CI on the bars'
            // scale.
            out += "<circle class=\"run\" data-ci=\"" + std::to_string(row.Ci) + "\" cx=\"" +
                   Num(xOf(100 * (row.Sse - best) / divisor)) + "\" cy=\"" + Num(middle + JitterOf(r)) + "\" r=\"" +
                   Num(DotRadius) + "\" fill=\"" + Hex(CiColor(row.Ci, layout.LargestCi)) +
                   "\" fill-opacity=\"0.8\" stroke=\"#333333\" stroke-width=\"0.5\"/>\n";
        }
    }
    return out + "</g>\n";
}

}  // namespace

uint32_t CiColor(int c, int largestCi)
{
    // t runs from 0 at CI 0 to 1 at the largest CI, clamped beyond. Lightness and hue move
    // linearly along it at fixed chroma: CI 2 of 4 gives lightness 58 and hue 80. With a largest
    // CI of 0 everything takes the CI 0 colour.
    const double t = largestCi > 0 ? std::clamp(static_cast<double>(c) / largestCi, 0.0, 1.0) : 0.0;
    return FromLch(LightRight + t * (LightWrong - LightRight), Chroma, HueRight + t * (HueWrong - HueRight));
}

TChartSize CompareChartSize(const TComparison& comparison, const TCompareChartOptions& options)
{
    // The same layout as the drawing, so a caller can size a view before rendering.
    const TLayout layout = LayoutOf(comparison, options);
    return {layout.Width, layout.Height};
}

std::string CompareChartSvg(const TComparison& comparison, const TCompareChartOptions& options)
{
    const TLayout layout = LayoutOf(comparison, options);
    // Scale multiplies only the width and height attributes; the viewBox stays at layout size, so
    // a renderer draws the same coordinates larger.
    const int scale = std::max(1, options.Scale);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += Printf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                  "font-family=\"%s\" fill=\"#1A1A1A\">\n",
                  layout.Width * scale, layout.Height * scale, layout.Width, layout.Height, FontFamily);
    // A white background rectangle, since SVG is otherwise transparent.
    out += Rect(0, 0, layout.Width, layout.Height, "#FFFFFF");
    out += Text(layout.PlotLeft, TitleTop, "Share of runs at each centroid index (CI)", TitleSize, "start",
                " font-weight=\"bold\"");
    out += Text(layout.PlotLeft, TitleTop + 20, "against " + options.ReferenceText, TextSize, "start",
                " class=\"reference\"");
    out += Axes(layout);
    // Bars come after the axes so they cover the grid lines, followed by the legend and the
    // optional panel.
    for (int f = 0; f < layout.Files; ++f)
        out += Bar(layout, f, comparison.Files[static_cast<std::size_t>(f)]);
    out += Legend(layout);
    if (options.SsePanel)
        out += SsePanel(layout, comparison);
    return out + "</svg>\n";
}
