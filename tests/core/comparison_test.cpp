/*
 * Tests Compare, which summarises several clustering files of the same points against one
 * reference, along with BestRunOfAll, FirstPointsDifference and FormatComparison. Each test builds
 * viewer states from fixed points and label rows with MakeState and wraps them as inputs of state
 * pointer, label and file name. It then checks the reference chosen, each file's summary figures,
 * or the CSV, JSON and text output. Files whose points differ, and a truth of the wrong length,
 * make Compare throw std::invalid_argument.
 */
#include "binfixture.h"
#include "comparison.h"
#include "comparisonformat.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Three pairs of points far apart. Right: one cluster per pair (SSE 6). Wrong: the first two
// pairs merged, the last split (SSE 51² + 49² + 49² + 51² = 10004), CI 1 against the right one,
// and ARI 8/33 (index 2, expected 6 * 3 / 15, max (6 + 3) / 2).
const std::vector<TGraphPoint> Pairs{{0, 0}, {2, 0}, {100, 0}, {102, 0}, {200, 0}, {202, 0}};
const std::vector<uint8_t> Right{0, 0, 1, 1, 2, 2};
// The same partition as Right under other cluster numbers, so it also has SSE 6 and has ARI 1
// against Right.
const std::vector<uint8_t> RightRelabelled{2, 2, 0, 0, 1, 1};
const std::vector<uint8_t> Wrong{0, 0, 0, 0, 1, 2};
constexpr double WrongAri = 8.0 / 33;

struct TThreeFiles {
    TViewerState A = MakeState(Pairs, {Right, Wrong, Wrong});
    TViewerState B = MakeState(Pairs, {Wrong, RightRelabelled});
    TViewerState C = MakeState(Pairs, {Wrong});
    // Inputs point into this object's states, so it must stay where it was built. Here a runs
    // Right, Wrong and Wrong; b runs Wrong and RightRelabelled; c runs Wrong alone.
    std::vector<TCompareInput> Inputs{{&A, "a", "a.bin"}, {&B, "b", "dir/b.bin"}, {&C, "c", "c.bin"}};
};

TEST(Comparison, EachFilesFiguresAgainstTheOneReference)
{
    const TThreeFiles files;
    // The truth given is RightRelabelled, the same partition as the best run, so every figure
    // matches in both passes. Only ReferenceKind changes, and the best run is still reported.
    for (const bool truth : {false, true}) {
        SCOPED_TRACE(truth ? "against the truth" : "against the best run of all");
        TCompareOptions options;
        if (truth) {
            options.Truth = TReference{};
            options.Truth->Kind = TReference::Truth;
            options.Truth->Labels = RightRelabelled;
        }
        const TComparison comparison = Compare(files.Inputs, options);
        ASSERT_EQ(comparison.Files.size(), 3u);
        EXPECT_EQ(comparison.ReferenceKind, truth ? TReference::Truth : TReference::BestRun);
        // The best SSE is in a and in b: the earlier file's run is the reference.
        EXPECT_EQ(comparison.ReferenceFile, 0u);
        EXPECT_EQ(comparison.ReferenceRun, TRun::Numbered(1));
        EXPECT_EQ(comparison.BestSse, 6.0);

        struct TExpected {
            std::size_t Runs;
            int Solutions;
            double BestSse;
            bool OverallBest;
            double MeanCi, Success, MeanAri;
            std::vector<int> Histogram;
        };
        // Traced for a: CIs 0, 1 and 1 give a mean of 2/3 and a success rate of 1/3, and the ARIs
        // are 1, 8/33 and 8/33. Both a and b count as an overall best, since each has a run at SSE
        // 6, though the reference is a's run. Every histogram has two slots, for CI 0 and CI 1.
        const std::vector<TExpected> expected{
            {3, 2, 6, true, 2.0 / 3, 1.0 / 3, (1 + 2 * WrongAri) / 3, {1, 2}},
            {2, 2, 6, true, 0.5, 0.5, (WrongAri + 1) / 2, {1, 1}},
            {1, 1, 10004, false, 1, 0, WrongAri, {0, 1}},
        };
        for (std::size_t f = 0; f < expected.size(); ++f) {
            SCOPED_TRACE(files.Inputs[f].Label);
            const TSummary& s = comparison.Files[f].Summary;
            EXPECT_EQ(s.Rows.size(), expected[f].Runs);
            EXPECT_EQ(s.Groups, expected[f].Solutions);
            EXPECT_EQ(s.BestSse, expected[f].BestSse);
            EXPECT_EQ(comparison.Files[f].OverallBest, expected[f].OverallBest);
            EXPECT_DOUBLE_EQ(*s.MeanCi, expected[f].MeanCi);
            EXPECT_DOUBLE_EQ(*s.SuccessRate, expected[f].Success);
            EXPECT_DOUBLE_EQ(*s.MeanAri, expected[f].MeanAri);
            EXPECT_EQ(s.CiHistogram, expected[f].Histogram);
        }
        // No run is further than CI 1 from the reference.
        EXPECT_EQ(LargestCi(comparison), 1);
    }
}

