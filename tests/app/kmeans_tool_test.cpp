// tremalux-kmeans: the files it makes from points or blobs, the same bytes for the same seed, its
// traces and its errors.

#include "binfile.h"
#include "binfixture.h"
#include "nearestmeans.h"
#include "partition.h"
#include "summary.h"
#include "toolrun.h"

#include <algorithm>
#include <cstring>

#include <QDir>
#include <QProcess>
#include <QtTest>

class TKMeansToolTest : public QObject {
    Q_OBJECT

private:
    TTempDir Dir;

    // `Dir.Path()` is joined with `/` and converted through `std::string` to a `QString` for the
    // tools' arguments.
    QString Path(const char* name) const { return QString::fromStdString((Dir.Path() / name).string()); }

private slots:
    // Each row appends its method's options to the shared arguments, so every method is checked
    // for thread-independent output.
    void kmeansSameSeedSameBytesWhateverTheThreads_data()
    {
        QTest::addColumn<QStringList>("method");
        QTest::newRow("lloyd") << QStringList{};
        QTest::newRow("maxmin") << QStringList{"--init", "maxmin"};
        QTest::newRow("random swap") << QStringList{"--algorithm", "swap", "--swaps", "300"};
        QTest::newRow("random swap from k-means++") << QStringList{"--algorithm", "swap", "--init", "kmeans++"};
    }

    void kmeansSameSeedSameBytesWhateverTheThreads()
    {
        QFETCH(QStringList, method);
        // blobs that overlap, so that the runs of every method differ
        const QStringList common =
            QStringList{"--blobs", "6", "--points", "600", "--sigma", "40", "-k", "6", "--runs", "40", "--seed", "5"} +
            method;
        // Only `--threads` differs between the first two runs, so any dependence on thread
        // scheduling would show as differing bytes.
        QCOMPARE(Run(KMeans, common + QStringList{"--threads", "1", "-o", Path("one.bin")}).Exit, 0);
        QCOMPARE(Run(KMeans, common + QStringList{"--threads", "2", "-o", Path("two.bin")}).Exit, 0);
        QCOMPARE(Run(KMeans, common + QStringList{"--threads", "2", "--sort", "sse", "-o", Path("sorted.bin")}).Exit,
                 0);
        const QByteArray one = Contents(Path("one.bin"));
        // Eight bytes per point (two floats, as read further down), one label byte per point for
        // each of the 40 runs, and six bytes besides: 6 + 4800 + 24000 = 28806.
        QCOMPARE(one.size(), 6 + 8 * 600 + 600 * 40);
        QCOMPARE(Contents(Path("two.bin")), one);
        // With overlapping blobs the 40 runs differ, so sorting by SSE must reorder at least some
        // rows.
        QVERIFY(Contents(Path("sorted.bin")) != one);

        // the file is one the viewer reads, and sorted runs come best first (SSE of the drawn points)
        TViewerState state;
        TRecordingHost host;
        // `LoadBinFile` returning false is success here; the viewer reads the file exactly as the
        // window would.
        QVERIFY(!LoadBinFile(state, host, Path("sorted.bin").toStdString()));
        QCOMPARE(state.NClusterings, 40);
        const std::vector<double> sses = RunSses(state);
        // Non-decreasing SSE from first row to last means the best run comes first.
        QVERIFY(std::is_sorted(sses.begin(), sses.end()));
    }

