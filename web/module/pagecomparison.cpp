/*
 * Holds the clustering files loaded in the page and compares them. Add loads each file into its
 * own heap-held TViewerState through a quiet host. Compare splits the files into those with the
 * anchor's points, which are compared, and the rest, which are listed in Left_. It then parses the
 * truth if one is given, or else needs some file to hold a run, and renders the result as JSON and
 * as an SVG chart. Each failure ends with the reason in Text_ and false.
 */
#include "pagecomparison.h"

#include "binfile.h"
#include "comparechart.h"
#include "comparison.h"
#include "comparisonformat.h"
#include "imports.h"
#include "pointsio.h"
#include "summaryformat.h"

#include <sstream>

namespace {

constexpr const char* BinSuffix = ".bin";

// "random.bin" is labelled "random", as the tool labels its files.
std::string LabelOf(std::string name)
{
    const std::string suffix = BinSuffix;
    // "random.bin" becomes "random"; a name that is only ".bin" is kept unchanged, since it must
    // be longer than the suffix.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}

}  // namespace

void TPageComparison::Clear()
{
    Files_.clear();
    Text_.clear();
    Chart_.clear();
    Left_.clear();
}

bool TPageComparison::Add(const std::string& path, const std::string& name)
{
    // Held on the heap so its address stays fixed as Files_ grows, because the compare inputs keep
    // raw pointers to it.
    auto state = std::make_unique<TViewerState>();
    TQuietLoadHost host;
    const TLoadResult result = LoadBinFileFor(*state, host, path);
    if (result.Outcome != TLoadOutcome::Loaded) {
        // Joins the host's message and the result's reason.
        Text_ = host.Message + "\n" + result.Reason;
        return false;
    }
    Files_.push_back({name, std::move(state)});
    Text_.clear();
    return true;
}

bool TPageComparison::Compare(int32_t anchor, const std::string& truth, const std::string& truthName)
{
    // Cleared first so a failed compare does not leave the chart or the list from the run before.
    Chart_.clear();
    Left_.clear();
    if (anchor < 0 || static_cast<std::size_t>(anchor) >= Files_.size()) {
        Text_ = "No such file.";
        return false;
    }
    // The files of the anchor's points, in the page's order; Compare would throw on the others.
    const TViewerState* const first = Files_[static_cast<std::size_t>(anchor)].State.get();
    std::vector<TCompareInput> inputs;
    for (const TFile& file : Files_) {
        // Each file, the anchor included, is checked against the anchor's points.
        const TViewerState* const pair[] = {first, file.State.get()};
        if (FirstPointsDifference(pair))
            Left_ += (Left_.empty() ? "" : "\n") + file.Name;
        else
            inputs.push_back({file.State.get(), LabelOf(file.Name), file.Name});
    }
    TCompareOptions options;
    if (!truth.empty()) {
        std::istringstream in(truth);
        TReference labels;
        labels.Kind = TReference::Truth;
        std::string error;
        // The truth must give a label for each of the anchor's points.
        if (!ParseLabels(in, static_cast<std::size_t>(first->NPoints), labels.Labels, error, &labels.Names)) {
            Text_ = "The truth: " + error;
            return false;
        }
        options.Truth = std::move(labels);
    } else if (!BestRunOfAll(inputs)) {
        Text_ = "None of the files holds a run to compare with.";
        return false;
    }
    // The global Compare is named with :: because the member Compare would otherwise hide it.
    const TComparison comparison = ::Compare(inputs, options);
    Text_ = FormatComparison(comparison, TSummaryFormat::Json, truthName);
    TCompareChartOptions chart;
    chart.ReferenceText = ComparisonReferenceText(comparison, truthName);
    Chart_ = CompareChartSvg(comparison, chart);
    return true;
}
