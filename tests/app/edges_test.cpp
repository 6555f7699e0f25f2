// The tools at the edges of what they write: outputs that are inputs, standard output and the
// descriptors a shell hands over, full disks, text under a picture's name, options a mode does not
// use, and inputs that come through pipes.

#include "toolrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include <sys/stat.h>

namespace {

// A run with standard output sent to a file, as a shell's > or >> would.
TProcessRun RunInto(const QString& program, const QStringList& arguments, const QString& out,
                    QIODevice::OpenMode mode = QIODevice::Truncate)
{
    // Standard output goes straight to the file `out`, so `Out` in the result is left empty. Only
    // standard error is read back from the process.
    QProcess process;
    process.setStandardOutputFile(out, mode);
    process.start(program, arguments);
    // Waits up to two minutes for the tool. The wait's own result is not checked; the exit status
    // below decides.
    process.waitForFinished(120000);
    // A crash gives -1 rather than an exit code. A tool that dies therefore never matches the
    // exits 0, 1 or 3 that the tests expect.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            {},
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

class TEdgesTest : public QObject {
    Q_OBJECT

private:
    // Every file the tests write lives in this folder. `QTemporaryDir` removes it when the test
    // object is destroyed.
    QTemporaryDir Dir_;
    // Path of the packed input of four points and three clusterings, set by `initTestCase` and
    // shared by most tests.
    QString File_;

    QString Path(const QString& name) const { return Dir_.filePath(name); }

    // A failing `QVERIFY` inside this void helper returns from `Write` only. The failure is
    // recorded, but the calling test carries on.
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Paths written @name in the tables are the test folder's.
    QStringList Resolved(const QStringList& arguments) const
    {
        // An argument starting with `@` is the rest of its name inside `Dir_`. For example,
        // `@./truth.png` becomes the folder's path plus `/./truth.png`, a second spelling of
        // `truth.png` that the tools must still see as the same file.
        QStringList out;
        for (const QString& argument : arguments)
            out << (argument.startsWith(u'@') ? Path(argument.mid(1)) : argument);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Dir_.isValid());
        // four points, three runs of two clusters
        File_ = Path("in.bin");
        // Two tight pairs of points far apart. Each `Row` gives one clustering's label per point,
        // in point order.
        Write("in.bin", PackedFile({{10, 10}, {20, 10}, {300, 300}, {310, 300}},
                                   {Row({0, 0, 1, 1}), Row({0, 1, 1, 1}), Row({1, 1, 0, 0})}));
        Write("truth.txt", "0\n0\n1\n1\n");
        // Text under a picture's name, so that a picture written with `-o` over it would be a
        // picture overwriting a truth.
        Write("truth.png", "0\n0\n1\n1\n");
        QVERIFY(QDir().mkpath(Path("pictures")));
        // `00002.png` is the name `--all` gives clustering 2 (see `allTakesARange`). `--all -o
        // pictures` would therefore land on this truth file.
        Write("pictures/00002.png", "0\n0\n1\n1\n");
    }

    // Every output of every mode is checked against every input and every other output.
    void outputsThatAreInputsAreRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("animation over the truth")
            << Render
            << QStringList{"@in.bin", "--marks", "points,mistakes", "--truth", "@truth.txt", "--animate", "@truth.txt"}
            << "--truth and --animate name the same file";
        QTest::newRow("a picture of --all over the truth")
            << Render << QStringList{"@in.bin", "--all",    "--marks", "mistakes", "--truth", "@pictures/00002.png",
                                     "-o",      "@pictures"}
            << "--truth and -o name the same file";
        QTest::newRow("a picture over the truth")
            << Render << QStringList{"@in.bin", "--marks", "mistakes", "--truth", "@truth.png", "-o", "@truth.png"}
            << "--truth and -o name the same file";
        // Same file as the row above, reached through `./`. The refusal must not depend on the two
        // paths being spelled alike.
        QTest::newRow("stability picture over the truth")
            << Render << QStringList{"@in.bin", "--point-stability", "--truth", "@truth.png", "-o", "@./truth.png"}
            << "--truth and -o name the same file";
        QTest::newRow("trace over its truth")
            << KMeans << QStringList{"--blobs", "2", "--points",    "10",     "-k", "2",
                                     "--trace", "1", "--truth-out", "@t.bin", "-o", "@t.bin"}
            << "--truth-out and -o name the same file";
    }

