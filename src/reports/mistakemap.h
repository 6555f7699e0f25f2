#pragma once

// The mistakes of a run drawn over its picture: a mark for every reference cluster it missed or
// crowded, centred on the reference centroid and sized to the cluster.

#include "canvas.h"
#include "mistakes.h"
#include "viewerstate.h"

#include <cstdint>

// Marks the mistakes of clustering index against reference over what the surface holds, the
// crowded clusters first, then the missing ones, and returns them; nothing for an index with no
// row.
TMistakes DrawMistakes(const TViewerState& state, int32_t index, const TMistakeReference& reference,
                       TDrawingSurface& surface);
