// tremalux-kmeans: makes clustering files from your own points, by running k-means many times.

#include "kmeans.h"
#include "atomicfile.h"
#include "parallel.h"
#include "pointsio.h"
#include "toolsupport.h"
#include "trace.h"
#include "viewerstate.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The first form writes every run's result and the second the iterations of one run; both take
// their points either from a file or from --blobs.
const char* const Usage =
    "tremalux-kmeans (POINTS.txt | --blobs K --points N [--sigma S]) -k K --runs M\n"
    "                       [--init random|kmeans++|maxmin|partition] [--algorithm lloyd|swap [--swaps T]]\n"
    "                       [--seed S] [--threads T] [--sort sse]\n"
    "                       [--fit | --no-fit] [--align best|none] [--truth-out LABELS] -o OUT.bin\n"
    "       tremalux-kmeans (POINTS.txt | --blobs K --points N [--sigma S]) -k K --trace RUN\n"
    "                       [--init ...] [--seed S] [--fit | --no-fit] [--align best|none] -o TRACE.bin";
const char* const Description =
    "Runs k-means M times from independent starts and writes every result to a clustering file;\n"
    "with --trace, writes the iterations of one run instead.";
// Trials of random swap per run.
constexpr int DefaultSwaps = 5000;
// The upper bound --swaps accepts; 0 is also accepted and leaves no swap trials before the final
// Lloyd iterations.
constexpr int MaxSwaps = 1000000;

// Blobs stays 0 when the points come from a file, and K and Runs stay 0 until given, so Parse can
// tell when they are missing; Threads stays 0 without --threads and is passed as such to RunBatch.
struct TOptions {
    std::string Input;
    std::string Output;
    std::string TruthOut;
    int Blobs = 0;
    int BlobPoints = 0;
    double Sigma = 12;
    int K = 0;
    int Runs = 0;
    TInit Init = TInit::Random;
    bool Swap = false;
    int Swaps = DefaultSwaps;
    uint64_t Seed = 1;
    int Threads = 0;
    TRunsOutput Made;
    int Trace = 0;  // the run traced, from 1; 0 for a normal generation
};

namespace Option {

const TToolOption Blobs("blobs", "Instead of a file: N points in K Gaussian blobs, made from --seed.", "K");
const TToolOption Points("points", "The number of points of --blobs.", "N");
const TToolOption Sigma("sigma", "The blobs' standard deviation in pixels, 0 to 300, fractions allowed (default 12).",
                        "S");
const TToolOption K("k", "Clusters per run (1 to 256).", "K");
const TToolOption Runs("runs", "Number of runs (1 to " + std::to_string(MaxClusterings) + ").", "M");
const TToolOption Init("init",
                       "random: k distinct points as first centers (default); kmeans++; maxmin: a random point, then "
                       "each next the point farthest from those chosen; partition: every point in a random cluster.",
                       "METHOD");
const TToolOption Algorithm("algorithm",
                            "lloyd: Lloyd's iterations from the start (default); swap: random swap, trials that move "
                            "a random center to a random point and keep the move when two Lloyd iterations lower the "
                            "SSE, then Lloyd's iterations to the end.",
                            "lloyd|swap");
const TToolOption Swaps("swaps", "Trials of --algorithm swap per run, 0 to 1000000 (default 5000).", "T");
const TToolOption Seed("seed", "Makes the file reproducible to the byte, whatever the thread count (default 1).", "S");
const TToolOption Threads("threads", "Worker threads (default: all cores).", "T");
const TRunsOutputOptions Made("each run numbers its clusters in order of first appearance.");
const TToolOption TruthOut("truth-out",
                           "With --blobs: write the generating labels, one per line for the points in order (what "
                           "tremalux-render --truth reads).",
                           "LABELS");
const TToolOption Trace("trace",
                        "Instead of every run's result: the iterations of run RUN (from 1, the run of row RUN of the "
                        "normal file with the same options), one clustering each: the assignment to the start "
                        "centers, then one after each update of the centers, the last the run's result.",
                        "RUN");
const TToolOption Output("o", "The clustering file to write.", "OUT.bin");

}  // namespace Option

