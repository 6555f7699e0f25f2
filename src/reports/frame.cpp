#include "frame.h"

#include "alignment.h"
#include "colorscale.h"
#include "mistakemap.h"
#include "summary.h"

#include <algorithm>

namespace {

// The row the field shows: the labels given, the run's row matched to the reference, or the
// run's own. matched keeps the renumbered row alive while it is drawn.
std::span<const uint8_t> RowToDraw(const TViewerState& state, int32_t index, const TFrameRequest& request,
                                   std::vector<uint8_t>& matched)
{
    if (!request.Labels.empty())
        return request.Labels;
    const std::span<const uint8_t> row = state.Row(index);
    if (request.MatchTo.empty() || row.empty() || request.MatchTo.size() != row.size())
        return row;
    matched.resize(row.size());
    TAligner(request.MatchTo).Align(row, matched);
    return matched;
}

// The field and its rings on field; the bar on bar with its top at barTop.
TFrame DrawFrameOn(TViewerState& state, int32_t index, const TFrameRequest& request, TDrawingSurface& field,
                   TDrawingSurface& bar, int barTop)
{
    TFrame frame;
    std::vector<uint8_t> matched;
    const std::span<const uint8_t> row = RowToDraw(state, index, request, matched);
    if (ShowClusteringAs(state, field, index, row, request.Marks, frame.Caption, request.PointColors))
        return frame;
    frame.Drawn = true;
    if (request.MistakesAgainst)
        frame.Mistakes = DrawMistakes(state, index, *request.MistakesAgainst, field);
    if (request.ColorBar)
        DrawColorStrip(bar, barTop, StabilityLimits);
    return frame;
}

}  // namespace

int FrameHeight(const TFrameRequest& request)
{
    return GraphHeight + (request.ColorBar ? ColorStripHeight : 0);
}

TFrame DrawFrame(TViewerState& state, int32_t index, const TFrameRequest& request, TDrawingSurface& surface)
{
    return DrawFrameOn(state, index, request, surface, surface, GraphHeight);
}

TFrameBitmap DrawFrameBitmap(TViewerState& state, int32_t index, const TFrameRequest& request)
{
    TCanvas field;
    TCanvas bar;
    TFrameBitmap bitmap;
    bitmap.Frame = DrawFrameOn(state, index, request, field, bar, 0);
    bitmap.Height = FrameHeight(request);
    const std::size_t fieldPixels = std::size_t{GraphWidth} * GraphHeight;
    bitmap.Pixels.resize(std::size_t{GraphWidth} * static_cast<std::size_t>(bitmap.Height));
    std::copy_n(field.Bits(), fieldPixels, bitmap.Pixels.begin());
    std::copy_n(bar.Bits(), bitmap.Pixels.size() - fieldPixels,
                bitmap.Pixels.begin() + static_cast<std::ptrdiff_t>(fieldPixels));
    return bitmap;
}
