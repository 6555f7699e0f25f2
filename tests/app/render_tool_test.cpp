// tremalux-render: its pictures are the viewer's, its summary and point stability are the
// measures', and its usage errors and rejected files give the messages a user reads.

#include "binfile.h"
#include "binfixture.h"
#include "gifread.h"
#include "graphimage.h"
#include "kmeans.h"
#include "maingraph.h"
#include "runswindow.h"
#include "toolrun.h"

#include <algorithm>
#include <limits>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// Qt Test runs each private slot below as one test, and a slot named with _data fills the table of
// rows that QFETCH reads in the slot of the same name. Every check starts the render tool as a
// separate process through Run and reads back its exit code, standard output, standard error or
// the files it wrote.
class TRenderToolTest : public QObject {
    Q_OBJECT

private:
    // All tests and rows share this one temporary directory. Names such as grid.bin, out.png and
    // truth.txt are reused, so each test writes its own input again before it runs the tool.
    TTempDir Dir;

    // Only builds a path inside Dir and creates nothing. That is why it also serves for output
    // names and for files that must not exist, such as missing.bin.
    QString Path(const char* name) const { return QString::fromStdString((Dir.Path() / name).string()); }

private slots:
    // number is the 1-based value given to -i. cleared names the viewer check boxes to switch off
    // so that the viewer draws exactly the marks listed. For example, "hull only" clears
    // ShowLines, ShowPoints and ShowCenter and leaves ShowHull on.
    void renderedPngIsTheViewersBitmap_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QStringList>("cleared");  // check boxes to clear in the viewer
        QTest::newRow("all marks") << 1 << "points,lines,centers,hull" << QStringList{};
        QTest::newRow("third, no lines") << 3 << "points,centers,hull" << QStringList{"ShowLines"};
        QTest::newRow("hull only") << 2 << "hull" << QStringList{"ShowLines", "ShowPoints", "ShowCenter"};
        QTest::newRow("none") << 2 << "none" << QStringList{"ShowLines", "ShowPoints", "ShowCenter", "ShowHull"};
    }

    void renderedPngIsTheViewersBitmap()
    {
        QFETCH(int, number);
        QFETCH(QString, marks);
        QFETCH(QStringList, cleared);
        // The errors test pairs GridFixture(5, 3, 2) with 5 points and 3 clusterings. Read the
        // same way, this file has 80 points and 4 clusterings, so -i 1 to 3 is in range.
        const std::string file = Dir.Write("grid.bin", GridFixture(80, 4, 6).Bytes());
        const QString png = Path("out.png");
        const TProcessRun run =
            Run(Render, {QString::fromStdString(file), "-i", QString::number(number), "--marks", marks, "-o", png});
        QCOMPARE(run.Exit, 0);

        // A fresh viewer for each row, so check boxes cleared in an earlier row do not carry over.
        // The box names must match the viewer's object names for findChild to find them.
        TMainGraph window;
        for (const QString& box : cleared)
            window.findChild<QCheckBox*>(box)->setChecked(false);
        // These calls return a false value on success, hence the negations.
        QVERIFY(!window.LoadBinFile(QString::fromStdString(file)));
        // ShowClustering counts from 0, while -i counts from 1.
        QVERIFY(!window.ShowClustering(number - 1));
        // QImage equality also looks at the format. The decoded PNG is therefore converted to
        // Format_RGB32 so that only the pixels decide the comparison.
        QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), window.Graph()->Image());
    }

    // Each cell of a sheet is 200 by 220 pixels, with the first number giving the columns. So 2x1
    // is 400 x 220 here, and 2x2 is 400 x 440 in sheetWritesNothingToStandardError.
    void allAndSheetAndSvg()
    {
        const QString file = QString::fromStdString(Dir.Write("three.bin", GridFixture(30, 3, 4).Bytes()));
        const QString folder = Path("all");
        QCOMPARE(Run(Render, {file, "--all", "-o", folder}).Exit, 0);
        // --all names each picture by its 1-based clustering number padded to five digits. The
        // folder is new, so only these three files exist when they are listed.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"00001.png", "00002.png", "00003.png"}));
        // The SVG pass writes into the same folder; only the last file's presence is checked.
        QCOMPARE(Run(Render, {file, "--all", "--format", "svg", "-o", folder}).Exit, 0);
        QVERIFY(QFile::exists(folder + "/00003.svg"));

        QCOMPARE(Run(Render, {file, "--sheet", "2x1", "-o", Path("sheet.png")}).Exit, 0);
        const QImage sheet(Path("sheet.png"));
        QCOMPARE(sheet.size(), QSize(400, 220));
        QCOMPARE(Run(Render, {file, "-i", "2", "-o", Path("two.svg")}).Exit, 0);
        QFile svg(Path("two.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        // A single picture is 600 pixels square. A 599-wide rectangle starting at 0.5 spans it,
        // with its stroke centred on the outermost pixels.
        QVERIFY(svg.readAll().contains("<rect x=\"0.5\" y=\"0.5\" width=\"599\" height=\"599\""));
    }

    // --marks ...,mistakes draws what the viewer draws with Mark Mistakes on, against the same
    // reference as the summary: one SVG circle per missing or crowded cluster, as the JSON lists them.
    void mistakesMarkedAsTheViewerAndTheSummarySay()
    {
        std::vector<TPointF> points = MakeBlobs(6, 300, 9, 600, 12);
        TBinFixture fixture;
        QByteArray truth;
        for (std::size_t j = 0; j < points.size(); ++j) {
            // Rounding to float here makes the k-means runs below use exactly the coordinates
            // stored in the bin file that the tool reads.
            points[j] = {static_cast<float>(points[j].x), static_cast<float>(points[j].y)};
            fixture.Points.emplace_back(static_cast<float>(points[j].x), static_cast<float>(points[j].y));
            // Labels 1000 to 1005 rather than 0 to 5 let the loop below see that missing clusters
            // are named by the truth file's own labels.
            truth += QByteArray::number(1000 + static_cast<int>(j % 6)) + "\n";  // the blobs' own labels
        }
        // Twelve random-start runs, each with its own seed. The test later requires at least one
        // mark, so at least one run must have mistakes.
        for (uint64_t r = 0; r < 12; ++r)
            fixture.Rows.push_back(RunKMeans(points, 6, TInit::Random, RunSeed(4, r)).Labels);
        const QString file = QString::fromStdString(Dir.Write("mistakes.bin", fixture.Bytes()));
        QFile labels(Path("mistakes-truth.txt"));
        QVERIFY(labels.open(QIODevice::WriteOnly));
        labels.write(truth);
        labels.close();

        // Appends the reference options to a JSON summary call and returns its "runs" array. An
        // empty list leaves the tool's default reference in place.
        const auto runsOf = [&](const QStringList& reference) {
            const TProcessRun json = Run(Render, QStringList{file, "--summary", "--json"} + reference);
            return QJsonDocument::fromJson(json.Out.toUtf8()).object()["runs"].toArray();
        };
        // Counts opening circle tags of one class, matching the class names that the JSON's
        // "missing" and "crowded" lists correspond to.
        const auto circles = [](const QByteArray& svg, const char* kind) {
            return static_cast<int>(svg.count(QByteArray("<circle class=\"") + kind + "\""));
        };
        int marked = 0, named = 0;
        // Two passes: one against the default reference and one against the truth file. The second
        // --all run overwrites the first pass's SVGs.
        for (const QStringList& reference : {QStringList{}, QStringList{"--truth", Path("mistakes-truth.txt")}}) {
            const QJsonArray runs = runsOf(reference);
            QCOMPARE(runs.size(), 12);
            QCOMPARE(Run(Render, QStringList{file, "--all", "--format", "svg", "--marks", "hull,mistakes", "-o",
                                             Path("mistakes-all")} +
                                     reference)
                         .Exit,
                     0);
            for (int m = 0; m < 12; ++m) {
                const QJsonObject run = runs[m].toObject();
                const QByteArray svg =
                    Contents(Path("mistakes-all") + QStringLiteral("/%1.svg").arg(m + 1, 5, 10, QChar('0')));
                QCOMPARE(circles(svg, "missing"), run["missing"].toArray().size());
                QCOMPARE(circles(svg, "crowded"), run["crowded"].toArray().size());
                // A run can have no more missing clusters than its CI.
                QVERIFY(run["missing"].toArray().size() <= run["ci"].toInt());
                // Either no circle is drawn, or the first circle comes after the last line, so the
                // rings are drawn over all the lines.
                QVERIFY(svg.indexOf("<circle") < 0 || svg.indexOf("<circle") > svg.lastIndexOf("<line"));
                marked += circles(svg, "missing") + circles(svg, "crowded");
                for (const QJsonValue cluster : run["missing"].toArray()) {
                    // Only under the truth file are missing clusters named by its labels, 1000 to
                    // 1005.
                    QVERIFY(reference.isEmpty() || (cluster.toInt() >= 1000 && cluster.toInt() < 1006));
                    named += !reference.isEmpty();
                }
            }
        }
        // Without these two checks the loop would also pass if no run had mistakes or no cluster
        // were ever named.
        QVERIFY(marked > 0);
        QVERIFY(named > 0);

        // The PNG is the viewer's bitmap with the marks on, for the run with the most mistakes.
        const QJsonArray runs = runsOf({});
        // The run with the highest CI; the strict > keeps the earliest run on a tie.
        int worst = 0;
        for (int m = 0; m < 12; ++m)
            if (runs[m].toObject()["ci"].toInt() > runs[worst].toObject()["ci"].toInt())
                worst = m;
        QCOMPARE(Run(Render, {file, "-i", QString::number(worst + 1), "--marks", "points,lines,centers,hull,mistakes",
                              "-o", Path("mistakes.png")})
                     .Exit,
                 0);
        TMainGraph window;
        QVERIFY(!window.LoadBinFile(file));
        // The viewer builds the mistake reference in the background, so QTRY polls for up to 20
        // seconds before the run is shown.
        window.MistakesAction()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(window.Session()->MistakeReference() != nullptr, 20000);
        // ShowRun takes the 0-based index, matching -i worst + 1 above.
        window.ShowRun(worst);
        QCOMPARE(QImage(Path("mistakes.png")).convertToFormat(QImage::Format_RGB32), window.Graph()->Image());
        // A sheet with the marks differs from one without.
        QCOMPARE(
            Run(Render, {file, "--sheet", "2x1", "-i", QString::number(worst + 1) + "-12", "-o", Path("plain.png")})
                .Exit,
            0);
        // Same range and sheet as plain.png, with the mistakes mark added. The range starts at the
        // worst run, so at least one cell is the run with the highest CI; if worst is the last
        // run, it reads 12-12.
        QCOMPARE(Run(Render, {file, "--sheet", "2x1", "-i", QString::number(worst + 1) + "-12", "--marks",
                              "points,mistakes", "-o", Path("marked.png")})
                     .Exit,
                 0);
        QVERIFY(QImage(Path("plain.png")) != QImage(Path("marked.png")));
    }

    // Each frame of the animation is the PNG that -i N writes with the same marks, read back both
    // by Qt's GIF reader (as a program showing it would) and by giflib with the frames' delays.
    void animationFramesAreThePictures_data()
    {
        // file is a bin path, or "@grid" for a generated grid. delay is the expected GIF delay, in
        // hundredths, of every frame but the last.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("delay");  // hundredths of a second
        const QString sample = QStringLiteral(TREMALUX_SOURCE_DIR "/samples/twenty-blobs.bin");
        // Without --delay every frame gets 20 hundredths. A --delay in milliseconds becomes
        // hundredths, so 50 gives 5 and 3000 gives 300.
        QTest::newRow("every clustering") << "@grid" << QStringList{} << 1 << 5 << 20;
        QTest::newRow("a range, slower, some marks")
            << "@grid" << QStringList{"-i", "2-4", "--delay", "50", "--marks", "points,hull"} << 2 << 4 << 5;
        QTest::newRow("one clustering") << "@grid" << QStringList{"-i", "3", "--marks", "none"} << 3 << 3 << 20;
        QTest::newRow("twenty colors") << sample << QStringList{"-i", "7-9", "--delay", "3000"} << 7 << 9 << 300;
        QTest::newRow("the mistakes' rings")
            << sample << QStringList{"-i", "3-5", "--marks", "points,hull,mistakes"} << 3 << 5 << 20;
    }

    void animationFramesAreThePictures()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, delay);
        // The grid has 5 clusterings, which is why "every clustering" expects frames 1 to 5.
        if (file == "@grid")
            file = QString::fromStdString(Dir.Write("grid.bin", GridFixture(80, 5, 6).Bytes()));
        const QString gif = Path("out.gif");
        // Removing the GIF first keeps a file left by an earlier row from passing for this one.
        QFile::remove(gif);
        const TProcessRun run = Run(Render, QStringList{file, "--animate", gif} + options);
        QCOMPARE(run.Exit, 0);
        QCOMPARE(run.Err, QString());
        // Frames are compared with pictures drawn with the same --marks. The -i and --delay
        // options are not copied, because each frame's -i is set per n below.
        const qsizetype marks = options.indexOf("--marks");
        const QStringList markOption = marks < 0 ? QStringList{} : QStringList{"--marks", options[marks + 1]};

        QImageReader reader(gif);
        QCOMPARE(reader.format(), QByteArray("gif"));
        QCOMPARE(reader.imageCount(), last - first + 1);
        // Qt's reader reports -1 for an endlessly repeating animation. Giflib's loop count of 0
        // below means the same for the GIF loop extension.
        QCOMPARE(reader.loopCount(), -1);  // forever
        const TGifRead read = ReadGif(gif.toStdString());
        QCOMPARE(QString::fromStdString(read.Error), QString());
        QVERIFY(read.WholeFrames);
        QCOMPARE(read.LoopCount, 0);
        QCOMPARE(static_cast<int>(read.Frames.size()), last - first + 1);
        // Each frame is checked twice: in order through Qt's reader, and by index through giflib's
        // decoded frames.
        for (int n = first; n <= last; ++n) {
            const QString png = Path("frame.png");
            QCOMPARE(Run(Render, QStringList{file, "-i", QString::number(n), "-o", png} + markOption).Exit, 0);
            const QImage picture = QImage(png).convertToFormat(QImage::Format_RGB32);
            // QImageReader yields frames one after another, so each read must come in step with n.
            QVERIFY(reader.canRead());
            QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32), picture);
            const std::vector<uint32_t>& frame = read.Frames[static_cast<std::size_t>(n - first)];
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (frame[static_cast<std::size_t>(y * picture.width() + x)] != (picture.pixel(x, y) & 0xFFFFFFu))
                        QFAIL(qPrintable(QStringLiteral("frame %1 differs at (%2, %3)").arg(n).arg(x).arg(y)));
            // The last frame is held for at least 200 hundredths. A delay of 5 becomes 200 there,
            // while 300 stays 300; the one-frame row also expects 200.
            const int expected = n == last ? std::max(delay, 200) : delay;
            QCOMPARE(read.Delays[static_cast<std::size_t>(n - first)], expected);
        }
    }

    void summaryGroupsRelabelledRuns()
    {
        TBinFixture fixture;
        // Two pairs of points on a line. Runs 1 and 2 give the same split with swapped labels, and
        // run 3 moves the point at 2 to the right-hand cluster.
        fixture.Points = {{0, 0}, {2, 0}, {10, 0}, {12, 0}};
        fixture.Rows = {{0, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 1, 1}};
        const QString file = QString::fromStdString(Dir.Write("sum.bin", fixture.Bytes()));
        const TProcessRun run = Run(Render, {file, "--summary", "--csv"});
        QCOMPARE(run.Exit, 0);
        // run 3: centroids 0 and 8 against 1 and 11 (CI 0); contingency [1 1; 0 2] gives ARI 0
        QVERIFY2(run.Out.startsWith("clustering,clusters,sse,group,ci,ari\n1,2,4,1,0,1\n2,2,4,1,0,1\n3,2,56,2,0,0\n"),
                 qPrintable(run.Out));
        // Runs 1 and 2 count as one solution despite the swapped labels, and run 3 is the other.
        QVERIFY(run.Out.contains("# distinct solutions,2\n"));
        // Two of the three runs reach the lowest SSE, 4.
        QVERIFY(run.Out.contains("# best found,2 of 3\n"));
    }

    // Placeholders starting with @ are swapped for real paths in errors(). The exit code is 1 for
    // usage errors, 2 for a rejected file and 3 for a failed write. "@reason" becomes the tool
    // name followed by the bin file's path.
    void errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        const QString good = QStringLiteral("@good");
        QTest::newRow("no arguments") << QStringList{} << 1 << "no clustering file given";
        QTest::newRow("unknown option") << QStringList{good, "--frobnicate"} << 1 << "Unknown option 'frobnicate'";
        QTest::newRow("missing value") << QStringList{good, "-o"} << 1 << "Missing value after '-o'";
        QTest::newRow("no output") << QStringList{good, "-i", "1"} << 1 << "no output given";
        QTest::newRow("bad mark") << QStringList{good, "--marks", "dots", "-o", "x.png"} << 1 << "unknown mark 'dots'";
        // The good file has 3 clusterings, so 9 is out of range.
        QTest::newRow("index too high") << QStringList{good, "-i", "9", "-o", "@out"} << 1 << "outside 1 to 3";
        QTest::newRow("index zero") << QStringList{good, "-i", "0", "-o", "@out"} << 1 << "bad clustering number '0'";
        QTest::newRow("bad sheet") << QStringList{good, "--sheet", "4by4", "-o", "@out"} << 1 << "bad sheet '4by4'";
        QTest::newRow("two modes") << QStringList{good, "--all", "--summary"} << 1 << "do not go together";
        QTest::newRow("summary and points")
            << QStringList{good, "--summary", "--point-stability"} << 1 << "do not go together";
        QTest::newRow("points' csv as a picture") << QStringList{good, "--point-stability", "--csv", "-o", "x.png"} << 1
                                                  << "--csv and --json write the table, not a picture";
        QTest::newRow("points' table of a run")
            << QStringList{good, "--point-stability", "-i", "2"} << 1 << "-i and --marks go with a picture";
        QTest::newRow("reference without mistakes")
            << QStringList{good, "--reference-run", "2", "-o", "@out"} << 1
            << "--truth and --reference-run go with --summary, --point-stability or --marks ...,mistakes";
        QTest::newRow("csv with a picture") << QStringList{good, "--marks", "mistakes", "--csv", "-o", "@out"} << 1
                                            << "--csv and --json go with --summary or --point-stability";
        QTest::newRow("mistakes against run 4 of 3")
            << QStringList{good, "--marks", "mistakes", "--reference-run", "4", "-o", "@out"} << 1
            << "reference run 4 is outside 1 to 3";
        QTest::newRow("no writer for .txt") << QStringList{good, "-o", "x.txt"} << 1 << "no picture format for 'x.txt'";
        QTest::newRow("no suffix") << QStringList{good, "-o", "picture"} << 1 << "no picture format for 'picture'";
        // 100000 columns of 200 pixels and 100000 rows of 220 pixels give 20000000 x 22000000.
        QTest::newRow("sheet beyond an image")
            << QStringList{good, "--sheet", "100000x100000", "-o", "@out"} << 1
            << "a sheet of 100000x100000 is 20000000 x 22000000 pixels, larger than an image can be";
        // 3000 x 200 = 600000 and 3000 x 220 = 660000. This message adds "here", which the row
        // above lacks.
        QTest::newRow("sheet beyond memory")
            << QStringList{good, "--sheet", "3000x3000", "-o", "@out"} << 1
            << "a sheet of 3000x3000 is 600000 x 660000 pixels, larger than an image can be here";
        // 335545 x 200 = 67109000 wide on one 220-pixel row. The trailing newline requires the
        // message to end without "here".
        QTest::newRow("sheet too wide for a row") << QStringList{good, "--sheet", "335545x1", "-o", "@out"} << 1
                                                  << "is 67109000 x 220 pixels, larger than an image can be\n";
        QTest::newRow("svg sheet") << QStringList{good, "--sheet", "2x2", "-o", "s.svg"} << 1 << "not SVG";
        QTest::newRow("bad format") << QStringList{good, "--all", "--format", "txt", "-o", "d"} << 1
                                    << "unknown format 'txt'";
        QTest::newRow("missing file") << QStringList{"@missing", "--summary"} << 2
                                      << "Can not read bin file.\n@reason cannot be opened: No such file or directory";
        QTest::newRow("too many rows") << QStringList{"@rows", "--summary"} << 2
                                       << "Cannot read bin file.\n@reason M = 40001 is above 40000";
        QTest::newRow("too many points") << QStringList{"@points", "--summary"} << 2
                                         << "Can not read bin file.\n@reason N = 4001 is above 4000";
        QTest::newRow("ends early")
            << QStringList{"@short", "--summary"} << 2
            << "Can not read bin file.\n@reason ends at byte 58, inside the row of clustering 3";
        QTest::newRow("not a number") << QStringList{"@nan", "--summary"} << 2
                                      << "@reason point 2 has a coordinate that is not a number";
        QTest::newRow("cannot write") << QStringList{good, "-o", "/nonexistent/dir/x.png"} << 3
                                      << "cannot write /nonexistent/dir/x.png: No such file or directory";
        QTest::newRow("delay alone") << QStringList{good, "--delay", "100", "-o", "x.png"} << 1
                                     << "--delay goes with --animate";
        QTest::newRow("delay between hundredths")
            << QStringList{good, "--animate", "a.gif", "--delay", "15"} << 1 << "the delay must be a multiple of 10 ms";
        QTest::newRow("delay zero") << QStringList{good, "--animate", "a.gif", "--delay", "0"} << 1
                                    << "the delay must be from 10 to 655350, not 0";
        QTest::newRow("animate and -o") << QStringList{good, "--animate", "a.gif", "-o", "x.png"} << 1
                                        << "-o does not go with it";
        QTest::newRow("animate and sheet")
            << QStringList{good, "--animate", "a.gif", "--sheet", "2x2"} << 1 << "do not go together";
        QTest::newRow("animate outside") << QStringList{good, "--animate", "a.gif", "-i", "2-4"} << 1
                                         << "clustering 2-4 is outside 1 to 3";
        // Both arguments map to the same good.bin path.
        QTest::newRow("animation over its file")
            << QStringList{good, "--animate", good} << 1 << "the clustering file and --animate name the same file";
        QTest::newRow("cannot write an animation") << QStringList{good, "--animate", "/nonexistent/dir/a.gif"} << 3
                                                   << "cannot write /nonexistent/dir/a.gif: No such file or directory";
    }

    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        // The good file cut short after two whole rows and two bytes of the third, which is why
        // the message names clustering 3.
        std::vector<uint8_t> cut = GridFixture(5, 3, 2).Bytes();
        cut.resize(58);  // 46 bytes of counts and points, two rows of 5, then 2 of the third
        TBinFixture nan = GridFixture(5, 3, 2);
        // Makes the x of the second point NaN, which the message reports as point 2.
        nan.Points[1].first = std::numeric_limits<float>::quiet_NaN();
        // All fixture files are written for every row, whether or not that row uses them.
        const QMap<QString, QString> files{
            {"@good", QString::fromStdString(Dir.Write("good.bin", GridFixture(5, 3, 2).Bytes()))},
            {"@rows", QString::fromStdString(Dir.Write("rows.bin", TooManyClusteringsFixture().Bytes()))},
            {"@points", QString::fromStdString(Dir.Write("points.bin", TooManyPointsFixture().Bytes()))},
            {"@short", QString::fromStdString(Dir.Write("short.bin", cut))},
            {"@nan", QString::fromStdString(Dir.Write("nan.bin", nan.Bytes()))},
            {"@missing", Path("missing.bin")},
            {"@out", Path("out.png")}};
        QString file;
        // Arguments without a mapping stay as they are. The first one ending in .bin is the
        // clustering file named in "@reason"; @missing maps to missing.bin for this reason.
        for (QString& argument : arguments) {
            argument = files.value(argument, argument);
            if (file.isEmpty() && argument.endsWith(".bin"))
                file = argument;
        }
        message.replace("@reason", "tremalux-render: " + file + ":");
        const TProcessRun run = Run(Render, arguments);
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        QVERIFY(run.Out.isEmpty());
        // A usage error is one line and a pointer to the help; a rejected file the viewer's message
        // and the reason; a write failure one line.
        const QStringList lines = run.Err.split('\n', Qt::SkipEmptyParts);
        // SkipEmptyParts drops the empty piece after the final newline, so only real lines count.
        QCOMPARE(lines.size(), exit == 2 ? 2 : exit == 1 ? 2 : 1);
        if (exit == 1)
            QCOMPARE(lines[1], QStringLiteral("Try 'tremalux-render --help'."));
    }

    // A suffix that Qt's image writer handles is written in that format, with the same pixels.
    void otherImageFormatsFromTheSuffix()
    {
        // The PNG is the reference for the lossless formats below.
        const QString file = QString::fromStdString(Dir.Write("formats.bin", GridFixture(40, 2, 3).Bytes()));
        QCOMPARE(Run(Render, {file, "-o", Path("f.png")}).Exit, 0);
        // The upper-case .PPM shows that the suffix is matched without regard to case.
        for (const char* name : {"f.bmp", "f.jpg", "f.PPM"}) {
            const TProcessRun run = Run(Render, {file, "-o", Path(name)});
            QCOMPARE(run.Exit, 0);
            QImageReader reader(Path(name));
            const QByteArray suffix = QFileInfo(name).suffix().toLower().toLatin1();
            // Qt reports a .jpg file's format as "jpeg"; for the others the lower-case suffix is
            // the format name.
            QCOMPARE(reader.format(), suffix == "jpg" ? QByteArray("jpeg") : suffix);
            if (suffix != "jpg")  // lossless
                QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32), QImage(Path("f.png")));
        }
    }

    // A contact sheet needs fonts; whatever Qt says while getting them stays off standard error.
    void sheetWritesNothingToStandardError()
    {
        const QString file = QString::fromStdString(Dir.Write("quiet.bin", GridFixture(40, 4, 3).Bytes()));
        // QProcess is used directly, instead of Run, so the child gets an environment with these
        // two variables removed.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without XDG_RUNTIME_DIR Qt is known to print a warning about it. Unsetting
        // QT_QPA_PLATFORM leaves the platform choice to the tool, so any such messages would reach
        // its standard error.
        environment.remove("XDG_RUNTIME_DIR");
        environment.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(environment);
        process.start(Render, {file, "--sheet", "2x2", "-o", Path("quiet.png")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        // A 2x2 sheet: two cells of 200 across and two of 220 down.
        QCOMPARE(QImage(Path("quiet.png")).size(), QSize(400, 440));
    }

    // Generated blobs with their truth: the summary's CI is 0 exactly for the runs that found every
    // blob, and the JSON holds the same figures as the table.
    void summaryAgainstTheGeneratorsTruth()
    {
        // The generator writes 30 runs with k 8 over 8 blobs, together with a truth file giving
        // each point's blob.
        QCOMPARE(Run(KMeans, {"--blobs", "8", "--points", "400", "--sigma", "6", "-k", "8", "--runs", "30", "--seed",
                              "3", "--truth-out", Path("truth.txt"), "-o", Path("truth.bin")})
                     .Exit,
                 0);
        const TProcessRun csv = Run(Render, {Path("truth.bin"), "--summary", "--csv", "--truth", Path("truth.txt")});
        QCOMPARE(csv.Exit, 0);
        QVERIFY(csv.Out.contains("# reference,the ground truth\n"));
        int perfect = 0;
        for (const QString& line : csv.Out.split('\n')) {
            const QStringList fields = line.split(',');
            // Skips the header and the "# ..." lines, which do not have six fields; fields 4 and 5
            // are ci and ari.
            if (fields.size() != 6 || fields[0] == "clustering")
                continue;
            QCOMPARE(fields[4] == "0", fields[5] == "1");  // CI 0 exactly when the ARI is 1
            perfect += fields[4] == "0";
        }
        // Requiring some perfect runs and some imperfect ones makes the CI-to-ARI check above
        // cover both cases.
        QVERIFY(perfect > 0 && perfect < 30);
        const TProcessRun json = Run(Render, {Path("truth.bin"), "--summary", "--json", "--truth", Path("truth.txt")});
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(json.Out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object["runs"].toArray().size(), 30);
        QCOMPARE(object["clusters"].toArray().size(), 8);
        // The success rate is the share of CI-0 runs, for example 12 perfect of 30 gives 0.4.
        QCOMPARE(object["totals"].toObject()["success_rate"].toDouble(), perfect / 30.0);
        QCOMPARE(object["reference"].toObject()["kind"].toString(), QStringLiteral("truth"));
    }

    // Twelve points in three groups of four, run 1 the groups and runs 2 to 6 the last two groups
    // merged, against a truth with the user's own labels: the first group's points are always
    // with their cluster (1), the others with theirs in one run of six and with twice it in five:
    // (1 + 5 / 2) / 6.
    void pointStabilityTableAndTotals()
    {
        // Group j / 4 puts points 0-3, 4-7 and 8-11 about 100 apart in x. The extra 0.75 is stored
        // but dropped in the tables, which expect 40 for point 1's 40.75.
        TBinFixture fixture;
        for (int j = 0; j < 12; ++j)
            fixture.Points.emplace_back(static_cast<float>(40 + 100 * (j / 4) + 3 * j) + 0.75f,
                                        static_cast<float>(50 + j));
        // Labels 4 and 9 in runs 2 to 6 are arbitrary; only the partition matters.
        fixture.Rows = {{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}};
        for (int m = 0; m < 5; ++m)
            fixture.Rows.push_back({4, 4, 4, 4, 9, 9, 9, 9, 9, 9, 9, 9});
        const QString file = QString::fromStdString(Dir.Write("stability.bin", fixture.Bytes()));
        QFile truth(Path("stability.txt"));
        QVERIFY(truth.open(QIODevice::WriteOnly));
        // One truth label per point in point order, including a negative one, printed back
        // unchanged as reference_cluster.
        truth.write("7000\n7000\n7000\n7000\n-30\n-30\n-30\n-30\n5\n5\n5\n5\n");
        truth.close();
        const QStringList reference{"--truth", Path("stability.txt")};

        const TProcessRun csv = Run(Render, QStringList{file, "--point-stability", "--csv"} + reference);
        QCOMPARE(csv.Exit, 0);
        // The last column is 1 for the first group and (1 + 5 x 0.5) / 6 = 3.5 / 6 for the other
        // eight points.
        QString expected = "point,x,y,reference_cluster,stability\n";
        for (int j = 0; j < 12; ++j)
            expected += QStringLiteral("%1,%2,%3,%4,%5\n")
                            .arg(j + 1)
                            .arg(40 + 100 * (j / 4) + 3 * j)
                            .arg(50 + j)
                            .arg(j < 4   ? 7000
                                 : j < 8 ? -30
                                         : 5)
                            .arg(j < 4 ? "1" : "0.5833333333333334");
        QCOMPARE(csv.Out, expected);

        const TProcessRun json = Run(Render, QStringList{file, "--point-stability", "--json"} + reference);
        QCOMPARE(json.Exit, 0);
        // Checks the exact text of the first row: two-space indent, one object per line and this
        // key order.
        QVERIFY2(json.Out.startsWith(
                     "[\n  {\"point\": 1, \"x\": 40, \"y\": 50, \"reference_cluster\": 7000, \"stability\": 1},\n"),
                 qPrintable(json.Out));
        QJsonParseError error;
        const QJsonArray rows = QJsonDocument::fromJson(json.Out.toUtf8(), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(rows.size(), 12);
        const QJsonObject fifth = rows[4].toObject();
        // QJsonObject::keys is sorted by name, so this checks the set of keys, not the order they
        // were written in.
        QCOMPARE(fifth.keys(), (QStringList{"point", "reference_cluster", "stability", "x", "y"}));
        QCOMPARE(fifth["reference_cluster"].toInt(), -30);
        QCOMPARE(fifth["stability"].toDouble(), (1 + 5 * 0.5) / 6);

        const TProcessRun totals = Run(Render, QStringList{file, "--summary", "--csv"} + reference);
        // The eight points of the merged groups sit at 0.5833 < 0.6, and 8 / 12 =
        // 0.6666666666666666.
        QVERIFY2(totals.Out.contains("\n# points below 0.6 (unstable),8,0.6666666666666666\n"), qPrintable(totals.Out));
        const TProcessRun text = Run(Render, QStringList{file, "--summary"} + reference);
        QVERIFY2(text.Out.contains("\npoints below 0.6 (unstable): 8 of 12 (66.7 %)\n"), qPrintable(text.Out));
        const QJsonObject summary =
            QJsonDocument::fromJson(Run(Render, QStringList{file, "--summary", "--json"} + reference).Out.toUtf8())
                .object();
        QCOMPARE(summary["totals"].toObject()["unstable_points"].toInt(), 8);
        QCOMPARE(summary["totals"].toObject()["unstable_share"].toDouble(), 8.0 / 12);
    }

    // The picture of point stability: above, the drawing the viewer shows with Color by Stability
    // on; beneath, the colour bar, in PNG as in SVG.
    void pointStabilityPicture()
    {
        // Six clusterings, so -i 3 is in range and matches ShowRun(2) below.
        const std::string file = Dir.Write("stability-picture.bin", GridFixture(80, 6, 5).Bytes());
        QCOMPARE(Run(Render, {QString::fromStdString(file), "--point-stability", "-i", "3", "-o", Path("ps.png")}).Exit,
                 0);
        const QImage picture = QImage(Path("ps.png")).convertToFormat(QImage::Format_RGB32);
        // 600 rows of drawing and 48 rows of colour bar beneath them.
        QCOMPARE(picture.size(), QSize(600, 648));

        TMainGraph window;
        QVERIFY(!window.LoadBinFile(QString::fromStdString(file)));
        // Stability colouring needs the runs summary, which is built in the background; QTRY waits
        // up to 20 seconds for it.
        window.StabilityAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        window.ShowRun(2);
        // Only the drawing part is the viewer's bitmap; the bar below it is checked in the SVG.
        QCOMPARE(picture.copy(0, 0, 600, 600), window.Graph()->Image());

        QCOMPARE(Run(Render, {QString::fromStdString(file), "--point-stability", "-o", Path("ps.svg")}).Exit, 0);
        const QByteArray svg = Contents(Path("ps.svg"));
        QVERIFY(svg.contains("width=\"600\" height=\"648\" viewBox=\"0 0 600 648\""));
        // The bar's frame starts at y 600.5, right under the 600-pixel drawing, and its 47-pixel
        // height spans the remaining 48 rows.
        QVERIFY(svg.contains(
            "<rect x=\"0.5\" y=\"600.5\" width=\"599\" height=\"47\" fill=\"#FFFFFF\" stroke=\"#D0D0D0\"/>"));
        QVERIFY(svg.contains("fill=\"#440154\"") && svg.contains("fill=\"#FDE725\""));  // the scale's ends
    }

    // Truth labels beyond 0 to 255 are shown as the truth file has them.
    void summaryShowsTheTruthsOwnLabels()
    {
        const QString file = QString::fromStdString(Dir.Write("labelled.bin", GridFixture(4, 2, 2).Bytes()));
        QFile truth(Path("big-labels.txt"));
        QVERIFY(truth.open(QIODevice::WriteOnly));
        // One label per point of the 4-point fixture, with both labels outside 0 to 255.
        truth.write("300\n300\n-5\n-5\n");
        truth.close();
        const TProcessRun run = Run(Render, {file, "--summary", "--json", "--truth", Path("big-labels.txt")});
        QCOMPARE(run.Exit, 0);
        const QJsonArray clusters = QJsonDocument::fromJson(run.Out.toUtf8()).object()["clusters"].toArray();
        QCOMPARE(clusters.size(), 2);
        // Clusters are listed by label in ascending order, so -5 comes before 300.
        QCOMPARE(clusters[0].toObject()["cluster"].toInt(), -5);
        QCOMPARE(clusters[1].toObject()["cluster"].toInt(), 300);
    }

    void truthErrors_data()
    {
        // labels is written to truth.txt. An empty value means the test passes no --truth, and
        // extra then supplies the options under test.
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        // Comment lines and blank lines are skipped, leaving the five labels the 5 points need.
        QTest::newRow("good") << QByteArray("# truth\n0\n0\n\n1\n1\n2\n") << QStringList{} << 0 << "";
        QTest::newRow("not a number") << QByteArray("0\n0\nB\n1\n1\n") << QStringList{} << 2
                                      << "truth.txt: line 3: expected one whole-number label";
        QTest::newRow("two on a line") << QByteArray("0\n0 1\n") << QStringList{} << 2
                                       << "truth.txt: line 2: expected one whole-number label";
        QTest::newRow("too few") << QByteArray("0\n0\n1\n") << QStringList{} << 2
                                 << "truth.txt: line 4: the file ends after 3 labels; the 5 points need one each";
        QTest::newRow("too many") << QByteArray("0\n0\n1\n1\n2\n# more\n2\n") << QStringList{} << 2
                                  << "truth.txt: line 7: more labels than the 5 points";
        QTest::newRow("missing") << QByteArray() << QStringList{"--truth", "@none"} << 2
                                 << "cannot read @none: No such file or directory";
        QTest::newRow("with a run") << QByteArray("0\n0\n1\n1\n2\n") << QStringList{"--reference-run", "1"} << 1
                                    << "--truth and --reference-run do not go together";
        QTest::newRow("run too high") << QByteArray() << QStringList{"--reference-run", "4"} << 1
                                      << "reference run 4 is outside 1 to 3";
        // The --name=value form with nothing after the equals sign is an empty value, not a
        // missing one.
        QTest::newRow("empty truth") << QByteArray() << QStringList{"--truth="} << 1 << "--truth needs a file name";
        QTest::newRow("empty run") << QByteArray() << QStringList{"--reference-run="} << 1
                                   << "the reference run must be a whole number, not ''";
    }

    void truthErrors()
    {
        QFETCH(QByteArray, labels);
        QFETCH(QStringList, extra);
        QFETCH(int, exit);
        QFETCH(QString, message);
        QFile truth(Path("truth.txt"));
        QVERIFY(truth.open(QIODevice::WriteOnly));
        truth.write(labels);
        truth.close();
        // Five points and three clusterings, so labels need five lines and runs go from 1 to 3.
        QStringList arguments{QString::fromStdString(Dir.Write("five.bin", GridFixture(5, 3, 2).Bytes())), "--summary"};
        if (!labels.isEmpty())
            arguments << "--truth" << Path("truth.txt");
        arguments += extra;
        // Both the argument and the expected message hold the placeholder, so both get the same
        // real path.
        arguments.replaceInStrings("@none", Path("none.txt"));
        message.replace("@none", Path("none.txt"));
        const TProcessRun run = Run(Render, arguments);
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        if (exit == 0)
            QVERIFY(run.Out.contains("reference: the ground truth"));
    }
};

// QTEST_MAIN supplies main, which creates the application and runs the slots. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TRenderToolTest)
#include "render_tool_test.moc"
