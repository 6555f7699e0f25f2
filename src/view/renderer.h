#pragma once

#include "canvas.h"
#include "viewerstate.h"

#include <cstdint>
#include <span>
#include <string>

// Which kinds of marks a drawing shows.
struct TMarks {
    bool Lines = true;
    bool Points = true;
    bool Centers = true;
    bool Hull = true;
};

inline constexpr TColor BorderColor = 0xD0D0D0;

// " K-Means showing ( index+1 / count )"
std::string ShowingCaption(int32_t index, int32_t count);

// Blanks the drawing: a white field with a one-pixel light grey border.
void ClearGraph(TDrawingSurface& canvas);

// Draws clustering index of the loaded data set and sets caption to ShowingCaption(index, M).
// Returns true, drawing nothing and leaving caption alone, when no data set is loaded.
// Sets state.NCenters to the largest cluster number of the row + 1 (0 for an empty row).
// A cluster number that no point bears gets no center, cross or outline. An index with no row
// draws the blank field.
[[nodiscard]] bool ShowClustering(TViewerState& state, TDrawingSurface& canvas, int32_t index, const TMarks& marks,
                                  std::string& caption);

// The same with the given cluster numbers (one per point) in place of clustering index's own:
// the caption is index's, the drawing the row's. ShowClustering draws state.Row(index).
// With pointColors (one per point), the points are filled with those instead of their clusters'.
[[nodiscard]] bool ShowClusteringAs(TViewerState& state, TDrawingSurface& canvas, int32_t index,
                                    std::span<const uint8_t> row, const TMarks& marks, std::string& caption,
                                    std::span<const TColor> pointColors = {});