// Every option must be added here before Parse calls Process.
void AddOptions(TToolCommandLine& tool)
{
    tool.AddPositional("POINTS.txt", "One point per line, x and y separated by a comma, semicolon, tab or spaces; "
                                     "lines starting with '#' and a header line are skipped.");
    for (const TToolOption* option :
         {&Option::Blobs, &Option::Points, &Option::Sigma, &Option::K, &Option::Runs, &Option::Init, &Option::Algorithm,
          &Option::Swaps, &Option::Seed, &Option::Threads})
        tool.Add(*option);
    Option::Made.AddTo(tool);
    for (const TToolOption* option : {&Option::TruthOut, &Option::Trace, &Option::Output})
        tool.Add(*option);
}

TInit ParseInit(const TToolCommandLine& tool, const std::string& init)
{
    if (init == "random")
        return TInit::Random;
    if (init == "kmeans++")
        return TInit::KMeansPlusPlus;
    if (init == "maxmin")
        return TInit::Maxmin;
    if (init == "partition")
        return TInit::Partition;
    // Any other method name is a usage error.
    tool.UsageError("bad init '" + init + "' (random, kmeans++, maxmin or partition)");
}

// The blobs made here when no points file is given.
void ParseBlobs(const TToolCommandLine& tool, TOptions& o)
{
    // Each value is checked against its range as it is read: the blob and point counts from 1 to
    // MaxPoints, and sigma as a decimal from 0 to 300.
    if (tool.IsSet(Option::Blobs))
        o.Blobs = static_cast<int>(tool.Number(Option::Blobs, "the number of blobs", 1, MaxPoints));
    if (tool.IsSet(Option::Points))
        o.BlobPoints = static_cast<int>(tool.Number(Option::Points, "the number of points", 1, MaxPoints));
    if (tool.IsSet(Option::Sigma))
        o.Sigma = tool.Decimal(Option::Sigma, "sigma", 0, 300);
}

// How each run clusters: its start, Lloyd's iterations or random swap, the seed and threads.
void ParseAlgorithm(const TToolCommandLine& tool, TOptions& o)
{
    if (tool.IsSet(Option::Init))
        o.Init = ParseInit(tool, tool.Text(Option::Init));
    if (tool.IsSet(Option::Algorithm)) {
        const std::string algorithm = tool.Text(Option::Algorithm);
        if (algorithm != "lloyd" && algorithm != "swap")
            tool.UsageError("--algorithm takes 'lloyd' or 'swap', not '" + algorithm + "'");
        o.Swap = algorithm == "swap";
    }
    // --swaps is checked after --algorithm, so o.Swap already says whether swap was chosen;
    // without swap, --swaps is refused even when its value is in range.
    if (tool.IsSet(Option::Swaps)) {
        if (!o.Swap)
            tool.UsageError("--swaps goes with --algorithm swap");
        o.Swaps = static_cast<int>(tool.Number(Option::Swaps, "the number of swaps", 0, MaxSwaps));
    }
    // The seed's range runs from 0 to the largest signed 64-bit value.
    if (tool.IsSet(Option::Seed))
        o.Seed = static_cast<uint64_t>(tool.Number(Option::Seed, "seed", 0, 0x7FFFFFFFFFFFFFFFL));
    if (tool.IsSet(Option::Threads))
        o.Threads = static_cast<int>(tool.Number(Option::Threads, "the number of threads", 1, 256));
}

