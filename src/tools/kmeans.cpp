// tremalux-kmeans: makes clustering files from your own points, by running k-means many times.

#include "alignment.h"
#include "atomicfile.h"
#include "binfile.h"
#include "kmeans.h"
#include "measures.h"
#include "parallel.h"
#include "pointsio.h"
#include "summary.h"
#include "toolsupport.h"
#include "viewerstate.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>

namespace {

const char* const Usage =
    "tremalux-kmeans (POINTS.txt | --blobs K --points N [--sigma S]) -k K --runs M\n"
    "                       [--init random|kmeans++|partition] [--seed S] [--threads T] [--sort sse]\n"
    "                       [--fit | --no-fit] [--align best|none] [--truth-out LABELS] -o OUT.bin";
const char* const Description =
    "Runs k-means M times from independent starts and writes every result to a clustering file.";
const char* const Epilogue = "Exit codes: 0 done, 1 bad usage, 2 bad input, 3 cannot write.\n";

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
    uint64_t Seed = 1;
    int Threads = 0;
    bool SortBySse = false;
    bool Fit = true;
    bool Align = true;
};

void AddOptions(TToolCommandLine& tool)
{
    tool.AddPositional("POINTS.txt", "One point per line, x and y separated by a comma, semicolon, tab or spaces; "
                                     "lines starting with '#' and a header line are skipped.");
    const auto valued = [&tool](const char* name, const char* text, const char* value) {
        tool.Add({QString::fromLatin1(name), QString::fromUtf8(text), QString::fromLatin1(value)});
    };
    valued("blobs", "Instead of a file: N points in K Gaussian blobs, made from --seed.", "K");
    valued("points", "The number of points of --blobs.", "N");
    valued("sigma", "The blobs' standard deviation in pixels, 0 to 300, fractions allowed (default 12).", "S");
    valued("k", "Clusters per run (1 to 256).", "K");
    valued("runs", "Number of runs (1 to 40000).", "M");
    valued("init", "random: k distinct points as first centers (default); kmeans++; partition: every point in a "
                   "random cluster.", "METHOD");
    valued("seed", "Makes the file reproducible to the byte, whatever the thread count (default 1).", "S");
    valued("threads", "Worker threads (default: all cores).", "T");
    valued("sort", "sse: runs in order of their SSE (of the drawn points, as the summary shows it), best first "
                  "(default: run order).", "sse");
    tool.Add({QStringLiteral("fit"),
              QStringLiteral("Map the points into the 600 x 600 field, one scale for both axes, y upwards (default).")});
    tool.Add({QStringLiteral("no-fit"), QStringLiteral("Take the coordinates as pixels of the field (y downwards).")});
    valued("align", "best: renumber every run's clusters to match the best run's (lowest SSE of the drawn points, "
                    "ties to the lowest run number), so that clusters found alike keep their colors (default); "
                    "none: each run numbers its clusters in order of first appearance.", "best|none");
    valued("truth-out", "With --blobs: write the generating labels, one per line for the points in order (what "
                        "tremalux-render --truth reads).", "LABELS");
    valued("o", "The clustering file to write.", "OUT.bin");
}

TInit ParseInit(const TToolCommandLine& tool, const std::string& init)
{
    if (init == "random")
        return TInit::Random;
    if (init == "kmeans++")
        return TInit::KMeansPlusPlus;
    if (init == "partition")
        return TInit::Partition;
    tool.UsageError("bad init '" + init + "' (random, kmeans++ or partition)");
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
    o.Output = tool.Text("o");
    if (tool.IsSet("k"))
        o.K = static_cast<int>(tool.Number("k", "k", 1, MaxClusterNumbers));
    if (tool.IsSet("runs"))
        o.Runs = static_cast<int>(tool.Number("runs", "the number of runs", 1, MaxClusterings));
    if (tool.IsSet("blobs"))
        o.Blobs = static_cast<int>(tool.Number("blobs", "the number of blobs", 1, MaxPoints));
    if (tool.IsSet("points"))
        o.BlobPoints = static_cast<int>(tool.Number("points", "the number of points", 1, MaxPoints));
    if (tool.IsSet("sigma"))
        o.Sigma = tool.Decimal("sigma", "sigma", 0, 300);
    if (tool.IsSet("init"))
        o.Init = ParseInit(tool, tool.Text("init"));
    if (tool.IsSet("seed"))
        o.Seed = static_cast<uint64_t>(tool.Number("seed", "seed", 0, 0x7FFFFFFFFFFFFFFFL));
    if (tool.IsSet("threads"))
        o.Threads = static_cast<int>(tool.Number("threads", "the number of threads", 1, 256));
    if (tool.IsSet("sort")) {
        if (tool.Text("sort") != "sse")
            tool.UsageError("--sort takes 'sse'");
        o.SortBySse = true;
    }
    if (tool.IsSet("fit") && tool.IsSet("no-fit"))
        tool.UsageError("--fit and --no-fit do not go together");
    o.Fit = !tool.IsSet("no-fit");
    if (tool.IsSet("align")) {
        const std::string align = tool.Text("align");
        if (align != "best" && align != "none")
            tool.UsageError("--align takes 'best' or 'none', not '" + align + "'");
        o.Align = align == "best";
    }
    if (o.Input.empty() == (o.Blobs == 0))
        tool.UsageError("give either a points file or --blobs K --points N");
    if (o.Blobs && !o.BlobPoints)
        tool.UsageError("--blobs needs --points");
    if (o.K == 0)
        tool.UsageError("-k is missing");
    if (o.Runs == 0)
        tool.UsageError("--runs is missing");
    if (o.Output.empty())
        tool.UsageError("no output given (-o)");
    o.TruthOut = tool.FileName("truth-out");
    if (tool.IsSet("truth-out") && !o.Blobs)
        tool.UsageError("--truth-out goes with --blobs");
    tool.RefuseSameFile(o.Output, "-o", o.Input, "the points file");
    tool.RefuseSameFile(o.Output, "-o", o.TruthOut, "--truth-out");
    return o;
}

