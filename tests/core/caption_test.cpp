/*
 * Checks that a run's two caption lines agree with the summary behind them. The first test builds
 * a seven-point state with three runs through MakeState, summarises it against the lowest-SSE run
 * and against a named run, then reads each run's row from the text table and compares its CI, SSE
 * and ARI with the captions. The second test fills a TSummary by hand against the truth and checks
 * the exact caption text, including the zero figures of a default row and no lines for a run past
 * the rows.
 */
#include "binfixture.h"
#include "caption.h"
#include "summaryformat.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The row of the summary's text table for a run: clustering, clusters, sse, group, CI, ARI.
std::vector<std::string> TableRow(const std::string& table, int number)
{
    std::istringstream lines(table);
    std::string line;
    // The first line is read and dropped as the header; every later line is split on whitespace.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string field; fields >> field;)
            row.push_back(field);
        // Only a line of exactly six fields whose first field is the run number counts, so lines
        // of any other shape are passed over.
        if (row.size() == 6 && row[0] == std::to_string(number))
            return row;
    }
    // An empty row when nothing matches; the caller's size check then fails and prints the whole
    // table.
    return {};
}

TEST(Caption, CarriesTheSummaryTablesFiguresForEveryRun)
{
    // Three clusters on a line; run 2 merges two and splits the third, run 3 is run 1 relabelled.
    TViewerState state = MakeState({{0, 0}, {1, 0}, {100, 0}, {101, 0}, {300, 0}, {303, 0}, {310, 7}},
                                   {{0, 0, 1, 1, 2, 2, 2}, {0, 0, 0, 0, 1, 1, 2}, {2, 2, 0, 0, 1, 1, 1}});
    // Reference.Run is set to 2 for both kinds, yet only NamedRun expects the caption to name run
    // 2; BestRun names run 1 as the lowest SSE.
    for (const TReference::TKind kind : {TReference::BestRun, TReference::NamedRun}) {
        TSummaryOptions options;
        options.Reference.Kind = kind;
        options.Reference.Run = TRun::Numbered(2);
        const TSummary summary = Summarise(state, options);
        const std::string table = FormatSummary(summary, TSummaryFormat::Text);
        for (int number = 1; number <= 3; ++number) {
            const std::vector<std::string> row = TableRow(table, number);
            ASSERT_EQ(row.size(), 6u) << table;
            const std::vector<std::string> lines = CaptionLines(summary, TRun::Numbered(number));
            ASSERT_EQ(lines.size(), 2u);
            const std::string reference = kind == TReference::NamedRun ? "run 2" : "run 1 (lowest SSE)";
            // Fields 4, 2 and 5 of a row are CI, SSE and ARI, in the order TableRow's comment
            // gives.
            EXPECT_EQ(lines[0], "run " + std::to_string(number) + " / 3   CI " + row[4] + " against " + reference);
            // The second line is only searched for the SSE and ARI figures, because it begins with
            // the mistake counts.
            EXPECT_NE(lines[1].find("   SSE " + row[2] + "   ARI " + row[5]), std::string::npos) << lines[1];
        }
    }
}

TEST(Caption, CountsTheMistakesAndTheCentresOfTheCrowded)
{
    TSummary summary;
    summary.ReferenceKind = TReference::Truth;
    TClusteringFigures row;
    row.Ci = 2;
    row.Sse = 12.5;
    row.Ari = 0.25;
    row.Mistakes.Missing = {{0, 4, 0}, {1, 6, 0}};
    // The crowded entries' third fields, 3 and 2, add up to the 5 centres the caption shows.
    row.Mistakes.Crowded = {{2, 1, 3}, {3, 2, 2}};
    // Rows are indexed by run number less one, so run 1 is the default row and run 2 is the row
    // filled above.
    summary.Rows = {TClusteringFigures{}, row};
    EXPECT_EQ(CaptionLines(summary, TRun::Numbered(2)),
              (std::vector<std::string>{"run 2 / 2   CI 2 against the truth",
                                        "missed 2, crowded 2 (5 centres)   SSE 12.500   ARI 0.250000"}));
    // With nothing crowded, no centre count is shown, and the zero figures keep their fixed
    // decimals.
    EXPECT_EQ(CaptionLines(summary, TRun::Numbered(1))[1], "missed 0, crowded 0   SSE 0.000   ARI 0.000000");
    // Run 3 lies past the two rows, so no lines come back.
    EXPECT_TRUE(CaptionLines(summary, TRun::Numbered(3)).empty());
}

}  // namespace