// --trace N, one run's iterations, or else --runs.
void ParseTrace(const TToolCommandLine& tool, TOptions& o)
{
    // Without --trace, --runs is required. With --trace, --runs is optional and only bounds RUN:
    // --runs 10 --trace 12 is refused, while RUN is always bounded by MaxClusterings.
    if (!tool.IsSet(Option::Trace)) {
        if (o.Runs == 0)
            tool.UsageError("--runs is missing");
        return;
    }
    o.Trace = static_cast<int>(tool.Number(Option::Trace, "the run traced", 1, MaxClusterings));
    if (o.Runs && o.Trace > o.Runs)
        tool.UsageError("--trace " + std::to_string(o.Trace) + " is outside the " + std::to_string(o.Runs) + " runs");
    // This reads o.Runs, o.Made and o.Swap, so Parse calls it only after ParseAlgorithm and
    // Made.Parse.
    if (o.Made.SortBySse)
        tool.UsageError("--trace and --sort do not go together: a trace's rows are in the order of the iterations");
    if (o.Swap)
        tool.UsageError("--trace and --algorithm swap do not go together: a trace shows Lloyd's iterations");
}

// The clustering file, and the blobs' truth beside it.
void ParseOutputs(const TToolCommandLine& tool, TOptions& o)
{
    tool.RefuseNoOutput(o.Output);
    o.TruthOut = tool.FileName(Option::TruthOut);
    // --truth-out is refused without --blobs, because only blobs have generating labels to write.
    if (tool.IsSet(Option::TruthOut) && !o.Blobs)
        tool.UsageError("--truth-out goes with --blobs");
    // The points file is checked against both outputs, each under the name used in messages.
    tool.RefuseSharedFiles({{o.Input, "the points file"}},
                           {{o.TruthOut, Option::TruthOut.Flag()}, {o.Output, Option::Output.Flag()}});
}

TOptions Parse(TToolCommandLine& tool, int argc, char* argv[])
{
    AddOptions(tool);
    tool.Process(argc, argv);
    TOptions o;
    const std::vector<std::string> files = tool.Positionals();
    if (files.size() > 1)
        tool.UsageError("more than one points file");
    if (!files.empty())
        o.Input = files[0];
    o.Output = tool.Text(Option::Output);
    if (tool.IsSet(Option::K))
        o.K = static_cast<int>(tool.Number(Option::K, "k", 1, MaxClusterNumbers));
    if (tool.IsSet(Option::Runs))
        o.Runs = static_cast<int>(tool.Number(Option::Runs, "the number of runs", 1, MaxClusterings));
    ParseBlobs(tool, o);
    ParseAlgorithm(tool, o);
    o.Made = Option::Made.Parse(tool);
    // A points file and --blobs exclude each other, and one of them is needed: both given makes
    // both sides false, neither given makes both true, and in either case the sides are equal and
    // the command is refused.
    if (o.Input.empty() == (o.Blobs == 0))
        tool.UsageError("give either a points file or --blobs K --points N");
    if (o.Blobs && !o.BlobPoints)
        tool.UsageError("--blobs needs --points");
    // -k is checked only after the inputs, so a missing input is reported before a missing -k.
    if (o.K == 0)
        tool.UsageError("-k is missing");
    // ParseTrace and ParseOutputs come last, because they read Runs, Swap, Made and Blobs, which
    // are set above.
    ParseTrace(tool, o);
    ParseOutputs(tool, o);
    return o;
}

