// The summary as text, CSV and JSON.

#include "binfixture.h"
#include "summaryformat.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace {

// A figure that does not exist is n/a in the text and the CSV and null in JSON: without runs
// there is no best run and no mean over the runs; with one run there is no pair of runs.
TEST(SummaryFormat, FiguresThatDoNotExistAreNotInvented)
{
    const std::vector<TGraphPoint> points{{10, 10}, {20, 10}, {300, 300}};
    const TSummary none = Summarise(MakeState(points, {}));
    const TSummary one = Summarise(MakeState(points, {{0, 0, 1}}));
    struct TCase {
        const char* Name;
        const TSummary& Summary;
        TSummaryFormat Format;
        std::vector<std::string> Parts;  // each somewhere in the output
        std::vector<std::string> Absent;
    };
    const TCase cases[] = {
        {"no runs, text",
         none,
         TSummaryFormat::Text,
         {"\nreference: best run n/a (lowest SSE)\n",
          "\ndistinct solutions: 0\nbest SSE: n/a\nbest found in: n/a\nmean CI: n/a\nsuccess rate (CI = 0): n/a\n",
          "\nmean ARI against the reference: n/a\nmean ARI between runs: n/a (all 0 pairs)\n"
          "points below 0.6 (unstable): n/a\n"},
         {"0.0", "group 0"}},
        {"no runs, CSV",
         none,
         TSummaryFormat::Csv,
         {"\n# reference,best run n/a (lowest SSE)\n",
          "\n# best sse,n/a\n# best found,n/a\n# mean ci,n/a\n# success rate,n/a\n",
          "\n# mean ari,n/a\n# mean ari between runs,n/a,all 0 pairs\n# points below 0.6 (unstable),n/a,n/a\n"},
         {",0.000", "0 of 0"}},
        {"no runs, JSON",
         none,
         TSummaryFormat::Json,
         {"\"reference\": {\"kind\": \"best run\", \"run\": null}",
          "\"totals\": {\"runs\": 0, \"distinct_solutions\": 0, \"best_sse\": null, \"best_run\": null, "
          "\"best_group\": null, "
          "\"best_found\": null, \"mean_ci\": null, \"success_rate\": null, \"ci_histogram\": [], \"mean_ari\": null, "
          "\"pairwise_ari\": null, \"pairs\": 0, \"pairs_sampled\": false, \"unstable_points\": null, "
          "\"unstable_share\": null}"},
         {}},
        {"one run, text",
         one,
         TSummaryFormat::Text,
         {"\nreference: best run 1 (lowest SSE)\n",
          "\nbest SSE: 50.000 (group 1)\nbest found in: 1 of 1 runs\nmean CI: 0.000\nsuccess rate (CI = 0): 100.0 %\n",
          "\nmean ARI against the reference: 1.000000\nmean ARI between runs: n/a (all 0 pairs)\n"
          "points below 0.6 (unstable): 0 of 3 (0.0 %)\n"},
         {}},
        {"one run, CSV",
         one,
         TSummaryFormat::Csv,
         {"\n# best sse,50\n# best found,1 of 1\n# mean ci,0\n# success rate,1\n",
          "\n# mean ari,1\n# mean ari between runs,n/a,all 0 pairs\n"},
         {}},
        {"one run, JSON",
         one,
         TSummaryFormat::Json,
         {"\"reference\": {\"kind\": \"best run\", \"run\": 1}",
          "\"best_sse\": 50, \"best_run\": 1, \"best_group\": 1, \"best_found\": 1, \"mean_ci\": 0, \"success_rate\": "
          "1, "
          "\"ci_histogram\": [1], \"mean_ari\": 1, \"pairwise_ari\": null, \"pairs\": 0,"},
         {}},
    };
    for (const TCase& c : cases) {
        const std::string out = FormatSummary(c.Summary, c.Format);
        for (const std::string& part : c.Parts)
            EXPECT_NE(out.find(part), std::string::npos) << c.Name << ": no\n" << part << "\nin\n" << out;
        for (const std::string& part : c.Absent)
            EXPECT_EQ(out.find(part), std::string::npos) << c.Name << ": " << part << "\nin\n" << out;
    }
}

// An SSE that is not a whole number: the CSV and JSON give it to its last digit (reading back as
// the same double as the sum of squares worked out here in exact thirds), the text to 3 places.
TEST(SummaryFormat, TheSseToItsLastDigitInCsvAndJson)
{
    // one cluster of (0, 0), (1, 0), (0, 1): mean (1/3, 1/3), SSE 2 - 3 (2/9) = 4/3
    const TSummary summary = Summarise(MakeState({{0, 0}, {1, 0}, {0, 1}}, {{0, 0, 0}}));
    const double exact = 4.0 / 3.0;
    const std::string csv = FormatSummary(summary, TSummaryFormat::Csv);
    const std::string row = csv.substr(csv.find("\n1,1,") + 5);
    EXPECT_EQ(std::strtod(row.c_str(), nullptr), exact) << csv;
    EXPECT_EQ(row.substr(0, row.find(',')), "1.3333333333333333");
    const std::string best = csv.substr(csv.find("# best sse,") + 11);
    EXPECT_EQ(best.substr(0, best.find('\n')), "1.3333333333333333");
    EXPECT_NE(FormatSummary(summary, TSummaryFormat::Json).find("\"sse\": 1.3333333333333333"), std::string::npos);
    EXPECT_NE(FormatSummary(summary, TSummaryFormat::Text).find("best SSE: 1.333 "), std::string::npos);
}

}  // namespace