TEST(Comparison, TheBestRunOfAllTiesToTheEarliestFileThenTheLowestRun)
{
    struct TCase {
        const char* Name;
        std::vector<std::vector<std::vector<uint8_t>>> Files;
        std::size_t File;
        int Run;  // from 1
    };
    // {0,1,2,2}-like splits of the pairs: four clusters (SSE 2) beat three (6).
    const std::vector<uint8_t> Four{0, 1, 2, 2, 3, 3};
    // In the first case both files reach SSE 6, so file 0 wins with its run 2. In the second, runs
    // 1 and 3 of file 1 tie at 6, so run 1 wins. In the third, Four has a lower SSE than Right
    // because it splits one pair into single points. In the last, the empty file is passed over
    // and a lone Wrong run is best.
    const std::vector<TCase> cases{
        {"tie between files", {{Wrong, Right}, {Right}}, 0, 2},
        {"tie within a file", {{Wrong}, {Right, Wrong, RightRelabelled}}, 1, 1},
        {"strictly lower later", {{Right}, {Wrong}, {Wrong, Four}}, 2, 2},
        {"a file without runs", {{}, {Wrong}}, 1, 1},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        std::vector<TViewerState> states;
        for (const auto& rows : test.Files)
            states.push_back(MakeState(Pairs, rows));
        // All states are pushed before any address is taken, since a later push_back could
        // reallocate them and leave earlier pointers dangling.
        std::vector<TCompareInput> inputs;
        for (const TViewerState& state : states)
            inputs.push_back({&state, "", ""});
        // The inputs carry no labels or names, and Compare must choose the same file and run as
        // BestRunOfAll.
        const std::optional<TBestRunOfAll> best = BestRunOfAll(inputs);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->File, test.File);
        EXPECT_EQ(best->Run, TRun::Numbered(test.Run));
        const TComparison comparison = Compare(inputs);
        EXPECT_EQ(comparison.ReferenceFile, test.File);
        EXPECT_EQ(comparison.ReferenceRun, TRun::Numbered(test.Run));
    }
}

TEST(Comparison, NoRunsAnywhereLeavesNoReference)
{
    const TViewerState empty = MakeState(Pairs, {});
    const std::vector<TCompareInput> inputs{{&empty, "e", "e.bin"}};
    EXPECT_FALSE(BestRunOfAll(inputs));
    const TComparison comparison = Compare(inputs);
    // ReferenceKind is empty when no file has a run, and the JSON then writes the reference as
    // null.
    EXPECT_FALSE(comparison.ReferenceKind);
    ASSERT_EQ(comparison.Files.size(), 1u);
    EXPECT_FALSE(comparison.Files[0].OverallBest);
    EXPECT_NE(FormatComparison(comparison, TSummaryFormat::Json).find("\"reference\": null"), std::string::npos);
}

