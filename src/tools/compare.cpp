/*
 * Carries out tremalux-render's --compare mode. It checks the command line against the modes that
 * cannot share it, loads every clustering file and refuses them unless they hold the same points,
 * then builds one TComparison against the truth or the best run of them all. The result is written
 * as a table to stdout or a file, or as a chart. An SVG chart is written as text; other picture
 * formats start an offscreen Qt application to draw that SVG into an image. TCompareCommand
 * carries the parsed choices from ParseCompare to RunCompare and WriteChart.
 */
#include "compare.h"

#include "atomicfile.h"
#include "comparechart.h"
#include "comparison.h"
#include "comparisonformat.h"
#include "picture.h"
#include "pictureoptions.h"
#include "svgimage.h"

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const BinSuffix = ".bin";

namespace Option {

const TToolOption Compare("compare",
                          "The files (of the same points) side by side against one reference, the truth or else the "
                          "best run of them all: per file its runs, distinct solutions, best SSE and whether it is "
                          "the best of all, mean CI, share of runs with CI = 0, mean ARI and runs at each CI. With -o "
                          "OUT.png or OUT.svg, the chart of it.");
const TToolOption Label("label",
                        "With --compare: the name of the next file (given once per file, in their order; default: "
                        "the file's name without .bin).",
                        "NAME");
const TToolOption CompareSse("compare-sse",
                             "With --compare's chart: a panel beneath with every run's SSE above the best, a strip "
                             "per file, each run in the colour of its CI.");
}  // namespace Option

struct TCompareCommand {
    std::vector<std::string> Files;
    std::vector<std::string> Labels;
    std::string Truth;
    std::string Output;
    QByteArray Picture;  // the chart's format, or empty for the table
    TSummaryFormat Format = TSummaryFormat::Text;
    bool SsePanel = false;
    int Scale = 1;
};