    void outputsThatAreInputsAreRefused()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // `truth.txt` and `pictures/00002.png` were written with the same bytes, so this one copy
        // checks that neither was touched.
        const QByteArray truth = Contents(Path("truth.txt"));
        const TProcessRun run = Run(program, Resolved(arguments));
        QCOMPARE(run.Exit, 1);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        QCOMPARE(Contents(Path("truth.txt")), truth);
        QCOMPARE(Contents(Path("pictures/00002.png")), truth);
        // The trace row names `t.bin` for both outputs; the refusal must come before anything is
        // created.
        QVERIFY(!QFile::exists(Path("t.bin")));
    }

    // -o /dev/stdout writes to the descriptor as the shell opened it: appended to a log, into a pipe.
    void standardOutputAsTheShellGaveIt()
    {
        const QString log = Path("log.txt");
        // The log already holds a line. If the tool reopened `/dev/stdout` with truncation, that
        // line would be lost, and the check below would fail.
        Write("log.txt", "earlier\n");
        const TProcessRun appended =
            RunInto(Render, {File_, "--summary", "--csv", "-o", "/dev/stdout"}, log, QIODevice::Append);
        QCOMPARE(appended.Exit, 0);
        const QByteArray written = Contents(log);
        QVERIFY2(written.startsWith("earlier\nclustering,clusters,sse,group,ci,ari\n"), written.constData());

        // Here `Run` takes standard output itself, so `/dev/stdout` is not a file the tool could
        // truncate or seek.
        const TProcessRun piped = Run(Render, {File_, "--point-stability", "--csv", "-o", "/dev/stdout"});
        QCOMPARE(piped.Exit, 0);
        QVERIFY2(piped.Out.startsWith("point,x,y,reference_cluster,stability\n"), qPrintable(piped.Out + piped.Err));
    }

    // Standard output that cannot take the text is a failure to write, exit 3 with the reason.
    void fullStandardOutputFails_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("summary") << QStringList{"--summary"};
        QTest::newRow("summary as JSON") << QStringList{"--summary", "--json"};
        QTest::newRow("point stability as JSON") << QStringList{"--point-stability", "--json"};
        QTest::newRow("point stability") << QStringList{"--point-stability"};
    }

    void fullStandardOutputFails()
    {
        QFETCH(QStringList, arguments);
        // Every write to `/dev/full` fails with `ENOSPC`, whose text is the reason expected in the
        // message.
        const TProcessRun run = RunInto(Render, QStringList{File_} + arguments, "/dev/full");
        QCOMPARE(run.Exit, 3);
        QCOMPARE(run.Err, QStringLiteral("tremalux-render: cannot write standard output: No space left on device\n"));
    }

    // Text is never written under a picture's name, whether or not the picture could be written.
    void textUnderAPicturesNameIsRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("name");
        QTest::newRow("stability table as GIF") << QStringList{"--point-stability"} << "x.gif";
        // Upper-case extension: the picture check must not depend on the case of the name.
        QTest::newRow("stability table as TIFF") << QStringList{"--point-stability"} << "x.TIFF";
        QTest::newRow("summary as PNG") << QStringList{"--summary"} << "x.png";
        QTest::newRow("summary as GIF") << QStringList{"--summary", "--csv"} << "x.gif";
    }

    void textUnderAPicturesNameIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        // `-o` gets a full path here, so `Resolved` is not needed.
        const TProcessRun run = Run(Render, QStringList{File_} + arguments + QStringList{"-o", Path(name)});
        QCOMPARE(run.Exit, 1);
        QVERIFY2(run.Err.contains("names a picture"), qPrintable(run.Err));
        QVERIFY(!QFile::exists(Path(name)));
    }

    // An option that the mode given would not use is a usage error, not ignored.
    void idleOptionsAreRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("summary -i") << QStringList{"--summary", "-i", "3"} << "-i and --marks go with a picture";
        QTest::newRow("summary --marks") << QStringList{"--summary", "--marks", "points"}
                                         << "-i and --marks go with a picture";
        QTest::newRow("animation --format")
            << QStringList{"--animate", "@x.gif", "--format", "svg"} << "--format goes with --all";
        QTest::newRow("picture --format")
            << QStringList{"-o", "@x.png", "--format", "jpg"} << "--format goes with --all";
        // A single picture takes one clustering, so the range form that `--all` accepts is a usage
        // error here.
        QTest::newRow("picture -i A-B") << QStringList{"-i", "1-2", "-o", "@x.png"} << "-i takes one clustering N here";
        QTest::newRow("stability picture -i A-B")
            << QStringList{"--point-stability", "-i", "2-3", "-o", "@x.png"} << "-i takes one clustering N here";
        QTest::newRow("sheet --format") << QStringList{"--sheet", "2x2", "-o", "@x.png", "--format", "png"}
                                        << "--format goes with --all";
    }

    void idleOptionsAreRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The rows name their outputs as `@x.gif` and `@x.png`, so they are resolved into the test
        // folder before the run.
        const TProcessRun run = Run(Render, QStringList{File_} + Resolved(arguments));
        QCOMPARE(run.Exit, 1);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        // Neither output may exist after a refused run, whichever name the row used.
        QVERIFY(!QFile::exists(Path("x.gif")));
        QVERIFY(!QFile::exists(Path("x.png")));
    }

    // --all -i A-B draws those clusterings only, as the sheet and the animation do.
    void allTakesARange_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("2-3") << "2-3" << QStringList{"00002.png", "00003.png"};
        QTest::newRow("one") << "3" << QStringList{"00003.png"};
        QTest::newRow("all") << "1-3" << QStringList{"00001.png", "00002.png", "00003.png"};
    }

    void allTakesARange()
    {
        QFETCH(QString, range);
        QFETCH(QStringList, pictures);
        // One folder per row, e.g. `range-2-3`, so pictures from earlier rows never show in this
        // row's listing.
        const QString folder = Path("range-" + range);
        const TProcessRun run = Run(Render, {File_, "--all", "-i", range, "-o", folder});
        QCOMPARE(run.Exit, 0);
        // Sorted by name, the listing must be exactly the clusterings in the range: for `2-3`,
        // `00002.png` then `00003.png`.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), pictures);
        // each the picture -i N draws
        for (const QString& picture : pictures) {
            const QString single = Path("single.png");
            // The first five characters are the clustering's number: `00003.png` gives `00003`,
            // then 3. `single.png` is overwritten on every pass.
            QCOMPARE(Run(Render, {File_, "-i", QString::number(picture.left(5).toInt()), "-o", single}).Exit, 0);
            QCOMPARE(Contents(folder + "/" + picture), Contents(single));
        }
        // Only three clusterings are in the file, so a range ending at 4 is refused as a whole.
        const TProcessRun outside = Run(Render, {File_, "--all", "-i", "2-4", "-o", Path("outside")});
        QCOMPARE(outside.Exit, 1);
        QVERIFY2(outside.Err.contains("clustering 2-4 is outside 1 to 3"), qPrintable(outside.Err));
    }

    // Labels and points through a FIFO, as a shell's <(...) gives them: read once from the start.
    void packReadsFromPipes_data()
    {
        QTest::addColumn<QByteArray>("labels");
        QTest::newRow("text") << QByteArray("0,0,1,1\n1,1,0,0\n");
        // Two rows of four labels as little-endian 64-bit integers, the same labels as the text
        // row.
        QTest::newRow("npy") << Npy("<i8", {{0, 0, 1, 1}, {1, 1, 0, 0}});
    }

    void packReadsFromPipes()
    {
        QFETCH(QByteArray, labels);
        Write("points.txt", "10 10\n20 10\n300 300\n310 300\n");
        const QString fifo = Path("labels.fifo");
        // `mkfifo` fails when the name exists, and earlier rows leave their FIFO behind.
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Opening a FIFO for writing blocks until a reader opens it. Writing from this thread
        // would block before `Pack` ever started, so a second thread does it. Its references stay
        // valid because it is joined below.
        std::thread writer([&] {
            QFile file(fifo);
            if (file.open(QIODevice::WriteOnly))
                file.write(labels);
        });
        const QString out = Path("piped.bin");
        const TProcessRun run = Run(Pack, {Path("points.txt"), fifo, "--no-fit", "--align", "none", "-o", out});
        // `Run` has returned by now. `Pack` opened and read the FIFO, which released the writer.
        writer.join();
        // Checked before the exit code, so a failed run shows the tool's own message.
        QCOMPARE(run.Err, QString());
        QCOMPARE(run.Exit, 0);
        // With `--align none` the second row stays `1,1,0,0` exactly as piped. The points were
        // written with no fitting, so they are stored as given.
        QCOMPARE(Contents(out),
                 PackedFile({{10, 10}, {20, 10}, {300, 300}, {310, 300}}, {Row({0, 0, 1, 1}), Row({1, 1, 0, 0})}));
    }
};

// The tools run as separate processes, so the test itself needs only a `QCoreApplication`.
QTEST_GUILESS_MAIN(TEdgesTest)
#include "edges_test.moc"
