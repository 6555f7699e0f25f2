/*
 * Draws a run's mistakes against a reference over whatever the surface already holds. MistakesOf
 * finds them from the run's row and the matching points. Each crowded and then each missing
 * cluster becomes a mark at that reference cluster's mean position, sized by its Reach, and all
 * marks are drawn in one call.
 */
#include "mistakemap.h"

#include "mistakemarks.h"

#include <vector>

TMistakes DrawMistakes(const TViewerState& state, int32_t index, const TMistakeReference& reference,
                       TDrawingSurface& surface)
{
    const std::span<const uint8_t> row = state.Row(index);
    if (row.empty())
        return {};
    // The points are cut to the row's length, so points and cluster numbers pair up one to one.
    const TMistakes mistakes = MistakesOf(reference, {state.Points.data(), row.size()}, row);
    std::vector<TMistakeMark> marks;
    const auto mark = [&](TMistakeMark::TKind kind, const TMistake& mistake) {
        const auto c = static_cast<std::size_t>(mistake.Label);
        marks.push_back({kind, reference.Stats.MeanX[c], reference.Stats.MeanY[c], reference.Reach[c]});
    };
    for (const TMistake& mistake : mistakes.Crowded)
        mark(TMistakeMark::Crowded, mistake);
    for (const TMistake& mistake : mistakes.Missing)
        mark(TMistakeMark::Missing, mistake);
    DrawMistakeMarks(surface, marks);
    return mistakes;
}
