// tremalux-kmeans: makes clustering files from your own points, by running k-means many times.

#include "kmeans.h"
#include "pointsio.h"
#include "viewerstate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 1;
constexpr int ExitInput = 2;
constexpr int ExitWrite = 3;

const char* const Usage =
    "usage: tremalux-kmeans (POINTS.txt | --blobs K --points N) -k K --runs M [--init random|kmeans++|partition]\n"
    "                       [--seed S] [--threads T] [--sort sse] [--fit | --no-fit] -o OUT.bin\n"
    "\n"
    "Runs k-means M times from independent starts and writes every result to a clustering file.\n"
    "  POINTS.txt      one point per line, x and y separated by a comma, semicolon, tab or spaces;\n"
    "                  lines starting with '#' and a header line are skipped\n"
    "  --blobs K --points N   instead of a file: N points in K Gaussian blobs (made from --seed)\n"
    "  --sigma S       the blobs' standard deviation in pixels (default 12)\n"
    "  -k K            clusters per run (1 to 256)\n"
    "  --runs M        number of runs (1 to 40000)\n"
    "  --init          random: k distinct points as first centres (default); kmeans++; partition:\n"
    "                  every point in a random cluster\n"
    "  --seed S        makes the file reproducible to the byte, whatever the thread count (default 1)\n"
    "  --threads T     worker threads (default: all cores)\n"
    "  --sort sse      runs in order of their SSE, best first (default: run order)\n"
    "  --fit           map the points into the 600 x 600 field, one scale for both axes, y upwards (default)\n"
    "  --no-fit        take the coordinates as pixels of the field (y downwards)\n"
    "Exit codes: 0 done, 1 bad usage, 2 bad input, 3 cannot write.\n";

[[noreturn]] void Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "tremalux-kmeans: %s\n", message.c_str());
    if (code == ExitUsage)
        std::fputs(Usage, stderr);
    std::exit(code);
}

long Number(const std::string& text, const std::string& what, long low, long high)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0)
        Fail(ExitUsage, "bad " + what + " '" + text + "'");
    if (value < low || value > high)
        Fail(ExitUsage, what + " must be from " + std::to_string(low) + " to " + std::to_string(high) + ", not " + text);
    return static_cast<long>(value);
}

struct TOptions {
    std::string Input;
    std::string Output;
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
};

TOptions Parse(int argc, char* argv[])
{
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(ExitUsage, arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            std::exit(ExitOk);
        } else if (arg == "--version") {
            std::printf("tremalux-kmeans %s\n", TREMALUX_VERSION);
            std::exit(ExitOk);
        } else if (arg == "-o") {
            o.Output = value();
        } else if (arg == "-k") {
            o.K = static_cast<int>(Number(value(), "k", 1, 256));
        } else if (arg == "--runs") {
            o.Runs = static_cast<int>(Number(value(), "the number of runs", 1, MaxClusterings));
        } else if (arg == "--blobs") {
            o.Blobs = static_cast<int>(Number(value(), "the number of blobs", 1, MaxPoints));
        } else if (arg == "--points") {
            o.BlobPoints = static_cast<int>(Number(value(), "the number of points", 1, MaxPoints));
        } else if (arg == "--sigma") {
            o.Sigma = static_cast<double>(Number(value(), "sigma", 1, 300));
        } else if (arg == "--init") {
            const std::string init = value();
            if (init == "random")
                o.Init = TInit::Random;
            else if (init == "kmeans++")
                o.Init = TInit::KMeansPlusPlus;
            else if (init == "partition")
                o.Init = TInit::Partition;
            else
                Fail(ExitUsage, "bad init '" + init + "' (random, kmeans++ or partition)");
        } else if (arg == "--seed") {
            o.Seed = static_cast<uint64_t>(Number(value(), "seed", 0, 0x7FFFFFFFFFFFFFFFL));
        } else if (arg == "--threads") {
            o.Threads = static_cast<int>(Number(value(), "the number of threads", 1, 256));
        } else if (arg == "--sort") {
            if (value() != "sse")
                Fail(ExitUsage, "--sort takes 'sse'");
            o.SortBySse = true;
        } else if (arg == "--fit") {
            o.Fit = true;
        } else if (arg == "--no-fit") {
            o.Fit = false;
        } else if (!arg.empty() && arg[0] == '-') {
            Fail(ExitUsage, "unknown option " + arg);
        } else if (o.Input.empty()) {
            o.Input = arg;
        } else {
            Fail(ExitUsage, "more than one points file");
        }
    }
    if (o.Input.empty() == (o.Blobs == 0))
        Fail(ExitUsage, "give either a points file or --blobs K --points N");
    if (o.Blobs && !o.BlobPoints)
        Fail(ExitUsage, "--blobs needs --points");
    if (o.K == 0)
        Fail(ExitUsage, "-k is missing");
    if (o.Runs == 0)
        Fail(ExitUsage, "--runs is missing");
    if (o.Output.empty())
        Fail(ExitUsage, "no output given (-o)");
    return o;
}

std::vector<TPointF> LoadPoints(const TOptions& o)
{
    std::vector<TPointF> points;
    if (o.Blobs) {
        points = MakeBlobs(o.Blobs, o.BlobPoints, o.Seed, 600, o.Sigma);
    } else {
        std::ifstream in(o.Input);
        if (!in)
            Fail(ExitInput, "cannot read " + o.Input);
        std::string error;
        if (!ParsePoints(in, points, error))
            Fail(ExitInput, o.Input + ": " + error);
    }
    if (points.size() > static_cast<std::size_t>(MaxPoints))
        Fail(ExitInput, std::to_string(points.size()) + " points: a clustering file holds at most 4000");
    if (points.size() < static_cast<std::size_t>(o.K))
        Fail(ExitInput, "k = " + std::to_string(o.K) + " needs at least as many points, not " +
                            std::to_string(points.size()));
    if (o.Fit)
        points = FitToField(points);
    // The file stores single precision: cluster what the viewer will draw.
    for (TPointF& p : points)
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};
    return points;
}

} // namespace

int main(int argc, char* argv[])
{
    const TOptions o = Parse(argc, argv);
    const std::vector<TPointF> points = LoadPoints(o);

    std::vector<TKMeansRun> runs(static_cast<std::size_t>(o.Runs));
    std::atomic<int> next{0}, done{0};
    const int threads = std::min(o.Runs, o.Threads ? o.Threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int r; (r = next++) < o.Runs;) {
                runs[static_cast<std::size_t>(r)] = RunKMeans(points, o.K, o.Init, RunSeed(o.Seed, static_cast<uint64_t>(r)));
                ++done;
            }
        });
    if (::isatty(STDERR_FILENO) == 1) {
        while (done < o.Runs) {
            const int d = done;
            const int width = 40, filled = d * width / o.Runs;
            std::fprintf(stderr, "\r[%s%s] %d / %d runs", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                         std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), d, o.Runs);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::fprintf(stderr, "\r%*s\r", 70, "");
    }
    for (std::thread& worker : workers)
        worker.join();

    std::vector<int> order(runs.size());
    std::iota(order.begin(), order.end(), 0);
    if (o.SortBySse)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return runs[static_cast<std::size_t>(a)].Sse < runs[static_cast<std::size_t>(b)].Sse;
        });
    std::vector<std::vector<uint8_t>> rows;
    rows.reserve(runs.size());
    for (const int r : order)
        rows.push_back(std::move(runs[static_cast<std::size_t>(r)].Labels));
    if (!WriteBinFile(o.Output, points, rows))
        Fail(ExitWrite, "cannot write " + o.Output);
    return ExitOk;
}
