// What every tool does alike: refusing to write over its inputs, progress on a terminal, --help and
// --version.

#include "binfixture.h"
#include "toolrun.h"

#include <filesystem>

#include <QtTest>

// Each test starts one of the tool programs named by Render, KMeans, Align and Pack, through Run
// or RunOnTerminal. It judges the tool only by its exit code, its output streams and the files
// left on disk.
class TToolConventionsTest : public QObject {
    Q_OBJECT

private slots:
    // An output that is an input or another output is refused before anything is written: the same
    // path, a link, a hard link, a path that goes round; files not there yet by where they would be.
    void sameFileIsRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // A leading @ in an argument, and every @ in a message, is replaced in sameFileIsRefused
        // by the path of that test's temporary folder. Every name here is therefore a file or link
        // created there.
        QTest::newRow("summary over its input") << Render << QStringList{"@in.bin", "--summary", "-o", "@in.bin"}
                                                << "the clustering file and -o name the same file '@in.bin'";
        QTest::newRow("through a link") << Render << QStringList{"@in.bin", "--summary", "--csv", "-o", "@link.bin"}
                                        << "the clustering file and -o name the same file '@link.bin'";
        QTest::newRow("a hard link") << Render << QStringList{"@hard.bin", "--summary", "-o", "@in.bin"}
                                     << "the clustering file and -o name the same file";
        // @sub/../labels.txt steps into sub and back out again, so it reaches labels.txt by a
        // different spelling of the path. Comparing the text of the two paths would not catch it.
        QTest::newRow("over the truth") << Render << QStringList{"@in.bin",     "--summary", "--truth",
                                                                 "@labels.txt", "-o",        "@sub/../labels.txt"}
                                        << "--truth and -o name the same file";
        // --all writes one numbered picture per clustering into the -o folder. The fixture has
        // three clusterings, so the second picture, 00002.png, would land on the clustering file
        // that is being read.
        QTest::newRow("a picture over its input")
            << Render << QStringList{"@pictures/00002.png", "--all", "-o", "@pictures"}
            << "the clustering file and -o name the same file '@pictures/00002.png'";
        QTest::newRow("points over their file")
            << KMeans << QStringList{"@points.txt", "-k", "2", "--runs", "2", "-o", "@points.txt"}
            << "the points file and -o name the same file";
        QTest::newRow("truth over the file")
            << KMeans << QStringList{"--blobs", "2", "--points",    "10",       "-k", "2",
                                     "--runs",  "2", "--truth-out", "@new.bin", "-o", "@new.bin"}
            << "--truth-out and -o name the same file '@new.bin'";
        // dangling is a link to made.txt, which does not exist yet. -o reaches the same place
        // through sub/.. so the refusal has to go by where the file would be created.
        QTest::newRow("truth through a link to no file yet")
            << KMeans << QStringList{"--blobs", "2", "--points",    "10",        "-k", "2",
                                     "--runs",  "2", "--truth-out", "@dangling", "-o", "@sub/../made.txt"}
            << "--truth-out and -o name the same file";
        QTest::newRow("aligned over the truth")
            << Align << QStringList{"@in.bin", "--truth", "@labels.txt", "-o", "@labels.txt"}
            << "--truth and -o name the same file";
        QTest::newRow("packed over its labels")
            << Pack << QStringList{"@points.txt", "@in.bin", "@labels.txt", "-o", "@sub/../labels.txt"}
            << "a labels file and -o name the same file";
    }

    // Every row must end with exit code 1, the expected message and a closing pointer to --help.
    // The folder must be unchanged down to the last byte.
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
        // Five labels, one for each of the five points of GridFixture(5, 3, 2).
        dir.Write("labels.txt", {'0', '\n', '0', '\n', '1', '\n', '1', '\n', '2', '\n'});
        dir.Write("points.txt", {'0', ' ', '0', '\n', '9', ' ', '9', '\n', '1', ' ', '1', '\n'});
        // The link target is relative, so it resolves inside the temporary folder and names in.bin
        // there.
        std::filesystem::create_symlink("in.bin", dir.Path() / "link.bin");
        // A hard link shares the file itself, so only a check on file identity can find that it is
        // the same file as in.bin.
        std::filesystem::create_hard_link(dir.Path() / "in.bin", dir.Path() / "hard.bin");
        std::filesystem::create_symlink("made.txt", dir.Path() / "dangling");
        // The ^@ pattern replaces only an @ at the start of each argument. The message uses
        // replace, which changes every @ in it.
        arguments.replaceInStrings(QRegularExpression("^@"), at);
        message.replace("@", at);
        // Pairs each path under the folder with its contents in hex, so a new file or a changed
        // byte anywhere changes the list. The list is sorted because recursive_directory_iterator
        // gives no fixed order.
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
        // The stage names in each row are listed in sorted order. The test compares them with the
        // sorted, de-duplicated names it reads from the terminal.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("stages");
        // The 1200-run file is used by the JSON summary and by the aligning row, and these expect
        // a loading stage. The rows that use the five-run file do not list one.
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
        QTest::newRow("k-means") << KMeans << QStringList{"--blobs", "3",      "--points", "60", "-k",
                                                          "3",       "--runs", "40",       "-o", "@out/k.bin"}
                                 << QStringList{"measuring", "runs"};
        QTest::newRow("packing") << Pack << QStringList{"@points", "@runs", "-o", "@out/p.bin"}
                                 << QStringList{"measuring"};
    }

    void progressOnATerminal()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, stages);
        TTempDir dir;
        const QString out = QString::fromStdString(dir.Path().string());
        arguments.replaceInStrings("@many",
                                   QString::fromStdString(dir.Write("many.bin", GridFixture(12, 1200, 3).Bytes())));
        arguments.replaceInStrings("@few", QString::fromStdString(dir.Write("few.bin", GridFixture(12, 5, 3).Bytes())));
        arguments.replaceInStrings(
            "@points", QString::fromStdString(dir.Write("p.txt", {'0', ' ', '0', '\n', '1', ' ', '1', '\n'})));
        std::vector<uint8_t> runs;
        // One line per run, each with labels for the two points in p.txt; the second label
        // alternates 0 and 1. That makes 3000 runs for the measuring stage to count.
        for (int r = 0; r < 3000; ++r)
            runs.insert(runs.end(), {'0', ' ', static_cast<uint8_t>('0' + r % 2), '\n'});
        arguments.replaceInStrings("@runs", QString::fromStdString(dir.Write("runs.txt", runs)));
        arguments.replaceInStrings("@out", out);
        // Without a terminal, the same command must succeed and write nothing to standard error.
        // Progress may therefore appear only when a terminal is attached.
        const TProcessRun plain = Run(program, arguments);
        QCOMPARE(plain.Exit, 0);
        QCOMPARE(plain.Err, QString());
        const TTerminalRun terminal = RunOnTerminal(program, arguments);
        QCOMPARE(terminal.Exit, 0);
        // The output ends in a newline, so split leaves one or more empty strings at the end. They
        // are dropped because they are not lines the screen shows.
        QStringList expected = plain.Out.split('\n');
        while (!expected.isEmpty() && expected.last().isEmpty())
            expected.removeLast();
        QCOMPARE(Screen(terminal.Transcript), expected);
        // every run of counts of one stage (and one total) ends at its total
        struct TCount {
            QString Stage;
            qint64 Done, Total;
        };
        std::vector<TCount> counts;
        // Matches one state of a progress line, such as "drawing [##  ] 2 / 4" followed by
        // optional spaces. The stage, the count done and the total are captured.
        const QRegularExpression line(QStringLiteral("^(\\w+) \\[[# ]*\\] (\\d+) / (\\d+) *$"));
        // A progress line redraws itself after each carriage return, so each piece between returns
        // is one state of it. A piece holding any other text fails the whole-piece match and is
        // skipped.
        for (const QByteArray& part : terminal.Transcript.split('\r')) {
            const QRegularExpressionMatch match = line.match(QString::fromLatin1(part));
            if (match.hasMatch())
                counts.push_back({match.captured(1), match.captured(2).toLongLong(), match.captured(3).toLongLong()});
        }
        QStringList shown;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            shown << counts[i].Stage;
            // A count is the last of its run when no count follows it, or when the next count has
            // another stage or another total. For example, in measuring 3 / 5, measuring 5 / 5,
            // runs 1 / 40, the count 5 / 5 is the one checked.
            const bool last = i + 1 == counts.size() || counts[i + 1].Stage != counts[i].Stage ||
                              counts[i + 1].Total != counts[i].Total;
            if (last)
                QVERIFY2(counts[i].Done == counts[i].Total, qPrintable(counts[i].Stage));
        }
        shown.sort();
        shown.removeDuplicates();
        QCOMPARE(shown, stages);
    }

    // Each tool's --help starts with its usage line, and --version starts with the program name
    // and a space. Exit codes are checked only for the render tool.
    void helpAndVersion()
    {
        const TProcessRun help = Run(Render, {"--help"});
        QCOMPARE(help.Exit, 0);
        QVERIFY(help.Out.startsWith("usage: tremalux-render"));
        const TProcessRun version = Run(Render, {"--version"});
        QCOMPARE(version.Exit, 0);
        QVERIFY(version.Out.startsWith("tremalux-render "));
        const TProcessRun kmeansHelp = Run(KMeans, {"--help"});
        QVERIFY(kmeansHelp.Out.startsWith("usage: tremalux-kmeans (POINTS.txt | --blobs K --points N [--sigma S])"));
        QVERIFY(help.Out.contains("Picture formats (from -o's suffix, or --format): svg, "));
        QVERIFY(Run(KMeans, {"--version"}).Out.startsWith("tremalux-kmeans "));
        QVERIFY(Run(Align, {"--help"}).Out.startsWith("usage: tremalux-align IN.bin -o OUT.bin"));
        QVERIFY(Run(Align, {"--version"}).Out.startsWith("tremalux-align "));
        QVERIFY(Run(Pack, {"--help"}).Out.startsWith("usage: tremalux-pack POINTS LABELS... -o OUT.bin"));
        QVERIFY(Run(Pack, {"--version"}).Out.startsWith("tremalux-pack "));
    }
};

QTEST_MAIN(TToolConventionsTest)
#include "tool_conventions_test.moc"
