// The summary as a text table, CSV or JSON.

#include "summaryformat.h"

#include "recording.h"

#include <cstdio>
#include <string>

namespace {

std::string Exact(double value)
{
    return ShortestText(value);
}

std::string Printf(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string ReferenceText(const TSummary& summary)
{
    switch (summary.ReferenceKind) {
    case TReference::BestRun:
        return "best run " + std::to_string(summary.ReferenceRun) + " (lowest SSE)";
    case TReference::NamedRun:
        return "run " + std::to_string(summary.ReferenceRun);
    case TReference::Truth:
        return "the ground truth";
    }
    return "";
}

std::string PairsText(const TSummary& summary)
{
    return summary.PairsSampled ? "a seeded sample of " + std::to_string(summary.Pairs) + " pairs"
                                : "all " + std::to_string(summary.Pairs) + " pairs";
}

std::string Histogram(const TSummary& summary, const char* between, const char* separator)
{
    std::string out;
    for (std::size_t c = 0; c < summary.CiHistogram.size(); ++c)
        out += (c ? separator : "") + std::to_string(c) + between + std::to_string(summary.CiHistogram[c]);
    return out;
}

std::string Text(const TSummary& summary)
{
    std::string out = "clustering  clusters              sse   group    CI       ARI\n";
    for (const TClusteringFigures& row : summary.Rows)
        out += Printf("%10d  %8d  %15.3f  %6d  %4d  %8.6f\n", row.Number, row.Clusters, row.Sse, row.Group, row.Ci,
                      row.Ari);
    const int runs = static_cast<int>(summary.Rows.size());
    out += "\nreference: " + ReferenceText(summary) + "\n";
    if (!summary.Stability.empty()) {
        out += "\ncluster stability (mean Jaccard with the best-matching cluster of each run):\n"
               "   cluster    points  stability  verdict\n";
        for (const TClusterStability& cluster : summary.Stability)
            out += Printf("%10d  %8d   %8.6f  %s\n", cluster.Cluster, cluster.Points, cluster.Stability, cluster.Verdict);
    }
    out += Printf("\ndistinct solutions: %d\nbest SSE: %.3f (group %d)\nbest found in: %d of %d runs\n",
                  summary.Groups, summary.BestSse, summary.BestGroup, summary.BestFound, runs);
    out += Printf("mean CI: %.3f\nsuccess rate (CI = 0): %.1f %%\n", summary.MeanCi, 100 * summary.SuccessRate);
    out += "CI histogram (CI: runs): " + Histogram(summary, ": ", ", ") + "\n";
    out += Printf("mean ARI against the reference: %.6f\n", summary.MeanAri);
    out += Printf("mean ARI between runs: %.6f", summary.PairwiseAri) + " (" + PairsText(summary) + ")\n";
    return out;
}

std::string Csv(const TSummary& summary)
{
    std::string out = "clustering,clusters,sse,group,ci,ari\n";
    for (const TClusteringFigures& row : summary.Rows)
        out += Printf("%d,%d,%.3f,%d,%d,", row.Number, row.Clusters, row.Sse, row.Group, row.Ci) + Exact(row.Ari) + "\n";
    const int runs = static_cast<int>(summary.Rows.size());
    out += "# reference," + ReferenceText(summary) + "\n";
    for (const TClusterStability& cluster : summary.Stability)
        out += Printf("# cluster stability,%d,%d,", cluster.Cluster, cluster.Points) + Exact(cluster.Stability) + "," +
               cluster.Verdict + "\n";
    out += Printf("# distinct solutions,%d\n# best sse,%.3f\n# best found,%d of %d\n", summary.Groups, summary.BestSse,
                  summary.BestFound, runs);
    out += "# mean ci," + Exact(summary.MeanCi) + "\n# success rate," + Exact(summary.SuccessRate) + "\n";
    out += "# ci histogram," + Histogram(summary, ":", ",") + "\n";
    out += "# mean ari," + Exact(summary.MeanAri) + "\n";
    out += "# mean ari between runs," + Exact(summary.PairwiseAri) + "," + PairsText(summary) + "\n";
    return out;
}

// "missing": [cluster, ...], "crowded": [{"cluster": c, "centroids": n}, ...]
std::string MistakesJson(const TMistakes& mistakes)
{
    std::string out = "\"missing\": [";
    for (std::size_t i = 0; i < mistakes.Missing.size(); ++i)
        out += (i ? ", " : "") + std::to_string(mistakes.Missing[i].Cluster);
    out += "], \"crowded\": [";
    for (std::size_t i = 0; i < mistakes.Crowded.size(); ++i)
        out += std::string(i ? ", " : "") + "{\"cluster\": " + std::to_string(mistakes.Crowded[i].Cluster) +
               ", \"centroids\": " + std::to_string(mistakes.Crowded[i].Centroids) + "}";
    return out + "]";
}

std::string Json(const TSummary& summary)
{
    const char* kinds[] = {"best run", "run", "truth"};
    std::string out = "{\n  \"reference\": {\"kind\": \"" + std::string(kinds[summary.ReferenceKind]) + "\"";
    if (summary.ReferenceKind != TReference::Truth)
        out += ", \"run\": " + std::to_string(summary.ReferenceRun);
    out += "},\n  \"runs\": [";
    for (std::size_t i = 0; i < summary.Rows.size(); ++i) {
        const TClusteringFigures& row = summary.Rows[i];
        out += std::string(i ? ",\n" : "\n") + "    {\"run\": " + std::to_string(row.Number) +
               ", \"clusters\": " + std::to_string(row.Clusters) + ", \"sse\": " + Exact(row.Sse) +
               ", \"group\": " + std::to_string(row.Group) + ", \"ci\": " + std::to_string(row.Ci) +
               ", \"ari\": " + Exact(row.Ari) + ", " + MistakesJson(row.Mistakes) + "}";
    }
    out += "\n  ],\n  \"clusters\": [";
    for (std::size_t i = 0; i < summary.Stability.size(); ++i) {
        const TClusterStability& cluster = summary.Stability[i];
        out += std::string(i ? ",\n" : "\n") + "    {\"cluster\": " + std::to_string(cluster.Cluster) +
               ", \"points\": " + std::to_string(cluster.Points) + ", \"stability\": " + Exact(cluster.Stability) +
               ", \"verdict\": \"" + cluster.Verdict + "\"}";
    }
    std::string histogram;
    for (std::size_t c = 0; c < summary.CiHistogram.size(); ++c)
        histogram += (c ? ", " : "") + std::to_string(summary.CiHistogram[c]);
    out += "\n  ],\n  \"totals\": {\"runs\": " + std::to_string(summary.Rows.size()) +
           ", \"distinct_solutions\": " + std::to_string(summary.Groups) + ", \"best_sse\": " + Exact(summary.BestSse) +
           ", \"best_run\": " + std::to_string(summary.BestRun) + ", \"best_group\": " + std::to_string(summary.BestGroup) +
           ", \"best_found\": " + std::to_string(summary.BestFound) + ", \"mean_ci\": " + Exact(summary.MeanCi) +
           ", \"success_rate\": " + Exact(summary.SuccessRate) + ", \"ci_histogram\": [" + histogram +
           "], \"mean_ari\": " + Exact(summary.MeanAri) + ", \"pairwise_ari\": " + Exact(summary.PairwiseAri) +
           ", \"pairs\": " + std::to_string(summary.Pairs) +
           ", \"pairs_sampled\": " + (summary.PairsSampled ? "true" : "false") + "}\n}\n";
    return out;
}

} // namespace

std::string FormatSummary(const TSummary& summary, TSummaryFormat format)
{
    switch (format) {
    case TSummaryFormat::Text:
        return Text(summary);
    case TSummaryFormat::Csv:
        return Csv(summary);
    case TSummaryFormat::Json:
        return Json(summary);
    }
    return {};
}
