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
    int centres = 0;
    for (const TMistake& crowded : mistakes.Crowded)
        centres += crowded.Centroids;
    std::string text = Printf("missed %zu, crowded %zu", mistakes.Missing.size(), mistakes.Crowded.size());
    if (!mistakes.Crowded.empty())
        text += Printf(" (%d centre%s)", centres, centres == 1 ? "" : "s");
    return text;
}

} // namespace

std::string CaptionReference(const TSummary& summary)
{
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

std::vector<std::string> CaptionLines(const TSummary& summary, TRun run)
{
    if (run.Index() < 0 || static_cast<std::size_t>(run.Index()) >= summary.Rows.size())
        return {};
    const TClusteringFigures& row = summary.Rows[static_cast<std::size_t>(run.Index())];
    return {Printf("run %d / %zu", run.Number(), summary.Rows.size()) + Gap + Printf("CI %d", row.Ci) + " against " +
                CaptionReference(summary),
            MistakesText(row.Mistakes) + Gap + Printf("SSE %.3f", row.Sse) + Gap + Printf("ARI %.6f", row.Ari)};
}
