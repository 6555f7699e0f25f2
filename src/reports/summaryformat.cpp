// The summary as a text table, CSV or JSON.

#include "summaryformat.h"

#include "recording.h"
#include "textout.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Every exact figure in the CSV and JSON goes through ShortestText.
std::string Exact(double value)
{
    return ShortestText(value);
}

// The same 256-byte snprintf buffer, so output past 255 characters is dropped.
std::string Printf(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// What stands for a figure that does not exist: a mean over no runs, the best of none.
constexpr const char* NotAvailable = "n/a";
// What JSON writes for a missing figure, in place of n/a.
constexpr const char* JsonNull = "null";

// The figure in printf's format, or n/a.
template <typename T> std::string Figure(const char* format, const std::optional<T>& value)
{
    return value ? Printf(format, *value) : NotAvailable;
}

// The figure to its last digit, or what stands for a missing one.
std::string ExactFigure(const std::optional<double>& value, const char* missing = NotAvailable)
{
    return value ? Exact(*value) : missing;
}

// For an optional of any integer type: the number, or null when it is empty.
std::string JsonWhole(const auto& value)
{
    return value ? std::to_string(*value) : JsonNull;
}

// A run as every report counts it, from 1.
std::optional<int32_t> NumberOf(const std::optional<TRun>& run)
{
    return run ? std::optional(run->Number()) : std::nullopt;
}

// The run number comes through NumberOf, so a reference with no run prints n/a after "best run" or
// "run".
std::string ReferenceText(const TSummary& summary)
{
    switch (summary.ReferenceKind) {
    case TReference::BestRun:
        return "best run " + Figure("%d", NumberOf(summary.ReferenceRun)) + " (lowest SSE)";
    case TReference::NamedRun:
        return "run " + Figure("%d", NumberOf(summary.ReferenceRun));
    case TReference::Truth:
        return "the ground truth";
    }
    return "";
}

// The count of run pairs behind the mean ARI between runs, saying whether the pairs were a seeded
// sample or all of them.
std::string RunPairsText(const TSummary& summary)
{
    return summary.RunPairsSampled ? "a seeded sample of " + std::to_string(summary.RunPairs) + " pairs"
                                   : "all " + std::to_string(summary.RunPairs) + " pairs";
}

// Pairs each CI with its run count: with ": " and ", " the result reads "0: 5, 1: 2".
std::string Histogram(const TSummary& summary, const char* between, const char* separator)
{
    std::string out;
    for (std::size_t c = 0; c < summary.CiHistogram.size(); ++c)
        out += (c ? separator : "") + std::to_string(c) + between + std::to_string(summary.CiHistogram[c]);
    return out;
}

// "points below 0.6 (unstable)"
std::string UnstableLabel()
{
    // The threshold is written with Exact, so its text matches the figure in the CSV and JSON.
    return "points below " + Exact(UnstableBelow) + " (unstable)";
}

// The points below it and their share of all points; n/a without point stability (no runs, or
// no points).
std::optional<int32_t> UnstableCount(const TSummary& summary)
{
    // With no point stability the count is n/a or null rather than 0.
    return summary.PointStability.empty() ? std::nullopt : std::optional(summary.UnstablePoints);
}

std::optional<double> UnstableShare(const TSummary& summary)
{
    if (summary.PointStability.empty())
        return std::nullopt;
    // For example, 3 unstable points of 40 give 0.075, which the text shows as 7.5 %.
    return static_cast<double>(summary.UnstablePoints) / static_cast<double>(summary.PointStability.size());
}

void Text(const TSummary& summary, TTextOut& out)
{
    // The header widths line up with the row format below.
    out += "clustering  clusters              sse   group    CI       ARI\n";
    for (const TClusteringFigures& row : summary.Rows)
        out += Printf("%10d  %8d  %15.3f  %6d  %4d  %8.6f\n", row.Run.Number(), row.Clusters, row.Sse, row.Group,
                      row.Ci, row.Ari);
    const int runs = static_cast<int>(summary.Rows.size());
    out += "\nreference: " + ReferenceText(summary) + "\n";
    // The cluster section is left out entirely when there are no clusters.
    if (!summary.Stability.empty()) {
        out += "\ncluster stability (mean Jaccard with the best-matching cluster of each run):\n"
               "   cluster    points  stability  verdict\n";
        for (const TClusterStability& cluster : summary.Stability)
            out += Printf("%10lld  %8d   %8.6f  %s\n", static_cast<long long>(cluster.Cluster), cluster.Points,
                          cluster.Stability, cluster.Verdict);
    }
    out += Printf("\ndistinct solutions: %d\n", summary.Groups);
    // When BestRun is set, BestSse, BestGroup and BestFound are read as set too.
    if (summary.BestRun)
        out += Printf("best SSE: %.3f (group %d)\nbest found in: %d of %d runs\n", *summary.BestSse, *summary.BestGroup,
                      *summary.BestFound, runs);
    else
        out += std::string("best SSE: ") + NotAvailable + "\nbest found in: " + NotAvailable + "\n";
    // The share becomes a percent, so 0.8 prints as 80.0 %.
    const std::optional<double> successPercent =
        summary.SuccessRate ? std::optional(100 * *summary.SuccessRate) : std::nullopt;
    out += "mean CI: " + Figure("%.3f", summary.MeanCi) +
           "\nsuccess rate (CI = 0): " + Figure("%.1f %%", successPercent) + "\n";
    out += "CI histogram (CI: runs): " + Histogram(summary, ": ", ", ") + "\n";
    out += "mean ARI against the reference: " + Figure("%.6f", summary.MeanAri) + "\n";
    out += "mean ARI between runs: " + Figure("%.6f", summary.PairwiseAri) + " (" + RunPairsText(summary) + ")\n";
    const std::optional<double> unstableShare = UnstableShare(summary);
    // Prints the count out of all points with its percent, or n/a without point stability.
    out += UnstableLabel() + ": " +
           (unstableShare ? Printf("%d of %zu (%.1f %%)", summary.UnstablePoints, summary.PointStability.size(),
                                   100 * *unstableShare)
                          : NotAvailable) +
           "\n";
}

void Csv(const TSummary& summary, TTextOut& out)
{
    out += "clustering,clusters,sse,group,ci,ari\n";
    for (const TClusteringFigures& row : summary.Rows)
        out += Printf("%d,%d,", row.Run.Number(), row.Clusters) + Exact(row.Sse) +
               Printf(",%d,%d,", row.Group, row.Ci) + Exact(row.Ari) + "\n";
    const int runs = static_cast<int>(summary.Rows.size());
    // After the rows, each summary figure is a line starting with #, its label first.
    out += "# reference," + ReferenceText(summary) + "\n";
    for (const TClusterStability& cluster : summary.Stability)
        out += Printf("# cluster stability,%lld,%d,", static_cast<long long>(cluster.Cluster), cluster.Points) +
               Exact(cluster.Stability) + "," + cluster.Verdict + "\n";
    out += Printf("# distinct solutions,%d\n", summary.Groups);
    // The best run's count is written as "k of runs", or n/a when there is no best.
    out += "# best sse," + ExactFigure(summary.BestSse) + "\n# best found," +
           (summary.BestFound ? Printf("%d of %d", *summary.BestFound, runs) : NotAvailable) + "\n";
    out += "# mean ci," + ExactFigure(summary.MeanCi) + "\n# success rate," + ExactFigure(summary.SuccessRate) + "\n";
    out += "# ci histogram," + Histogram(summary, ":", ",") + "\n";
    out += "# mean ari," + ExactFigure(summary.MeanAri) + "\n";
    out += "# mean ari between runs," + ExactFigure(summary.PairwiseAri) + "," + RunPairsText(summary) + "\n";
    // The count and the share go in separate fields; both are empty figures without point
    // stability.
    out += "# " + UnstableLabel() + "," + Figure("%d", UnstableCount(summary)) + "," +
           ExactFigure(UnstableShare(summary)) + "\n";
}

// "missing": [cluster, ...], "crowded": [{"cluster": c, "centroids": n}, ...]
std::string MistakesJson(const TMistakes& mistakes)
{
    // Missing clusters are bare numbers, while crowded ones carry their centroid count.
    std::string out = "\"missing\": [";
    for (std::size_t i = 0; i < mistakes.Missing.size(); ++i)
        out += (i ? ", " : "") + std::to_string(mistakes.Missing[i].Cluster);
    out += "], \"crowded\": [";
    for (std::size_t i = 0; i < mistakes.Crowded.size(); ++i)
        out += std::string(i ? ", " : "") + "{\"cluster\": " + std::to_string(mistakes.Crowded[i].Cluster) +
               ", \"centroids\": " + std::to_string(mistakes.Crowded[i].Centroids) + "}";
    return out + "]";
}

// The JSON's parts, each ending where the next begins.
std::string JsonReference(const TSummary& summary)
{
    // Indexed by the enum's value, which relies on BestRun, NamedRun and Truth being 0, 1 and 2 in
    // that order.
    const char* kinds[] = {"best run", "run", "truth"};
    std::string out = "  \"reference\": {\"kind\": \"" + std::string(kinds[summary.ReferenceKind]) + "\"";
    // A truth has no run, so only the run kinds get a "run" key.
    if (summary.ReferenceKind != TReference::Truth)
        out += ", \"run\": " + JsonWhole(NumberOf(summary.ReferenceRun));
    return out + "}";
}

// Writes the runs straight into out, while the other parts come back as strings.
void JsonRuns(const TSummary& summary, TTextOut& out)
{
    out += "  \"runs\": [";
    for (std::size_t i = 0; i < summary.Rows.size(); ++i) {
        const TClusteringFigures& row = summary.Rows[i];
        out += std::string(i ? ",\n" : "\n") + "    {\"run\": " + std::to_string(row.Run.Number()) +
               ", \"clusters\": " + std::to_string(row.Clusters) + ", \"sse\": " + Exact(row.Sse) +
               ", \"group\": " + std::to_string(row.Group) + ", \"ci\": " + std::to_string(row.Ci) +
               ", \"ari\": " + Exact(row.Ari) + ", " + MistakesJson(row.Mistakes) + "}";
    }
    // The array closes on its own line, even when there are no runs.
    out += "\n  ]";
}

std::string JsonClusters(const TSummary& summary)
{
    std::string out = "  \"clusters\": [";
    for (std::size_t i = 0; i < summary.Stability.size(); ++i) {
        const TClusterStability& cluster = summary.Stability[i];
        out += std::string(i ? ",\n" : "\n") + "    {\"cluster\": " + std::to_string(cluster.Cluster) +
               ", \"points\": " + std::to_string(cluster.Points) + ", \"stability\": " + Exact(cluster.Stability) +
               ", \"verdict\": \"" + cluster.Verdict + "\"}";
    }
    return out + "\n  ]";
}

std::string JsonTotals(const TSummary& summary)
{
    std::string histogram;
    // Unpadded: one entry for each CI from 0 to the largest the summary holds.
    for (std::size_t c = 0; c < summary.CiHistogram.size(); ++c)
        histogram += (c ? ", " : "") + std::to_string(summary.CiHistogram[c]);
    return "  \"totals\": {\"runs\": " + std::to_string(summary.Rows.size()) +
           ", \"distinct_solutions\": " + std::to_string(summary.Groups) +
           ", \"best_sse\": " + ExactFigure(summary.BestSse, JsonNull) +
           ", \"best_run\": " + JsonWhole(NumberOf(summary.BestRun)) +
           ", \"best_group\": " + JsonWhole(summary.BestGroup) + ", \"best_found\": " + JsonWhole(summary.BestFound) +
           ", \"mean_ci\": " + ExactFigure(summary.MeanCi, JsonNull) +
           ", \"success_rate\": " + ExactFigure(summary.SuccessRate, JsonNull) + ", \"ci_histogram\": [" + histogram +
           "], \"mean_ari\": " + ExactFigure(summary.MeanAri, JsonNull) +
           ", \"pairwise_ari\": " + ExactFigure(summary.PairwiseAri, JsonNull) +
           ", \"pairs\": " + std::to_string(summary.RunPairs) +
           ", \"pairs_sampled\": " + (summary.RunPairsSampled ? "true" : "false") +
           ", \"unstable_points\": " + JsonWhole(UnstableCount(summary)) +
           ", \"unstable_share\": " + ExactFigure(UnstableShare(summary), JsonNull) + "}";
}

void Json(const TSummary& summary, TTextOut& out)
{
    // Parts in order: reference, runs, clusters, totals. None ends with a comma, so each join adds
    // ",\n".
    out += "{\n" + JsonReference(summary) + ",\n";
    JsonRuns(summary, out);
    out += ",\n" + JsonClusters(summary) + ",\n" + JsonTotals(summary) + "\n}\n";
}

}  // namespace

// The exact form the other report files use, as comparisonformat and pointstabilityformat do.
std::string ExactText(double value)
{
    return Exact(value);
}

// Sends the summary to the writer for its format; a value outside the three writes nothing.
void FormatSummary(const TSummary& summary, TSummaryFormat format, TTextOut& out)
{
    switch (format) {
    case TSummaryFormat::Text:
        return Text(summary, out);
    case TSummaryFormat::Csv:
        return Csv(summary, out);
    case TSummaryFormat::Json:
        return Json(summary, out);
    }
}

std::string FormatSummary(const TSummary& summary, TSummaryFormat format)
{
    // TextOf gathers what the writer puts into a TTextOut and returns it as one string.
    return TextOf([&](TTextOut& out) { FormatSummary(summary, format, out); });
}
