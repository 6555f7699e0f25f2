// tremalux-pack: every form of points and runs packed into the file it should give; its errors.

#include "binfixture.h"
#include "npyfixture.h"
#include "toolrun.h"

#include <map>

#include <QDir>
#include <QtTest>

// Each test starts tremalux-pack as its own process on files written into a fresh TTempDir. It
// then compares either the bytes the tool wrote with PackedFile's bytes, or its exit code and
// standard error with the expected ones.
class TPackToolTest : public QObject {
    Q_OBJECT

private slots:
    // Every form of input, alone and together, gives the file its runs should give. The points are
    // whole pixels taken as they are (--no-fit) and the runs keep their numbers (--align none).
    void packEveryForm_data()
    {
        // names and contents pair up by index. Each content is written under its name, and the
        // written paths become the positional arguments in that order. extra follows them, and
        // rows holds the packed rows expected, one per run.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QByteArray>>("contents");  // the first is the points file
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QList<QByteArray>>("rows");
        // Five points after an "x,y" header line. packEveryForm compares against these same five
        // coordinates unchanged, because every run of it passes --no-fit.
        const QByteArray points("x,y\n0,0\n3,0\n30,30\n33,30\n60,0\n");
        // Three runs of five labels, one row per run, the (M, N) layout.
        const std::vector<std::vector<double>> runs{{0, 0, 1, 1, 2}, {2, 2, 0, 0, 1}, {7, 7, 7, 250, 250}};
        // The transpose of runs: one row per point and one column per run. For example, the third
        // point's labels across the three runs are runs[0][2], runs[1][2], runs[2][2], which gives
        // {1, 0, 7}.
        const std::vector<std::vector<double>> columns{{0, 2, 7}, {0, 2, 7}, {1, 0, 7}, {1, 0, 250}, {2, 1, 250}};
        // The expected rows are the same three runs with their numbers kept, 250 included, since
        // --align none is passed.
        const QList<QByteArray> rows{Row({0, 0, 1, 1, 2}), Row({2, 2, 0, 0, 1}), Row({7, 7, 7, 250, 250})};
        const QStringList none{};
        QTest::newRow("text, runs in rows")
            << QStringList{"p.txt", "runs.csv"} << QList<QByteArray>{points, "0,0,1,1,2\n2,2,0,0,1\n7,7,7,250,250\n"}
            << none << rows;
        // Five lines of three labels for five points. Only the axis of length five matches the
        // points, so each line is taken as a point and each column as a run, and the quoted header
        // line is skipped.
        QTest::newRow("text, runs in columns, header")
            << QStringList{"p.txt", "runs.txt"}
            << QList<QByteArray>{points, "\"V1\" \"V2\" \"V3\"\n0 2 7\n0 2 7\n1 0 7\n1 0 250\n2 1 250\n"} << none
            << rows;
        // Each npy case varies the dtype, byte order and memory layout named in its row. The runs
        // are stored either as rows (M, N) or as columns (N, M), and every case must give the same
        // three rows.
        QTest::newRow("npy (M, N), C, <i8")
            << QStringList{"p.txt", "runs.npy"} << QList<QByteArray>{points, Npy("<i8", runs)} << none << rows;
        QTest::newRow("npy (N, M), Fortran, >i4")
            << QStringList{"p.txt", "runs.npy"} << QList<QByteArray>{points, Npy(">i4", columns, true)} << none << rows;
        // This labels file has no extension, so its npy form has to be recognised from its
        // content.
        QTest::newRow("npy (M, N), Fortran, |u1")
            << QStringList{"p.txt", "runs"} << QList<QByteArray>{points, Npy("|u1", runs, true)} << none << rows;
        QTest::newRow("npy (N, M), C, >u2")
            << QStringList{"p.txt", "runs.npy"} << QList<QByteArray>{points, Npy(">u2", columns)} << none << rows;
        TNpyFixture one;
        one.Descr = "<i4";
        one.Shape = {5};
        // -0.0 and 0 are one label. Unlike 250 above, these labels are renumbered in order of
        // first appearance: 1000 becomes 0, 0 becomes 1 and 77 becomes 2, which gives 0,0,1,1,2.
        one.Values = {1000, 1000, -0.0, 0, 77};
        QTest::newRow("npy (N,), wide labels renumbered")
            << QStringList{"p.txt", "one.npy"} << QList<QByteArray>{points, Bytes(one.Bytes())} << none
            << QList<QByteArray>{Row({0, 0, 1, 1, 2})};
        // The header here is four lines: a title, a name, the count 5 and a dashes line. The
        // labels count from 1, so 1,1,2,2,3 becomes 0,0,1,1,2.
        QTest::newRow(".pa with its header")
            << QStringList{"p.txt", "s.pa"}
            << QList<QByteArray>{points, "VQ PARTITIONING 1.0\ns-cb.txt\n5\n-----\n1\n1\n2\n2\n3\n"} << none
            << QList<QByteArray>{Row({0, 0, 1, 1, 2})};
        // With no header and an upper-case extension, the file is still read as a partition file.
        // 3,3,1,1,2 less one each gives 2,2,0,0,1.
        QTest::newRow(".pa without a header")
            << QStringList{"p.txt", "s.PA"} << QList<QByteArray>{points, "3\n3\n1\n1\n2\n"} << none
            << QList<QByteArray>{Row({2, 2, 0, 0, 1})};
        // The points come as a 5×2 npy matrix instead of text. The labels are a single run in one
        // CSV line.
        QTest::newRow("points as npy, Fortran, <f4")
            << QStringList{"p.npy", "runs.csv"}
            << QList<QByteArray>{Npy("<f4", {{0, 0}, {3, 0}, {30, 30}, {33, 30}, {60, 0}}, true), "0,0,1,1,2\n"} << none
            << QList<QByteArray>{Row({0, 0, 1, 1, 2})};
        QTest::newRow("points as npy, >i2")
            << QStringList{"p.npy", "runs.csv"}
            << QList<QByteArray>{Npy(">i2", {{0, 0}, {3, 0}, {30, 30}, {33, 30}, {60, 0}}), "0,0,1,1,2\n"} << none
            << QList<QByteArray>{Row({0, 0, 1, 1, 2})};
        // Five lines of five labels for five points fit either axis, so the option decides. Each
        // column is then a run: the second column reads 1,1,1,0,2.
        QTest::newRow("square table, --runs-in columns")
            << QStringList{"p.txt", "sq.txt"}
            << QList<QByteArray>{points, "0;1;2;3;4\n0;1;2;3;4\n1;1;1;1;1\n1;0;1;0;1\n2;2;2;2;2\n"}
            << QStringList{"--runs-in", "columns"}
            << QList<QByteArray>{Row({0, 0, 1, 1, 2}), Row({1, 1, 1, 0, 2}), Row({2, 2, 1, 1, 2}), Row({3, 3, 1, 0, 2}),
                                 Row({4, 4, 1, 1, 2})};
        // Runs from several labels files are appended in argument order: the one npy run, then the
        // space-separated line, then the partition file, whose only header line is "--".
        QTest::newRow("several files in order")
            << QStringList{"p.txt", "a.npy", "b.txt", "c.pa"}
            << QList<QByteArray>{points, Npy("<i2", {runs[1]}), "7 7 7 250 250\n", "--\n1\n1\n2\n2\n3\n"} << none
            << QList<QByteArray>{Row({2, 2, 0, 0, 1}), Row({7, 7, 7, 250, 250}), Row({0, 0, 1, 1, 2})};
    }

