// tremalux-pack: makes a clustering file from points and runs made elsewhere (scikit-learn, R,
// another algorithm), so that the viewer can show how they differ.

#include "imports.h"
#include "kmeans.h"
#include "toolsupport.h"
#include "viewerstate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const Usage = "tremalux-pack POINTS LABELS... -o OUT.bin [--fit | --no-fit] [--runs-in rows|columns]\n"
                          "                     [--align best|none] [--sort sse]";
const char* const Description =
    "Packs points and runs made elsewhere into a clustering file. Each LABELS file adds its runs, in order: a text "
    "matrix of integer labels (one run per row or per column: whichever axis has one label for each point), a NumPy "
    ".npy integer array of shape (N,), (M, N) or (N, M), or a partition file (.pa, clusters counted from 1). A run "
    "whose labels all lie in 0 to 255 keeps them as cluster numbers; the clusters of any other run are numbered "
    "from 0 in order of first appearance.";

// RunsIn starts as Either, so each labels reader picks the axis itself unless --runs-in forces
// rows or columns.
struct TOptions {
    std::string Points;
    std::vector<std::string> Labels;
    std::string Output;
    TRunsIn RunsIn = TRunsIn::Either;
    TRunsOutput Made;
};

namespace Option {

const TToolOption RunsIn("runs-in",
                         "Where a table whose rows and columns both have one label for each point has its runs: one "
                         "per row or one per column.",
                         "rows|columns");
const TRunsOutputOptions Made("the runs keep the cluster numbers they were given.");
const TToolOption Output("o", "The clustering file to write.", "OUT.bin");

}  // namespace Option

void AddOptions(TToolCommandLine& tool)
{
    tool.AddPositional("POINTS", "One point per line, x and y separated by a comma, semicolon, tab or spaces (as "
                                 "tremalux-kmeans reads them), or a .npy array of shape (N, 2), integers or floats.");
    tool.AddPositional("LABELS...", "One or more files of runs, each with one integer label for every point.");
    tool.Add(Option::RunsIn);
    Option::Made.AddTo(tool);
    tool.Add(Option::Output);
}

TOptions Parse(TToolCommandLine& tool, int argc, char* argv[])
{
    AddOptions(tool);
    tool.Process(argc, argv);
    TOptions o;
    std::vector<std::string> files = tool.Positionals();
    // At least two positionals are needed. "pts.txt a.txt b.npy" gives Points = pts.txt and Labels
    // = {a.txt, b.npy}, kept in that order.
    if (files.empty())
        tool.UsageError("no points file given");
    if (files.size() == 1)
        tool.UsageError("no labels file given");
    o.Points = files[0];
    o.Labels.assign(files.begin() + 1, files.end());
    // The option is checked only when it is given, and any word other than rows or columns is
    // refused. Otherwise RunsIn keeps Either.
    if (tool.IsSet(Option::RunsIn)) {
        const std::string runsIn = tool.Text(Option::RunsIn);
        if (runsIn != "rows" && runsIn != "columns")
            tool.UsageError("--runs-in takes 'rows' or 'columns', not '" + runsIn + "'");
        o.RunsIn = runsIn == "rows" ? TRunsIn::Rows : TRunsIn::Columns;
    }
    o.Made = Option::Made.Parse(tool);
    o.Output = tool.Text(Option::Output);
    tool.RefuseNoOutput(o.Output);
    // The points file and every labels file are paired with a description, and the output is
    // checked against all of them, each described by its role.
    std::vector<TNamedFile> inputs{{o.Points, "the points file"}};
    for (const std::string& labels : o.Labels)
        inputs.push_back({labels, "a labels file"});
    tool.RefuseSharedFiles(inputs, {{o.Output, Option::Output.Flag()}});
    return o;
}

std::ifstream OpenOrExit(const TToolCommandLine& tool, const std::string& path)
{
    // Opened in binary mode, since .npy arrays are read through the same stream as text.
    std::ifstream in(path, std::ios::binary);
    // A directory can open as a stream without failing. In that case EISDIR is reported, because
    // errno would not describe it; when the open itself failed, errno is used.
    if (!in || std::filesystem::is_directory(path))
        tool.Fail(ExitInput, "cannot read " + path + ": " + std::strerror(in ? EISDIR : errno));
    return in;
}

// The points as the file will store them. Without the fit each must be a pixel the file holds.
std::vector<TPointF> LoadPoints(const TToolCommandLine& tool, const TOptions& o)
{
    std::ifstream in = OpenOrExit(tool, o.Points);
    std::vector<TPointF> points;
    std::string error;
    const TCoordinates coordinates = o.Made.Fit ? TCoordinates::Data : TCoordinates::Pixels;
    if (!ReadPointsFile(in, o.Points, points, coordinates, MaxPoints, error))
        tool.Fail(ExitInput, o.Points + ": " + error);
    // A file with no points at all stops here rather than producing a clustering file of zero
    // points.
    if (points.empty())
        tool.Fail(ExitInput, o.Points + ": no points");
    return FieldPoints(std::move(points), o.Made.Fit);
}

std::vector<std::vector<uint8_t>> LoadRuns(const TToolCommandLine& tool, const TOptions& o, std::size_t points)
{
    std::vector<std::vector<uint8_t>> runs;
    for (const std::string& path : o.Labels) {
        std::ifstream in = OpenOrExit(tool, path);
        // Every file appends to the same runs vector, passed together with the MaxClusterings cap.
        // A later file therefore adds after the earlier files' runs, and the runs keep file order.
        const TLabelsResult result = ReadLabelsFile(in, path, points, o.RunsIn, {runs, MaxClusterings});
        // An ambiguous table is a usage error, so it exits as a misuse of the command rather than
        // as bad input. Bad labels exit with ExitInput.
        if (result.Outcome == TLabelsOutcome::Ambiguous)
            tool.UsageError(path + ": " + result.Message);
        if (result.Outcome == TLabelsOutcome::Bad)
            tool.Fail(ExitInput, path + ": " + result.Message);
        // A note is printed to standard error, prefixed by the tool name and the path, and the
        // files after it are still read.
        if (!result.Note.empty())
            std::fprintf(stderr, "%s: %s: %s\n", tool.Name().c_str(), path.c_str(), result.Note.c_str());
    }
    return runs;
}

}  // namespace

int main(int argc, char* argv[])
{
    SilenceQtMessages();
    TToolCommandLine tool("tremalux-pack", Usage, Description, ExitCodesHelp("bad input"));
    const TOptions o = Parse(tool, argc, argv);
    // The points are loaded before the runs, because each run's labels are checked against the
    // number of points.
    const std::vector<TPointF> points = LoadPoints(tool, o);
    std::vector<std::vector<uint8_t>> rows = LoadRuns(tool, o, points.size());

    WriteRunsOrExit(tool, o.Output, points, rows, o.Made);
    return ExitOk;
}