    void kmeansReadsTextPoints()
    {
        QFile text(Path("points.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // A header line, a `#` comment line and `;` separators, all of which the points reader
        // must get past to reach six points.
        text.write("x;y\n# two groups\n0;0\n1;0\n0;1\n100;100\n101;100\n100;101\n");
        text.close();
        QCOMPARE(Run(KMeans, {Path("points.txt"), "-k", "2", "--runs", "3", "--no-fit", "-o", Path("text.bin")}).Exit,
                 0);
        TViewerState state;
        TRecordingHost host;
        QVERIFY(!LoadBinFile(state, host, Path("text.bin").toStdString()));
        // With `--no-fit` the coordinates are kept as written, so point 3 is still at x = 100.
        QCOMPARE(state.NPoints, int16_t{6});
        QCOMPARE(state.Points[3].x, int16_t{100});
        // The three points near the origin come first and get label 0, so the first row reads
        // 0,0,0,1,1,1.
        const std::vector<uint8_t> expected{0, 0, 0, 1, 1, 1};
        QCOMPARE(std::vector<uint8_t>(state.Row(0).begin(), state.Row(0).end()), expected);
    }

    // The trace of run RUN, read back as any clustering file: from the points the file stores
    // (what the run clustered) each row is the nearest-mean assignment of the row before, the
    // last is row RUN of the normal file as a partition, and aligned rows keep their partitions.
    void kmeansTraceFollowsTheRun_data()
    {
        QTest::addColumn<QString>("init");
        QTest::addColumn<int>("run");
        // Row counts are the number of iterations the traced run took for seed 31. A change to the
        // algorithm or its random draws changes them.
        QTest::addColumn<int>("rows");  // as this seed gives them
        QTest::newRow("random, run 1") << "random" << 1 << 6;
        QTest::newRow("random, run 5") << "random" << 5 << 15;
        QTest::newRow("kmeans++, run 1") << "kmeans++" << 1 << 9;
        QTest::newRow("kmeans++, run 3: the start is the end") << "kmeans++" << 3 << 1;
        QTest::newRow("partition, run 3") << "partition" << 3 << 35;
    }

    void kmeansTraceFollowsTheRun()
    {
        QFETCH(QString, init);
        QFETCH(int, run);
        QFETCH(int, rows);
        // k equals the number of blobs.
        const int k = 7;
        const QStringList common{"--blobs",          "7",      "--points", "700",    "--sigma", "20", "-k",
                                 QString::number(k), "--seed", "31",       "--init", init};
        // Eight runs cover every traced run in the rows (at most 5), so `normal.Row(run - 1)`
        // always exists.
        QCOMPARE(Run(KMeans, common + QStringList{"--runs", "8", "-o", Path("normal.bin")}).Exit, 0);
        const TProcessRun traced =
            Run(KMeans, common + QStringList{"--trace", QString::number(run), "-o", Path("trace.bin")});
        QCOMPARE(traced.Exit, 0);
        QCOMPARE(traced.Err, QString());
        // A second trace with `--align none`, whose labels are the ones each step actually
        // assigned, for the nearest-mean checks below.
        QCOMPARE(
            Run(KMeans, common + QStringList{"--trace", QString::number(run), "--align", "none", "-o", Path("raw.bin")})
                .Exit,
            0);
        TViewerState normal, trace, raw;
        TRecordingHost host;
        QVERIFY(!LoadBinFile(normal, host, Path("normal.bin").toStdString()));
        QVERIFY(!LoadBinFile(trace, host, Path("trace.bin").toStdString()));
        QVERIFY(!LoadBinFile(raw, host, Path("raw.bin").toStdString()));
        QCOMPARE(trace.NClusterings, rows);
        QCOMPARE(raw.NClusterings, trace.NClusterings);
        const QByteArray bytes = Contents(Path("trace.bin"));
        // The header and points come before the labels. Equal bytes there show that the trace
        // clustered the same generated points as the normal runs.
        QCOMPARE(bytes.left(2 + 8 * 700), Contents(Path("normal.bin")).left(2 + 8 * 700));
        std::vector<TPointF> points(700);
        for (std::size_t j = 0; j < points.size(); ++j) {
            float xy[2];
            // Point j's two floats start at byte 2 + 8j. `memcpy` reads them without needing the
            // buffer to be aligned for `float`.
            std::memcpy(xy, bytes.constData() + 2 + 8 * j, sizeof xy);
            points[j] = {xy[0], xy[1]};
        }
        // Two rows are compared as partitions through their canonical forms, so differing label
        // numbers for the same groups do not matter.
        const auto canonical = [](std::span<const uint8_t> row) {
            std::vector<uint8_t> out;
            CanonicalRow(row, out);
            return out;
        };
        const int32_t last = trace.NClusterings - 1;
        // Runs are numbered from 1, rows from 0: the traced run's final clustering is row `run -
        // 1` of the normal file.
        QCOMPARE(canonical(trace.Row(last)), canonical(normal.Row(run - 1)));
        QVERIFY(std::ranges::equal(trace.Row(last), canonical(trace.Row(last))));  // numbered by first appearance
        int checked = 0;
        std::vector<uint8_t> nearest;
        for (int32_t m = 0; m < trace.NClusterings; ++m) {
            // Alignment may renumber labels but must keep each row's partition.
            QCOMPARE(canonical(trace.Row(m)), canonical(raw.Row(m)));
            // When `NearestToMeans` returns false for row m, that step is skipped and not counted.
            if (m == last || !NearestToMeans(points, raw.Row(m), k, nearest))
                continue;
            // The raw row is compared label for label, since its numbering is the one the next
            // step assigned. The message `m + 2` is the 1-based number of the row that differs.
            QVERIFY2(std::ranges::equal(raw.Row(m + 1), nearest), qPrintable(QString::number(m + 2)));
            ++checked;
        }
        // Of the `NClusterings - 1` steps, at most one may be skipped. With a single row, as in
        // the kmeans++ run 3 case, nothing is checked, and the bound of -1 holds.
        QVERIFY(checked >= trace.NClusterings - 2);
        // The render tool must accept a trace file like any other clustering file.
        QCOMPARE(Run(Render, {Path("trace.bin"), "--summary"}).Exit, 0);
    }

    // A fractional sigma is taken as it is: one blob of points whose mean squared distance to their
    // mean is near 2 sigma^2 (0.5 for sigma 0.5, where 1 would give 2).
    void kmeansTakesAFractionalSigma()
    {
        QCOMPARE(Run(KMeans, {"--blobs", "1", "--points", "400", "--sigma", "0.5", "--no-fit", "-k", "1", "--runs", "1",
                              "-o", Path("narrow.bin")})
                     .Exit,
                 0);
        const QByteArray bytes = Contents(Path("narrow.bin"));
        // 6 + 8 × 400 + 400 × 1 = 3606 bytes for one run of 400 points.
        QCOMPARE(bytes.size(), 6 + 8 * 400 + 400);
        std::vector<std::pair<double, double>> points(400);
        double meanX = 0, meanY = 0;
        for (std::size_t j = 0; j < points.size(); ++j) {
            float xy[2];
            std::memcpy(xy, bytes.constData() + 2 + 8 * j, sizeof xy);
            points[j] = {xy[0], xy[1]};
            // Each coordinate is divided by 400 as it is added, so the sums end as the means.
            meanX += xy[0] / 400.0;
            meanY += xy[1] / 400.0;
        }
        double spread = 0;
        for (const auto& [x, y] : points)
            spread += ((x - meanX) * (x - meanX) + (y - meanY) * (y - meanY)) / 400.0;
        QVERIFY2(spread > 0.35 && spread < 0.65, qPrintable(QString::number(spread)));
    }

    // Taken as pixels, the points are refused where the viewer would refuse the file, and the file
    // written holds only what the viewer reads.
    void kmeansNoFitKeepsToWhatTheViewerReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        // Exit 2 in these rows marks a refused input, as in `kmeansErrors`.
        QTest::newRow("beyond the floats")
            << QByteArray("0 0\n1e39 5\n") << 2 << "far.txt: line 2: x = 1e39 is too large for a clustering file";
        QTest::newRow("a float, not a pixel")
            << QByteArray("x,y\n0,1e19\n3,4\n") << 2 << "far.txt: line 2: y = 1e19 is too large for a clustering file";
        QTest::newRow("the edges") << QByteArray("-9223372036854775808,0\n9223371761976867840,5\n") << 0 << "";
    }

    void kmeansNoFitKeepsToWhatTheViewerReads()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, exit);
        QFETCH(QString, message);
        QFile points(Path("far.txt"));
        QVERIFY(points.open(QIODevice::WriteOnly));
        points.write(text);
        points.close();
        // Removed first so the existence check below reflects this row's run only.
        QFile::remove(Path("far.bin"));
        const TProcessRun run =
            Run(KMeans, {Path("far.txt"), "--no-fit", "-k", "1", "--runs", "1", "-o", Path("far.bin")});
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        // A refused input leaves no file behind; an accepted one must be written.
        QCOMPARE(QFile::exists(Path("far.bin")), exit == 0);
        if (exit == 0) {
            TViewerState state;
            TRecordingHost host;
            QVERIFY(!LoadBinFile(state, host, Path("far.bin").toStdString()));
        }
    }

    // Usage errors exit 1, bad or unreadable input exits 2, and a failed write exits 3. The `@`
    // names are swapped for files in `kmeansErrors`.
    void kmeansErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        const QStringList blobs{"--blobs", "3", "--points", "30"};
        QTest::newRow("no input") << QStringList{"-k", "2", "--runs", "2", "-o", "@out"} << 1
                                  << "give either a points file";
        QTest::newRow("no k") << blobs + QStringList{"--runs", "2", "-o", "@out"} << 1 << "-k is missing";
        QTest::newRow("k above 256") << blobs + QStringList{"-k", "257", "--runs", "2", "-o", "@out"} << 1
                                     << "k must be from 1 to 256, not 257";
        QTest::newRow("too many runs") << blobs + QStringList{"-k", "2", "--runs", "40001", "-o", "@out"} << 1
                                       << "the number of runs must be from 1 to 40000, not 40001";
        QTest::newRow("runs not a number") << blobs + QStringList{"-k", "2", "--runs", "abc", "-o", "@out"} << 1
                                           << "tremalux-kmeans: the number of runs must be a whole number, not 'abc'\n";
        QTest::newRow("sigma not a number")
            << blobs + QStringList{"--sigma", "wide", "-k", "2", "--runs", "2", "-o", "@out"} << 1
            << "sigma must be a number, not 'wide'";
        QTest::newRow("sigma too wide") << blobs +
                                               QStringList{"--sigma", "300.5", "-k", "2", "--runs", "2", "-o", "@out"}
                                        << 1 << "sigma must be from 0 to 300, not 300.5";
        // `--truth-out=` gives the option an empty value, which must be refused rather than taken
        // as a name.
        QTest::newRow("empty truth-out") << blobs + QStringList{"-k", "2", "--runs", "2", "--truth-out=", "-o", "@out"}
                                         << 1 << "--truth-out needs a file name";
        QTest::newRow("too many points") << QStringList{"--blobs", "3",      "--points", "4001", "-k",
                                                        "2",       "--runs", "1",        "-o",   "@out"}
                                         << 1 << "the number of points must be from 1 to 4000, not 4001";
        QTest::newRow("bad init") << blobs + QStringList{"-k", "2", "--runs", "2", "--init", "best", "-o", "@out"} << 1
                                  << "bad init 'best' (random, kmeans++, maxmin or partition)";
        // Base arguments for the rows that test options of the swap algorithm.
        const QStringList swap = blobs + QStringList{"-k", "2", "--runs", "2", "-o", "@out", "--algorithm", "swap"};
        QTest::newRow("bad algorithm") << blobs + QStringList{"-k",          "2",     "--runs", "2",
                                                              "--algorithm", "elkan", "-o",     "@out"}
                                       << 1 << "--algorithm takes 'lloyd' or 'swap', not 'elkan'";
        QTest::newRow("swaps without swap")
            << blobs + QStringList{"-k", "2", "--runs", "2", "--swaps", "10", "-o", "@out"} << 1
            << "--swaps goes with --algorithm swap";
        QTest::newRow("swaps with lloyd")
            << blobs + QStringList{"-k", "2", "--runs", "2", "--algorithm", "lloyd", "--swaps", "10", "-o", "@out"} << 1
            << "--swaps goes with --algorithm swap";
        QTest::newRow("negative swaps") << swap + QStringList{"--swaps", "-1"} << 1
                                        << "the number of swaps must be from 0 to 1000000, not -1";
        QTest::newRow("too many swaps") << swap + QStringList{"--swaps", "1000001"} << 1
                                        << "the number of swaps must be from 0 to 1000000, not 1000001";
        QTest::newRow("trace of random swap")
            << swap + QStringList{"--trace", "1"} << 1 << "--trace and --algorithm swap do not go together";
        QTest::newRow("swaps not a number")
            << swap + QStringList{"--swaps", "many"} << 1 << "the number of swaps must be a whole number, not 'many'";
        // 3 blobs of 30 points hold 30 points, one fewer than k = 31.
        QTest::newRow("k above points") << blobs + QStringList{"-k", "31", "--runs", "2", "-o", "@out"} << 2
                                        << "k = 31 needs at least as many points, not 30";
        QTest::newRow("bad line") << QStringList{"@bad", "-k", "2", "--runs", "2", "-o", "@out"} << 2
                                  << "bad.txt: line 3: expected two numbers, x and y";
        // `long.txt` below has 4001 lines, one more than the limit.
        QTest::newRow("long file") << QStringList{"@long", "-k", "2", "--runs", "2", "-o", "@out"} << 2
                                   << "4001 points: a clustering file holds at most 4000";
        QTest::newRow("missing file") << QStringList{"@missing", "-k", "2", "--runs", "2", "-o", "@out"} << 2
                                      << "cannot read";
        QTest::newRow("unknown option") << blobs + QStringList{"-k", "2", "--runs", "2", "--fast", "-o", "@out"} << 1
                                        << "tremalux-kmeans: Unknown option 'fast'\nTry 'tremalux-kmeans --help'.\n";
        QTest::newRow("trace zero") << blobs + QStringList{"-k", "2", "--trace", "0", "-o", "@out"} << 1
                                    << "the run traced must be from 1 to 40000, not 0";
        QTest::newRow("trace past the runs")
            << blobs + QStringList{"-k", "2", "--runs", "5", "--trace", "6", "-o", "@out"} << 1
            << "--trace 6 is outside the 5 runs";
        QTest::newRow("trace sorted") << blobs + QStringList{"-k", "2", "--trace", "1", "--sort", "sse", "-o", "@out"}
                                      << 1 << "--trace and --sort do not go together";
        // The folder does not exist, so opening the output fails, and the system's reason appears
        // in the message.
        QTest::newRow("cannot write") << blobs + QStringList{"-k", "2", "--runs", "2", "-o", "/nonexistent/x.bin"} << 3
                                      << "cannot write /nonexistent/x.bin: No such file or directory";
    }

    void kmeansErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        // The fixture files are rewritten for every row, before the arguments are resolved.
        QFile bad(Path("bad.txt"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("1,2\n3,4\n5\n");
        bad.close();
        QFile longFile(Path("long.txt"));
        QVERIFY(longFile.open(QIODevice::WriteOnly));
        for (int j = 0; j < 4001; ++j)
            longFile.write(QByteArray::number(j) + "," + QByteArray::number(j % 7) + "\n");
        longFile.close();
        // `value(argument, argument)` leaves any argument that is not a key unchanged. `@out`
        // becomes `k.bin` in the test folder.
        const QMap<QString, QString> files{{"@bad", Path("bad.txt")},
                                           {"@long", Path("long.txt")},
                                           {"@missing", Path("missing.txt")},
                                           {"@out", Path("k.bin")}};
        for (QString& argument : arguments)
            argument = files.value(argument, argument);
        const TProcessRun run = Run(KMeans, arguments);
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
    }

    void samplesRemakeToTheByte()
    {
        const QString source = QStringLiteral(TREMALUX_SOURCE_DIR);
        const QString out = Path("samples");
        QVERIFY(QDir().mkpath(out));
        QProcess make;
        // The script gets the kmeans tool's path and the output folder, and must make every sample
        // in it.
        make.start("bash", {source + "/samples/make.sh", KMeans, out});
        // Up to five minutes for all the samples.
        QVERIFY(make.waitForFinished(300000));
        QCOMPARE(make.exitCode(), 0);
        const QStringList made = QDir(out).entryList({"*.bin"}, QDir::Files);
        // The same set of `.bin` names as the samples in the source tree, then the same bytes for
        // each one.
        QCOMPARE(made, QDir(source + "/samples").entryList({"*.bin"}, QDir::Files));
        for (const QString& name : made)
            QVERIFY2(Contents(out + "/" + name) == Contents(source + "/samples/" + name), qPrintable(name));
    }
};

QTEST_MAIN(TKMeansToolTest)
#include "kmeans_tool_test.moc"
