/*
 * Checks the SVG comparison chart through its text alone. Three clustering files over the same six
 * points go through Compare and CompareChartSvg. Bars, segments and circles are then found by
 * string search, and their attributes are read back as numbers by a regex, to within 0.01. Colours
 * are checked through CiColor and a luminance measure. The outer size is checked through
 * CompareChartSize, which the scale must multiply without changing the drawing.
 */
#include "binfixture.h"
#include "comparechart.h"
#include "comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>

namespace {

// Three pairs of points two apart, with the pairs 100 apart. Right gives each pair its own
// cluster, for an SSE of 1 + 1 per pair, 6 in all, the lowest of the rows here.
const std::vector<TGraphPoint> Pairs{{0, 0}, {2, 0}, {100, 0}, {102, 0}, {200, 0}, {202, 0}};
const std::vector<uint8_t> Right{0, 0, 1, 1, 2, 2};
const std::vector<uint8_t> Wrong{0, 0, 0, 0, 1, 2};   // CI 1 against Right
const std::vector<uint8_t> AllOne{0, 0, 0, 0, 0, 0};  // CI 2 against Right

// An attribute of an element's text, as a number.
double Attribute(const std::string& element, const std::string& name)
{
    std::smatch match;
    // The value may hold only digits, minus, dot and e. On no match the expectation fails and NaN
    // is returned, so any later comparison made with it fails too.
    const std::regex pattern(" " + name + "=\"([-0-9.e]+)\"");
    EXPECT_TRUE(std::regex_search(element, match, pattern)) << name << " in " << element;
    return match.empty() ? NAN : std::stod(match[1]);
}

// The text of bar's group (the file labelled label).
std::string BarOf(const std::string& svg, const std::string& label)
{
    const std::size_t begin = svg.find("<g class=\"bar\" data-file=\"" + label + "\">");
    EXPECT_NE(begin, std::string::npos) << label;
    // The group runs to the first </g> after its opening tag. If none follows, find gives npos and
    // substr keeps the rest of the svg.
    return begin == std::string::npos ? "" : svg.substr(begin, svg.find("</g>", begin) - begin);
}

// Each occurrence of start, cut just before the next '>', so an element's attributes can be read
// but its content is not included.
std::vector<std::string> Elements(const std::string& text, const std::string& start)
{
    std::vector<std::string> out;
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
        out.push_back(text.substr(at, text.find('>', at) - at));
    return out;
}

// Relative luminance of 0xRRGGBB, as grey print shows it.
double Luminance(uint32_t rgb)
{
    // Each 8-bit channel is decoded to linear light with the sRGB curve, then weighted toward
    // green, so white gives 1 and black gives 0.
    const auto linear = [](uint32_t channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16 & 0xFF) + 0.7152 * linear(rgb >> 8 & 0xFF) + 0.0722 * linear(rgb & 0xFF);
}

struct TChartFiles {
    TViewerState A = MakeState(Pairs, {Right, Wrong, Wrong, AllOne});
    TViewerState B = MakeState(Pairs, {Right});
    TViewerState Empty = MakeState(Pairs, {});
    // Inputs hold pointers into this object's own states, so a copy of it would still point at the
    // original's. The first label checks that &, < and > come out escaped in the SVG.
    std::vector<TCompareInput> Inputs{{&A, "a & <b>", "a.bin"}, {&B, "b", "b.bin"}, {&Empty, "none", "none.bin"}};
};

TEST(CompareChart, EachBarStacksTheSharesOfItsRunsFromCiZeroUp)
{
    const TChartFiles files;
    const TComparison comparison = Compare(files.Inputs);
    const std::string svg = CompareChartSvg(comparison, {.ReferenceText = "the best run"});
    const std::string a = BarOf(svg, "a &amp; &lt;b&gt;");
    const std::vector<std::string> segments = Elements(a, "<rect x=\"");
    // CI 0, 1 and 2 with 1, 2 and 1 of the 4 runs, then the bar's frame.
    ASSERT_EQ(segments.size(), 4u);
    const double frameTop = Attribute(segments[3], "y");
    const double frameHeight = Attribute(segments[3], "height");
    const std::map<int, double> shares{{0, 0.25}, {1, 0.5}, {2, 0.25}};
    // Stacking starts at the frame's bottom edge. With a frame height of H, CI 0 fills the lowest
    // 0.25 H, CI 1 the next 0.5 H and CI 2 the top 0.25 H. Each segment sits on the one below, so
    // the last top reaches frameTop.
    double bottom = frameTop + frameHeight;
    for (int c = 0; c <= 2; ++c) {
        SCOPED_TRACE(c);
        const std::string& segment = segments[static_cast<std::size_t>(c)];
        EXPECT_EQ(Attribute(segment, "data-ci"), c);
        EXPECT_NEAR(Attribute(segment, "height"), shares.at(c) * frameHeight, 0.01);
        EXPECT_NEAR(Attribute(segment, "y") + Attribute(segment, "height"), bottom, 0.01);  // on the one below
        bottom = Attribute(segment, "y");
        char fill[16];
        std::snprintf(fill, sizeof fill, "#%06X", CiColor(c, 2));
        EXPECT_NE(segment.find(std::string("fill=\"") + fill + "\""), std::string::npos) << segment;
    }
    EXPECT_NEAR(bottom, frameTop, 0.01);
    EXPECT_NE(a.find(">CI = 0: 25.0 %</text>"), std::string::npos);
    // The mean CI of a's four runs is (0 + 1 + 1 + 2) / 4 = 1.
    EXPECT_NE(a.find(">mean CI 1.000</text>"), std::string::npos);
    EXPECT_NE(BarOf(svg, "b").find(">CI = 0: 100.0 %</text>"), std::string::npos);
    EXPECT_NE(BarOf(svg, "none").find(">no runs</text>"), std::string::npos);
    // The axes and the legend, labelled.
    for (const char* text :
         {">share of runs</text>", ">clustering file</text>", ">100 %</text>", ">0 %</text>", ">CI = 0 (right)</text>",
          ">CI = 1</text>", ">CI = 2</text>", ">against the best run</text>"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    // The legend stops at the largest CI of any run, which is 2 here.
    EXPECT_EQ(svg.find("CI = 3"), std::string::npos);
}

TEST(CompareChart, ColoursGoFromRightToWrongAndDarkenInGrey)
{
    for (const int largest : {1, 2, 7, 40}) {
        SCOPED_TRACE(largest);
        // Every level darker than the one before; while the legend names each, clearly so.
        const double step = largest <= 7 ? 0.02 : 0;
        // Up to seven levels, each must be more than 0.02 darker than the one before; at 40 levels
        // only a strict fall is required.
        for (int c = 1; c <= largest; ++c)
            EXPECT_LT(Luminance(CiColor(c, largest)), Luminance(CiColor(c - 1, largest)) - step) << c;
        const uint32_t right = CiColor(0, largest), wrong = CiColor(largest, largest);
        EXPECT_GT(right >> 8 & 0xFF, right >> 16 & 0xFF);  // green over red
        EXPECT_GT(wrong >> 16 & 0xFF, wrong >> 8 & 0xFF);  // red over green
    }
}

TEST(CompareChart, TheSsePanelPutsEveryRunAtItsSseAboveTheBest)
{
    const TChartFiles files;
    const TComparison comparison = Compare(files.Inputs);
    // Without SsePanel the chart holds no circles.
    EXPECT_EQ(CompareChartSvg(comparison).find("<circle"), std::string::npos);
    const std::string svg = CompareChartSvg(comparison, {.SsePanel = true});
    const std::vector<std::string> runs = Elements(svg, "<circle class=\"run\"");
    // One circle per run: a's four, then b's one, and none for the empty file.
    ASSERT_EQ(runs.size(), 5u);
    // The runs at the best SSE (6) sit on the axis's 0; the others in proportion to their
    // excess.
    const double zero = Attribute(runs[0], "cx");
    EXPECT_EQ(Attribute(runs[0], "data-ci"), 0);
    EXPECT_EQ(Attribute(runs[4], "cx"), zero);  // b's only run
    // Wrong: 51² + 49² + 49² + 51²; AllOne, about 101: 101² + 99² + 1 + 1 + 99² + 101².
    const double wrongSse = 10004, allOneSse = 40006;
    // Offsets from zero grow in proportion to the excess over 6, so between a's second and fourth
    // runs the ratio is (10004 − 6) / (40006 − 6) ≈ 0.25.
    EXPECT_NEAR((Attribute(runs[1], "cx") - zero) / (Attribute(runs[3], "cx") - zero), (wrongSse - 6) / (allOneSse - 6),
                1e-3);
    EXPECT_EQ(Attribute(runs[3], "data-ci"), 2);
}

TEST(CompareChart, TheScaleAsksForAMultipleOfTheSameDrawing)
{
    const TChartFiles files;
    const TComparison comparison = Compare(files.Inputs);
    const TChartSize size = CompareChartSize(comparison);
    const std::string one = CompareChartSvg(comparison), three = CompareChartSvg(comparison, {.Scale = 3});
    const std::string viewBox =
        "viewBox=\"0 0 " + std::to_string(size.Width) + " " + std::to_string(size.Height) + "\"";
    EXPECT_NE(one.find("width=\"" + std::to_string(size.Width) + "\" height=\"" + std::to_string(size.Height) + "\" " +
                       viewBox),
              std::string::npos);
    EXPECT_NE(three.find("width=\"" + std::to_string(3 * size.Width) + "\" height=\"" +
                         std::to_string(3 * size.Height) + "\" " + viewBox),
              std::string::npos);
    // Only the width and height attributes differ; from the viewBox on, the two texts are equal.
    EXPECT_EQ(one.substr(one.find(viewBox)), three.substr(three.find(viewBox)));
}

TEST(CompareChart, LongLabelsWidenTheSlots)
{
    TChartFiles files;
    const int narrow = CompareChartSize(Compare(files.Inputs)).Width;
    files.Inputs[1].Label = std::string(60, 'x');
    const TComparison comparison = Compare(files.Inputs);
    // The size comes from a comparison built after the label change. The bound asks for more than
    // 200 units of growth for each of the three files.
    EXPECT_GT(CompareChartSize(comparison).Width, narrow + 3 * 200);
}

}  // namespace