TEST(Comparison, TheFirstPointThatDiffers)
{
    struct TCase {
        const char* Name;
        std::vector<std::vector<TGraphPoint>> Points;
        std::optional<std::size_t> File;
        int32_t Point;
        bool CountsDiffer;
        const char* Text;
    };
    // Only the point at index 2 moves, with its y going from 0 to 1.
    const std::vector<TGraphPoint> moved{{0, 0}, {2, 0}, {100, 1}, {102, 0}, {200, 0}, {202, 0}};
    const std::vector<TGraphPoint> fewer(Pairs.begin(), Pairs.end() - 1);
    const std::vector<TGraphPoint> fewerMoved(moved.begin(), moved.end() - 1);
    // Point is a 0-based index while the text counts from 1, so index 2 reads as point 3. When the
    // counts differ, Point is the smaller count, 5, and the text names point 6. In the last case
    // the move at index 2 comes before the missing point, so the move is reported and CountsDiffer
    // stays false.
    const std::vector<TCase> cases{
        {"the same", {Pairs, Pairs, Pairs}, std::nullopt, 0, false, ""},
        {"a point moved", {Pairs, moved}, 1, 2, false, "point 3 is (100, 1) here and (100, 0) in first.bin"},
        {"the third file", {Pairs, Pairs, moved}, 2, 2, false, "point 3 is (100, 1) here and (100, 0) in first.bin"},
        {"one point fewer",
         {Pairs, fewer},
         1,
         5,
         true,
         "5 points against 6 in first.bin (point 6 is in only one of them)"},
        {"one point more",
         {fewer, Pairs},
         1,
         5,
         true,
         "6 points against 5 in first.bin (point 6 is in only one of them)"},
        {"a moved point before the end",
         {Pairs, fewerMoved},
         1,
         2,
         false,
         "point 3 is (100, 1) here and (100, 0) in first.bin"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        std::vector<TViewerState> states;
        for (const auto& points : test.Points)
            states.push_back(MakeState(points, {}));
        std::vector<const TViewerState*> views;
        for (const TViewerState& state : states)
            views.push_back(&state);
        const std::optional<TPointsDiffer> differ = FirstPointsDifference(views);
        ASSERT_EQ(differ.has_value(), test.File.has_value());
        // Identical points have no difference, so this case skips the check that Compare throws.
        if (!differ)
            continue;
        EXPECT_EQ(differ->File, *test.File);
        EXPECT_EQ(differ->Point, test.Point);
        EXPECT_EQ(differ->CountsDiffer, test.CountsDiffer);
        EXPECT_EQ(PointsDifferenceText(states[0], states[differ->File], *differ, "first.bin"), test.Text);
        std::vector<TCompareInput> inputs;
        for (const TViewerState& state : states)
            inputs.push_back({&state, "", "f.bin"});
        EXPECT_THROW(Compare(inputs), std::invalid_argument);
    }
}

TEST(Comparison, ATruthThatDoesNotFitIsRefused)
{
    const TThreeFiles files;
    TCompareOptions options;
    options.Truth = TReference{};
    options.Truth->Kind = TReference::Truth;
    // Three labels against six points.
    options.Truth->Labels = {0, 0, 1};
    EXPECT_THROW(Compare(files.Inputs, options), std::invalid_argument);
}

TEST(ComparisonFormat, CsvAndJsonHoldEveryFigureToItsLastDigit)
{
    const TThreeFiles files;
    const TComparison comparison = Compare(files.Inputs);
    const std::string csv = FormatComparison(comparison, TSummaryFormat::Csv);
    // There is one ci_ column for each CI up to LargestCi. Here a's mean ARI is (1 + 16/33) / 3 =
    // 49/99 and b's is (8/33 + 1) / 2 = 41/66, both printed in full, while whole values print
    // without a point.
    EXPECT_EQ(csv, "label,file,runs,distinct_solutions,best_sse,overall_best,mean_ci,success_rate,mean_ari,ci_0,ci_1\n"
                   "a,a.bin,3,2,6,yes,0.6666666666666666,0.3333333333333333,0.494949494949495,1,2\n"
                   "b,dir/b.bin,2,2,6,yes,0.5,0.5,0.6212121212121212,1,1\n"
                   "c,c.bin,1,1,10004,no,1,0,0.24242424242424243,0,1\n"
                   "# reference,the best run of all the files: run 1 of a (SSE 6.000)\n");
    const std::string json = FormatComparison(comparison, TSummaryFormat::Json);
    // The reference names the file's label and file name, the run counted from 1, and its SSE.
    EXPECT_NE(json.find("\"reference\": {\"kind\": \"best run\", \"label\": \"a\", \"file\": \"a.bin\", \"run\": 1, "
                        "\"sse\": 6}"),
              std::string::npos);
    EXPECT_NE(
        json.find("{\"label\": \"c\", \"file\": \"c.bin\", \"runs\": 1, \"distinct_solutions\": 1, \"best_sse\": "
                  "10004, \"overall_best\": false, \"mean_ci\": 1, \"success_rate\": 0, \"ci_histogram\": [0, 1], "
                  "\"mean_ari\": 0.24242424242424243}"),
        std::string::npos);
    const std::string text = FormatComparison(comparison, TSummaryFormat::Text);
    // Text rows use fixed-width columns: SSE with three decimals, success rate as a percentage
    // with one decimal, and ARI with six decimals.
    EXPECT_NE(
        text.find(
            "c           1          1        10004.000    no    1.000    0.0 %  0.242424               0      1\n"),
        std::string::npos)
        << text;
}

TEST(ComparisonFormat, LabelsAreQuotedAndEscaped)
{
    TThreeFiles files;
    files.Inputs[0].Label = "random, \"plain\"";
    files.Inputs[1].Label = "back\\slash";
    const TComparison comparison = Compare(files.Inputs);
    // The label holding a comma and quotes is wrapped in quotes with its inner quotes doubled. The
    // leading newline checks that it starts its row.
    EXPECT_NE(FormatComparison(comparison, TSummaryFormat::Csv).find("\n\"random, \"\"plain\"\"\",a.bin,"),
              std::string::npos);
    const std::string json = FormatComparison(comparison, TSummaryFormat::Json);
    // JSON escapes each quote and backslash with a backslash.
    EXPECT_NE(json.find("\"label\": \"random, \\\"plain\\\"\""), std::string::npos);
    EXPECT_NE(json.find("\"label\": \"back\\\\slash\""), std::string::npos);
}

}  // namespace
