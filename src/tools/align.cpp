// tremalux-align: renumbers every run's clusters in a clustering file to match a reference, so
// that a cluster found the same way keeps its color from run to run.

#include "alignedfile.h"
#include "alignment.h"
#include "binlayout.h"
#include "summary.h"
#include "toolsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const Usage = "tremalux-align IN.bin -o OUT.bin [--reference-run N | --truth LABELS]";
const char* const Description =
    "Renumbers the clusters of every run to match a reference: the best run (lowest SSE of the drawn points, "
    "ties to the lowest run number) unless --reference-run or --truth names another. The partitions, the points "
    "and the order of the runs stay as they are. OUT may be IN: the file is written beside it and renamed into "
    "place.";

namespace Option {

const TToolOption Output("o", "The aligned clustering file to write.", "OUT.bin");
const TReferenceOptions Reference({.Lead = "Align to", .TruthTail = ".", .RunTail = ", counted from 1."});

}  // namespace Option

// Truth stays empty without --truth, and an empty ReferenceRun lets Reference pick the best run.
struct TOptions {
    std::string Input;
    std::string Output;
    std::string Truth;
    std::optional<TRun> ReferenceRun;
};

TOptions Parse(TToolCommandLine& tool, int argc, char* argv[])
{
    tool.AddPositional("IN.bin", "The clustering file to align.");
    tool.Add(Option::Output);
    tool.Add(Option::Reference.Run);
    tool.Add(Option::Reference.Truth);
    tool.Process(argc, argv);
    TOptions o;
    o.Input = tool.OnlyFile("clustering file");
    o.Output = tool.Text(Option::Output);
    tool.RefuseNoOutput(o.Output);
    o.Truth = Option::Reference.TruthFile(tool);
    // The output may be the input: it is written beside it and renamed into place.
    tool.RefuseSharedFiles({{o.Truth, Option::Reference.Truth.Flag()}}, {{o.Output, Option::Output.Flag()}});
    // A --reference-run is only parsed here; whether the file has that run is checked in
    // Reference, once the file is loaded.
    o.ReferenceRun = Option::Reference.ReferenceRun(tool);
    return o;
}

// N and the points exactly as the file stores them: the 32-bit floats are copied, not redrawn.
std::vector<uint8_t> PointBytes(const TToolCommandLine& tool, const std::string& path, int nPoints)
{
    // The prefix runs from the file's start to the offset of the clustering count for nPoints
    // points, so it can only be read after loading has given NPoints; a short or failed read exits
    // with ExitInput and the last system error.
    std::vector<uint8_t> head(BinLayout::ClusteringCountOffset(static_cast<std::size_t>(nPoints)));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size())))
        tool.Fail(ExitInput, "cannot read " + path + " again: " + std::strerror(errno));
    return head;
}

std::vector<uint8_t> Reference(const TToolCommandLine& tool, const TViewerState& state, const TOptions& o)
{
    // Truth labels take priority over any run and are read for the file's NPoints points.
    if (!o.Truth.empty())
        return ReadTruthOrExit(tool, o.Truth, state.NPoints).Labels;
    std::optional<TRun> run = o.ReferenceRun;
    // A run that was asked for must exist in the file; otherwise the run with the lowest SSE is
    // taken.
    if (run)
        RefuseMissingRun(tool, *run, state);
    else
        run = BestRun(RunSses(state));
    // BestRun gives nothing for a file with no runs, and the empty reference is passed on as it
    // is.
    if (!run)
        return {};  // no runs to align
    const std::span<const uint8_t> row = state.Row(*run);
    return {row.begin(), row.end()};
}

}  // namespace

int main(int argc, char* argv[])
{
    SilenceQtMessages();
    TToolCommandLine tool("tremalux-align", Usage, Description,
                          ExitCodesHelp("a file the viewer rejects or a bad labels file"));
    const TOptions o = Parse(tool, argc, argv);
    TViewerState state;
    LoadOrExit(tool, state, o.Input);
    // The file is loaded first so that NPoints is known, and the raw point bytes are taken before
    // anything is written, because the output may replace the input.
    const std::vector<uint8_t> head = PointBytes(tool, o.Input, state.NPoints);
    const std::vector<uint8_t> reference = Reference(tool, state, o);

    // A non-empty string from WriteAlignedFile is the write error; progress goes to ShowProgress
    // under "aligning".
    const std::string error = WriteAlignedFile(
        o.Output, head, state, reference, [](int64_t done, int64_t total) { ShowProgress("aligning", done, total); });
    if (!error.empty())
        tool.Fail(ExitWrite, "cannot write " + o.Output + ": " + error);
    return ExitOk;
}
