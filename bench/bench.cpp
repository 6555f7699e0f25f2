// Measures the viewer at its limits and prints one table of medians and ratios from one run.
//   build-release/bin/tremalux-bench [--quick]   (--quick: each benchmark once, to see it finish)
// It makes its own data in a temporary folder: the largest accepted file (4000 points, 40000
// clusterings, 160 MB), 3000 points in 20 Gaussian blobs with 300 clusterings, and 3000 points
// on a circle in one cluster.

#include "alignedfile.h"
#include "alignment.h"
#include "atomicfile.h"
#include "binfile.h"
#include "binfixture.h"
#include "generatorwork.h"
#include "graphimage.h"
#include "hull.h"
#include "hullreference.h"
#include "kmeans.h"
#include "maingraph.h"
#include "mistakemap.h"
#include "parallel.h"
#include "plusplus.h"
#include "randomswap.h"
#include "recording.h"
#include "renderer.h"
#include "runswindow.h"
#include "summary.h"
#include "summaryformat.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <unistd.h>

namespace {

struct TData {
    TTempDir Dir;
    std::string Largest;
    std::string Blobs;
    std::string BlobsOutside;
    std::string BlobsSpread;
    std::string Distinct;  // 4000 points, 40000 runs, every run a different partition
    std::vector<TGraphPoint> Circle;
    std::size_t LargestBytes = 0;
};

TData* Data = nullptr;

// The longest the runs window may take to fill before its benchmark fails.
constexpr std::chrono::milliseconds MeasureLimit{120000};

// --quick runs every benchmark once, one iteration, to show that each finishes; its figures mean nothing.
constexpr const char* QuickFlag = "--quick";

// Random swap: runs of 5000 trials each, on the generator's points.
constexpr uint64_t SwapRuns = 5;
constexpr int SwapTrials = 5000;

class TNullHost : public TLoadHost {
public:
    void CreateProgress() override {}
    void SetProgressCaption(const std::string&) override {}
    void SetProgressMaximum(int32_t) override {}
    void SetProgressPosition(int32_t position) override { benchmark::DoNotOptimize(position); }
    void CloseProgress() override {}
    void ShowMessage(const std::string&) override {}
    void ClearGraph() override {}
};

// 3000 points in 20 blobs and 300 k-means runs from random starts, as a user's file would hold.
TBinFixture BlobsFixture()
{
    const std::vector<TPointF> points = MakeBlobs(20, 3000, 42);
    TBinFixture fixture;
    for (const TPointF& p : points)
        fixture.Points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    for (uint64_t r = 0; r < 300; ++r)
        fixture.Rows.push_back(RunKMeans(points, 20, TInit::Random, RunSeed(42, r)).Labels);
    return fixture;
}

// The same data moved far outside the field, or spread over the whole 16-bit range around it.
TBinFixture Moved(TBinFixture fixture, float scale, float shift)
{
    for (auto& [x, y] : fixture.Points) {
        x = (x - 300) * scale + 300 + shift;
        y = (y - 300) * scale + 300;
    }
    return fixture;
}

// The largest file with no two runs alike: 4000 points in 20 blobs, and run r the blobs with a
// few points (1 to 50) moved to other clusters, the way k-means runs differ.
TBinFixture DistinctRunsFixture()
{
    const std::vector<TPointF> points = MakeBlobs(20, MaxPoints, 17, 600, 10);
    TBinFixture fixture;
    for (const TPointF& p : points)
        fixture.Points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    for (uint64_t r = 0; r < MaxClusterings; ++r) {
        std::vector<uint8_t> row(points.size());
        for (std::size_t j = 0; j < row.size(); ++j)
            row[j] = static_cast<uint8_t>((j + r) % 20);
        TRandom random(r);
        for (uint64_t moved = 1 + r % 50; moved > 0; --moved)
            row[random.Below(row.size())] = static_cast<uint8_t>(random.Below(20));
        fixture.Rows.push_back(std::move(row));
    }
    return fixture;
}

void MakeData()
{
    Data = new TData;
    const TBinFixture largest = GridFixture(MaxPoints, static_cast<int>(MaxClusterings), 20);
    const std::vector<uint8_t> bytes = largest.Bytes();
    Data->LargestBytes = bytes.size();
    Data->Largest = Data->Dir.Write("largest.bin", bytes);
    // Settle the page cache before anything is measured: the new file is written back to disk
    // and read twice, so the first benchmark does not pay for the writeback.
    const int fd = ::open(Data->Largest.c_str(), O_RDONLY);
    ::fsync(fd);
    std::vector<uint8_t> chunk(std::size_t{1} << 20);
    for (int pass = 0; pass < 2; ++pass) {
        ::lseek(fd, 0, SEEK_SET);
        while (::read(fd, chunk.data(), chunk.size()) > 0) {
        }
    }
    ::close(fd);
    Data->Distinct = Data->Dir.Write("distinct.bin", DistinctRunsFixture().Bytes());
    const TBinFixture blobs = BlobsFixture();
    Data->Blobs = Data->Dir.Write("blobs.bin", blobs.Bytes());
    Data->BlobsOutside = Data->Dir.Write("outside.bin", Moved(blobs, 1, 31000).Bytes());
    Data->BlobsSpread = Data->Dir.Write("spread.bin", Moved(blobs, 100, 0).Bytes());
    for (int j = 0; j < 3000; ++j) {
        const double angle = 2 * M_PI * j / 3000;
        Data->Circle.push_back({static_cast<int16_t>(std::lround(300 + 290 * std::cos(angle))),
                                static_cast<int16_t>(std::lround(300 + 290 * std::sin(angle)))});
    }
}

void PlainRead(benchmark::State& state, bool freshBuffer)
{
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(Data->LargestBytes);
    for (auto _ : state) {
        if (freshBuffer)
            buffer = std::make_unique_for_overwrite<uint8_t[]>(Data->LargestBytes);
        const int fd = ::open(Data->Largest.c_str(), O_RDONLY);
        std::size_t done = 0;
        while (done < Data->LargestBytes) {
            const ssize_t got = ::read(fd, buffer.get() + done, Data->LargestBytes - done);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
        if (freshBuffer)
            buffer.reset();
    }
}

// The copy floor: the file read in 1 MB blocks into a buffer that is already touched, as the
// reader reads it, so neither getting memory nor one huge read() is in the figure.
void BlockRead(benchmark::State& state)
{
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(Data->LargestBytes);
    std::fill_n(buffer.get(), Data->LargestBytes, uint8_t{1});
    constexpr std::size_t Block = std::size_t{1} << 20;
    for (auto _ : state) {
        const int fd = ::open(Data->Largest.c_str(), O_RDONLY);
        std::size_t done = 0;
        while (done < Data->LargestBytes) {
            const ssize_t got = ::read(fd, buffer.get() + done, std::min(Block, Data->LargestBytes - done));
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
}

// The generator's work on one thread: 1000 runs from random starts on 3000 points in 20 blobs.
void Generator(benchmark::State& state, TLloyd lloyd)
{
    const std::vector<TPointF> points = GeneratorPoints();
    const TKMeansPoints prepared(points);
    for (auto _ : state)
        for (uint64_t r = 0; r < GeneratorRuns; ++r)
            benchmark::DoNotOptimize(GeneratorRun(prepared, r, lloyd).Labels.data());
}

// Random swap on one thread: SwapRuns runs on the generator's points.
void RandomSwap(benchmark::State& state)
{
    const std::vector<TPointF> points = GeneratorPoints();
    const TKMeansPoints prepared(points);
    for (auto _ : state)
        for (uint64_t r = 0; r < SwapRuns; ++r)
            benchmark::DoNotOptimize(
                RunRandomSwap(prepared, GeneratorK, TInit::Random, RunSeed(1, r), SwapTrials).Labels.data());
}

// k-means++ on one thread: the starts of PlusPlusRuns runs on the generator's points, and the
// bounded iterations from those starts alone.
constexpr uint64_t PlusPlusRuns = 200;

void PlusPlusStarts(benchmark::State& state)
{
    const std::vector<TPointF> points = GeneratorPoints();
    const TKMeansPoints prepared(points);
    std::vector<uint8_t> labels;
    for (auto _ : state)
        for (uint64_t r = 0; r < PlusPlusRuns; ++r)
            benchmark::DoNotOptimize(
                StartOfRun(prepared, GeneratorK, TInit::KMeansPlusPlus, RunSeed(3, r), labels).data());
}

// The same starts made two at a time, as the generator makes them.
void PlusPlusStartPairs(benchmark::State& state)
{
    const std::vector<TPointF> points = GeneratorPoints();
    const TSeedingPoints arranged(points);
    for (auto _ : state)
        for (uint64_t r = 0; r < PlusPlusRuns; r += 2) {
            TRandom first(RunSeed(3, r)), second(RunSeed(3, r + 1));
            benchmark::DoNotOptimize(PlusPlusStartPair(arranged, GeneratorK, first, second)[1].data());
        }
}

void PlusPlusIterations(benchmark::State& state)
{
    const std::vector<TPointF> points = GeneratorPoints();
    const TKMeansPoints prepared(points);
    std::vector<std::vector<TPointF>> starts;
    std::vector<uint8_t> labels;
    for (uint64_t r = 0; r < PlusPlusRuns; ++r)
        starts.push_back(StartOfRun(prepared, GeneratorK, TInit::KMeansPlusPlus, RunSeed(3, r), labels));
    for (auto _ : state)
        for (const std::vector<TPointF>& start : starts) {
            // as a run starts them: every point in cluster 0 before the first iteration
            std::vector<TPointF> centers = start;
            labels.assign(points.size(), 0);
            benchmark::DoNotOptimize(BoundedLloyd(prepared, centers, labels, LloydIterations));
        }
}

// The starts of PlusPlusStartPairs and the iterations from them taken in turns, so that both
// meet the same state of the machine; the median of the per-pair ratios.
double PairedStartsOverIterations(int pairs)
{
    const std::vector<TPointF> points = GeneratorPoints();
    const TKMeansPoints prepared(points);
    std::vector<std::vector<TPointF>> starts(PlusPlusRuns);
    std::vector<uint8_t> labels;
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        for (uint64_t r = 0; r < PlusPlusRuns; r += 2) {
            TRandom first(RunSeed(3, r)), second(RunSeed(3, r + 1));
            auto pair = PlusPlusStartPair(prepared.Seeding, GeneratorK, first, second);
            starts[r] = std::move(pair[0]);
            starts[r + 1] = std::move(pair[1]);
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (std::vector<TPointF>& centers : starts) {
            labels.assign(points.size(), 0);
            benchmark::DoNotOptimize(BoundedLloyd(prepared, centers, labels, LloydIterations));
        }
        const auto t2 = std::chrono::steady_clock::now();
        ratios.push_back(std::chrono::duration<double>(t1 - t0).count() /
                         std::chrono::duration<double>(t2 - t1).count());
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

// The same trials made the plain way, as the reference: each a copy of the centers with one
// moved and two bounded Lloyd iterations over every point, from a start of two iterations.
void RandomSwapByIterations(benchmark::State& state)
{
    const std::vector<TPointF> points = GeneratorPoints();
    const TKMeansPoints prepared(points);
    for (auto _ : state)
        for (uint64_t r = 0; r < SwapRuns; ++r) {
            TRandom random(RunSeed(1, r));
            std::vector<TPointF> centers;
            for (int c = 0; c < GeneratorK; ++c)  // a random start; the trials cost the same from any
                centers.push_back(points[random.Below(points.size())]);
            std::vector<uint8_t> labels(points.size());
            BoundedLloyd(prepared, centers, labels, 2);
            double sse = SseAround(points, labels, centers);
            for (int t = 0; t < SwapTrials; ++t) {
                std::vector<TPointF> trial = centers;
                const std::size_t center = random.Below(trial.size());
                trial[center] = points[random.Below(points.size())];
                std::vector<uint8_t> trialLabels = labels;
                BoundedLloyd(prepared, trial, trialLabels, 2);
                const double trialSse = SseAround(points, trialLabels, trial);
                if (trialSse < sse) {
                    sse = trialSse;
                    centers.swap(trial);
                    labels.swap(trialLabels);
                }
            }
            benchmark::DoNotOptimize(sse);
        }
}

// The generator on the largest file: 40000 runs on 4000 points, both cores, as the tool runs them.
void GeneratorLargest(benchmark::State& state)
{
    std::vector<TPointF> points = MakeBlobs(20, MaxPoints, 3, 600, 12);
    for (TPointF& p : points)
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};
    const TKMeansPoints prepared(points);
    for (auto _ : state) {
        std::vector<int> iterations(MaxClusterings);
        ParallelFor(MaxClusterings, {}, [&](int, int64_t begin, int64_t end) {
            for (int64_t r = begin; r < end; ++r)
                iterations[static_cast<std::size_t>(r)] =
                    RunKMeans(prepared, 20, TInit::Random, RunSeed(1, static_cast<uint64_t>(r))).Iterations;
        });
        benchmark::DoNotOptimize(iterations.data());
    }
}

// What the measurements stand on (a load, a drawing): the program stops when it fails, as every
// figure would be wrong.
void Require(bool failed, const char* what)
{
    if (failed) {
        std::fprintf(stderr, "tremalux-bench: %s failed\n", what);
        std::exit(1);
    }
}

void CoreLoad(benchmark::State& state)
{
    TViewerState viewer;
    TNullHost host;
    for (auto _ : state) {
        if (LoadBinFile(viewer, host, Data->Largest))
            state.SkipWithError("load failed");
        viewer.ReleaseClusterings();
    }
}

void ShellLoad(benchmark::State& state)
{
    TMainGraph window;
    window.show();
    for (auto _ : state) {
        if (window.LoadBinFile(QString::fromStdString(Data->Largest)))
            state.SkipWithError("load failed");
    }
}

void ClearOnly(benchmark::State& state)
{
    TCanvas canvas;
    for (auto _ : state) {
        ClearGraph(canvas);
        benchmark::DoNotOptimize(canvas.Bits());
    }
}

void Frame(benchmark::State& state, const std::string* file)
{
    TViewerState viewer;
    TNullHost host;
    Require(LoadBinFile(viewer, host, *file), "loading the data");
    TCanvas canvas;
    std::string caption;
    int32_t index = 0;
    for (auto _ : state) {
        Require(ShowClustering(viewer, canvas, index, {}, caption), "drawing");
        index = (index + 1) % viewer.NClusterings;
        benchmark::DoNotOptimize(canvas.Bits());
    }
}

std::vector<int16_t> CircleMembers()
{
    std::vector<int16_t> list(Data->Circle.size());
    for (std::size_t j = 0; j < list.size(); ++j)
        list[j] = static_cast<int16_t>(j);
    return list;
}

void HullCircle(benchmark::State& state)
{
    const std::vector<int16_t> list = CircleMembers();
    TCanvas canvas;
    for (auto _ : state) {
        DrawHull(Data->Circle, list, canvas);
        benchmark::DoNotOptimize(canvas.Bits());
    }
}

void HullCircleLiteral(benchmark::State& state)
{
    const std::vector<int16_t> list = CircleMembers();
    for (auto _ : state) {
        Path path = TLiteralHull(Data->Circle, list, TFloatRule{}).Run();
        benchmark::DoNotOptimize(path.data());
    }
}

// Everything the summary and the runs window show, on the largest file of all-different runs;
// or all but every point's stability.
void SummaryLargest(benchmark::State& state, bool pointStability)
{
    TViewerState viewer;
    TNullHost host;
    Require(LoadBinFile(viewer, host, Data->Distinct), "loading the data");
    TSummaryOptions options;
    options.PointStability = pointStability;
    for (auto _ : state) {
        const TSummary summary = Summarise(viewer, options);
        state.counters["groups"] = summary.Groups;
        benchmark::DoNotOptimize(summary.PairwiseAri);
    }
}

// The summary's JSON, every run's mistakes in it, as tremalux-render --summary --json makes it.
void SummaryJsonLargest(benchmark::State& state)
{
    TViewerState viewer;
    TNullHost host;
    Require(LoadBinFile(viewer, host, Data->Distinct), "loading the data");
    for (auto _ : state) {
        const std::string json = FormatSummary(Summarise(viewer), TSummaryFormat::Json);
        state.counters["bytes"] = static_cast<double>(json.size());
        benchmark::DoNotOptimize(json.data());
    }
}

// What Mark Mistakes adds to a step: one run's mistakes against the best run, and their marks
// drawn, on 3000 points in 20 blobs, run after run.
void MistakesOfARun(benchmark::State& state)
{
    TViewerState viewer;
    TNullHost host;
    Require(LoadBinFile(viewer, host, Data->Blobs), "loading the data");
    const TSummary summary = Summarise(viewer);
    const TMistakeReference reference({viewer.Points.data(), static_cast<std::size_t>(viewer.NPoints)},
                                      viewer.Row(*summary.BestRun));
    TCanvas canvas;
    int32_t index = 0;
    int64_t marks = 0;
    for (auto _ : state) {
        const TMistakes mistakes = DrawMistakes(viewer, index, reference, canvas);
        marks += static_cast<int64_t>(mistakes.Missing.size() + mistakes.Crowded.size());
        index = (index + 1) % viewer.NClusterings;
        benchmark::DoNotOptimize(canvas.Bits());
    }
    state.counters["marks"] = benchmark::Counter(static_cast<double>(marks), benchmark::Counter::kAvgIterations);
}

// What tremalux-align does with the largest file: load, find the best run, align every run to it, write.
void AlignLargest(benchmark::State& state)
{
    const std::string out = (Data->Dir.Path() / "aligned.bin").string();
    std::vector<uint8_t> head(2 + 8 * std::size_t{MaxPoints});
    const int fd = ::open(Data->Distinct.c_str(), O_RDONLY);
    if (::read(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()))
        state.SkipWithError("cannot read");
    ::close(fd);
    for (auto _ : state) {
        TViewerState viewer;
        TNullHost host;
        Require(LoadBinFile(viewer, host, Data->Distinct), "loading the data");
        const std::span<const uint8_t> best = viewer.Row(*BestRun(RunSses(viewer)));
        const std::vector<uint8_t> reference(best.begin(), best.end());
        if (!WriteAlignedFile(out, head, viewer, reference).empty())
            state.SkipWithError("cannot write");
    }
}

// From the start of a load of the largest file of all-different runs to the runs window's table
// filled, the measures taken in the background. The runs window measures only while it is shown
// (or while the drawing wants its figures), so it is shown first; a measure that never ends
// fails the benchmark instead of waiting for ever.
void RunsWindowFill(benchmark::State& state)
{
    TMainGraph window;
    window.show();
    window.RunsWindow()->show();
    QEventLoop loop;  // the main thread waits in its event loop, as the viewer's does
    QObject::connect(window.Session(), &TSession::Measured, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        Require(window.LoadBinFile(QString::fromStdString(Data->Distinct)), "loading the data");
        if (!window.RunsWindow()->Summary()) {
            limit.start(MeasureLimit);
            loop.exec();
            limit.stop();
        }
        if (!window.RunsWindow()->Summary()) {
            state.SkipWithError("the runs window was not filled");
            break;
        }
    }
}

// The window as it is after a file has been opened: the explanatory labels hidden, clustering 1 shown.
void OpenBlobs(TMainGraph& window)
{
    window.show();
    for (const char* name : {"Label1", "Label2", "Label3"})
        window.findChild<QWidget*>(QString::fromLatin1(name))->hide();
    Require(window.LoadBinFile(QString::fromStdString(Data->Blobs)), "loading the data");
    Require(window.ShowClustering(0), "drawing clustering 1");
}

void ShellStep(benchmark::State& state)
{
    TMainGraph window;
    OpenBlobs(window);
    auto* right = window.findChild<QPushButton*>(QStringLiteral("RightBut"));
    QApplication::processEvents();
    for (auto _ : state) {
        right->click();
        window.Graph()->repaint();
    }
}

void ShellRepaintOnly(benchmark::State& state)
{
    TMainGraph window;
    OpenBlobs(window);
    QApplication::processEvents();
    for (auto _ : state)
        window.Graph()->repaint();
}

// Core and shell loads taken in turns, so that both meet the same state of the machine; the
// median of the per-pair ratios.
double PairedShellOverCore(int pairs)
{
    TMainGraph window;
    window.show();
    TViewerState viewer;
    TNullHost host;
    std::vector<double> ratios;
    for (int i = 0; i < pairs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        Require(LoadBinFile(viewer, host, Data->Largest), "loading the data");
        viewer.ReleaseClusterings();
        const auto t1 = std::chrono::steady_clock::now();
        Require(window.LoadBinFile(QString::fromStdString(Data->Largest)), "loading the data");
        window.close();  // releases, as closing the window does
        const auto t2 = std::chrono::steady_clock::now();
        ratios.push_back(std::chrono::duration<double>(t2 - t1).count() /
                         std::chrono::duration<double>(t1 - t0).count());
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

long ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Collects the median of every benchmark.
class TMedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Medians;  // milliseconds
    int Errors = 0;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            Errors += run.error_occurred ? 1 : 0;
        // A benchmark repeated once has no median: its one run stands for it.
        for (const Run& run : runs)
            if (run.aggregate_name == "median" || (runs.size() == 1 && run.aggregate_name.empty())) {
                const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
                Medians[run.run_name.function_name] = seconds * 1e3;
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto quickAt =
        std::find_if(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, QuickFlag) == 0; });
    const bool quick = quickAt != argv + argc;
    if (quick) {
        std::rotate(quickAt, quickAt + 1, argv + argc);
        --argc;
    }
    benchmark::Initialize(&argc, argv);
    MakeData();

    // Memory: what one load of the largest file adds to the process.
    long added = 0;
    {
        TMainGraph window;
        const long before = ResidentBytes();
        Require(window.LoadBinFile(QString::fromStdString(Data->Largest)), "loading the data");
        added = ResidentBytes() - before;
    }
    const double rowBytes = static_cast<double>(MaxPoints) * MaxClusterings;

    // Quick: one iteration, one repetition of each, so a hang or a crash shows and little else.
    enum TIterations { Once, Auto };
    const auto Register = [quick](const char* name, TIterations iterations, int repetitions, auto... what) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, what...);
        if (quick)
            b->Iterations(1)->Repetitions(1);
        else {
            if (iterations == Once)
                b->Iterations(1);
            b->Repetitions(repetitions);
        }
    };
    const int loadRepetitions = 15;
    Register("read_fresh_buffer", Once, loadRepetitions, PlainRead, true);
    Register("read_warm_buffer", Once, loadRepetitions, PlainRead, false);
    Register("read_blocks_warm", Once, loadRepetitions, BlockRead);
    Register("core_load", Once, loadRepetitions, CoreLoad);
    Register("shell_load", Once, loadRepetitions, ShellLoad);
    Register("clear", Auto, 9, ClearOnly);
    Register("frame", Auto, 9, Frame, &Data->Blobs);
    Register("frame_outside", Auto, 9, Frame, &Data->BlobsOutside);
    Register("frame_spread", Auto, 9, Frame, &Data->BlobsSpread);
    Register("hull_circle", Auto, 9, HullCircle);
    Register("hull_circle_literal", Auto, 9, HullCircleLiteral);
    Register("shell_step", Auto, 9, ShellStep);
    Register("shell_repaint", Auto, 9, ShellRepaintOnly);
    Register("generator_bounded", Once, 5, Generator, TLloyd::Bounded);
    Register("generator_plain", Once, 5, Generator, TLloyd::Plain);
    Register("generator_largest", Once, 1, GeneratorLargest);
    Register("random_swap", Once, 5, RandomSwap);
    Register("plusplus_starts", Once, 9, PlusPlusStarts);
    Register("plusplus_start_pairs", Once, 9, PlusPlusStartPairs);
    Register("plusplus_iterations", Once, 9, PlusPlusIterations);
    Register("random_swap_by_iterations", Once, 5, RandomSwapByIterations);
    Register("summary_largest", Once, 5, SummaryLargest, true);
    Register("summary_largest_no_points", Once, 5, SummaryLargest, false);
    Register("summary_json_largest", Once, 5, SummaryJsonLargest);
    Register("mistakes_of_a_run", Auto, 9, MistakesOfARun);
    Register("align_largest", Once, 5, AlignLargest);
    Register("runs_window_fill", Once, 5, RunsWindowFill);

    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto m = reporter.Medians;
    const double paired = PairedShellOverCore(quick ? 1 : 15);
    const double startsPaired = PairedStartsOverIterations(quick ? 1 : 15);

    std::printf("\n%-44s %12s %22s\n", "figure (medians: loads of 15, the rest of 9)", "value", "target");
    const auto row = [](const char* figure, double value, const char* unit, const char* target) {
        std::printf("%-44s %9.3f %-2s %22s\n", figure, value, unit, target);
    };
    row("plain read() of 160 MB, fresh buffer", m["read_fresh_buffer"], "ms", "");
    row("plain read() of 160 MB, warm buffer", m["read_warm_buffer"], "ms", "");
    row("160 MB in 1 MB reads, warm buffer (floor)", m["read_blocks_warm"], "ms", "");
    row("LoadBinFile, 160 MB (core)", m["core_load"], "ms", "");
    row("  / 1 MB reads into a warm buffer", m["core_load"] / m["read_blocks_warm"], "x", "<= 1.3 x");
    row("  / plain read, fresh buffer", m["core_load"] / m["read_fresh_buffer"], "x", "");
    row("load in the shell, progress shown", m["shell_load"], "ms", "");
    row("  / core load", m["shell_load"] / m["core_load"], "x", "<= 1.5 x");
    row("  / core load, taken in turns (median of 15)", paired, "x", "<= 1.5 x");
    row("ClearGraph", m["clear"], "ms", "");
    row("frame: 3000 points, 20 blobs, all marks", m["frame"], "ms", "<= 0.5 ms");
    row("  / ClearGraph", m["frame"] / m["clear"], "x", "");
    row("frame, all 31000 px right of the field", m["frame_outside"], "ms", "");
    row("  / frame inside", m["frame_outside"] / m["frame"], "x", "about 1 x");
    row("frame, spread 100 x over +-30000 px", m["frame_spread"], "ms", "");
    row("  / frame inside", m["frame_spread"] / m["frame"], "x", "about 1 x");
    row("hull: 3000 points on a circle", m["hull_circle"], "ms", "<= 2 ms");
    row("hull, whole-list refinement (reference)", m["hull_circle_literal"], "ms", "");
    row("step: RightBut click to repainted Graph", m["shell_step"], "ms", "<= 2 ms");
    row("  / core frame", m["shell_step"] / m["frame"], "x", "<= 1.5 x");
    row("  of which the repaint of Graph alone", m["shell_repaint"], "ms", "");
    row("generator: 3000 points, k 20, 1000 runs, one thread", m["generator_bounded"], "ms", "");
    row("  plain Lloyd, the same runs", m["generator_plain"], "ms", "");
    row("  bounded / plain", m["generator_bounded"] / m["generator_plain"], "x", "<= 0.25 x");
    row("generator: 4000 points, k 20, 40000 runs, 2 cores", m["generator_largest"], "ms", "");
    row("k-means++ starts: 3000 points, k 20, 200 runs", m["plusplus_starts"], "ms", "");
    row("  the same starts made in pairs", m["plusplus_start_pairs"], "ms", "");
    row("  the iterations from them", m["plusplus_iterations"], "ms", "");
    row("  starts in pairs / iterations", m["plusplus_start_pairs"] / m["plusplus_iterations"], "x", "<= 1 x");
    row("  the same, taken in turns (median of 15)", startsPaired, "x", "<= 1 x");
    row("random swap: 3000 points, k 20, 5000 trials, per run", m["random_swap"] / SwapRuns, "ms",
        "well under 1000 ms");
    row("  trials as two bounded iterations each", m["random_swap_by_iterations"] / SwapRuns, "ms", "");
    row("  search / iterations", m["random_swap"] / m["random_swap_by_iterations"], "x", "");
    row("summary, every measure: 40000 distinct runs", m["summary_largest"], "ms", "<= 2000 ms");
    row("  of which every point's stability", m["summary_largest"] - m["summary_largest_no_points"], "ms",
        "<= 1000 ms");
    row("  and its JSON, every run's mistakes in it", m["summary_json_largest"], "ms", "<= 2000 ms");
    row("mistakes of a run, found and marked", m["mistakes_of_a_run"], "ms", "well under 1 ms");
    row("runs window filled after a load of it", m["runs_window_fill"], "ms", "<= 2000 ms");
    row("align 40000 runs of 4000 points, k 20", m["align_largest"], "ms", "<= 2000 ms");
    row("memory added by the 160 MB load / row bytes", static_cast<double>(added) / rowBytes, "x", "<= 1.1 x");
    benchmark::Shutdown();
    delete Data;
    if (reporter.Errors > 0) {
        std::fprintf(stderr, "%d benchmark(s) failed\n", reporter.Errors);
        return 1;
    }
    return 0;
}