// "samples/random.bin" is labelled "random".
std::string DefaultLabel(const std::string& file)
{
    std::string name = std::filesystem::path(file).filename().string();
    const std::string suffix = BinSuffix;
    // The name must be longer than the suffix, so a file called just ".bin" keeps its whole name
    // as its label.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}

void RefuseOtherModes(const TToolCommandLine& tool, const TCompareSharedOptions& shared)
{
    // --reference-run gets a reason of its own, since all the files share the one reference.
    for (const TToolOption* option : shared.OtherModes)
        if (tool.IsSet(*option))
            tool.UsageError(option->Flag() + " does not go with --compare" +
                            (option->Flag() == "--reference-run"
                                 ? " (one reference for all the files: --truth, or the best run of them all)"
                                 : ""));
}

TCompareCommand ParseCompare(const TToolCommandLine& tool, const TCompareSharedOptions& shared)
{
    RefuseOtherModes(tool, shared);
    TCompareCommand command;
    command.Files = tool.Positionals();
    if (command.Files.empty())
        tool.UsageError("no clustering files given");
    command.Labels = tool.Texts(Option::Label);
    // More labels than files is refused; fewer is fine, because the remaining files are labelled
    // by DefaultLabel. Three files with one --label get their second and third labels that way.
    if (command.Labels.size() > command.Files.size())
        tool.UsageError(std::to_string(command.Labels.size()) + " labels for " + std::to_string(command.Files.size()) +
                        (command.Files.size() == 1 ? " file" : " files"));
    for (std::size_t f = command.Labels.size(); f < command.Files.size(); ++f)
        command.Labels.push_back(DefaultLabel(command.Files[f]));
    command.Truth = tool.FileName(shared.Truth);
    command.Output = tool.Text(shared.Output);
    if (tool.IsSet(shared.Csv) && tool.IsSet(shared.Json))
        tool.UsageError("--csv and --json do not go together");
    command.Format = tool.IsSet(shared.Csv)    ? TSummaryFormat::Csv
                     : tool.IsSet(shared.Json) ? TSummaryFormat::Json
                                               : TSummaryFormat::Text;
    command.Picture = PictureFormatOf(command.Output);
    command.SsePanel = tool.IsSet(Option::CompareSse);
    // Of the pictures' choices, the chart takes the scale alone.
    const TPictureChoices choices = ParsePictureChoices(tool);
    std::string others = GivenPictureChoices(tool);
    // The scale is looked for before it is cut from the list, so a lone --scale still counts as
    // given. ", --scale" is tried first so that the commas stay right: "X, --scale, Y" becomes "X,
    // Y", while a leading "--scale, " or a lone "--scale" is taken by the later patterns.
    const bool scaled = others.find("--scale") != std::string::npos;
    for (const std::string scale : {", --scale", "--scale, ", "--scale"})
        if (const std::size_t at = others.find(scale); at != std::string::npos)
            others.erase(at, scale.size());
    if (!others.empty())
        tool.UsageError(others + " do not go with --compare");
    if (!command.Picture.isEmpty() && (tool.IsSet(shared.Csv) || tool.IsSet(shared.Json)))
        tool.UsageError("--csv and --json write the table, not a chart");
    if (command.Picture.isEmpty() && (command.SsePanel || scaled))
        tool.UsageError("--compare-sse and --scale go with a chart (-o OUT.png or OUT.svg)");
    command.Scale = choices.Scale;
    // The output may be none of the clustering files and not the truth file.
    for (const std::string& file : command.Files)
        tool.RefuseSameFile(command.Output, shared.Output.Flag(), file, "a clustering file");
    tool.RefuseSameFile(command.Output, shared.Output.Flag(), command.Truth, shared.Truth.Flag());
    return command;
}

// The files as loaded, refused as a usage error unless they hold the same points.
std::vector<std::unique_ptr<TViewerState>> LoadSamePoints(const TToolCommandLine& tool, const TCompareCommand& command)
{
    // Each state lives in its own heap object, so the raw pointers in views stay valid while
    // states grows.
    std::vector<std::unique_ptr<TViewerState>> states;
    std::vector<const TViewerState*> views;
    for (const std::string& file : command.Files) {
        states.push_back(std::make_unique<TViewerState>());
        LoadOrExit(tool, *states.back(), file);
        views.push_back(states.back().get());
    }
    // Every file is measured against the first one, and the first file that differs is named
    // together with the difference.
    if (const std::optional<TPointsDiffer> differ = FirstPointsDifference(views))
        tool.UsageError(command.Files[differ->File] + " holds other points than " + command.Files[0] + ": " +
                        PointsDifferenceText(*states[0], *states[differ->File], *differ, command.Files[0]));
    return states;
}

void Write(const TToolCommandLine& tool, const std::string& path, const std::string& error)
{
    if (!error.empty())
        tool.Fail(ExitWrite, "cannot write " + path + ": " + error);
}

void WriteText(const TToolCommandLine& tool, const std::string& path, const std::string& text)
{
    // EndProgress comes first, so the progress display is over before the result is written.
    EndProgress();
    // An empty path means stdout; otherwise the text goes to the file through WriteFileAtomically.
    if (path.empty()) {
        std::fputs(text.c_str(), stdout);
        return;
    }
    Write(tool, path, WriteFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

void WriteChart(const TToolCommandLine& tool, const TCompareCommand& command, const TComparison& comparison, int argc,
                char* argv[])
{
    TCompareChartOptions chart;
    chart.SsePanel = command.SsePanel;
    chart.ReferenceText = ComparisonReferenceText(comparison, command.Truth);
    // An SVG chart needs no Qt application and takes the scale in its chart options; a raster
    // chart passes the scale to SvgImage instead.
    if (command.Picture == SvgFormat) {
        chart.Scale = command.Scale;
        WriteText(tool, command.Output, CompareChartSvg(comparison, chart));
        return;
    }
    // The text needs fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QImage image = SvgImage(CompareChartSvg(comparison, chart), command.Scale);
    EndProgress();
    // A null image is reported as the chart not fitting in memory, and the tool exits with
    // ExitWrite.
    if (image.isNull())
        tool.Fail(ExitWrite, "cannot draw the chart for " + command.Output + " (no memory for it)");
    Write(tool, command.Output, WriteImage(image, command.Output, command.Picture));
}

}  // namespace

void AddCompareOptions(TToolCommandLine& tool)
{
    for (const TToolOption* option : {&Option::Compare, &Option::Label, &Option::CompareSse})
        tool.Add(*option);
}

bool CompareAsked(const TToolCommandLine& tool)
{
    return tool.IsSet(Option::Compare);
}

int RunCompare(const TToolCommandLine& tool, const TCompareSharedOptions& shared, int argc, char* argv[])
{
    const TCompareCommand command = ParseCompare(tool, shared);
    const std::vector<std::unique_ptr<TViewerState>> states = LoadSamePoints(tool, command);
    std::vector<TCompareInput> inputs;
    for (std::size_t f = 0; f < states.size(); ++f)
        inputs.push_back({states[f].get(), command.Labels[f], command.Files[f]});
    TCompareOptions options;
    // The truth is read for the first file's point count, which LoadSamePoints has made every
    // file's. Without a truth file, BestRunOfAll must find a run in some file, or there is nothing
    // to compare with.
    if (!command.Truth.empty())
        options.Truth = ReadTruthOrExit(tool, command.Truth, states[0]->NPoints);
    else if (!BestRunOfAll(inputs))
        tool.Fail(ExitUsage, "none of the files holds a run to compare with (give --truth)");
    // The file index passed to the callback is dropped; only the stage and the counts are shown.
    options.Progress = [](std::size_t, const char* stage, int64_t done, int64_t total) {
        ShowProgress(stage, done, total);
    };
    const TComparison comparison = Compare(inputs, options);
    // Without a picture format, the table goes to -o or stdout, as text, CSV or JSON.
    if (command.Picture.isEmpty())
        WriteText(tool, command.Output, FormatComparison(comparison, command.Format, command.Truth));
    else
        WriteChart(tool, command, comparison, argc, argv);
    return ExitOk;
}