std::vector<TPointF> LoadPoints(const TToolCommandLine& tool, const TOptions& o)
{
    std::vector<TPointF> points;
    if (o.Blobs) {
        points = MakeBlobs(o.Blobs, o.BlobPoints, o.Seed, 600, o.Sigma);
    } else {
        std::ifstream in(o.Input);
        if (!in)
            tool.Fail(ExitInput, "cannot read " + o.Input);
        std::string error;
        if (!ParsePoints(in, points, error, o.Fit ? TCoordinates::Data : TCoordinates::Pixels))
            tool.Fail(ExitInput, o.Input + ": " + error);
    }
    if (points.size() > static_cast<std::size_t>(MaxPoints))
        tool.Fail(ExitInput, std::to_string(points.size()) + " points: a clustering file holds at most 4000");
    if (points.size() < static_cast<std::size_t>(o.K))
        tool.Fail(ExitInput, "k = " + std::to_string(o.K) + " needs at least as many points, not " +
                            std::to_string(points.size()));
    if (o.Fit)
        points = FitToField(points);
    // The file stores single precision: cluster what the viewer will draw.
    for (TPointF& p : points)
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};
    return points;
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

// The points as the written file's reader will draw them: each 32-bit float truncated toward zero,
// its low 16 bits kept. (The points read with --no-fit were checked for this as they were read.)
std::vector<TGraphPoint> DrawnPoints(const TToolCommandLine& tool, const std::vector<TPointF>& points)
{
    std::vector<TGraphPoint> drawn(points.size());
    for (std::size_t j = 0; j < points.size(); ++j)
        if (!CoordinateToPixel(static_cast<float>(points[j].x), drawn[j].x) ||
            !CoordinateToPixel(static_cast<float>(points[j].y), drawn[j].y))
            tool.Fail(ExitInput, "point " + std::to_string(j + 1) + " has a coordinate beyond what the viewer can draw");
    return drawn;
}

// The runs' rows (renumbered in order of first appearance) and their SSEs over the drawn points,
// on the given number of threads; each run's seed comes from its number, so the result does not
// depend on the threads.
void RunAll(const TOptions& o, const std::vector<TPointF>& points, const TPackedPoints& drawn,
            std::vector<std::vector<uint8_t>>& rows, std::vector<double>& sses)
{
    rows.assign(static_cast<std::size_t>(o.Runs), {});
    sses.assign(static_cast<std::size_t>(o.Runs), 0);
    std::atomic<int> done{0};
    ShowProgress("runs", 0, o.Runs);
    ParallelFor(o.Runs, {.Chunk = 1, .Workers = o.Threads ? o.Threads : Cores()}, [&](int worker, int64_t begin, int64_t end) {
        for (int64_t r = begin; r < end; ++r) {
            const std::size_t run = static_cast<std::size_t>(r);
            rows[run] = RunKMeans(points, o.K, o.Init, RunSeed(o.Seed, static_cast<uint64_t>(r))).Labels;
            sses[run] = ClusteringSse(drawn, rows[run]);
        }
        const int now = done += static_cast<int>(end - begin);
        if (worker == 0)
            ShowProgress("runs", now, o.Runs);
    });
    ShowProgress("runs", o.Runs, o.Runs);
}

// Every run renumbered to match the best one, whose numbers stay in order of first appearance.
void AlignToBest(std::vector<std::vector<uint8_t>>& rows, std::size_t best)
{
    TAligner aligner(rows[best]);
    std::vector<uint8_t> aligned;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (r != best) {
            aligned.resize(rows[r].size());
            aligner.Align(rows[r], aligned);
            rows[r].swap(aligned);
        }
}

// The rows in order of their SSE, best first; equal SSEs keep the order of the runs, so that the
// best run comes first.
void SortBySse(std::vector<std::vector<uint8_t>>& rows, const std::vector<double>& sses)
{
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sses[a] < sses[b]; });
    std::vector<std::vector<uint8_t>> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t r : order)
        sorted.push_back(std::move(rows[r]));
    rows.swap(sorted);
}

} // namespace

int main(int argc, char* argv[])
{
    SilenceQtMessages();
    TToolCommandLine tool("tremalux-kmeans", Usage, Description, Epilogue);
    const TOptions o = Parse(tool, argc, argv);
    const std::vector<TPointF> points = LoadPoints(tool, o);

    std::vector<std::vector<uint8_t>> rows;
    std::vector<double> sses;
    RunAll(o, points, TPackedPoints(DrawnPoints(tool, points)), rows, sses);

    // The best run and the order by SSE as the viewer and the other tools see the written file.
    if (o.Align)
        AlignToBest(rows, static_cast<std::size_t>(BestRun(sses)));
    if (o.SortBySse)
        SortBySse(rows, sses);
    const std::string error = WriteBinFile(o.Output, points, rows);
    if (!error.empty())
        tool.Fail(ExitWrite, "cannot write " + o.Output + ": " + error);
    if (!o.TruthOut.empty())
        WriteTruth(tool, o);
    return ExitOk;
}
