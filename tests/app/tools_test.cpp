// Runs the command-line tools as a user would and checks their files, messages and exit codes.

#include "binfile.h"
#include "binfixture.h"
#include "gifread.h"
#include "kmeans.h"
#include "nearestmeans.h"
#include "npyfixture.h"
#include "partition.h"
#include "summary.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include "graphimage.h"
#include "maingraph.h"
#include "runswindow.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "toolrun.h"


// Runs the tools and compares what they write with the viewer window's bitmap or with the library
// functions' own results. Those functions are LoadBinFile, Summarise, CanonicalRow and
// NearestToMeans.
class TToolsTest : public QObject {
    Q_OBJECT

private:
    // Shared by all the tests of the object and kept until it is destroyed. Tests that reuse a
    // name, such as grid.bin or truth.txt, write it again before each use.
    TTempDir Dir;

    // An absolute path inside Dir; the file it names may not exist yet.
    QString Path(const char* name) const { return QString::fromStdString((Dir.Path() / name).string()); }

private slots:
    void renderedPngIsTheViewersBitmap_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("marks");
        // Each cleared box matches a mark left out of --marks: ShowPoints for points, ShowLines
        // for lines, ShowCenter for centers and ShowHull for hull.
        QTest::addColumn<QStringList>("cleared");  // check boxes to clear in the viewer
        QTest::newRow("all marks") << 1 << "points,lines,centers,hull" << QStringList{};
        QTest::newRow("third, no lines") << 3 << "points,centers,hull" << QStringList{"ShowLines"};
        QTest::newRow("hull only") << 2 << "hull" << QStringList{"ShowLines", "ShowPoints", "ShowCenter"};
        QTest::newRow("none") << 2 << "none" << QStringList{"ShowLines", "ShowPoints", "ShowCenter", "ShowHull"};
    }

    // The file is rendered by the tool and then drawn by the viewer with the same boxes cleared.
    // The two must match pixel for pixel once the PNG is converted to RGB32, the format the
    // comparison uses for the viewer's image.
    void renderedPngIsTheViewersBitmap()
    {
        QFETCH(int, number);
        QFETCH(QString, marks);
        QFETCH(QStringList, cleared);
        const std::string file = Dir.Write("grid.bin", GridFixture(80, 4, 6).Bytes());
        const QString png = Path("out.png");
        const TProcessRun run = Run(Render, {QString::fromStdString(file), "-i", QString::number(number), "--marks", marks, "-o", png});
        QCOMPARE(run.Exit, 0);

        TMainGraph window;
        // The boxes are cleared before the file is loaded, so the first drawing the viewer makes
        // already leaves those marks out.
        for (const QString& box : cleared)
            window.findChild<QCheckBox*>(box)->setChecked(false);
        QVERIFY(!window.LoadBinFile(QString::fromStdString(file)));
        // ShowClustering counts from 0, while -i counts from 1.
        window.ShowClustering(number - 1);
        QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), window.Graph()->Image());
    }

    void allAndSheetAndSvg()
    {
        const QString file = QString::fromStdString(Dir.Write("three.bin", GridFixture(30, 3, 4).Bytes()));
        const QString folder = Path("all");
        QCOMPARE(Run(Render, {file, "--all", "-o", folder}).Exit, 0);
        // --all names the pictures by their 1-based clustering number, padded with zeros to five
        // digits.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList({"00001.png", "00002.png", "00003.png"}));
        // A second run into the same folder with --format svg adds SVG files next to the PNGs
        // already there.
        QCOMPARE(Run(Render, {file, "--all", "--format", "svg", "-o", folder}).Exit, 0);
        QVERIFY(QFile::exists(folder + "/00003.svg"));

        QCOMPARE(Run(Render, {file, "--sheet", "2x1", "-o", Path("sheet.png")}).Exit, 0);
        const QImage sheet(Path("sheet.png"));
        // Each cell of a sheet is 200 pixels wide and 220 high, and the first figure of the sheet
        // size counts columns. So 2x1 gives 400 x 220, and 2x2 gives 400 x 440 in
        // sheetWritesNothingToStandardError.
        QCOMPARE(sheet.size(), QSize(400, 220));
        QCOMPARE(Run(Render, {file, "-i", "2", "-o", Path("two.svg")}).Exit, 0);
        QFile svg(Path("two.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        // The frame of the 600 x 600 field is drawn as a rectangle set half a pixel in. A
        // one-pixel stroke then covers whole pixels from the first to the last.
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
            // The coordinates are rounded through float, the type the fixture stores. The k-means
            // runs below then cluster exactly the points that the file holds.
            points[j] = {static_cast<float>(points[j].x), static_cast<float>(points[j].y)};
            fixture.Points.emplace_back(static_cast<float>(points[j].x), static_cast<float>(points[j].y));
            truth += QByteArray::number(1000 + static_cast<int>(j % 6)) + "\n";  // the blobs' own labels
        }
        for (uint64_t r = 0; r < 12; ++r)
            fixture.Rows.push_back(RunKMeans(points, 6, TInit::Random, RunSeed(4, r)).Labels);
        const QString file = QString::fromStdString(Dir.Write("mistakes.bin", fixture.Bytes()));
        QFile labels(Path("mistakes-truth.txt"));
        QVERIFY(labels.open(QIODevice::WriteOnly));
        labels.write(truth);
        labels.close();

        // Returns the summary's array of runs, computed against its default reference when no
        // options are given or against the truth when --truth is passed.
        const auto runsOf = [&](const QStringList& reference) {
            const TProcessRun json = Run(Render, QStringList{file, "--summary", "--json"} + reference);
            return QJsonDocument::fromJson(json.Out.toUtf8()).object()["runs"].toArray();
        };
        // Counts circle elements of one class in the SVG, such as "missing" or "crowded".
        const auto circles = [](const QByteArray& svg, const char* kind) {
            return static_cast<int>(svg.count(QByteArray("<circle class=\"") + kind + "\""));
        };
        int marked = 0, named = 0;
        // The first pass uses no reference option; the second uses the truth file, whose labels
        // let the missing clusters be named.
        for (const QStringList& reference : {QStringList{}, QStringList{"--truth", Path("mistakes-truth.txt")}}) {
            const QJsonArray runs = runsOf(reference);
            QCOMPARE(runs.size(), 12);
            // Writes all 12 pictures as SVG into mistakes-all. The second pass writes them again
            // over the first pass's files.
            QCOMPARE(Run(Render, QStringList{file, "--all", "--format", "svg", "--marks", "hull,mistakes", "-o",
                                             Path("mistakes-all")} + reference)
                         .Exit,
                     0);
            for (int m = 0; m < 12; ++m) {
                const QJsonObject run = runs[m].toObject();
                // The name is the 1-based run number padded to five digits, so m = 0 reads
                // 00001.svg.
                const QByteArray svg = Contents(Path("mistakes-all") + QStringLiteral("/%1.svg").arg(m + 1, 5, 10, QChar('0')));
                QCOMPARE(circles(svg, "missing"), run["missing"].toArray().size());
                QCOMPARE(circles(svg, "crowded"), run["crowded"].toArray().size());
                // A run never reports more missing clusters than its CI.
                QVERIFY(run["missing"].toArray().size() <= run["ci"].toInt());
                // Every ring must come after the last line in the SVG, so it is drawn over the
                // lines. A picture with no circles passes, because indexOf then gives -1.
                QVERIFY(svg.indexOf("<circle") < 0 || svg.indexOf("<circle") > svg.lastIndexOf("<line"));
                marked += circles(svg, "missing") + circles(svg, "crowded");
                for (const QJsonValue cluster : run["missing"].toArray()) {
                    // Against the truth, each missing cluster is named by one of the truth labels
                    // 1000 to 1005. Without a reference, the names are not checked.
                    QVERIFY(reference.isEmpty() || (cluster.toInt() >= 1000 && cluster.toInt() < 1006));
                    named += !reference.isEmpty();
                }
            }
        }
        // Both counts must be above zero, so that the loops really compared marks and truth names
        // rather than passing on empty lists.
        QVERIFY(marked > 0);
        QVERIFY(named > 0);

        // The PNG is the viewer's bitmap with the marks on, for the run with the most mistakes.
        const QJsonArray runs = runsOf({});
        // The run with the highest CI; on a tie the comparison is strict, so the first such run is
        // kept.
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
        // The viewer computes its mistake reference in the background. The test waits for that
        // reference before drawing, because the marks depend on it.
        window.MistakesAction()->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(window.Session()->MistakeReference() != nullptr, 20000);
        window.ShowRun(worst);
        QCOMPARE(QImage(Path("mistakes.png")).convertToFormat(QImage::Format_RGB32), window.Graph()->Image());
        // A sheet with the marks differs from one without.
        QCOMPARE(Run(Render, {file, "--sheet", "2x1", "-i", QString::number(worst + 1) + "-12", "-o", Path("plain.png")}).Exit, 0);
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
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("delay");  // hundredths of a second
        // A sample file from the source folder, whose path comes from a macro that the build must
        // define. It is a string literal joined to the file path.
        const QString sample = QStringLiteral(TREMALUX_SOURCE_DIR "/samples/twenty-blobs.bin");
        // The default delay is 20 hundredths of a second. --delay is given in milliseconds, so 50
        // becomes 5 and 3000 becomes 300.
        QTest::newRow("every clustering") << "@grid" << QStringList{} << 1 << 5 << 20;
        QTest::newRow("a range, slower, some marks")
            << "@grid" << QStringList{"-i", "2-4", "--delay", "50", "--marks", "points,hull"} << 2 << 4 << 5;
        QTest::newRow("one clustering") << "@grid" << QStringList{"-i", "3", "--marks", "none"} << 3 << 3 << 20;
        QTest::newRow("twenty colors") << sample << QStringList{"-i", "7-9", "--delay", "3000"} << 7 << 9 << 300;
        QTest::newRow("the mistakes' rings") << sample << QStringList{"-i", "3-5", "--marks", "points,hull,mistakes"} << 3
                                             << 5 << 20;
    }

    void animationFramesAreThePictures()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, delay);
        // "@grid" stands for a fresh fixture of five clusterings, so "every clustering" runs from
        // 1 to 5.
        if (file == "@grid")
            file = QString::fromStdString(Dir.Write("grid.bin", GridFixture(80, 5, 6).Bytes()));
        const QString gif = Path("out.gif");
        QFile::remove(gif);
        const TProcessRun run = Run(Render, QStringList{file, "--animate", gif} + options);
        QCOMPARE(run.Exit, 0);
        QCOMPARE(run.Err, QString());
        const qsizetype marks = options.indexOf("--marks");
        // The same --marks option is passed to each single-picture render, so every frame is
        // compared with a picture drawn with the same marks.
        const QStringList markOption = marks < 0 ? QStringList{} : QStringList{"--marks", options[marks + 1]};

        QImageReader reader(gif);
        QCOMPARE(reader.format(), QByteArray("gif"));
        QCOMPARE(reader.imageCount(), last - first + 1);
        // Qt reports -1 for an animation that loops forever. giflib reports 0 for the same loop
        // setting, which is checked below.
        QCOMPARE(reader.loopCount(), -1);  // forever
        const TGifRead read = ReadGif(gif.toStdString());
        QCOMPARE(QString::fromStdString(read.Error), QString());
        QVERIFY(read.WholeFrames);
        QCOMPARE(read.LoopCount, 0);
        QCOMPARE(static_cast<int>(read.Frames.size()), last - first + 1);
        // Each clustering of the range is rendered on its own to frame.png, overwriting the last
        // one. It is then compared with the matching frame from both readers.
        for (int n = first; n <= last; ++n) {
            const QString png = Path("frame.png");
            QCOMPARE(Run(Render, QStringList{file, "-i", QString::number(n), "-o", png} + markOption).Exit, 0);
            const QImage picture = QImage(png).convertToFormat(QImage::Format_RGB32);
            QVERIFY(reader.canRead());
            QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32), picture);
            // The frame holds one value per pixel, row after row. The picture's ARGB pixel is
            // masked to its 24 colour bits before comparing, because the frame has no alpha.
            const std::vector<uint32_t>& frame = read.Frames[static_cast<std::size_t>(n - first)];
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (frame[static_cast<std::size_t>(y * picture.width() + x)] != (picture.pixel(x, y) & 0xFFFFFFu))
                        QFAIL(qPrintable(QStringLiteral("frame %1 differs at (%2, %3)").arg(n).arg(x).arg(y)));
            // The last frame is held for at least 200 hundredths. With a delay of 20 it gets 200,
            // and with 300 it keeps 300; a single clustering is both first and last.
            const int expected = n == last ? std::max(delay, 200) : delay;
            QCOMPARE(read.Delays[static_cast<std::size_t>(n - first)], expected);
        }
    }

    // Runs 1 and 2 are one partition with the labels swapped, so they fall in group 1. Run 1's SSE
    // is 2 + 2 = 4, from the pairs {0, 2} and {10, 12}. Run 3 splits {0} from {2, 10, 12}, whose
    // mean is 8: 36 + 4 + 16 = 56.
    void summaryGroupsRelabelledRuns()
    {
        TBinFixture fixture;
        fixture.Points = {{0, 0}, {2, 0}, {10, 0}, {12, 0}};
        fixture.Rows = {{0, 0, 1, 1}, {1, 1, 0, 0}, {0, 1, 1, 1}};
        const QString file = QString::fromStdString(Dir.Write("sum.bin", fixture.Bytes()));
        const TProcessRun run = Run(Render, {file, "--summary", "--csv"});
        QCOMPARE(run.Exit, 0);
        // run 3: centroids 0 and 8 against 1 and 11 (CI 0); contingency [1 1; 0 2] gives ARI 0
        QVERIFY2(run.Out.startsWith("clustering,clusters,sse,group,ci,ari\n1,2,4.000,1,0,1\n2,2,4.000,1,0,1\n3,2,56.000,2,0,0\n"),
                 qPrintable(run.Out));
        // Two distinct partitions; the better one, with SSE 4, was found by two of the three runs.
        QVERIFY(run.Out.contains("# distinct solutions,2\n"));
        QVERIFY(run.Out.contains("# best found,2 of 3\n"));
    }

    // Exit code 1 is for a bad command line, 2 for an input file that is refused and 3 for a write
    // that fails.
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
        // GridFixture(5, 3, 2) holds three clusterings, so 9 is outside the range.
        QTest::newRow("index too high") << QStringList{good, "-i", "9", "-o", "@out"} << 1 << "outside 1 to 3";
        QTest::newRow("index zero") << QStringList{good, "-i", "0", "-o", "@out"} << 1 << "bad clustering number '0'";
        QTest::newRow("bad sheet") << QStringList{good, "--sheet", "4by4", "-o", "@out"} << 1 << "bad sheet '4by4'";
        QTest::newRow("two modes") << QStringList{good, "--all", "--summary"} << 1 << "do not go together";
        QTest::newRow("summary and points") << QStringList{good, "--summary", "--point-stability"} << 1
                                            << "do not go together";
        QTest::newRow("points' csv as a picture") << QStringList{good, "--point-stability", "--csv", "-o", "x.png"} << 1
                                                  << "--csv and --json write the table, not a picture";
        QTest::newRow("points' table of a run") << QStringList{good, "--point-stability", "-i", "2"} << 1
                                                << "-i and --marks go with a picture";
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
        // 100000 columns of 200 pixels give 20000000, and 100000 rows of 220 give 22000000. The
        // message without "here" is about a size no image can have at all.
        QTest::newRow("sheet beyond an image") << QStringList{good, "--sheet", "100000x100000", "-o", "@out"} << 1
                                               << "a sheet of 100000x100000 is 20000000 x 22000000 pixels, larger than an image can be";
        // 3000 × 200 = 600000 and 3000 × 220 = 660000. The word "here" marks a size refused for
        // the memory at hand.
        QTest::newRow("sheet beyond memory") << QStringList{good, "--sheet", "3000x3000", "-o", "@out"} << 1
                                             << "a sheet of 3000x3000 is 600000 x 660000 pixels, larger than an image can be here";
        // 335545 × 200 = 67109000 pixels in one row of cells. The message must end right after
        // "be", without the word "here".
        QTest::newRow("sheet too wide for a row") << QStringList{good, "--sheet", "335545x1", "-o", "@out"} << 1
                                                  << "is 67109000 x 220 pixels, larger than an image can be\n";
        QTest::newRow("svg sheet") << QStringList{good, "--sheet", "2x2", "-o", "s.svg"} << 1 << "not SVG";
        QTest::newRow("bad format") << QStringList{good, "--all", "--format", "txt", "-o", "d"} << 1
                                    << "unknown format 'txt'";
        // @reason is replaced in errors() by "tremalux-render: " and the path of the first .bin
        // argument.
        QTest::newRow("missing file") << QStringList{"@missing", "--summary"} << 2
                                      << "Can not read bin file.\n@reason cannot be opened: No such file or directory";
        QTest::newRow("too many rows") << QStringList{"@rows", "--summary"} << 2
                                       << "Cannot read bin file.\n@reason M = 40001 is above 40000";
        QTest::newRow("too many points") << QStringList{"@points", "--summary"} << 2
                                         << "Can not read bin file.\n@reason N = 4001 is above 4000";
        // The file is cut at byte 58, partway into the third row (see the cut in errors()).
        QTest::newRow("ends early") << QStringList{"@short", "--summary"} << 2
                                    << "Can not read bin file.\n@reason ends at byte 58, inside the row of clustering 3";
        // The NaN is put into the x of the second point, which the message counts from 1.
        QTest::newRow("not a number") << QStringList{"@nan", "--summary"} << 2
                                      << "@reason point 2 has a coordinate that is not a number";
        QTest::newRow("cannot write") << QStringList{good, "-o", "/nonexistent/dir/x.png"} << 3
                                      << "cannot write /nonexistent/dir/x.png: No such file or directory";
        QTest::newRow("delay alone") << QStringList{good, "--delay", "100", "-o", "x.png"} << 1
                                     << "--delay goes with --animate";
        // Delays are whole hundredths of a second, so a value in milliseconds has to be a multiple
        // of 10.
        QTest::newRow("delay between hundredths") << QStringList{good, "--animate", "a.gif", "--delay", "15"} << 1
                                                  << "the delay must be a multiple of 10 ms";
        // The top of the range, 655350 ms, is 65535 hundredths, the largest value of a 16-bit
        // field.
        QTest::newRow("delay zero") << QStringList{good, "--animate", "a.gif", "--delay", "0"} << 1
                                    << "the delay must be from 10 to 655350, not 0";
        QTest::newRow("animate and -o") << QStringList{good, "--animate", "a.gif", "-o", "x.png"} << 1
                                        << "-o does not go with it";
        QTest::newRow("animate and sheet") << QStringList{good, "--animate", "a.gif", "--sheet", "2x2"} << 1
                                           << "do not go together";
        // The range 2-4 needs four clusterings, but the fixture holds three.
        QTest::newRow("animate outside") << QStringList{good, "--animate", "a.gif", "-i", "2-4"} << 1
                                         << "clustering 2-4 is outside 1 to 3";
        QTest::newRow("animation over its file") << QStringList{good, "--animate", good} << 1
                                                 << "the clustering file and --animate name the same file";
        QTest::newRow("cannot write an animation") << QStringList{good, "--animate", "/nonexistent/dir/a.gif"} << 3
                                                   << "cannot write /nonexistent/dir/a.gif: No such file or directory";
    }

    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        std::vector<uint8_t> cut = GridFixture(5, 3, 2).Bytes();
        // The 46 bytes are 2 + 5 × 8 + 4: two counts and five points of 8 bytes each.
        cut.resize(58);  // 46 bytes of counts and points, two rows of 5, then 2 of the third
        TBinFixture nan = GridFixture(5, 3, 2);
        // Only the x of point 2 is set to NaN, which is enough for the reader to refuse the file.
        nan.Points[1].first = std::numeric_limits<float>::quiet_NaN();
        // Maps each placeholder to a real path. @missing and @out name files that are never
        // created before the run.
        const QMap<QString, QString> files{
            {"@good", QString::fromStdString(Dir.Write("good.bin", GridFixture(5, 3, 2).Bytes()))},
            {"@rows", QString::fromStdString(Dir.Write("rows.bin", TooManyClusteringsFixture().Bytes()))},
            {"@points", QString::fromStdString(Dir.Write("points.bin", TooManyPointsFixture().Bytes()))},
            {"@short", QString::fromStdString(Dir.Write("short.bin", cut))},
            {"@nan", QString::fromStdString(Dir.Write("nan.bin", nan.Bytes()))},
            {"@missing", Path("missing.bin")},
            {"@out", Path("out.png")}};
        QString file;
        // Replaces each placeholder. It also remembers the first argument ending in .bin, which is
        // the path the @reason text must name; for @missing that is missing.bin.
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
        // A usage error writes two lines, the message and the pointer to --help. A refused file
        // also gives two lines, the viewer's message and the reason. A write failure gives one
        // line.
        QCOMPARE(lines.size(), exit == 2 ? 2 : exit == 1 ? 2 : 1);
        if (exit == 1)
            QCOMPARE(lines[1], QStringLiteral("Try 'tremalux-render --help'."));
    }

    // A suffix that Qt's image writer handles is written in that format, with the same pixels.
    void otherImageFormatsFromTheSuffix()
    {
        const QString file = QString::fromStdString(Dir.Write("formats.bin", GridFixture(40, 2, 3).Bytes()));
        QCOMPARE(Run(Render, {file, "-o", Path("f.png")}).Exit, 0);
        for (const char* name : {"f.bmp", "f.jpg", "f.PPM"}) {
            const TProcessRun run = Run(Render, {file, "-o", Path(name)});
            QCOMPARE(run.Exit, 0);
            QImageReader reader(Path(name));
            const QByteArray suffix = QFileInfo(name).suffix().toLower().toLatin1();
            // Qt's reader calls the JPEG format "jpeg", not "jpg". The suffix is lower-cased
            // first, so f.PPM, with an upper-case suffix, is expected to be read as ppm.
            QCOMPARE(reader.format(), suffix == "jpg" ? QByteArray("jpeg") : suffix);
            // JPEG loses detail, so pixels are compared only for the lossless formats.
            if (suffix != "jpg")  // lossless
                QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32), QImage(Path("f.png")));
        }
    }

    // A contact sheet needs fonts; whatever Qt says while getting them stays off standard error.
    void sheetWritesNothingToStandardError()
    {
        const QString file = QString::fromStdString(Dir.Write("quiet.bin", GridFixture(40, 4, 3).Bytes()));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing these two variables sets up the conditions under which Qt may print warnings
        // while it gets fonts. The tool must still leave standard error empty.
        environment.remove("XDG_RUNTIME_DIR");
        environment.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(environment);
        process.start(Render, {file, "--sheet", "2x2", "-o", Path("quiet.png")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
        // A 2x2 sheet is two cells of 200 x 220 in each direction.
        QCOMPARE(QImage(Path("quiet.png")).size(), QSize(400, 440));
    }

    // Generated blobs with their truth: the summary's CI is 0 exactly for the runs that found every
    // blob, and the JSON holds the same figures as the table.
    void summaryAgainstTheGeneratorsTruth()
    {
        // Eight blobs and 30 runs with a fixed seed. The points' true labels are written to
        // truth.txt.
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
            // Skips the header line and the lines that are not rows of the six-column table, such
            // as those starting with "#".
            if (fields.size() != 6 || fields[0] == "clustering")
                continue;
            QCOMPARE(fields[4] == "0", fields[5] == "1");  // CI 0 exactly when the ARI is 1
            perfect += fields[4] == "0";
        }
        // Some runs must be perfect and some not, so the check that CI 0 goes with ARI 1 sees both
        // cases.
        QVERIFY(perfect > 0 && perfect < 30);
        const TProcessRun json = Run(Render, {Path("truth.bin"), "--summary", "--json", "--truth", Path("truth.txt")});
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(json.Out.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object["runs"].toArray().size(), 30);
        QCOMPARE(object["clusters"].toArray().size(), 8);
        // success_rate is the share of perfect runs; 12 perfect runs would give 12 / 30 = 0.4.
        QCOMPARE(object["totals"].toObject()["success_rate"].toDouble(), perfect / 30.0);
        QCOMPARE(object["reference"].toObject()["kind"].toString(), QStringLiteral("truth"));
    }

    // Twelve points in three groups of four, run 1 the groups and runs 2 to 6 the last two groups
    // merged, against a truth with the user's own labels: the first group's points are always
    // with their cluster (1), the others with theirs in one run of six and with twice it in five:
    // (1 + 5 / 2) / 6.
    void pointStabilityTableAndTotals()
    {
        // Point j lies at x = 40 + 100 × (j / 4) + 3j + 0.75. The tables write the x of point 1,
        // which is 40.75, as 40, with the 0.75 dropped.
        TBinFixture fixture;
        for (int j = 0; j < 12; ++j)
            fixture.Points.emplace_back(static_cast<float>(40 + 100 * (j / 4) + 3 * j) + 0.75f, static_cast<float>(50 + j));
        fixture.Rows = {{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}};
        // Runs 2 to 6 keep the first four points together and merge the last eight into one
        // cluster.
        for (int m = 0; m < 5; ++m)
            fixture.Rows.push_back({4, 4, 4, 4, 9, 9, 9, 9, 9, 9, 9, 9});
        const QString file = QString::fromStdString(Dir.Write("stability.bin", fixture.Bytes()));
        QFile truth(Path("stability.txt"));
        QVERIFY(truth.open(QIODevice::WriteOnly));
        // Truth labels 7000, -30 and 5, four points each. Labels outside 0 to 255 test that the
        // tool keeps the truth's own labels.
        truth.write("7000\n7000\n7000\n7000\n-30\n-30\n-30\n-30\n5\n5\n5\n5\n");
        truth.close();
        const QStringList reference{"--truth", Path("stability.txt")};

        const TProcessRun csv = Run(Render, QStringList{file, "--point-stability", "--csv"} + reference);
        QCOMPARE(csv.Exit, 0);
        QString expected = "point,x,y,reference_cluster,stability\n";
        for (int j = 0; j < 12; ++j)
            expected += QStringLiteral("%1,%2,%3,%4,%5\n")
                            .arg(j + 1)
                            .arg(40 + 100 * (j / 4) + 3 * j)
                            .arg(50 + j)
                            .arg(j < 4 ? 7000 : j < 8 ? -30 : 5)
                            .arg(j < 4 ? "1" : "0.5833333333333334");
        QCOMPARE(csv.Out, expected);

        const TProcessRun json = Run(Render, QStringList{file, "--point-stability", "--json"} + reference);
        QCOMPARE(json.Exit, 0);
        QVERIFY2(json.Out.startsWith("[\n  {\"point\": 1, \"x\": 40, \"y\": 50, \"reference_cluster\": 7000, \"stability\": 1},\n"),
                 qPrintable(json.Out));
        QJsonParseError error;
        const QJsonArray rows = QJsonDocument::fromJson(json.Out.toUtf8(), &error).array();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(rows.size(), 12);
        const QJsonObject fifth = rows[4].toObject();
        // QJsonObject keeps its keys in sorted order, so this is the full set of fields, not the
        // order in the output.
        QCOMPARE(fifth.keys(), (QStringList{"point", "reference_cluster", "stability", "x", "y"}));
        QCOMPARE(fifth["reference_cluster"].toInt(), -30);
        QCOMPARE(fifth["stability"].toDouble(), (1 + 5 * 0.5) / 6);

        const TProcessRun totals = Run(Render, QStringList{file, "--summary", "--csv"} + reference);
        // The 8 points of the last two groups have stability 0.583, which is below 0.6. Their
        // share is 8 / 12.
        QVERIFY2(totals.Out.contains("\n# points below 0.6 (unstable),8,0.6666666666666666\n"), qPrintable(totals.Out));
        const TProcessRun text = Run(Render, QStringList{file, "--summary"} + reference);
        QVERIFY2(text.Out.contains("\npoints below 0.6 (unstable): 8 of 12 (66.7 %)\n"), qPrintable(text.Out));
        const QJsonObject summary =
            QJsonDocument::fromJson(Run(Render, QStringList{file, "--summary", "--json"} + reference).Out.toUtf8()).object();
        QCOMPARE(summary["totals"].toObject()["unstable_points"].toInt(), 8);
        QCOMPARE(summary["totals"].toObject()["unstable_share"].toDouble(), 8.0 / 12);
    }

    // The picture of point stability: above, the drawing the viewer shows with Color by Stability
    // on; beneath, the colour bar, in PNG as in SVG.
    void pointStabilityPicture()
    {
        const std::string file = Dir.Write("stability-picture.bin", GridFixture(80, 6, 5).Bytes());
        QCOMPARE(Run(Render, {QString::fromStdString(file), "--point-stability", "-i", "3", "-o", Path("ps.png")}).Exit, 0);
        const QImage picture = QImage(Path("ps.png")).convertToFormat(QImage::Format_RGB32);
        // 600 rows of field plus a colour bar 48 high. The SVG's bar rectangle starts at 600.5 and
        // is 47 high, the same bar drawn half a pixel in.
        QCOMPARE(picture.size(), QSize(600, 648));

        TMainGraph window;
        QVERIFY(!window.LoadBinFile(QString::fromStdString(file)));
        // Colour by Stability needs the summary, which is computed in the background. The test
        // waits for it before showing a run.
        window.StabilityAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        // Run index 2 is the clustering that -i 3 names.
        window.ShowRun(2);
        QCOMPARE(picture.copy(0, 0, 600, 600), window.Graph()->Image());

        QCOMPARE(Run(Render, {QString::fromStdString(file), "--point-stability", "-o", Path("ps.svg")}).Exit, 0);
        const QByteArray svg = Contents(Path("ps.svg"));
        QVERIFY(svg.contains("width=\"600\" height=\"648\" viewBox=\"0 0 600 648\""));
        QVERIFY(svg.contains("<rect x=\"0.5\" y=\"600.5\" width=\"599\" height=\"47\" fill=\"#FFFFFF\" stroke=\"#D0D0D0\"/>"));
        QVERIFY(svg.contains("fill=\"#440154\"") && svg.contains("fill=\"#FDE725\""));  // the scale's ends
    }

    // Truth labels beyond 0 to 255 are shown as the truth file has them.
    void summaryShowsTheTruthsOwnLabels()
    {
        const QString file = QString::fromStdString(Dir.Write("labelled.bin", GridFixture(4, 2, 2).Bytes()));
        QFile truth(Path("big-labels.txt"));
        QVERIFY(truth.open(QIODevice::WriteOnly));
        truth.write("300\n300\n-5\n-5\n");
        truth.close();
        const TProcessRun run = Run(Render, {file, "--summary", "--json", "--truth", Path("big-labels.txt")});
        QCOMPARE(run.Exit, 0);
        const QJsonArray clusters = QJsonDocument::fromJson(run.Out.toUtf8()).object()["clusters"].toArray();
        QCOMPARE(clusters.size(), 2);
        // The clusters are listed by their truth label in ascending order, so -5 comes before 300.
        QCOMPARE(clusters[0].toObject()["cluster"].toInt(), -5);
        QCOMPARE(clusters[1].toObject()["cluster"].toInt(), 300);
    }

    void truthErrors_data()
    {
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        // A comment line and a blank line are skipped, which leaves five labels for the five
        // points.
        QTest::newRow("good") << QByteArray("# truth\n0\n0\n\n1\n1\n2\n") << QStringList{} << 0 << "";
        QTest::newRow("not a number") << QByteArray("0\n0\nB\n1\n1\n") << QStringList{} << 2
                                      << "truth.txt: line 3: expected one whole-number label";
        QTest::newRow("two on a line") << QByteArray("0\n0 1\n") << QStringList{} << 2
                                       << "truth.txt: line 2: expected one whole-number label";
        QTest::newRow("too few") << QByteArray("0\n0\n1\n") << QStringList{} << 2
                                 << "truth.txt: line 4: the file ends after 3 labels; the 5 points need one each";
        QTest::newRow("too many") << QByteArray("0\n0\n1\n1\n2\n# more\n2\n") << QStringList{} << 2
                                  << "truth.txt: line 7: more labels than the 5 points";
        // No labels are written for this row, so --truth comes only from extra. @none names a file
        // that does not exist.
        QTest::newRow("missing") << QByteArray() << QStringList{"--truth", "@none"} << 2
                                 << "cannot read @none: No such file or directory";
        QTest::newRow("with a run") << QByteArray("0\n0\n1\n1\n2\n") << QStringList{"--reference-run", "1"} << 1
                                    << "--truth and --reference-run do not go together";
        QTest::newRow("run too high") << QByteArray() << QStringList{"--reference-run", "4"} << 1
                                      << "reference run 4 is outside 1 to 3";
        QTest::newRow("empty truth") << QByteArray() << QStringList{"--truth="} << 1 << "--truth needs a file name";
        QTest::newRow("empty run") << QByteArray() << QStringList{"--reference-run="} << 1
                                   << "the reference run must be a whole number, not ''";
    }

    // truth.txt is written for every row, even with no labels. --truth is added only when this row
    // has labels.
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
        QStringList arguments{QString::fromStdString(Dir.Write("five.bin", GridFixture(5, 3, 2).Bytes())), "--summary"};
        if (!labels.isEmpty())
            arguments << "--truth" << Path("truth.txt");
        arguments += extra;
        arguments.replaceInStrings("@none", Path("none.txt"));
        message.replace("@none", Path("none.txt"));
        const TProcessRun run = Run(Render, arguments);
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        if (exit == 0)
            QVERIFY(run.Out.contains("reference: the ground truth"));
    }

    void kmeansSameSeedSameBytesWhateverTheThreads_data()
    {
        QTest::addColumn<QStringList>("method");
        QTest::newRow("lloyd") << QStringList{};
        QTest::newRow("maxmin") << QStringList{"--init", "maxmin"};
        QTest::newRow("random swap") << QStringList{"--algorithm", "swap", "--swaps", "300"};
        QTest::newRow("random swap from k-means++") << QStringList{"--algorithm", "swap", "--init", "kmeans++"};
    }

    // The same seed must give the same bytes whether one thread or two do the runs. Sorting by SSE
    // must change the order of the rows.
    void kmeansSameSeedSameBytesWhateverTheThreads()
    {
        QFETCH(QStringList, method);
        // blobs that overlap, so that the runs of every method differ
        const QStringList common =
            QStringList{"--blobs", "6", "--points", "600", "--sigma", "40", "-k", "6", "--runs", "40", "--seed", "5"} +
            method;
        QCOMPARE(Run(KMeans, common + QStringList{"--threads", "1", "-o", Path("one.bin")}).Exit, 0);
        QCOMPARE(Run(KMeans, common + QStringList{"--threads", "2", "-o", Path("two.bin")}).Exit, 0);
        QCOMPARE(Run(KMeans, common + QStringList{"--threads", "2", "--sort", "sse", "-o", Path("sorted.bin")}).Exit, 0);
        const QByteArray one = Contents(Path("one.bin"));
        // 6 bytes of counts, 8 bytes for each of the 600 points and one byte per point for each of
        // the 40 runs: 28806 bytes.
        QCOMPARE(one.size(), 6 + 8 * 600 + 600 * 40);
        QCOMPARE(Contents(Path("two.bin")), one);
        QVERIFY(Contents(Path("sorted.bin")) != one);

        // the file is one the viewer reads, and sorted runs come best first (SSE of the drawn points)
        TViewerState state;
        TRecordingHost host;
        // LoadBinFile returns a false value when it loads the file without error.
        QVERIFY(!LoadBinFile(state, host, Path("sorted.bin").toStdString()));
        QCOMPARE(state.NClusterings, 40);
        const std::vector<double> sses = RunSses(state);
        // The SSEs of the rows, computed from the points as the viewer drew them, must run from
        // lowest to highest.
        QVERIFY(std::is_sorted(sses.begin(), sses.end()));
    }

    void kmeansReadsTextPoints()
    {
        QFile text(Path("points.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // Semicolons as separators, a header line and a comment line are all accepted in the
        // points file.
        text.write("x;y\n# two groups\n0;0\n1;0\n0;1\n100;100\n101;100\n100;101\n");
        text.close();
        // --no-fit keeps the coordinates as given, so the fourth point keeps x = 100.
        QCOMPARE(Run(KMeans, {Path("points.txt"), "-k", "2", "--runs", "3", "--no-fit", "-o", Path("text.bin")}).Exit, 0);
        TViewerState state;
        TRecordingHost host;
        QVERIFY(!LoadBinFile(state, host, Path("text.bin").toStdString()));
        QCOMPARE(state.NPoints, int16_t{6});
        QCOMPARE(state.Points[3].x, int16_t{100});
        // The first group, found first, gets label 0.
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
        // The number of rows a trace has depends on how many steps the run took with this seed.
        QTest::addColumn<int>("rows");  // as this seed gives them
        QTest::newRow("random, run 1") << "random" << 1 << 6;
        QTest::newRow("random, run 5") << "random" << 5 << 15;
        QTest::newRow("kmeans++, run 1") << "kmeans++" << 1 << 9;
        // A trace of a single row, where the starting assignment is already the final one.
        QTest::newRow("kmeans++, run 3: the start is the end") << "kmeans++" << 3 << 1;
        QTest::newRow("partition, run 3") << "partition" << 3 << 35;
    }

    void kmeansTraceFollowsTheRun()
    {
        QFETCH(QString, init);
        QFETCH(int, run);
        QFETCH(int, rows);
        const int k = 7;
        const QStringList common{"--blobs", "7", "--points", "700", "--sigma", "20", "-k", QString::number(k),
                                 "--seed", "31", "--init", init};
        QCOMPARE(Run(KMeans, common + QStringList{"--runs", "8", "-o", Path("normal.bin")}).Exit, 0);
        const TProcessRun traced = Run(KMeans, common + QStringList{"--trace", QString::number(run), "-o", Path("trace.bin")});
        QCOMPARE(traced.Exit, 0);
        QCOMPARE(traced.Err, QString());
        // The same trace with --align none keeps each step's own numbering. This lets the next row
        // be compared label for label with a nearest-mean assignment.
        QCOMPARE(Run(KMeans, common + QStringList{"--trace", QString::number(run), "--align", "none", "-o",
                                                  Path("raw.bin")}).Exit, 0);
        TViewerState normal, trace, raw;
        TRecordingHost host;
        QVERIFY(!LoadBinFile(normal, host, Path("normal.bin").toStdString()));
        QVERIFY(!LoadBinFile(trace, host, Path("trace.bin").toStdString()));
        QVERIFY(!LoadBinFile(raw, host, Path("raw.bin").toStdString()));
        QCOMPARE(trace.NClusterings, rows);
        QCOMPARE(raw.NClusterings, trace.NClusterings);
        const QByteArray bytes = Contents(Path("trace.bin"));
        // The first 2 + 8 × 700 bytes are the point count and the points, which must be the same
        // in the trace file and the normal file.
        QCOMPARE(bytes.left(2 + 8 * 700), Contents(Path("normal.bin")).left(2 + 8 * 700));
        std::vector<TPointF> points(700);
        for (std::size_t j = 0; j < points.size(); ++j) {
            float xy[2];
            // Each point is two floats, stored 8 bytes apart after the 2-byte count.
            std::memcpy(xy, bytes.constData() + 2 + 8 * j, sizeof xy);
            points[j] = {xy[0], xy[1]};
        }
        // Numbers the labels by the order in which they first appear; for example, 5 5 2 7 becomes
        // 0 0 1 2. Two rows are then the same partition exactly when their canonical rows are
        // equal.
        const auto canonical = [](std::span<const uint8_t> row) {
            std::vector<uint8_t> out;
            CanonicalRow(row, out);
            return out;
        };
        const int32_t last = trace.NClusterings - 1;
        // The traced run ends in the same partition as row run - 1 of the normal file, which
        // counts rows from 0.
        QCOMPARE(canonical(trace.Row(last)), canonical(normal.Row(run - 1)));
        QVERIFY(std::ranges::equal(trace.Row(last), canonical(trace.Row(last))));  // numbered by first appearance
        int checked = 0;
        std::vector<uint8_t> nearest;
        for (int32_t m = 0; m < trace.NClusterings; ++m) {
            // Aligning a trace may renumber its rows, but it must keep each row's partition.
            QCOMPARE(canonical(trace.Row(m)), canonical(raw.Row(m)));
            // Rows for which NearestToMeans returns false are skipped, as is the last row, which
            // has no row after it.
            if (m == last || !NearestToMeans(points, raw.Row(m), k, nearest))
                continue;
            // The unaligned row after m must equal, label for label, the assignment to the nearest
            // means of row m. The failure message gives that next row's number counted from 1, m +
            // 2.
            QVERIFY2(std::ranges::equal(raw.Row(m + 1), nearest), qPrintable(QString::number(m + 2)));
            ++checked;
        }
        // At most one row besides the last may be skipped.
        QVERIFY(checked >= trace.NClusterings - 2);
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
        // 6 + 8 × 400 + 400 = 3606 bytes: one run of 400 points.
        QCOMPARE(bytes.size(), 6 + 8 * 400 + 400);
        std::vector<std::pair<double, double>> points(400);
        double meanX = 0, meanY = 0;
        for (std::size_t j = 0; j < points.size(); ++j) {
            float xy[2];
            std::memcpy(xy, bytes.constData() + 2 + 8 * j, sizeof xy);
            points[j] = {xy[0], xy[1]};
            meanX += xy[0] / 400.0;
            meanY += xy[1] / 400.0;
        }
        double spread = 0;
        for (const auto& [x, y] : points)
            spread += ((x - meanX) * (x - meanX) + (y - meanY) * (y - meanY)) / 400.0;
        // For sigma 0.5, 2 sigma² is 0.5, and the spread of 400 random points is allowed to lie
        // between 0.35 and 0.65.
        QVERIFY2(spread > 0.35 && spread < 0.65, qPrintable(QString::number(spread)));
    }

    // Taken as pixels, the points are refused where the viewer would refuse the file, and the file
    // written holds only what the viewer reads.
    void kmeansNoFitKeepsToWhatTheViewerReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        // 1e39 is beyond the largest float, about 3.4e38.
        QTest::newRow("beyond the floats") << QByteArray("0 0\n1e39 5\n") << 2
                                           << "far.txt: line 2: x = 1e39 is too large for a clustering file";
        // 1e19 fits in a float, but it is above 2^63, about 9.22e18, the limit the pack tool names
        // for a clustering file's coordinates.
        QTest::newRow("a float, not a pixel") << QByteArray("x,y\n0,1e19\n3,4\n") << 2
                                              << "far.txt: line 2: y = 1e19 is too large for a clustering file";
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
        // The output is removed first, so the check that no file exists reflects only this row's
        // run.
        QFile::remove(Path("far.bin"));
        const TProcessRun run = Run(KMeans, {Path("far.txt"), "--no-fit", "-k", "1", "--runs", "1", "-o", Path("far.bin")});
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        // A refused input leaves no output file at all.
        QCOMPARE(QFile::exists(Path("far.bin")), exit == 0);
        if (exit == 0) {
            TViewerState state;
            TRecordingHost host;
            QVERIFY(!LoadBinFile(state, host, Path("far.bin").toStdString()));
        }
    }

    void kmeansErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        // 30 points, so k = 31 is refused with exit code 2.
        const QStringList blobs{"--blobs", "3", "--points", "30"};
        QTest::newRow("no input") << QStringList{"-k", "2", "--runs", "2", "-o", "@out"} << 1 << "give either a points file";
        QTest::newRow("no k") << blobs + QStringList{"--runs", "2", "-o", "@out"} << 1 << "-k is missing";
        QTest::newRow("k above 256") << blobs + QStringList{"-k", "257", "--runs", "2", "-o", "@out"} << 1
                                     << "k must be from 1 to 256, not 257";
        QTest::newRow("too many runs") << blobs + QStringList{"-k", "2", "--runs", "40001", "-o", "@out"} << 1
                                       << "the number of runs must be from 1 to 40000, not 40001";
        QTest::newRow("runs not a number") << blobs + QStringList{"-k", "2", "--runs", "abc", "-o", "@out"} << 1
                                           << "tremalux-kmeans: the number of runs must be a whole number, not 'abc'\n";
        QTest::newRow("sigma not a number") << blobs + QStringList{"--sigma", "wide", "-k", "2", "--runs", "2", "-o", "@out"}
                                            << 1 << "sigma must be a number, not 'wide'";
        QTest::newRow("sigma too wide") << blobs + QStringList{"--sigma", "300.5", "-k", "2", "--runs", "2", "-o", "@out"}
                                        << 1 << "sigma must be from 0 to 300, not 300.5";
        QTest::newRow("empty truth-out") << blobs + QStringList{"-k", "2", "--runs", "2", "--truth-out=", "-o", "@out"} << 1
                                         << "--truth-out needs a file name";
        QTest::newRow("too many points") << QStringList{"--blobs", "3", "--points", "4001", "-k", "2", "--runs", "1", "-o", "@out"}
                                         << 1 << "the number of points must be from 1 to 4000, not 4001";
        QTest::newRow("bad init") << blobs + QStringList{"-k", "2", "--runs", "2", "--init", "best", "-o", "@out"} << 1
                                  << "bad init 'best' (random, kmeans++, maxmin or partition)";
        const QStringList swap = blobs + QStringList{"-k", "2", "--runs", "2", "-o", "@out", "--algorithm", "swap"};
        QTest::newRow("bad algorithm") << blobs + QStringList{"-k", "2", "--runs", "2", "--algorithm", "elkan", "-o", "@out"}
                                       << 1 << "--algorithm takes 'lloyd' or 'swap', not 'elkan'";
        QTest::newRow("swaps without swap") << blobs + QStringList{"-k", "2", "--runs", "2", "--swaps", "10", "-o", "@out"}
                                            << 1 << "--swaps goes with --algorithm swap";
        QTest::newRow("swaps with lloyd")
            << blobs + QStringList{"-k", "2", "--runs", "2", "--algorithm", "lloyd", "--swaps", "10", "-o", "@out"} << 1
            << "--swaps goes with --algorithm swap";
        QTest::newRow("negative swaps") << swap + QStringList{"--swaps", "-1"} << 1
                                        << "the number of swaps must be from 0 to 1000000, not -1";
        QTest::newRow("too many swaps") << swap + QStringList{"--swaps", "1000001"} << 1
                                        << "the number of swaps must be from 0 to 1000000, not 1000001";
        QTest::newRow("trace of random swap") << swap + QStringList{"--trace", "1"} << 1
                                              << "--trace and --algorithm swap do not go together";
        QTest::newRow("swaps not a number") << swap + QStringList{"--swaps", "many"} << 1
                                            << "the number of swaps must be a whole number, not 'many'";
        QTest::newRow("k above points") << blobs + QStringList{"-k", "31", "--runs", "2", "-o", "@out"} << 2
                                        << "k = 31 needs at least as many points, not 30";
        QTest::newRow("bad line") << QStringList{"@bad", "-k", "2", "--runs", "2", "-o", "@out"} << 2
                                  << "bad.txt: line 3: expected two numbers, x and y";
        QTest::newRow("long file") << QStringList{"@long", "-k", "2", "--runs", "2", "-o", "@out"} << 2
                                   << "4001 points: a clustering file holds at most 4000";
        QTest::newRow("missing file") << QStringList{"@missing", "-k", "2", "--runs", "2", "-o", "@out"} << 2 << "cannot read";
        QTest::newRow("unknown option") << blobs + QStringList{"-k", "2", "--runs", "2", "--fast", "-o", "@out"} << 1
                                        << "tremalux-kmeans: Unknown option 'fast'\nTry 'tremalux-kmeans --help'.\n";
        QTest::newRow("trace zero") << blobs + QStringList{"-k", "2", "--trace", "0", "-o", "@out"} << 1
                                    << "the run traced must be from 1 to 40000, not 0";
        QTest::newRow("trace past the runs") << blobs + QStringList{"-k", "2", "--runs", "5", "--trace", "6", "-o", "@out"}
                                             << 1 << "--trace 6 is outside the 5 runs";
        QTest::newRow("trace sorted") << blobs + QStringList{"-k", "2", "--trace", "1", "--sort", "sse", "-o", "@out"}
                                      << 1 << "--trace and --sort do not go together";
        QTest::newRow("cannot write") << blobs + QStringList{"-k", "2", "--runs", "2", "-o", "/nonexistent/x.bin"} << 3
                                      << "cannot write /nonexistent/x.bin: No such file or directory";
    }

    void kmeansErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        QFile bad(Path("bad.txt"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("1,2\n3,4\n5\n");
        bad.close();
        QFile longFile(Path("long.txt"));
        QVERIFY(longFile.open(QIODevice::WriteOnly));
        // 4001 points, one more than a clustering file holds.
        for (int j = 0; j < 4001; ++j)
            longFile.write(QByteArray::number(j) + "," + QByteArray::number(j % 7) + "\n");
        longFile.close();
        const QMap<QString, QString> files{{"@bad", Path("bad.txt")}, {"@long", Path("long.txt")},
                                           {"@missing", Path("missing.txt")}, {"@out", Path("k.bin")}};
        for (QString& argument : arguments)
            argument = files.value(argument, argument);
        const TProcessRun run = Run(KMeans, arguments);
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
    }

    // Aligned or not, every run partitions the points the same way; aligned, a run that found the
    // best run's partition is byte for byte the best run's row; and tremalux-align gives the same.
    void alignedRunsKeepTheirPartitions()
    {
        const QStringList common{"--blobs", "5", "--points", "200", "--sigma", "10", "-k", "5", "--runs", "25", "--seed", "9"};
        // The same seed is used three ways: with no alignment, with the default alignment, and
        // with the unaligned file aligned afterwards by tremalux-align.
        QCOMPARE(Run(KMeans, common + QStringList{"--align", "none", "-o", Path("plain.bin")}).Exit, 0);
        QCOMPARE(Run(KMeans, common + QStringList{"-o", Path("aligned.bin")}).Exit, 0);
        QCOMPARE(Run(Align, {Path("plain.bin"), "-o", Path("realigned.bin")}).Exit, 0);
        TViewerState plain, aligned, realigned;
        TRecordingHost host;
        QVERIFY(!LoadBinFile(plain, host, Path("plain.bin").toStdString()));
        QVERIFY(!LoadBinFile(aligned, host, Path("aligned.bin").toStdString()));
        QVERIFY(!LoadBinFile(realigned, host, Path("realigned.bin").toStdString()));
        // Alignment leaves the counts and the points untouched, which are the first 6 + 8 × 200
        // bytes.
        QCOMPARE(Contents(Path("plain.bin")).left(6 + 8 * 200), Contents(Path("aligned.bin")).left(6 + 8 * 200));
        int sameAsBest = 0;
        // The best run and its group are taken from the unaligned file. The partitions, and so the
        // grouping, are the same in every file.
        const TSummary summary = Summarise(plain);
        const std::span<const uint8_t> best = aligned.Row(*summary.BestRun);
        for (int32_t m = 0; m < 25; ++m) {
            std::vector<uint8_t> a, b;
            CanonicalRow(plain.Row(m), a);
            CanonicalRow(aligned.Row(m), b);
            // Renumbering must not change which points share a cluster.
            QCOMPARE(a, b);
            // tremalux-align gives the same rows as tremalux-kmeans's own alignment.
            QVERIFY(std::ranges::equal(aligned.Row(m), realigned.Row(m)));
            if (summary.Rows[static_cast<std::size_t>(m)].Group == summary.BestGroup) {
                // Every run in the best group is renumbered to match the best run's labels byte
                // for byte.
                QVERIFY(std::ranges::equal(aligned.Row(m), best));
                ++sameAsBest;
            }
        }
        // More than one, so that at least one run other than the best run itself was checked.
        QVERIFY(sameAsBest > 1);
        QVERIFY(Contents(Path("plain.bin")) != Contents(Path("aligned.bin")));
        // OUT may be IN
        QCOMPARE(Run(Align, {Path("plain.bin"), "-o", Path("plain.bin")}).Exit, 0);
        // Aligning in place gives the same bytes as writing to another file.
        QCOMPARE(Contents(Path("plain.bin")), Contents(Path("realigned.bin")));
    }

    // Two numberings of one partition, whose SSEs once differed in the last bit: the summary and
    // tremalux-align take the same run as the best, the first.
    void summaryAndAlignTakeTheSameBestRun()
    {
        TBinFixture fixture;
        fixture.Points = {{181, 563}, {598, 185}, {93, 564}, {261, 33}, {72, 85}, {17, 463}, {14, 287}};
        // The second row is the first one with labels 0 and 2 swapped, so both rows are one
        // partition with equal SSE in exact arithmetic.
        fixture.Rows = {{2, 2, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 2, 2, 2}};
        const QString in = QString::fromStdString(Dir.Write("numbered.bin", fixture.Bytes()));
        const TProcessRun summary = Run(Render, {in, "--summary", "--json"});
        QCOMPARE(summary.Exit, 0);
        const QJsonObject json = QJsonDocument::fromJson(summary.Out.toUtf8()).object();
        // best_run counts from 1, so the first row is the best run and also the reference.
        QCOMPARE(json["totals"].toObject()["best_run"].toInt(), 1);
        QCOMPARE(json["reference"].toObject()["run"].toInt(), 1);
        QCOMPARE(Run(Align, {in, "-o", Path("numbered-aligned.bin")}).Exit, 0);
        TBinFixture aligned = fixture;
        // Aligning renumbers the second row to the first row's labels. Nothing else in the file
        // changes.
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
        const QStringList overlapping{"--blobs", "6", "--points", "300", "--sigma", "60", "-k", "6", "--runs", "60", "--seed", "8"};
        QTest::newRow("overlapping blobs") << overlapping;
        QTest::newRow("sorted by SSE") << overlapping + QStringList{"--sort", "sse"};
    }

    void alignChangesNoByteOfWhatKMeansWrote()
    {
        QFETCH(QStringList, arguments);
        QCOMPARE(Run(KMeans, arguments + QStringList{"-o", Path("made.bin")}).Exit, 0);
        QCOMPARE(Run(Align, {Path("made.bin"), "-o", Path("made-aligned.bin")}).Exit, 0);
        const QByteArray made = Contents(Path("made.bin"));
        // 6 + 8 × 300 + 300 × 60 bytes: 300 points and 60 runs.
        QCOMPARE(made.size(), 6 + 8 * 300 + 300 * 60);
        QVERIFY(Contents(Path("made-aligned.bin")) == made);
    }

    void alignErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        QTest::newRow("no arguments") << QStringList{} << 1 << "tremalux-align: no clustering file given\nTry 'tremalux-align --help'.\n";
        QTest::newRow("no output") << QStringList{"@good"} << 1 << "no output given (-o)";
        QTest::newRow("both references") << QStringList{"@good", "--truth", "t", "--reference-run", "1", "-o", "@out"} << 1
                                         << "--truth and --reference-run do not go together";
        QTest::newRow("run too high") << QStringList{"@good", "--reference-run", "4", "-o", "@out"} << 1
                                      << "reference run 4 is outside 1 to 3";
        QTest::newRow("empty truth") << QStringList{"@good", "--truth=", "-o", "@out"} << 1 << "--truth needs a file name";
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
        labels.write("0\nzero\n");
        labels.close();
        // A folder with the output's name, so the write must fail with "Is a directory".
        QVERIFY(QDir().mkpath(QString::fromStdString((dir.Path() / "folder").string())));
        const QMap<QString, QString> files{
            {"@good", QString::fromStdString(dir.Write("good.bin", GridFixture(5, 3, 2).Bytes()))},
            {"@rows", QString::fromStdString(dir.Write("rows.bin", TooManyClusteringsFixture().Bytes()))},
            {"@labels", QString::fromStdString((dir.Path() / "labels.txt").string())},
            {"@folder", QString::fromStdString((dir.Path() / "folder").string())},
            {"@out", QString::fromStdString((dir.Path() / "out.bin").string())}};
        for (QString& argument : arguments)
            argument = files.value(argument, argument);
        // The message names the rejected file by its full path.
        message.replace("@rows", files["@rows"]);
        // Hidden entries are included, so any file left beside the target, hidden or not, would
        // make the two listings differ.
        const QStringList before = QDir(QString::fromStdString(dir.Path().string())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const TProcessRun run = Run(Align, arguments);
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        // nothing written, not even a partial file beside the target
        QCOMPARE(QDir(QString::fromStdString(dir.Path().string())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // An output that is an input or another output is refused before anything is written: the same
    // path, a link, a hard link, a path that goes round; files not there yet by where they would be.
    void sameFileIsRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("summary over its input") << Render << QStringList{"@in.bin", "--summary", "-o", "@in.bin"}
                                                << "the clustering file and -o name the same file '@in.bin'";
        QTest::newRow("through a link") << Render << QStringList{"@in.bin", "--summary", "--csv", "-o", "@link.bin"}
                                        << "the clustering file and -o name the same file '@link.bin'";
        QTest::newRow("a hard link") << Render << QStringList{"@hard.bin", "--summary", "-o", "@in.bin"}
                                     << "the clustering file and -o name the same file";
        QTest::newRow("over the truth") << Render
                                        << QStringList{"@in.bin", "--summary", "--truth", "@labels.txt", "-o", "@sub/../labels.txt"}
                                        << "--truth and -o name the same file";
        // --all into the pictures folder would write 00001.png to 00003.png. The second of these
        // is the clustering file being read.
        QTest::newRow("a picture over its input") << Render << QStringList{"@pictures/00002.png", "--all", "-o", "@pictures"}
                                                  << "the clustering file and -o name the same file '@pictures/00002.png'";
        QTest::newRow("points over their file") << KMeans
                                                << QStringList{"@points.txt", "-k", "2", "--runs", "2", "-o", "@points.txt"}
                                                << "the points file and -o name the same file";
        QTest::newRow("truth over the file") << KMeans
                                             << QStringList{"--blobs", "2", "--points", "10", "-k", "2", "--runs", "2",
                                                            "--truth-out", "@new.bin", "-o", "@new.bin"}
                                             << "--truth-out and -o name the same file '@new.bin'";
        // The link dangling names made.txt, which does not exist yet. sub/../made.txt reaches the
        // same place, so the tool has to compare where the files would be.
        QTest::newRow("truth through a link to no file yet")
            << KMeans
            << QStringList{"--blobs", "2", "--points", "10", "-k", "2", "--runs", "2", "--truth-out", "@dangling", "-o",
                           "@sub/../made.txt"}
            << "--truth-out and -o name the same file";
        QTest::newRow("aligned over the truth") << Align << QStringList{"@in.bin", "--truth", "@labels.txt", "-o", "@labels.txt"}
                                                << "--truth and -o name the same file";
        QTest::newRow("packed over its labels") << Pack << QStringList{"@points.txt", "@in.bin", "@labels.txt", "-o",
                                                                       "@sub/../labels.txt"}
                                                << "a labels file and -o name the same file";
    }

    // Builds the files and links, lists them with their contents, runs the tool and then compares
    // the listing again. Exit code 1 and the pointer to --help are required.
    void sameFileIsRefused()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        TTempDir dir;
        const QString at = QString::fromStdString(dir.Path().string()) + "/";
        const std::vector<uint8_t> bin = GridFixture(5, 3, 2).Bytes();
        dir.Write("in.bin", bin);
        std::filesystem::create_directories(dir.Path() / "pictures");
        std::filesystem::create_directories(dir.Path() / "sub");
        dir.Write("pictures/00002.png", bin);
        dir.Write("labels.txt", {'0', '\n', '0', '\n', '1', '\n', '1', '\n', '2', '\n'});
        dir.Write("points.txt", {'0', ' ', '0', '\n', '9', ' ', '9', '\n', '1', ' ', '1', '\n'});
        // The relative link target resolves next to the link, so link.bin names in.bin.
        std::filesystem::create_symlink("in.bin", dir.Path() / "link.bin");
        // The hard link is the same file as in.bin under another name.
        std::filesystem::create_hard_link(dir.Path() / "in.bin", dir.Path() / "hard.bin");
        std::filesystem::create_symlink("made.txt", dir.Path() / "dangling");
        // Only a leading @ is replaced in the arguments; replace changes every @ in the message.
        arguments.replaceInStrings(QRegularExpression("^@"), at);
        message.replace("@", at);
        // The path of each entry with its contents in hex, sorted because the directory walk has
        // no set order. A new file or a changed byte makes the snapshots differ.
        const auto snapshot = [&dir] {
            QStringList files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
                files << QString::fromStdString(entry.path().string()) + " " +
                             QString::fromLatin1(Contents(QString::fromStdString(entry.path().string())).toHex());
            files.sort();
            return files;
        };
        const QStringList before = snapshot();
        const TProcessRun run = Run(program, arguments);
        QCOMPARE(run.Exit, 1);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        QVERIFY(run.Err.endsWith(" --help'.\n"));
        QCOMPARE(snapshot(), before);
    }

    // On a terminal, every stage's progress counts to its total and is cleared before anything
    // else is written: the terminal shows exactly what standard output holds.
    void progressOnATerminal_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("stages");
        // Stage names are given sorted, to match the sorted, de-duplicated names found on the
        // terminal.
        QTest::newRow("summary as JSON") << Render << QStringList{"@many", "--summary", "--json"}
                                         << QStringList{"grouping", "loading", "measuring", "pairs"};
        QTest::newRow("summary as text") << Render << QStringList{"@few", "--summary"}
                                         << QStringList{"grouping", "measuring", "pairs"};
        QTest::newRow("sheet") << Render << QStringList{"@few", "--sheet", "2x2", "-o", "@out/sheet.png"}
                               << QStringList{"drawing"};
        QTest::newRow("every picture") << Render << QStringList{"@few", "--all", "-o", "@out/all"}
                                       << QStringList{"drawing"};
        QTest::newRow("aligning") << Align << QStringList{"@many", "-o", "@out/aligned.bin"}
                                  << QStringList{"aligning", "loading"};
        QTest::newRow("k-means") << KMeans
                                 << QStringList{"--blobs", "3", "--points", "60", "-k", "3", "--runs", "40", "-o",
                                                "@out/k.bin"}
                                 << QStringList{"measuring", "runs"};
        QTest::newRow("packing") << Pack << QStringList{"@points", "@runs", "-o", "@out/p.bin"} << QStringList{"measuring"};
    }

    void progressOnATerminal()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, stages);
        TTempDir dir;
        const QString out = QString::fromStdString(dir.Path().string());
        arguments.replaceInStrings("@many", QString::fromStdString(dir.Write("many.bin", GridFixture(12, 1200, 3).Bytes())));
        arguments.replaceInStrings("@few", QString::fromStdString(dir.Write("few.bin", GridFixture(12, 5, 3).Bytes())));
        arguments.replaceInStrings("@points", QString::fromStdString(dir.Write("p.txt", {'0', ' ', '0', '\n', '1', ' ', '1', '\n'})));
        std::vector<uint8_t> runs;
        for (int r = 0; r < 3000; ++r)
            runs.insert(runs.end(), {'0', ' ', static_cast<uint8_t>('0' + r % 2), '\n'});
        arguments.replaceInStrings("@runs", QString::fromStdString(dir.Write("runs.txt", runs)));
        arguments.replaceInStrings("@out", out);
        // The run without a terminal must succeed and be silent on standard error. The terminal
        // run is then held to the same output.
        const TProcessRun plain = Run(program, arguments);
        QCOMPARE(plain.Exit, 0);
        QCOMPARE(plain.Err, QString());
        const TTerminalRun terminal = RunOnTerminal(program, arguments);
        QCOMPARE(terminal.Exit, 0);
        QStringList expected = plain.Out.split('\n');
        // Drops the empty items that split leaves after the final newline.
        while (!expected.isEmpty() && expected.last().isEmpty())
            expected.removeLast();
        QCOMPARE(Screen(terminal.Transcript), expected);
        // every run of counts of one stage (and one total) ends at its total
        struct TCount {
            QString Stage;
            qint64 Done, Total;
        };
        std::vector<TCount> counts;
        // One progress state, for example "drawing [##  ] 2 / 4": the stage, the count done and
        // the total.
        const QRegularExpression line(QStringLiteral("^(\\w+) \\[[# ]*\\] (\\d+) / (\\d+) *$"));
        // Progress redraws its line after each carriage return. Each piece is one state, and
        // pieces with other text fail the anchored match.
        for (const QByteArray& part : terminal.Transcript.split('\r')) {
            const QRegularExpressionMatch match = line.match(QString::fromLatin1(part));
            if (match.hasMatch())
                counts.push_back({match.captured(1), match.captured(2).toLongLong(), match.captured(3).toLongLong()});
        }
        QStringList shown;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            shown << counts[i].Stage;
            // A run of counts ends at the last count, or where the stage or the total changes. For
            // example, in aligning 9 / 10, aligning 10 / 10, loading 1 / 3, the count 10 / 10 must
            // equal its total.
            const bool last = i + 1 == counts.size() || counts[i + 1].Stage != counts[i].Stage ||
                              counts[i + 1].Total != counts[i].Total;
            if (last)
                QVERIFY2(counts[i].Done == counts[i].Total, qPrintable(counts[i].Stage));
        }
        shown.sort();
        shown.removeDuplicates();
        QCOMPARE(shown, stages);
    }

    // Every form of input, alone and together, gives the file its runs should give. The points are
    // whole pixels taken as they are (--no-fit) and the runs keep their numbers (--align none).
    void packEveryForm_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("contents");  // the first is the points file
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QList<QByteArray>>("rows");
        const QByteArray points("x,y\n0,0\n3,0\n30,30\n33,30\n60,0\n");
        const std::vector<std::vector<double>> runs{{0, 0, 1, 1, 2}, {2, 2, 0, 0, 1}, {7, 7, 7, 250, 250}};
        // The same three runs written as one row per point, for the files whose runs lie in
        // columns. Column j of runs is row j here.
        const std::vector<std::vector<double>> columns{{0, 2, 7}, {0, 2, 7}, {1, 0, 7}, {1, 0, 250}, {2, 1, 250}};
        const QList<QByteArray> rows{Row({0, 0, 1, 1, 2}), Row({2, 2, 0, 0, 1}), Row({7, 7, 7, 250, 250})};
        const QStringList none{};
        QTest::newRow("text, runs in rows") << QStringList{"p.txt", "runs.csv"}
                                            << QList<QByteArray>{points, "0,0,1,1,2\n2,2,0,0,1\n7,7,7,250,250\n"} << none << rows;
        // A quoted header of three names, then five lines of three: the five lines match the five
        // points, so the runs are the columns.
        QTest::newRow("text, runs in columns, header") << QStringList{"p.txt", "runs.txt"}
            << QList<QByteArray>{points, "\"V1\" \"V2\" \"V3\"\n0 2 7\n0 2 7\n1 0 7\n1 0 250\n2 1 250\n"} << none << rows;
        QTest::newRow("npy (M, N), C, <i8") << QStringList{"p.txt", "runs.npy"}
                                            << QList<QByteArray>{points, Npy("<i8", runs)} << none << rows;
        QTest::newRow("npy (N, M), Fortran, >i4") << QStringList{"p.txt", "runs.npy"}
                                                  << QList<QByteArray>{points, Npy(">i4", columns, true)} << none << rows;
        // The file has no suffix, but it is still read as .npy.
        QTest::newRow("npy (M, N), Fortran, |u1") << QStringList{"p.txt", "runs"}
                                                  << QList<QByteArray>{points, Npy("|u1", runs, true)} << none << rows;
        QTest::newRow("npy (N, M), C, >u2") << QStringList{"p.txt", "runs.npy"}
                                            << QList<QByteArray>{points, Npy(">u2", columns)} << none << rows;
        TNpyFixture one;
        one.Descr = "<i4";
        one.Shape = {5};
        // The labels are 1000, -0.0, 0 and 77. In an integer type -0.0 is 0, so the points fall
        // into three clusters, renumbered by first appearance to 0 0 1 1 2.
        one.Values = {1000, 1000, -0.0, 0, 77};
        QTest::newRow("npy (N,), wide labels renumbered") << QStringList{"p.txt", "one.npy"}
            << QList<QByteArray>{points, Bytes(one.Bytes())} << none << QList<QByteArray>{Row({0, 0, 1, 1, 2})};
        // A .pa file counts its clusters from 1, so 1 1 2 2 3 becomes 0 0 1 1 2.
        QTest::newRow(".pa with its header") << QStringList{"p.txt", "s.pa"}
            << QList<QByteArray>{points, "VQ PARTITIONING 1.0\ns-cb.txt\n5\n-----\n1\n1\n2\n2\n3\n"} << none
            << QList<QByteArray>{Row({0, 0, 1, 1, 2})};
        // The suffix is upper case and the file has no header; 3 3 1 1 2 becomes 2 2 0 0 1.
        QTest::newRow(".pa without a header") << QStringList{"p.txt", "s.PA"} << QList<QByteArray>{points, "3\n3\n1\n1\n2\n"}
                                              << none << QList<QByteArray>{Row({2, 2, 0, 0, 1})};
        QTest::newRow("points as npy, Fortran, <f4") << QStringList{"p.npy", "runs.csv"}
            << QList<QByteArray>{Npy("<f4", {{0, 0}, {3, 0}, {30, 30}, {33, 30}, {60, 0}}, true), "0,0,1,1,2\n"} << none
            << QList<QByteArray>{Row({0, 0, 1, 1, 2})};
        QTest::newRow("points as npy, >i2") << QStringList{"p.npy", "runs.csv"}
            << QList<QByteArray>{Npy(">i2", {{0, 0}, {3, 0}, {30, 30}, {33, 30}, {60, 0}}), "0,0,1,1,2\n"} << none
            << QList<QByteArray>{Row({0, 0, 1, 1, 2})};
        // Five lines of five labels fit five points either way, so --runs-in decides. As columns,
        // the second column 1 1 1 0 1... reads 1, 1, 1, 0, 2 down the lines and becomes the second
        // run.
        QTest::newRow("square table, --runs-in columns") << QStringList{"p.txt", "sq.txt"}
            << QList<QByteArray>{points, "0;1;2;3;4\n0;1;2;3;4\n1;1;1;1;1\n1;0;1;0;1\n2;2;2;2;2\n"}
            << QStringList{"--runs-in", "columns"}
            << QList<QByteArray>{Row({0, 0, 1, 1, 2}), Row({1, 1, 1, 0, 2}), Row({2, 2, 1, 1, 2}), Row({3, 3, 1, 0, 2}),
                                 Row({4, 4, 1, 1, 2})};
        // The runs of several label files are joined in the order the files are given: first the
        // npy row, then the text row, then the .pa row.
        QTest::newRow("several files in order") << QStringList{"p.txt", "a.npy", "b.txt", "c.pa"}
            << QList<QByteArray>{points, Npy("<i2", {runs[1]}), "7 7 7 250 250\n", "--\n1\n1\n2\n2\n3\n"} << none
            << QList<QByteArray>{Row({2, 2, 0, 0, 1}), Row({7, 7, 7, 250, 250}), Row({0, 0, 1, 1, 2})};
    }

    void packEveryForm()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, contents);
        QFETCH(QStringList, extra);
        QFETCH(QList<QByteArray>, rows);
        TTempDir dir;
        QStringList arguments;
        for (qsizetype f = 0; f < names.size(); ++f)
            arguments << QString::fromStdString(dir.Write(names[f].toStdString(), {contents[f].begin(), contents[f].end()}));
        const QString out = QString::fromStdString((dir.Path() / "out.bin").string());
        const TProcessRun run = Run(Pack, arguments + extra + QStringList{"--no-fit", "--align", "none", "-o", out});
        QCOMPARE(run.Err, QString());
        QCOMPARE(run.Exit, 0);
        // PackedFile builds the bytes expected for the five points and the runs given.
        QCOMPARE(Contents(out), PackedFile({{0, 0}, {3, 0}, {30, 30}, {33, 30}, {60, 0}}, rows));
    }

    // Runs of SSE 1146, 9, 9 and 1146 (exact in floating point): aligned to the second, the best
    // of the two lowest; sorted with ties in their order; tremalux-align makes the same of them.
    void packAlignsAndSorts_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("rows");
        const QByteArray best = Row({1, 1, 0, 0});
        // Aligned to the best run, 1 1 0 0, the runs 0 1 1 1 and 0 0 0 1 are renumbered to 1 0 0 0
        // and 1 1 1 0.
        QTest::newRow("aligned") << QStringList{} << QList<QByteArray>{Row({1, 0, 0, 0}), best, best, Row({1, 1, 1, 0})};
        // Sorted by SSE, the two runs with SSE 9 come first. The two with SSE 1146 keep their
        // order after them.
        QTest::newRow("aligned, sorted") << QStringList{"--sort", "sse"}
                                         << QList<QByteArray>{best, best, Row({1, 0, 0, 0}), Row({1, 1, 1, 0})};
        // Without alignment the labels stay as written, so 5 5 9 9 keeps its own numbers.
        QTest::newRow("as given, sorted") << QStringList{"--align", "none", "--sort", "sse"}
                                          << QList<QByteArray>{best, Row({5, 5, 9, 9}), Row({0, 1, 1, 1}), Row({0, 0, 0, 1})};
    }

    void packAlignsAndSorts()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QByteArray>, rows);
        TTempDir dir;
        // The four points (0, 0), (3, 0), (30, 30) and (33, 30). Run 0 1 1 1 has mean (22, 20) for
        // its three points: 761 + 164 + 221 = 1146.
        const QString points = QString::fromStdString(dir.Write("p.txt", {'0', ' ', '0', '\n', '3', ' ', '0', '\n',
                                                                          '3', '0', ' ', '3', '0', '\n', '3', '3', ' ', '3', '0', '\n'}));
        const std::string runs = "0,1,1,1\n1,1,0,0\n5,5,9,9\n0,0,0,1\n";
        const QString labels = QString::fromStdString(dir.Write("runs.txt", {runs.begin(), runs.end()}));
        const QString out = QString::fromStdString((dir.Path() / "out.bin").string());
        const QStringList common{points, labels, "--no-fit", "--runs-in", "rows"};
        QCOMPARE(Run(Pack, common + options + QStringList{"-o", out}).Exit, 0);
        const QByteArray expected = PackedFile({{0, 0}, {3, 0}, {30, 30}, {33, 30}}, rows);
        QCOMPARE(Contents(out), expected);
        if (options.isEmpty()) {
            const QString plain = QString::fromStdString((dir.Path() / "plain.bin").string());
            QCOMPARE(Run(Pack, common + QStringList{"--align", "none", "-o", plain}).Exit, 0);
            // Packing without alignment and then aligning the file in place with tremalux-align
            // must give the bytes that the pack tool's own alignment gives.
            QCOMPARE(Run(Align, {plain, "-o", plain}).Exit, 0);
            QCOMPARE(Contents(plain), expected);
        }
    }

    // --fit (the default) maps the points into the field as tremalux-kmeans does: a 20-pixel
    // margin, one scale, y upwards.
    void packFitsThePoints()
    {
        TTempDir dir;
        const std::string text = "0,0\n10,0\n0,10\n10,10\n";
        const QString points = QString::fromStdString(dir.Write("p.txt", {text.begin(), text.end()}));
        const QString labels = QString::fromStdString(dir.Write("l.txt", {'0', ' ', '0', ' ', '1', ' ', '1', '\n'}));
        const QString out = QString::fromStdString((dir.Path() / "out.bin").string());
        QCOMPARE(Run(Pack, {points, labels, "-o", out}).Exit, 0);
        // The 10-unit square is fitted into 20 to 580, a scale of 560 / 10 = 56 pixels per unit. y
        // is turned upside down, so (0, 0) lands at (20, 580).
        QCOMPARE(Contents(out), PackedFile({{20, 580}, {580, 580}, {20, 20}, {580, 20}}, {Row({0, 0, 1, 1})}));
    }

    void packErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        const QStringList out{"-o", "@out"};
        QTest::newRow("no arguments") << QStringList{} << 1 << "tremalux-pack: no points file given\nTry 'tremalux-pack --help'.\n";
        QTest::newRow("no labels") << QStringList{"@p"} + out << 1 << "no labels file given";
        QTest::newRow("no output") << QStringList{"@p", "@rows"} << 1 << "no output given (-o)";
        QTest::newRow("bad runs-in") << QStringList{"@p", "@rows", "--runs-in", "diagonal"} + out << 1
                                     << "--runs-in takes 'rows' or 'columns', not 'diagonal'";
        QTest::newRow("fit and no-fit") << QStringList{"@p", "@rows", "--fit", "--no-fit"} + out << 1
                                        << "--fit and --no-fit do not go together";
        QTest::newRow("bad align") << QStringList{"@p", "@rows", "--align", "first"} + out << 1
                                   << "--align takes 'best' or 'none', not 'first'";
        QTest::newRow("bad sort") << QStringList{"@p", "@rows", "--sort", "ari"} + out << 1 << "--sort takes 'sse'";
        // Three lines of three labels fit the three points either way, so the tool asks which way
        // the runs lie.
        QTest::newRow("square, unsaid") << QStringList{"@p", "@square"} + out << 1
            << "tremalux-pack: @square: 3 rows of 3 labels for 3 points: say --runs-in rows or --runs-in columns\n"
               "Try 'tremalux-pack --help'.\n";
        QTest::newRow("output is the points") << QStringList{"@p", "@rows", "-o", "@p"} << 1
                                              << "the points file and -o name the same file '@p'";
        QTest::newRow("output is a labels file") << QStringList{"@p", "@rows", "@square", "-o", "@square"} << 1
                                                 << "a labels file and -o name the same file '@square'";
        QTest::newRow("missing labels") << QStringList{"@p", "@missing"} + out << 2
                                        << "cannot read @missing: No such file or directory";
        QTest::newRow("folder as labels") << QStringList{"@p", "@folder"} + out << 2 << "cannot read @folder: Is a directory";
        QTest::newRow("negative") << QStringList{"@p", "@rows", "@noise"} + out << 2
            << "@noise: line 2, column 3: label -1 is negative (a noise mark?): every point needs a cluster";
        QTest::newRow("row too short") << QStringList{"@p", "@short"} + out << 2 << "@short: line 2: 2 labels where line 1 has 3";
        QTest::newRow("missing entry") << QStringList{"@p", "@gap"} + out << 2 << "@gap: line 1, column 2: missing label";
        QTest::newRow("float labels") << QStringList{"@p", "@floats"} + out << 2 << "@floats: type '<f8': labels must be integers";
        QTest::newRow("npy objects") << QStringList{"@p", "@objects"} + out << 2
            << "@objects: header: type '|O' holds Python objects: only integers and floats are read";
        QTest::newRow("npy short") << QStringList{"@p", "@cut"} + out << 2
                                   << "@cut: byte 137: the file ends after 2 of the 3 elements of shape (3,)";
        // The labels 1000 to 1299 are all distinct and sit on one line for 300 points. The 257th
        // distinct label is in column 257.
        QTest::newRow("257 labels") << QStringList{"@p300", "@many"} + out << 2
            << "@many: line 1, column 257: a 257th distinct label in one run: a run has at most 256 clusters";
        QTest::newRow("pa from 0") << QStringList{"@p", "@pa0"} + out << 2
                                   << "@pa0: line 3: label 0: a partition file counts its clusters from 1";
        // Each file holds one run per column, 30000 in each, for one point. The second file
        // reaches run 40001 at column 10001, since 30000 + 10001 = 40001.
        QTest::newRow("runs past 40000") << QStringList{"@p1", "@runs30000", "@runs30000b"} + out << 2
            << "@runs30000b: line 1, column 10001: run 40001: a clustering file holds at most 40000 runs";
        QTest::newRow("4001 text points") << QStringList{"@p4001", "@rows"} + out << 2
            << "@p4001: line 4002: point 4001: a clustering file holds at most 4000 points";
        // The index is counted from 0, so row 4000 holds point 4001.
        QTest::newRow("4001 npy points") << QStringList{"@n4001", "@rows"} + out << 2
            << "@n4001: [4000, :]: point 4001: a clustering file holds at most 4000 points";
        QTest::newRow("bad points line") << QStringList{"@pbad", "@rows"} + out << 2 << "@pbad: line 2: expected two numbers, x and y";
        QTest::newRow("no points") << QStringList{"@pnone", "@rows"} + out << 2 << "@pnone: no points";
        QTest::newRow("beyond the field's floats") << QStringList{"@phuge", "@rows", "--no-fit"} + out << 2
            << "@phuge: line 2: x = 1e39 is too large for a clustering file (its coordinates must be below 2^63 in size)";
        // Index [2, 1] counts from 0, so it is the y of the third point, 1e20.
        QTest::newRow("npy beyond the field's floats") << QStringList{"@nhuge", "@rows", "--no-fit"} + out << 2
            << "@nhuge: [2, 1]: 1e+20 is too large for a clustering file (its coordinates must be below 2^63 in size)";
        // p1 holds a single point, but the rows are 2 runs of 3 labels, so neither axis has length
        // 1.
        QTest::newRow("wrong count") << QStringList{"@p1", "@rows"} + out << 2
                                     << "@rows: 2 rows of 3 labels: neither axis has one label for each of the 1 points";
        QTest::newRow("cannot write") << QStringList{"@p", "@rows", "-o", "/nonexistent/p.bin"} << 3
                                      << "cannot write /nonexistent/p.bin: No such file or directory";
    }

    void packErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        TTempDir dir;
        std::string p4001 = "x,y\n", runs30000, many;
        for (int j = 0; j < 4001; ++j)
            p4001 += std::to_string(j) + "," + std::to_string(j % 7) + "\n";
        // One line of 30000 labels separated by spaces.
        for (int r = 0; r < 30000; ++r)
            runs30000 += r ? " 0" : "0";
        runs30000 += "\n";
        std::string p300;
        for (int j = 0; j < 300; ++j) {
            // 300 distinct labels, 1000 to 1299, on one line, with 300 points for them in p300.
            many.append(j ? "," : "").append(std::to_string(1000 + j));
            p300 += std::to_string(j) + ",0\n";
        }
        std::vector<std::vector<double>> n4001(4001, std::vector<double>{1, 2});
        TNpyFixture cut = NpyMatrix("<i4", {{0, 1, 1}});
        cut.Shape = {3};
        cut.Cut = 3;
        TNpyFixture objects;
        objects.Descr = "|O";
        objects.Shape = {3};
        const std::map<std::string, std::string> texts{
            {"p", "0,0\n1,1\n5,5\n"}, {"p1", "4,4\n"}, {"rows", "0,0,1\n1,1,0\n"}, {"square", "0,0,1\n1,1,0\n0,1,0\n"},
            {"noise", "0,0,1\n1,1,-1\n"}, {"short", "0,0,1\n1,1\n"}, {"gap", "0,,1\n"}, {"pa0", "h\n--\n0\n1\n1\n"},
            {"p4001", p4001}, {"pbad", "1,2\n3\n"}, {"pnone", "# none\n"}, {"phuge", "1,2\n1e39,5\n3,4\n"},
            {"runs30000", runs30000}, {"runs30000b", runs30000}, {"many", many}, {"p300", p300}};
        QMap<QString, QString> files;
        for (const auto& [name, text] : texts)
            files["@" + QString::fromStdString(name)] = QString::fromStdString(dir.Write(name + ".txt", {text.begin(), text.end()}));
        files["@floats"] = QString::fromStdString(dir.Write("floats.npy", NpyMatrix("<f8", {{0, 1, 1}}).Bytes()));
        files["@objects"] = QString::fromStdString(dir.Write("objects.npy", objects.Bytes()));
        files["@cut"] = QString::fromStdString(dir.Write("cut.npy", cut.Bytes()));
        files["@n4001"] = QString::fromStdString(dir.Write("n4001.npy", NpyMatrix("<f8", n4001).Bytes()));
        files["@nhuge"] = QString::fromStdString(dir.Write("nhuge.npy", NpyMatrix(">f4", {{0, 0}, {1, 1}, {2, 1e20}}).Bytes()));
        files["@pa0"] = QString::fromStdString(dir.Write("zero.pa", {texts.at("pa0").begin(), texts.at("pa0").end()}));
        files["@missing"] = QString::fromStdString((dir.Path() / "missing.txt").string());
        files["@folder"] = QString::fromStdString((dir.Path() / "folder").string());
        files["@out"] = QString::fromStdString((dir.Path() / "out.bin").string());
        QVERIFY(QDir().mkpath(files["@folder"]));
        for (QString& argument : arguments)
            argument = files.value(argument, argument);
        // QMap keeps its keys in ascending order, so each key comes after any key that is a prefix
        // of it. Walking backwards replaces "@pa0", "@p4001" or "@runs30000b" before the shorter
        // key inside it.
        for (auto at = files.cend(); at != files.cbegin();) {  // "@pa0" before "@p"
            --at;
            message.replace(at.key(), at.value());
        }
        const QStringList before = QDir(QString::fromStdString(dir.Path().string())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const TProcessRun run = Run(Pack, arguments);
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        // A usage error writes its message and the --help pointer; an input or write error writes
        // one line.
        QCOMPARE(run.Err.count('\n'), exit == 1 ? 2 : 1);
        // Nothing may be written on any failure, not even a partial output file.
        QCOMPARE(QDir(QString::fromStdString(dir.Path().string())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    void samplesRemakeToTheByte()
    {
        const QString source = QStringLiteral(TREMALUX_SOURCE_DIR);
        const QString out = Path("samples");
        QVERIFY(QDir().mkpath(out));
        QProcess make;
        // The samples' script is run with the k-means tool built here, writing into a fresh
        // folder.
        make.start("bash", {source + "/samples/make.sh", KMeans, out});
        QVERIFY(make.waitForFinished(300000));
        QCOMPARE(make.exitCode(), 0);
        const QStringList made = QDir(out).entryList({"*.bin"}, QDir::Files);
        // The same .bin files must be made, each byte for byte equal to the copy kept with the
        // source.
        QCOMPARE(made, QDir(source + "/samples").entryList({"*.bin"}, QDir::Files));
        for (const QString& name : made)
            QVERIFY2(Contents(out + "/" + name) == Contents(source + "/samples/" + name), qPrintable(name));
    }

    void helpAndVersion()
    {
        // Every tool's --help begins with its usage line, and --version begins with its name and a
        // space.
        const TProcessRun help = Run(Render, {"--help"});
        QCOMPARE(help.Exit, 0);
        QVERIFY(help.Out.startsWith("usage: tremalux-render"));
        const TProcessRun version = Run(Render, {"--version"});
        QCOMPARE(version.Exit, 0);
        QVERIFY(version.Out.startsWith("tremalux-render "));
        const TProcessRun kmeansHelp = Run(KMeans, {"--help"});
        QVERIFY(kmeansHelp.Out.startsWith("usage: tremalux-kmeans (POINTS.txt | --blobs K --points N [--sigma S])"));
        // The render help lists the picture formats, starting with svg.
        QVERIFY(help.Out.contains("Picture formats (from -o's suffix, or --format): svg, "));
        QVERIFY(Run(KMeans, {"--version"}).Out.startsWith("tremalux-kmeans "));
        QVERIFY(Run(Align, {"--help"}).Out.startsWith("usage: tremalux-align IN.bin -o OUT.bin"));
        QVERIFY(Run(Align, {"--version"}).Out.startsWith("tremalux-align "));
        QVERIFY(Run(Pack, {"--help"}).Out.startsWith("usage: tremalux-pack POINTS LABELS... -o OUT.bin"));
        QVERIFY(Run(Pack, {"--version"}).Out.startsWith("tremalux-pack "));
    }
};

QTEST_MAIN(TToolsTest)
#include "tools_test.moc"
