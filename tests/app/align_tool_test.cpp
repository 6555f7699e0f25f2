// tremalux-align: renumbered runs keep their partitions and match the reference the summary
// takes; its errors.

#include "binfile.h"
#include "binfixture.h"
#include "partition.h"
#include "summary.h"
#include "toolrun.h"

#include <algorithm>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Runs the k-means, align and render tools as processes and checks the files and messages they
// leave. The first three tests share Dir, while alignErrors makes its own directory.
class TAlignToolTest : public QObject {
    Q_OBJECT

private:
    TTempDir Dir;

    QString Path(const char* name) const { return QString::fromStdString((Dir.Path() / name).string()); }

private slots:
    // Aligned or not, every run partitions the points the same way; aligned, a run that found the
    // best run's partition is byte for byte the best run's row; and tremalux-align gives the same.
    void alignedRunsKeepTheirPartitions()
    {
        // The same arguments and seed for both k-means runs, so the two files can be compared run
        // for run.
        const QStringList common{"--blobs", "5", "--points", "200", "--sigma", "10",
                                 "-k",      "5", "--runs",   "25",  "--seed",  "9"};
        // With --align none the runs keep their own numbering, giving a file for tremalux-align to
        // renumber.
        QCOMPARE(Run(KMeans, common + QStringList{"--align", "none", "-o", Path("plain.bin")}).Exit, 0);
        QCOMPARE(Run(KMeans, common + QStringList{"-o", Path("aligned.bin")}).Exit, 0);
        QCOMPARE(Run(Align, {Path("plain.bin"), "-o", Path("realigned.bin")}).Exit, 0);
        TViewerState plain, aligned, realigned;
        TRecordingHost host;
        QVERIFY(!LoadBinFile(plain, host, Path("plain.bin").toStdString()));
        QVERIFY(!LoadBinFile(aligned, host, Path("aligned.bin").toStdString()));
        QVERIFY(!LoadBinFile(realigned, host, Path("realigned.bin").toStdString()));
        // The 6 + 8 * 200 bytes ahead of the rows, the same split as the size check in
        // alignChangesNoByteOfWhatKMeansWrote, must match, so aligning touches only the rows.
        QCOMPARE(Contents(Path("plain.bin")).left(6 + 8 * 200), Contents(Path("aligned.bin")).left(6 + 8 * 200));
        int sameAsBest = 0;
        const TSummary summary = Summarise(plain);
        // BestRun is taken from the unaligned file's summary, and its row is read from the aligned
        // file.
        const std::span<const uint8_t> best = aligned.Row(*summary.BestRun);
        for (int32_t m = 0; m < 25; ++m) {
            std::vector<uint8_t> a, b;
            // Equal canonical rows mean the same partition whatever numbering each file gives it.
            CanonicalRow(plain.Row(m), a);
            CanonicalRow(aligned.Row(m), b);
            QCOMPARE(a, b);
            QVERIFY(std::ranges::equal(aligned.Row(m), realigned.Row(m)));
            // Every run whose partition falls in the best group must carry exactly the best run's
            // numbers once aligned.
            if (summary.Rows[static_cast<std::size_t>(m)].Group == summary.BestGroup) {
                QVERIFY(std::ranges::equal(aligned.Row(m), best));
                ++sameAsBest;
            }
        }
        // More than one run in the best group, so the byte-for-byte check covered at least one run
        // besides the best itself.
        QVERIFY(sameAsBest > 1);
        // Aligning must have changed some numbering, or the comparisons above would prove nothing.
        QVERIFY(Contents(Path("plain.bin")) != Contents(Path("aligned.bin")));
        // OUT may be IN
        QCOMPARE(Run(Align, {Path("plain.bin"), "-o", Path("plain.bin")}).Exit, 0);
        QCOMPARE(Contents(Path("plain.bin")), Contents(Path("realigned.bin")));
    }

    // Two numberings of one partition, whose SSEs once differed in the last bit: the summary and
    // tremalux-align take the same run as the best, the first.
    void summaryAndAlignTakeTheSameBestRun()
    {
        TBinFixture fixture;
        // Seven points in two rows of one partition, {0,1}, {2,3} and {4,5,6}, numbered in
        // opposite orders.
        fixture.Points = {{181, 563}, {598, 185}, {93, 564}, {261, 33}, {72, 85}, {17, 463}, {14, 287}};
        fixture.Rows = {{2, 2, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 2, 2, 2}};
        const QString in = QString::fromStdString(Dir.Write("numbered.bin", fixture.Bytes()));
        const TProcessRun summary = Run(Render, {in, "--summary", "--json"});
        QCOMPARE(summary.Exit, 0);
        const QJsonObject json = QJsonDocument::fromJson(summary.Out.toUtf8()).object();
        // Runs are numbered from 1 in the JSON, so 1 is the first run for both the best run and
        // the reference.
        QCOMPARE(json["totals"].toObject()["best_run"].toInt(), 1);
        QCOMPARE(json["reference"].toObject()["run"].toInt(), 1);
        QCOMPARE(Run(Align, {in, "-o", Path("numbered-aligned.bin")}).Exit, 0);
        TBinFixture aligned = fixture;
        // Aligning must renumber the second row into the first's numbers and leave every other
        // byte alone.
        aligned.Rows[1] = aligned.Rows[0];
        const std::vector<uint8_t> expected = aligned.Bytes();
        QCOMPARE(Contents(Path("numbered-aligned.bin")),
                 QByteArray(reinterpret_cast<const char*>(expected.data()), static_cast<qsizetype>(expected.size())));
    }