std::vector<TPointF> LoadPoints(const TToolCommandLine& tool, const TOptions& o)
{
    std::vector<TPointF> points;
    if (o.Blobs) {
        // The blobs are made from the same seed as the runs, over a field FieldWidth wide, so the
        // same options give the same points.
        points = MakeBlobs(o.Blobs, o.BlobPoints, o.Seed, FieldWidth, o.Sigma);
    } else {
        std::ifstream in(o.Input);
        if (!in)
            tool.Fail(ExitInput, "cannot read " + o.Input);
        std::string error;
        // With fitting, the file is read as data coordinates, which FieldPoints fits below;
        // without it, the numbers are taken as pixels.
        if (!ParsePoints(in, points, error, o.Made.Fit ? TCoordinates::Data : TCoordinates::Pixels))
            tool.Fail(ExitInput, o.Input + ": " + error);
    }
    // Both limits are checked before fitting: at most MaxPoints points, and at least K of them, so
    // k = 5 with 3 points exits with ExitInput.
    if (points.size() > static_cast<std::size_t>(MaxPoints))
        tool.Fail(ExitInput, std::to_string(points.size()) + " points: a clustering file holds at most " +
                                 std::to_string(MaxPoints));
    if (points.size() < static_cast<std::size_t>(o.K))
        tool.Fail(ExitInput, "k = " + std::to_string(o.K) + " needs at least as many points, not " +
                                 std::to_string(points.size()));
    // The points are moved into FieldPoints, which is told whether to fit them.
    return FieldPoints(std::move(points), o.Made.Fit);
}

// Point j of --blobs belongs to blob j mod K.
void WriteTruth(const TToolCommandLine& tool, const TOptions& o)
{
    std::string text;
    for (int j = 0; j < o.BlobPoints; ++j)
        text += std::to_string(j % o.Blobs) + "\n";
    const std::string error =
        WriteFileAtomically(o.TruthOut, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (!error.empty())
        tool.Fail(ExitWrite, "cannot write " + o.TruthOut + ": " + error);
}

// The runs' rows, renumbered in order of first appearance, on the given number of threads; each
// run's seed comes from its number, so the result does not depend on the threads.
std::vector<std::vector<uint8_t>> RunAll(const TOptions& o, const std::vector<TPointF>& points)
{
    // The progress callback always returns true, so the batch is never stopped from here.
    return RunBatch(points,
                    {.K = o.K,
                     .Runs = o.Runs,
                     .Init = o.Init,
                     .Swap = o.Swap,
                     .Swaps = o.Swaps,
                     .Seed = o.Seed,
                     .Workers = o.Threads},
                    [](int done, int total) {
                        ShowProgress("runs", done, total);
                        return true;
                    });
}

// The iterations of one run, aligned to its result unless --align none keeps the centers' numbers.
void Trace(const TToolCommandLine& tool, const TOptions& o, const std::vector<TPointF>& points)
{
    // RUN counts from 1 while seeds are indexed from 0, hence RUN - 1: --trace 1 uses
    // RunSeed(seed, 0).
    std::vector<std::vector<uint8_t>> rows =
        TraceKMeans(points, o.K, o.Init, RunSeed(o.Seed, static_cast<uint64_t>(o.Trace - 1)));
    // Aligning to the last row keeps each cluster under one number from the first iteration to the
    // result.
    if (o.Made.Align)
        AlignToLastRow(rows);
    // A trace goes straight to WriteBinFile rather than WriteRunsOrExit, since sorting was refused
    // for it.
    const std::string error = WriteBinFile(o.Output, points, rows);
    if (!error.empty())
        tool.Fail(ExitWrite, "cannot write " + o.Output + ": " + error);
}

}  // namespace

int main(int argc, char* argv[])
{
    SilenceQtMessages();
    TToolCommandLine tool("tremalux-kmeans", Usage, Description, ExitCodesHelp("bad input"));
    const TOptions o = Parse(tool, argc, argv);
    const std::vector<TPointF> points = LoadPoints(tool, o);
    // Both branches write the truth file only after the clustering file has been written.
    if (o.Trace) {
        Trace(tool, o, points);
        if (!o.TruthOut.empty())
            WriteTruth(tool, o);
        return ExitOk;
    }

    // The rows come back numbered in order of first appearance; WriteRunsOrExit is given o.Made,
    // which holds the sort, fit and alignment choices.
    std::vector<std::vector<uint8_t>> rows = RunAll(o, points);
    WriteRunsOrExit(tool, o.Output, points, rows, o.Made);
    if (!o.TruthOut.empty())
        WriteTruth(tool, o);
    return ExitOk;
}
