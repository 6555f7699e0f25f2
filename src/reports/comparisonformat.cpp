// Files compared side by side as a text table, CSV or JSON, each figure as the file's summary
// has it.

#include "comparisonformat.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Stands in the text table and the CSV wherever a file's summary has no figure; the JSON writes
// JsonNull there instead.
constexpr const char* NotAvailable = "n/a";
constexpr const char* JsonNull = "null";
// The width of each CI column in the text table; with the leading space each column takes 7
// characters, so a header such as "CI 12" and a run count up to six digits both fit.
constexpr int HistogramColumnWidth = 6;

// Formats into a 256-byte buffer; snprintf drops whatever would go past 255 characters, so a
// longer line comes back cut short.
std::string Printf(const char* format, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The figure rounded by the printf format for the text table, or n/a when the optional is empty.
template <typename T> std::string Figure(const char* format, const std::optional<T>& value)
{
    return value ? Printf(format, *value) : NotAvailable;
}

// The figure to its last digit through ExactText, for CSV and JSON; the caller picks what stands
// for a missing one: n/a in CSV, null in JSON.
std::string ExactFigure(const std::optional<double>& value, const char* missing)
{
    return value ? ExactText(*value) : missing;
}

// Every file's histogram as long as the longest, so that the columns line up.
std::vector<int> Histogram(const TComparedFile& file, int largestCi)
{
    // Pads with zero runs up to largestCi, so every row gets the same columns: with largestCi = 3,
    // a histogram {5, 2} becomes {5, 2, 0, 0}.
    std::vector<int> histogram = file.Summary.CiHistogram;
    histogram.resize(static_cast<std::size_t>(largestCi) + 1, 0);
    return histogram;
}

// A reference to name: a truth, or a best run of a file measured (a comparison stopped early
// holds fewer files).
bool Named(const TComparison& comparison)
{
    // True only when a reference kind is set and it is either a truth or a best run whose file
    // index lies inside Files. Callers write "none" or null when it is false, and only then index
    // Files with ReferenceFile.
    return comparison.ReferenceKind &&
           (*comparison.ReferenceKind == TReference::Truth || comparison.ReferenceFile < comparison.Files.size());
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20)
            out += Printf("\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        else
            out += c;
    }
    return out + "\"";
}

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text)
{
    // Text free of commas, quotes, CR and LF passes unchanged; otherwise it is wrapped in quotes
    // with each inner quote doubled, so a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string Text(const TComparison& comparison, const std::string& truthName)
{
    const int largestCi = LargestCi(comparison);
    // The label column is at least 5 wide and widens to the longest label, so every row lines up
    // under the header.
    std::size_t labelWidth = 5;
    for (const TComparedFile& file : comparison.Files)
        labelWidth = std::max(labelWidth, file.Label.size());
    const int width = static_cast<int>(labelWidth);
    std::string out = "reference: " + ComparisonReferenceText(comparison, truthName) + "\n\n";
    // Each header width matches the row format below field by field; "runs at" heads a 7-wide
    // column that each row fills with an empty string, before the CI columns.
    out += Printf("%-*s  %6s  %9s  %15s  %4s  %7s  %7s  %8s  runs at", width, "file", "runs", "solutions", "best SSE",
                  "best", "mean CI", "CI = 0", "mean ARI");
    for (int c = 0; c <= largestCi; ++c)
        out += Printf(" %*s", HistogramColumnWidth, ("CI " + std::to_string(c)).c_str());
    out += "\n";
    for (const TComparedFile& file : comparison.Files) {
        const TSummary& s = file.Summary;
        // The share becomes a percent for display, so 0.25 prints as 25.0 %.
        const std::optional<double> successPercent = s.SuccessRate ? std::optional(100 * *s.SuccessRate) : std::nullopt;
        out +=
            Printf("%-*s  %6zu  %9d  %15s  %4s  %7s  %7s  %8s  %7s", width, file.Label.c_str(), s.Rows.size(), s.Groups,
                   Figure("%.3f", s.BestSse).c_str(), file.OverallBest ? "yes" : "no", Figure("%.3f", s.MeanCi).c_str(),
                   Figure("%.1f %%", successPercent).c_str(), Figure("%.6f", s.MeanAri).c_str(), "");
        // The padded histogram, so a file with fewer CI values still fills every column with
        // zeros.
        for (const int runs : Histogram(file, largestCi))
            out += Printf(" %*d", HistogramColumnWidth, runs);
        out += "\n";
    }
    return out;
}

std::string Csv(const TComparison& comparison, const std::string& truthName)
{
    const int largestCi = LargestCi(comparison);
    // Each figure is written exactly, a missing one as n/a, and overall_best as yes or no; one
    // ci_N column follows for each CI from 0 to the largest.
    std::string out = "label,file,runs,distinct_solutions,best_sse,overall_best,mean_ci,success_rate,mean_ari";
    for (int c = 0; c <= largestCi; ++c)
        out += ",ci_" + std::to_string(c);
    out += "\n";
    for (const TComparedFile& file : comparison.Files) {
        const TSummary& s = file.Summary;
        out += CsvField(file.Label) + "," + CsvField(file.File) + "," + std::to_string(s.Rows.size()) + "," +
               std::to_string(s.Groups) + "," + ExactFigure(s.BestSse, NotAvailable) + "," +
               (file.OverallBest ? "yes" : "no") + "," + ExactFigure(s.MeanCi, NotAvailable) + "," +
               ExactFigure(s.SuccessRate, NotAvailable) + "," + ExactFigure(s.MeanAri, NotAvailable);
        for (const int runs : Histogram(file, largestCi))
            out += ',' + std::to_string(runs);
        out += "\n";
    }
    // The reference follows the rows as a line starting with #, its text quoted when it holds a
    // comma or quote.
    out += "# reference,";
    out += CsvField(ComparisonReferenceText(comparison, truthName));
    out += "\n";
    return out;
}

std::string JsonReference(const TComparison& comparison, const std::string& truthName)
{
    // The reference is written as null when Named finds nothing to name.
    if (!Named(comparison))
        return "  \"reference\": null";
    if (*comparison.ReferenceKind == TReference::Truth)
        return "  \"reference\": {\"kind\": \"truth\", \"file\": " + JsonString(truthName) + "}";
    // Named has already checked that ReferenceFile indexes Files, so this lookup stays in range.
    const TComparedFile& file = comparison.Files[comparison.ReferenceFile];
    return "  \"reference\": {\"kind\": \"best run\", \"label\": " + JsonString(file.Label) +
           ", \"file\": " + JsonString(file.File) + ", \"run\": " + std::to_string(comparison.ReferenceRun.Number()) +
           ", \"sse\": " + ExactText(*comparison.BestSse) + "}";
}

std::string JsonFile(const TComparedFile& file)
{
    const TSummary& s = file.Summary;
    std::string histogram;
    // The JSON histogram keeps the file's own length, unpadded, unlike the text and CSV columns.
    for (std::size_t c = 0; c < s.CiHistogram.size(); ++c)
        histogram += (c ? ", " : "") + std::to_string(s.CiHistogram[c]);
    return "    {\"label\": " + JsonString(file.Label) + ", \"file\": " + JsonString(file.File) +
           ", \"runs\": " + std::to_string(s.Rows.size()) + ", \"distinct_solutions\": " + std::to_string(s.Groups) +
           ", \"best_sse\": " + ExactFigure(s.BestSse, JsonNull) +
           ", \"overall_best\": " + (file.OverallBest ? "true" : "false") +
           ", \"mean_ci\": " + ExactFigure(s.MeanCi, JsonNull) +
           ", \"success_rate\": " + ExactFigure(s.SuccessRate, JsonNull) + ", \"ci_histogram\": [" + histogram +
           "], \"mean_ari\": " + ExactFigure(s.MeanAri, JsonNull) + "}";
}

std::string Json(const TComparison& comparison, const std::string& truthName)
{
    // The reference comes first, then the files array; each file after the first is preceded by
    // ",\n", so no trailing comma is left.
    std::string out = "{\n" + JsonReference(comparison, truthName) + ",\n  \"files\": [";
    for (std::size_t f = 0; f < comparison.Files.size(); ++f)
        out += std::string(f ? ",\n" : "\n") + JsonFile(comparison.Files[f]);
    return out + "\n  ]\n}\n";
}

}  // namespace

std::string ComparisonReferenceText(const TComparison& comparison, const std::string& truthName)
{
    // Without a reference to name, the text says none, as when no file holds a run.
    if (!Named(comparison))
        return "none (no file holds a run)";
    if (*comparison.ReferenceKind == TReference::Truth)
        return truthName.empty() ? "the truth" : "the truth (" + truthName + ")";
    // The run is the one report number from Number(), and the SSE is rounded here to three
    // decimals, whereas the JSON reference gives it exactly.
    return "the best run of all the files: run " + std::to_string(comparison.ReferenceRun.Number()) + " of " +
           comparison.Files[comparison.ReferenceFile].Label + " (SSE " + Printf("%.3f", *comparison.BestSse) + ")";
}

std::string FormatComparison(const TComparison& comparison, TSummaryFormat format, const std::string& truthName)
{
    switch (format) {
    case TSummaryFormat::Text:
        return Text(comparison, truthName);
    case TSummaryFormat::Csv:
        return Csv(comparison, truthName);
    case TSummaryFormat::Json:
        return Json(comparison, truthName);
    }
    // Reached only for a format value outside the three cases; it yields an empty string.
    return {};
}