    // tremalux-kmeans takes its best run, and its order by SSE, from the pixels of the file it
    // writes, as tremalux-align does: aligning its file again changes no byte.
    void alignChangesNoByteOfWhatKMeansWrote_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // A sigma of 60 makes the six blobs overlap, so runs disagree and alignment has real work.
        const QStringList overlapping{"--blobs", "6", "--points", "300", "--sigma", "60",
                                      "-k",      "6", "--runs",   "60",  "--seed",  "8"};
        QTest::newRow("overlapping blobs") << overlapping;
        QTest::newRow("sorted by SSE") << overlapping + QStringList{"--sort", "sse"};
    }

    void alignChangesNoByteOfWhatKMeansWrote()
    {
        QFETCH(QStringList, arguments);
        QCOMPARE(Run(KMeans, arguments + QStringList{"-o", Path("made.bin")}).Exit, 0);
        QCOMPARE(Run(Align, {Path("made.bin"), "-o", Path("made-aligned.bin")}).Exit, 0);
        const QByteArray made = Contents(Path("made.bin"));
        // The size checks the layout: 6 bytes, 8 bytes per point for 300 points, then 60 rows of
        // 300 one-byte cluster numbers.
        QCOMPARE(made.size(), 6 + 8 * 300 + 300 * 60);
        QVERIFY(Contents(Path("made-aligned.bin")) == made);
    }

    void alignErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        // Exit 1 is for bad arguments, 2 for unreadable input and 3 for output that cannot be
        // written.
        QTest::newRow("no arguments") << QStringList{} << 1
                                      << "tremalux-align: no clustering file given\nTry 'tremalux-align --help'.\n";
        QTest::newRow("no output") << QStringList{"@good"} << 1 << "no output given (-o)";
        QTest::newRow("both references") << QStringList{"@good", "--truth", "t", "--reference-run", "1", "-o", "@out"}
                                         << 1 << "--truth and --reference-run do not go together";
        // The good file holds three runs, as the message's range shows, so run 4 is out of range.
        QTest::newRow("run too high") << QStringList{"@good", "--reference-run", "4", "-o", "@out"} << 1
                                      << "reference run 4 is outside 1 to 3";
        QTest::newRow("empty truth") << QStringList{"@good", "--truth=", "-o", "@out"} << 1
                                     << "--truth needs a file name";
        QTest::newRow("rejected file") << QStringList{"@rows", "-o", "@out"} << 2
                                       << "Cannot read bin file.\ntremalux-align: @rows: M = 40001 is above 40000";
        QTest::newRow("bad truth") << QStringList{"@good", "--truth", "@labels", "-o", "@out"} << 2
                                   << "line 2: expected one whole-number label";
        QTest::newRow("cannot write") << QStringList{"@good", "-o", "/nonexistent/a.bin"} << 3
                                      << "cannot write /nonexistent/a.bin: No such file or directory";
        QTest::newRow("folder in the way") << QStringList{"@good", "-o", "@folder"} << 3 << "Is a directory";
    }

    void alignErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        TTempDir dir;
        QFile labels(QString::fromStdString((dir.Path() / "labels.txt").string()));
        QVERIFY(labels.open(QIODevice::WriteOnly));
        // The labels file has a valid first line and an invalid second one.
        labels.write("0\nzero\n");
        labels.close();
        QVERIFY(QDir().mkpath(QString::fromStdString((dir.Path() / "folder").string())));
        // Placeholders that the test rows use in their arguments, mapped to paths in this test's
        // own directory.
        const QMap<QString, QString> files{
            {"@good", QString::fromStdString(dir.Write("good.bin", GridFixture(5, 3, 2).Bytes()))},
            {"@rows", QString::fromStdString(dir.Write("rows.bin", TooManyClusteringsFixture().Bytes()))},
            {"@labels", QString::fromStdString((dir.Path() / "labels.txt").string())},
            {"@folder", QString::fromStdString((dir.Path() / "folder").string())},
            {"@out", QString::fromStdString((dir.Path() / "out.bin").string())}};
        // Arguments that are not placeholders stay as given.
        for (QString& argument : arguments)
            argument = files.value(argument, argument);
        // The rejected-file message quotes the input path, so its placeholder is filled in as
        // well.
        message.replace("@rows", files["@rows"]);
        // A listing, hidden entries included, taken before the run to compare against afterwards.
        const QStringList before = QDir(QString::fromStdString(dir.Path().string()))
                                       .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const TProcessRun run = Run(Align, arguments);
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        // nothing written, not even a partial file beside the target
        QCOMPARE(QDir(QString::fromStdString(dir.Path().string()))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before);
    }
};

// Expands to a main that runs every private slot of this test class.
QTEST_MAIN(TAlignToolTest)
#include "align_tool_test.moc"
