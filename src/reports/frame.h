#pragma once

// What a picture of one run shows, composed in one place: the screen, every saved, copied or
// animated picture and every picture of the tools draw their frames here.

#include "canvas.h"
#include "mistakes.h"
#include "renderer.h"
#include "viewerstate.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What is asked of a frame besides the run it shows.
// - Marks: the kinds of marks drawn.
// - Labels (one cluster number per point): drawn in place of the run's own row, as a truth's
//   labels are drawn over the points; the caption stays the run's.
// - MatchTo (one cluster number per point): the run's row renumbered to match these clusters
//   best, so that the same cluster keeps its colour from run to run; ignored with Labels, and
//   when its length is not the row's.
// - PointColors (one per point): the points filled with these (their stability colours) in
//   place of their clusters'.
// - MistakesAgainst: the run's mistakes against this reference ringed over the field, after
//   everything else on it.
// - ColorBar: the colour strip of the stability scale beneath the field.
struct TFrameRequest {
    TMarks Marks;
    std::span<const uint8_t> Labels{};
    std::span<const uint8_t> MatchTo{};
    std::span<const TColor> PointColors{};
    const TMistakeReference* MistakesAgainst = nullptr;
    bool ColorBar = false;
};

// What a frame drew. Drawn is false, and nothing was drawn, when no data set is loaded; else
// the caption is ShowingCaption(index, M), and Mistakes holds what was ringed when mistakes were
// asked for (none for an index with no row).
struct TFrame {
    bool Drawn = false;
    std::string Caption;
    std::optional<TMistakes> Mistakes;
};

// The frame's height in pixels: the field's, and the strip's when the colour bar is asked for.
int FrameHeight(const TFrameRequest& request);

// Draws clustering index as request asks on surface, the colour bar (when asked for) beneath the
// field at y = GraphHeight: for a surface that records its operations (an SVG). A bitmap of the
// field alone clips the bar away; DrawFrameBitmap draws both.
// Sets state.NCenters as ShowClustering does.
TFrame DrawFrame(TViewerState& state, int32_t index, const TFrameRequest& request, TDrawingSurface& surface);

// A frame as pixels, rows from the top, GraphWidth wide and FrameHeight tall, each pixel stored
// as TCanvas stores it: the field's bitmap, the strip's beneath it.
struct TFrameBitmap {
    int Width = GraphWidth;
    int Height = GraphHeight;
    std::vector<uint32_t> Pixels;
    TFrame Frame;
};

// Draws clustering index as request asks into a bitmap: the field on a canvas of its own, the
// colour bar (when asked for) on a second canvas, stacked beneath the field.
TFrameBitmap DrawFrameBitmap(TViewerState& state, int32_t index, const TFrameRequest& request);
