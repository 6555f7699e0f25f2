/*
 * Writes one entry per point in one of three layouts: its number, coordinates, reference cluster
 * and stability. CSV and JSON share the values lambda, which turns each entry into strings with
 * the stability to its last digit. The text table prints the stability rounded to six places
 * instead. referenceClusters and stability are read at each point's position, so they need at
 * least as many entries as points.
 */
#include "pointstabilityformat.h"

#include <array>
#include <cstdio>

namespace {

// Follows the length of PointStabilityColumns, so the header and each row built by values keep the
// same column count.
constexpr std::size_t Columns = std::size(PointStabilityColumns);

}  // namespace

std::string FormatPointStability(std::span<const TGraphPoint> points, std::span<const int64_t> referenceClusters,
                                 std::span<const double> stability, TSummaryFormat format)
{
    const auto values = [&](std::size_t j) {
        return std::array<std::string, Columns>{std::to_string(j + 1), std::to_string(points[j].x),
                                                std::to_string(points[j].y), std::to_string(referenceClusters[j]),
                                                ExactText(stability[j])};
    };
    std::string out;
    switch (format) {
    case TSummaryFormat::Text:
        out += "    point       x       y  reference_cluster  stability\n";
        for (std::size_t j = 0; j < points.size(); ++j) {
            char line[160];
            // Same columns as the CSV and JSON, but in fixed widths, and with the stability
            // rounded rather than exact.
            std::snprintf(line, sizeof line, "%9zu  %6d  %6d  %17lld   %8.6f\n", j + 1, points[j].x, points[j].y,
                          static_cast<long long>(referenceClusters[j]), stability[j]);
            out += line;
        }
        return out;
    case TSummaryFormat::Csv:
        for (std::size_t k = 0; k < Columns; ++k)
            out.append(k ? "," : "").append(PointStabilityColumns[k]);
        out += "\n";
        for (std::size_t j = 0; j < points.size(); ++j) {
            const auto row = values(j);
            for (std::size_t k = 0; k < Columns; ++k)
                out.append(k ? "," : "").append(row[k]);
            out += "\n";
        }
        return out;
    case TSummaryFormat::Json:
        out += "[";
        for (std::size_t j = 0; j < points.size(); ++j) {
            const auto row = values(j);
            out += j ? ",\n  {" : "\n  {";
            for (std::size_t k = 0; k < Columns; ++k)
                out.append(k ? ", \"" : "\"").append(PointStabilityColumns[k]).append("\": ").append(row[k]);
            out += "}";
        }
        // With no points the array closes on the same line, giving [].
        out += points.empty() ? "]\n" : "\n]\n";
        return out;
    }
    return out;
}
