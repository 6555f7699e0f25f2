/*
 * Turns one run's row of the summary into caption text. It gives five items, which CaptionLines
 * joins into two lines with a three-space gap, and the height of the band those lines need.
 */
#include "caption.h"

#include <cstdio>

namespace {

constexpr const char* Gap = "   ";

std::string Printf(const char* format, auto... values)
{
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string MistakesText(const TMistakes& mistakes)
{
    // Sums centroids over all crowded clusters: two crowded with 1 and 2 centroids give "crowded 2
    // (3 centres)".
    int centres = 0;
    for (const TMistake& crowded : mistakes.Crowded)
        centres += crowded.Centroids;
    std::string text = Printf("missed %zu, crowded %zu", mistakes.Missing.size(), mistakes.Crowded.size());
    if (!mistakes.Crowded.empty())
        text += Printf(" (%d centre%s)", centres, centres == 1 ? "" : "s");
    return text;
}

}  // namespace

int CaptionBandHeight(std::size_t lines)
{
    // Margins above and below plus one height per line: two lines give 2*6 + 2*18 = 48 pixels.
    return lines == 0 ? 0 : 2 * CaptionMargin + static_cast<int>(lines) * CaptionLineHeight;
}

std::string CaptionReference(const TSummary& summary)
{
    // A summary with no reference run shows "?"; for the truth the number goes unused.
    const std::string run = summary.ReferenceRun ? std::to_string(summary.ReferenceRun->Number()) : "?";
    switch (summary.ReferenceKind) {
    case TReference::BestRun:
        return "run " + run + " (lowest SSE)";
    case TReference::NamedRun:
        return "run " + run;
    case TReference::Truth:
        return "the truth";
    }
    return "";
}

std::vector<std::string> CaptionItems(const TSummary& summary, TRun run)
{
    // A run outside the rows yields no items, which CaptionLines passes on as no lines.
    if (run.Index() < 0 || static_cast<std::size_t>(run.Index()) >= summary.Rows.size())
        return {};
    const TClusteringFigures& row = summary.Rows[static_cast<std::size_t>(run.Index())];
    return {Printf("run %d / %zu", run.Number(), summary.Rows.size()),
            Printf("CI %d", row.Ci) + " against " + CaptionReference(summary), MistakesText(row.Mistakes),
            Printf("SSE %.3f", row.Sse), Printf("ARI %.6f", row.Ari)};
}

std::vector<std::string> CaptionLines(const TSummary& summary, TRun run)
{
    const std::vector<std::string> items = CaptionItems(summary, run);
    if (items.empty())
        return {};
    return {items[0] + Gap + items[1], items[2] + Gap + items[3] + Gap + items[4]};
}
