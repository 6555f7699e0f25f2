/*
 * Draws one clustering of the loaded points. It clears the field, then draws, as TMarks selects,
 * lines from each cluster's center to its points, the points themselves, a cross at each center
 * and each cluster's convex outline, in that order so later marks lie over earlier ones. CentersOf
 * runs once per drawing, and its centers and cluster count are shared by the lines, crosses and
 * outlines. The count is also stored in state.NCenters. Colours come from the state's palette,
 * indexed by cluster number modulo PaletteSize.
 */
#include "renderer.h"

#include "hull.h"

#include <algorithm>
#include <array>

namespace {

// Half sizes in pixels: a square spans x - 4 to x + 4, a circle x - 5 to x + 5, and each cross arm
// reaches 10 pixels from the center.
constexpr int SquareHalf = 4;
constexpr int CircleHalf = 5;
constexpr int CrossHalf = 10;

// Sums are 32-bit. X and Y stay 0 for a cluster number that no point bears.
struct TCenter {
    int32_t Count = 0;
    int32_t SumX = 0;
    int32_t SumY = 0;
    int32_t X = 0;
    int32_t Y = 0;
};

void Line(TDrawingSurface& canvas, int x1, int y1, int x2, int y2)
{
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

void DrawCross(TDrawingSurface& canvas, int cx, int cy, TColor color)
{
    // White lines one pixel to either side of each arm go down first, then the coloured arms over
    // their middle, so the cross stands out against lines and points of any colour.
    canvas.Pen.Color = clWhite;
    Line(canvas, cx - CrossHalf, cy + 1, cx + CrossHalf, cy + 1);
    Line(canvas, cx - CrossHalf, cy - 1, cx + CrossHalf, cy - 1);
    Line(canvas, cx + 1, cy - CrossHalf, cx + 1, cy + CrossHalf);
    Line(canvas, cx - 1, cy - CrossHalf, cx - 1, cy + CrossHalf);
    canvas.Pen.Color = color;
    Line(canvas, cx - CrossHalf, cy, cx + CrossHalf, cy);
    Line(canvas, cx, cy - CrossHalf, cx, cy + CrossHalf);
}

}  // namespace

std::string ShowingCaption(int32_t index, int32_t count)
{
    // index is widened before adding 1 so INT32_MAX cannot overflow; index 0 of 25 gives " K-Means
    // showing ( 1 / 25 )".
    return " K-Means showing ( " + std::to_string(int64_t{index} + 1) + " / " + std::to_string(count) + " )";
}

void ClearGraph(TDrawingSurface& canvas)
{
    canvas.Pen.Color = BorderColor;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(0, 0, GraphWidth, GraphHeight);
}

namespace {

struct TCenters {
    std::array<TCenter, MaxClusterNumbers> Of{};
    // Cluster numbers index Of directly, so entries below Count with no points are possible and
    // keep Count 0.
    int Count = 0;  // the largest cluster number of the row + 1
};

// Every cluster's center: the mean of its points, truncated toward zero.
TCenters CentersOf(const TViewerState& state, std::span<const uint8_t> row)
{
    TCenters centers;
    // Needs a non-empty row; ShowClusteringAs returns before calling this on an empty one.
    centers.Count = *std::max_element(row.begin(), row.end()) + 1;
    for (std::size_t j = 0; j < row.size(); ++j) {
        TCenter& center = centers.Of[row[j]];
        ++center.Count;
        center.SumX += state.Points[j].x;
        center.SumY += state.Points[j].y;
    }
    for (int c = 0; c < centers.Count; ++c) {
        TCenter& center = centers.Of[static_cast<std::size_t>(c)];
        if (center.Count > 0) {
            // Integer division truncates toward zero: sums of 7 over 2 points give 3.
            center.X = center.SumX / center.Count;
            center.Y = center.SumY / center.Count;
        }
    }
    return centers;
}

TColor ClusterColor(const TViewerState& state, int cluster)
{
    return state.Colors[static_cast<std::size_t>(cluster % PaletteSize)];
}

void DrawLines(const TViewerState& state, std::span<const uint8_t> row, const TCenters& centers,
               TDrawingSurface& canvas)
{
    for (std::size_t j = 0; j < row.size(); ++j) {
        const TCenter& center = centers.Of[row[j]];
        canvas.Pen.Color = ClusterColor(state, row[j]);
        canvas.MoveTo(center.X, center.Y);
        canvas.LineTo(state.Points[j].x, state.Points[j].y);
    }
}

// Odd clusters as squares, even ones as circles, in the cluster's color (or the point's own, when
// given) with a black outline.
void DrawPoints(const TViewerState& state, std::span<const uint8_t> row, std::span<const TColor> pointColors,
                TDrawingSurface& canvas)
{
    for (std::size_t j = 0; j < row.size(); ++j) {
        const int x = state.Points[j].x;
        const int y = state.Points[j].y;
        canvas.Pen.Color = clBlack;
        canvas.Brush.Color = pointColors.empty() ? ClusterColor(state, row[j]) : pointColors[j];
        // Squares take 9 pixels edge to edge and circles 11.
        if (row[j] % 2 != 0)
            canvas.Rectangle(x - SquareHalf, y - SquareHalf, x + SquareHalf, y + SquareHalf);
        else
            canvas.Ellipse(x - CircleHalf, y - CircleHalf, x + CircleHalf, y + CircleHalf);
    }
}

void DrawCrosses(const TViewerState& state, const TCenters& centers, TDrawingSurface& canvas)
{
    // Numbers below Count that no point bears are skipped, so they get no cross.
    for (int c = 0; c < centers.Count; ++c) {
        const TCenter& center = centers.Of[static_cast<std::size_t>(c)];
        if (center.Count > 0)
            DrawCross(canvas, center.X, center.Y, ClusterColor(state, c));
    }
}

}  // namespace

bool ShowClustering(TViewerState& state, TDrawingSurface& canvas, int32_t index, const TMarks& marks,
                    std::string& caption)
{
    return ShowClusteringAs(state, canvas, index, state.Row(index), marks, caption);
}

bool ShowClusteringAs(TViewerState& state, TDrawingSurface& canvas, int32_t index, std::span<const uint8_t> row,
                      const TMarks& marks, std::string& caption, std::span<const TColor> pointColors)
{
    // Returns before touching the caption or the field.
    if (!state.Loaded())
        return true;
    // The caption is set and the field cleared before the row is checked, so an empty row still
    // shows its caption on a blank field.
    caption = ShowingCaption(index, state.NClusterings);
    ClearGraph(canvas);
    if (row.empty()) {
        state.NCenters = 0;
        return false;
    }
    const TCenters centers = CentersOf(state, row);
    // Narrowed to int16_t; a row's largest number is at most 255, so the count fits.
    state.NCenters = static_cast<int16_t>(centers.Count);
    if (marks.Lines)
        DrawLines(state, row, centers, canvas);
    if (marks.Points)
        DrawPoints(state, row, pointColors, canvas);
    if (marks.Centers)
        DrawCrosses(state, centers, canvas);
    if (marks.Hull)
        DrawHulls({state.Points.data(), row.size()}, row, centers.Count, state.Colors, canvas);
    return false;
}