    // Writes each content under its name and passes the paths in order, then extra, then the fixed
    // options. It expects silence on standard error, exit 0, and the file PackedFile makes of the
    // five raw points and the row's runs.
    void packEveryForm()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<QByteArray>, contents);
        QFETCH(QStringList, extra);
        QFETCH(QList<QByteArray>, rows);
        TTempDir dir;
        QStringList arguments;
        // names[f] takes contents[f], so each row must give at least as many contents as names.
        for (qsizetype f = 0; f < names.size(); ++f)
            arguments << QString::fromStdString(
                dir.Write(names[f].toStdString(), {contents[f].begin(), contents[f].end()}));
        const QString out = QString::fromStdString((dir.Path() / "out.bin").string());
        // extra goes after the files but before the fixed options. --no-fit keeps the coordinates
        // as written, which is why the expected points are the raw ones.
        const TProcessRun run = Run(Pack, arguments + extra + QStringList{"--no-fit", "--align", "none", "-o", out});
        // Standard error is compared first, so a failing row shows the tool's own message.
        QCOMPARE(run.Err, QString());
        QCOMPARE(run.Exit, 0);
        QCOMPARE(Contents(out), PackedFile({{0, 0}, {3, 0}, {30, 30}, {33, 30}, {60, 0}}, rows));
    }

    // Runs of SSE 1146, 9, 9 and 1146 (exact in floating point): aligned to the second, the best
    // of the two lowest; sorted with ties in their order; tremalux-align makes the same of them.
    void packAlignsAndSorts_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<QByteArray>>("rows");
        const QByteArray best = Row({1, 1, 0, 0});
        // The second run, 1,1,0,0, is the reference. Run 1's 0,1,1,1 becomes 1,0,0,0 by swapping 0
        // and 1, run 3's 5,5,9,9 becomes 1,1,0,0, and run 4's 0,0,0,1 becomes 1,1,1,0. Each run
        // keeps its grouping of points; only the label numbers change.
        QTest::newRow("aligned") << QStringList{}
                                 << QList<QByteArray>{Row({1, 0, 0, 0}), best, best, Row({1, 1, 1, 0})};
        // Ascending SSE: the two runs of SSE 9 first, then the two of 1146 in file order, so run 1
        // comes before run 4.
        QTest::newRow("aligned, sorted") << QStringList{"--sort", "sse"}
                                         << QList<QByteArray>{best, best, Row({1, 0, 0, 0}), Row({1, 1, 1, 0})};
        // Unaligned, the labels keep their numbers, 5 and 9 included, while the order still
        // follows SSE.
        QTest::newRow("as given, sorted")
            << QStringList{"--align", "none", "--sort", "sse"}
            << QList<QByteArray>{best, Row({5, 5, 9, 9}), Row({0, 1, 1, 1}), Row({0, 0, 0, 1})};
    }

    // The four points are (0,0), (3,0), (30,30) and (33,30). Run 1 puts (0,0) alone, and the other
    // three have centroid (22,20) with SSE 361+400+64+100+121+100 = 1146. Runs 2 and 3 split the
    // points into two pairs of SSE 4.5 each, 9 in total.
    void packAlignsAndSorts()
    {
        QFETCH(QStringList, options);
        QFETCH(QList<QByteArray>, rows);
        TTempDir dir;
        // The points are space-separated with no header line.
        const QString points =
            QString::fromStdString(dir.Write("p.txt", {'0', ' ', '0', '\n', '3', ' ', '0', '\n', '3', '0',
                                                       ' ', '3', '0', '\n', '3', '3', ' ', '3',  '0', '\n'}));
        const std::string runs = "0,1,1,1\n1,1,0,0\n5,5,9,9\n0,0,0,1\n";
        const QString labels = QString::fromStdString(dir.Write("runs.txt", {runs.begin(), runs.end()}));
        const QString out = QString::fromStdString((dir.Path() / "out.bin").string());
        // Four lines of four labels for four points is a square table. Without --runs-in this is a
        // usage error, as the "square, unsaid" row of packErrors shows.
        const QStringList common{points, labels, "--no-fit", "--runs-in", "rows"};
        QCOMPARE(Run(Pack, common + options + QStringList{"-o", out}).Exit, 0);
        const QByteArray expected = PackedFile({{0, 0}, {3, 0}, {30, 30}, {33, 30}}, rows);
        QCOMPARE(Contents(out), expected);
        // Only the default row also checks tremalux-align. It packs unaligned into plain.bin,
        // aligns that file in place (the same path as input and -o), and expects the same bytes as
        // the default pack.
        if (options.isEmpty()) {
            const QString plain = QString::fromStdString((dir.Path() / "plain.bin").string());
            QCOMPARE(Run(Pack, common + QStringList{"--align", "none", "-o", plain}).Exit, 0);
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
        // One run of four labels, space-separated, pairing the two points at y = 0 against the two
        // at y = 10.
        const QString labels = QString::fromStdString(dir.Write("l.txt", {'0', ' ', '0', ' ', '1', ' ', '1', '\n'}));
        const QString out = QString::fromStdString((dir.Path() / "out.bin").string());
        // No fit option is given, so the default applies.
        QCOMPARE(Run(Pack, {points, labels, "-o", out}).Exit, 0);
        // The points span 10 units on each axis. Between 20-pixel margins of a 600-pixel field
        // that span covers 560 pixels, a scale of 56. So x' = 20 + 56x and y' = 580 − 56y, and
        // (0,10) lands at (20,20).
        QCOMPARE(Contents(out), PackedFile({{20, 580}, {580, 580}, {20, 20}, {580, 20}}, {Row({0, 0, 1, 1})}));
    }

    void packErrors_data()
    {
        // exit is 1 for usage errors, 2 for unreadable or unacceptable input and 3 for a failed
        // write. message is a substring of standard error, written with @ names that packErrors
        // replaces by real paths.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        const QStringList out{"-o", "@out"};
        // A usage error prints its message and then a help hint on a second line. This row checks
        // the whole text.
        QTest::newRow("no arguments") << QStringList{} << 1
                                      << "tremalux-pack: no points file given\nTry 'tremalux-pack --help'.\n";
        QTest::newRow("no labels") << QStringList{"@p"} + out << 1 << "no labels file given";
        QTest::newRow("no output") << QStringList{"@p", "@rows"} << 1 << "no output given (-o)";
        QTest::newRow("bad runs-in") << QStringList{"@p", "@rows", "--runs-in", "diagonal"} + out << 1
                                     << "--runs-in takes 'rows' or 'columns', not 'diagonal'";
        QTest::newRow("fit and no-fit") << QStringList{"@p", "@rows", "--fit", "--no-fit"} + out << 1
                                        << "--fit and --no-fit do not go together";
        QTest::newRow("bad align") << QStringList{"@p", "@rows", "--align", "first"} + out << 1
                                   << "--align takes 'best' or 'none', not 'first'";
        QTest::newRow("bad sort") << QStringList{"@p", "@rows", "--sort", "ari"} + out << 1 << "--sort takes 'sse'";
        QTest::newRow("square, unsaid")
            << QStringList{"@p", "@square"} + out << 1
            << "tremalux-pack: @square: 3 rows of 3 labels for 3 points: say --runs-in rows or --runs-in columns\n"
               "Try 'tremalux-pack --help'.\n";
        // An output that names an input is refused as a usage error.
        QTest::newRow("output is the points")
            << QStringList{"@p", "@rows", "-o", "@p"} << 1 << "the points file and -o name the same file '@p'";
        QTest::newRow("output is a labels file") << QStringList{"@p", "@rows", "@square", "-o", "@square"} << 1
                                                 << "a labels file and -o name the same file '@square'";
        // These messages end in the system's own error text for the failed open.
        QTest::newRow("missing labels") << QStringList{"@p", "@missing"} + out << 2
                                        << "cannot read @missing: No such file or directory";
        QTest::newRow("folder as labels")
            << QStringList{"@p", "@folder"} + out << 2 << "cannot read @folder: Is a directory";
        QTest::newRow("negative")
            << QStringList{"@p", "@rows", "@noise"} + out << 2
            << "@noise: line 2, column 3: label -1 is negative (a noise mark?): every point needs a cluster";
        QTest::newRow("row too short") << QStringList{"@p", "@short"} + out << 2
                                       << "@short: line 2: 2 labels where line 1 has 3";
        // "0,,1" leaves the second field empty.
        QTest::newRow("missing entry") << QStringList{"@p", "@gap"} + out << 2
                                       << "@gap: line 1, column 2: missing label";
        // A floating-point dtype is refused by its type, even though the values 0, 1, 1 are whole.
        QTest::newRow("float labels") << QStringList{"@p", "@floats"} + out << 2
                                      << "@floats: type '<f8': labels must be integers";
        QTest::newRow("npy objects")
            << QStringList{"@p", "@objects"} + out << 2
            << "@objects: header: type '|O' holds Python objects: only integers and floats are read";
        // cut keeps shape (3,) but is made to end part-way through its third element.
        QTest::newRow("npy short") << QStringList{"@p", "@cut"} + out << 2
                                   << "@cut: byte 137: the file ends after 2 of the 3 elements of shape (3,)";
        // "many" is one line of 300 distinct labels, 1000 to 1299, for the 300 points of p300. The
        // 257th distinct one is refused.
        QTest::newRow("257 labels")
            << QStringList{"@p300", "@many"} + out << 2
            << "@many: line 1, column 257: a 257th distinct label in one run: a run has at most 256 clusters";
        QTest::newRow("pa from 0") << QStringList{"@p", "@pa0"} + out << 2
                                   << "@pa0: line 3: label 0: a partition file counts its clusters from 1";
        // Each file is one line of 30000 runs for the single point of p1. The first file brings
        // the total to 30000, and column 10001 of the second is run 40001.
        QTest::newRow("runs past 40000")
            << QStringList{"@p1", "@runs30000", "@runs30000b"} + out << 2
            << "@runs30000b: line 1, column 10001: run 40001: a clustering file holds at most 40000 runs";
        QTest::newRow("4001 text points")
            << QStringList{"@p4001", "@rows"} + out << 2
            << "@p4001: line 4002: point 4001: a clustering file holds at most 4000 points";
        // npy rows count from 0, so row 4000 is point 4001.
        QTest::newRow("4001 npy points")
            << QStringList{"@n4001", "@rows"} + out << 2
            << "@n4001: [4000, :]: point 4001: a clustering file holds at most 4000 points";
        QTest::newRow("bad points line") << QStringList{"@pbad", "@rows"} + out << 2
                                         << "@pbad: line 2: expected two numbers, x and y";
        // pnone holds only a comment line.
        QTest::newRow("no points") << QStringList{"@pnone", "@rows"} + out << 2 << "@pnone: no points";
        // With --no-fit the coordinates are kept as written, so 1e39 must itself fit.
        QTest::newRow("beyond the field's floats") << QStringList{"@phuge", "@rows", "--no-fit"} + out << 2
                                                   << "@phuge: line 2: x = 1e39 is too large for a clustering file "
                                                      "(its coordinates must be below 2^63 in size)";
        // 1e20 at row 2, column 1 exceeds 2^63, which is about 9.22e18.
        QTest::newRow("npy beyond the field's floats")
            << QStringList{"@nhuge", "@rows", "--no-fit"} + out << 2
            << "@nhuge: [2, 1]: 1e+20 is too large for a clustering file (its coordinates must be below 2^63 in size)";
        // Two rows of three labels cannot match a single point on either axis.
        QTest::newRow("wrong count")
            << QStringList{"@p1", "@rows"} + out << 2
            << "@rows: 2 rows of 3 labels: neither axis has one label for each of the 1 points";
        // The folder does not exist, so opening the output fails and the exit code is 3.
        QTest::newRow("cannot write") << QStringList{"@p", "@rows", "-o", "/nonexistent/p.bin"} << 3
                                      << "cannot write /nonexistent/p.bin: No such file or directory";
    }

    void packErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        TTempDir dir;
        // Inputs too large to write out in the table are built here and stored in texts below.
        std::string p4001 = "x,y\n", runs30000, many;
        // 4001 points (j, j % 7) after a header line.
        for (int j = 0; j < 4001; ++j)
            p4001 += std::to_string(j) + "," + std::to_string(j % 7) + "\n";
        // One line of 30000 zeros separated by spaces: 30000 runs of one point each.
        for (int r = 0; r < 30000; ++r)
            runs30000 += r ? " 0" : "0";
        runs30000 += "\n";
        std::string p300;
        for (int j = 0; j < 300; ++j) {
            many.append(j ? "," : "").append(std::to_string(1000 + j));
            p300 += std::to_string(j) + ",0\n";
        }
        // 4001 rows of (1, 2) for the npy point-count limit.
        std::vector<std::vector<double>> n4001(4001, std::vector<double>{1, 2});
        TNpyFixture cut = NpyMatrix("<i4", {{0, 1, 1}});
        cut.Shape = {3};
        cut.Cut = 3;
        TNpyFixture objects;
        objects.Descr = "|O";
        objects.Shape = {3};
        // Each text is written as name.txt and reached through the placeholder "@name".
        const std::map<std::string, std::string> texts{{"p", "0,0\n1,1\n5,5\n"},
                                                       {"p1", "4,4\n"},
                                                       {"rows", "0,0,1\n1,1,0\n"},
                                                       {"square", "0,0,1\n1,1,0\n0,1,0\n"},
                                                       {"noise", "0,0,1\n1,1,-1\n"},
                                                       {"short", "0,0,1\n1,1\n"},
                                                       {"gap", "0,,1\n"},
                                                       {"pa0", "h\n--\n0\n1\n1\n"},
                                                       {"p4001", p4001},
                                                       {"pbad", "1,2\n3\n"},
                                                       {"pnone", "# none\n"},
                                                       {"phuge", "1,2\n1e39,5\n3,4\n"},
                                                       {"runs30000", runs30000},
                                                       {"runs30000b", runs30000},
                                                       {"many", many},
                                                       {"p300", p300}};
        QMap<QString, QString> files;
        for (const auto& [name, text] : texts)
            files["@" + QString::fromStdString(name)] =
                QString::fromStdString(dir.Write(name + ".txt", {text.begin(), text.end()}));
        files["@floats"] = QString::fromStdString(dir.Write("floats.npy", NpyMatrix("<f8", {{0, 1, 1}}).Bytes()));
        files["@objects"] = QString::fromStdString(dir.Write("objects.npy", objects.Bytes()));
        files["@cut"] = QString::fromStdString(dir.Write("cut.npy", cut.Bytes()));
        files["@n4001"] = QString::fromStdString(dir.Write("n4001.npy", NpyMatrix("<f8", n4001).Bytes()));
        files["@nhuge"] =
            QString::fromStdString(dir.Write("nhuge.npy", NpyMatrix(">f4", {{0, 0}, {1, 1}, {2, 1e20}}).Bytes()));
        // This must come after the loop. It overwrites the pa0.txt path that the loop gave "@pa0",
        // so the tool sees a .pa file.
        files["@pa0"] = QString::fromStdString(dir.Write("zero.pa", {texts.at("pa0").begin(), texts.at("pa0").end()}));
        // @missing is never created.
        files["@missing"] = QString::fromStdString((dir.Path() / "missing.txt").string());
        files["@folder"] = QString::fromStdString((dir.Path() / "folder").string());
        files["@out"] = QString::fromStdString((dir.Path() / "out.bin").string());
        // @folder is made a real directory before any argument refers to it.
        QVERIFY(QDir().mkpath(files["@folder"]));
        // Placeholders become paths. Anything not in files, such as option names, is kept as it
        // is.
        for (QString& argument : arguments)
            argument = files.value(argument, argument);
        // QMap keeps its keys in ascending order, so "@p" comes before every key it is a prefix
        // of. Walking backwards replaces "@p4001", "@p300", "@p1" and "@pa0" first; otherwise
        // "@pa0" would become the "@p" path followed by "a0".
        for (auto at = files.cend(); at != files.cbegin();) {  // "@pa0" before "@p"
            --at;
            message.replace(at.key(), at.value());
        }
        // The folder is listed before the run, hidden entries included, so the check after it
        // proves that a failing run leaves no output or other file behind.
        const QStringList before = QDir(QString::fromStdString(dir.Path().string()))
                                       .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const TProcessRun run = Run(Pack, arguments);
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        // Exit 1 writes the message plus the help hint, two lines. Exits 2 and 3 write one line.
        QCOMPARE(run.Err.count('\n'), exit == 1 ? 2 : 1);
        QCOMPARE(QDir(QString::fromStdString(dir.Path().string()))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before);
    }
};

QTEST_MAIN(TPackToolTest)
#include "pack_tool_test.moc"
