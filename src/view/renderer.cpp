#include "renderer.h"

#include "hull.h"

#include <algorithm>
#include <array>

namespace {

constexpr int SquareHalf = 4;
constexpr int CircleHalf = 5;
constexpr int CrossHalf = 10;

struct TCentre {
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

void DrawCross(TDrawingSurface& canvas, int cx, int cy, TColor colour)
{
    canvas.Pen.Color = clWhite;
    Line(canvas, cx - CrossHalf, cy + 1, cx + CrossHalf, cy + 1);
    Line(canvas, cx - CrossHalf, cy - 1, cx + CrossHalf, cy - 1);
    Line(canvas, cx + 1, cy - CrossHalf, cx + 1, cy + CrossHalf);
    Line(canvas, cx - 1, cy - CrossHalf, cx - 1, cy + CrossHalf);
    canvas.Pen.Color = colour;
    Line(canvas, cx - CrossHalf, cy, cx + CrossHalf, cy);
    Line(canvas, cx, cy - CrossHalf, cx, cy + CrossHalf);
}

} // namespace

std::string ShowingCaption(int32_t index, int32_t count)
{
    return " K-Means showing ( " + std::to_string(int64_t{index} + 1) + " / " + std::to_string(count) + " )";
}

void ClearGraph(TDrawingSurface& canvas)
{
    canvas.Pen.Color = BorderColor;
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(0, 0, GraphWidth, GraphHeight);
}

bool ShowClustering(TViewerState& state, TDrawingSurface& canvas, int32_t index, const TMarks& marks,
                    std::string& caption)
{
    if (!state.Loaded())
        return true;
    caption = ShowingCaption(index, state.NClusterings);
    ClearGraph(canvas);

    const std::span<const uint8_t> row = state.Row(index);
    if (row.empty()) {
        state.NCenters = 0;
        return false;
    }
    state.NCenters = static_cast<int16_t>(*std::max_element(row.begin(), row.end()) + 1);

    std::array<TCentre, MaxClusterNumbers> centres{};
    for (std::size_t j = 0; j < row.size(); ++j) {
        TCentre& centre = centres[row[j]];
        ++centre.Count;
        centre.SumX += state.Points[j].x;
        centre.SumY += state.Points[j].y;
    }
    for (int c = 0; c < state.NCenters; ++c) {
        TCentre& centre = centres[static_cast<std::size_t>(c)];
        if (centre.Count > 0) {
            centre.X = centre.SumX / centre.Count;
            centre.Y = centre.SumY / centre.Count;
        }
    }
    const auto colour = [&](int c) { return state.Colors[static_cast<std::size_t>(c % PaletteSize)]; };

    if (marks.Lines) {
        for (std::size_t j = 0; j < row.size(); ++j) {
            const TCentre& centre = centres[row[j]];
            canvas.Pen.Color = colour(row[j]);
            canvas.MoveTo(centre.X, centre.Y);
            canvas.LineTo(state.Points[j].x, state.Points[j].y);
        }
    }
    if (marks.Points) {
        for (std::size_t j = 0; j < row.size(); ++j) {
            const int x = state.Points[j].x;
            const int y = state.Points[j].y;
            canvas.Pen.Color = clBlack;
            canvas.Brush.Color = colour(row[j]);
            if (row[j] % 2 != 0)
                canvas.Rectangle(x - SquareHalf, y - SquareHalf, x + SquareHalf, y + SquareHalf);
            else
                canvas.Ellipse(x - CircleHalf, y - CircleHalf, x + CircleHalf, y + CircleHalf);
        }
    }
    if (marks.Centers) {
        for (int c = 0; c < state.NCenters; ++c) {
            const TCentre& centre = centres[static_cast<std::size_t>(c)];
            if (centre.Count > 0)
                DrawCross(canvas, centre.X, centre.Y, colour(c));
        }
    }
    if (marks.Hull)
        DrawHulls(state, canvas, index);
    return false;
}
