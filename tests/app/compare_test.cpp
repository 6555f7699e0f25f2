// tremalux-render --compare run as a user would: its figures against --summary's, its refusals,
// and its chart.

#include "binfile.h"
#include "binfixture.h"
#include "comparechart.h"
#include "toolrun.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtTest>

namespace {

// The totals --summary --json gives that --compare shows for each file.
const QStringList SharedTotals{"runs",         "distinct_solutions", "best_sse", "mean_ci",
                               "success_rate", "ci_histogram",       "mean_ari"};

// Parses the run's standard output as one JSON document and returns its top-level object. Output
// that is not a JSON object gives an empty object, so later lookups come back undefined and the
// comparisons that use them fail rather than crash.
QJsonObject JsonOf(const TProcessRun& run)
{
    return QJsonDocument::fromJson(run.Out.toUtf8()).object();
}

}  // namespace

// The three bin files and the truth file are made once, in initTestCase, and every test slot reads
// them. The temporary folder lasts as long as the test object.
class TCompareTest : public QObject {
    Q_OBJECT

private:
    TTempDir Dir;
    // Kept in the order random starts, k-means++, random swap. The CSV and text checks expect
    // their rows in that order, and Files[0] is the only file with a truth.
    QStringList Files;  // the same blobs by three methods
    // Labels file that the random-start run writes with --truth-out; set in initTestCase.
    QString Truth;

    // Joins name onto the temporary folder. An empty name gives the folder path ending in a
    // separator, which the refusal tests put in place of @.
    QString Path(const QString& name) const
    {
        return QString::fromStdString((Dir.Path() / name.toStdString()).string());
    }

    // If the open fails, QVERIFY records a test failure and returns from this helper only, before
    // anything is written.
    void Write(const QString& path, const QByteArray& bytes) const
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Each file's totals from --summary --json against reference (--truth FILE, or none).
    QJsonObject SummaryTotals(const QString& file, const QStringList& reference) const
    {
        // The summary is run with the same reference as the compare run, so the two sets of
        // figures are taken against the same thing.
        const TProcessRun run = Run(Render, QStringList{file, "--summary", "--json"} + reference);
        // QCOMPARE returns void when it fails, so it cannot stand in a function that returns a
        // value; the lambda gives it one. A failed exit still falls through to parse whatever was
        // printed.
        [&] { QCOMPARE(run.Exit, 0); }();
        return JsonOf(run)["totals"].toObject();
    }

    // Walks the compared files in input order and reruns --summary --json for each with the same
    // reference. Every shared total must be the identical JSON value, so a figure rounded
    // differently in one of the two outputs fails.
    void CompareWithSummaries(const QJsonArray& files, const QStringList& reference) const
    {
        QCOMPARE(files.size(), Files.size());
        for (int f = 0; f < Files.size(); ++f) {
            const QJsonObject compared = files[f].toObject();
            QCOMPARE(compared["file"].toString(), Files[f]);
            const QJsonObject totals = SummaryTotals(Files[f], reference);
            for (const QString& name : SharedTotals)
                QVERIFY2(compared[name] == totals[name], qPrintable(Files[f] + ": " + name));
        }
    }

    // The row of run (from 1) of file as a labels file, one label a line.
    QString RowAsLabels(const QString& file, int run, const QString& name) const
    {
        TViewerState state;
        TRecordingHost host;
        // Same lambda form as in SummaryTotals: a failed load records the failure, and the loop
        // below then reads whatever the state holds.
        [&] { QVERIFY(!LoadBinFile(state, host, file.toStdString())); }();
        QByteArray text;
        // TRun::Numbered takes the run counted from 1, as --compare reports it in
        // reference["run"].
        for (const uint8_t label : state.Row(TRun::Numbered(run)))
            text += QByteArray::number(label) + "\n";
        const QString path = Path(name);
        Write(path, text);
        return path;
    }

private slots:
    // All three files share the blob, point, k and seed arguments, so they hold the same points,
    // which --compare requires. The random-start file gets 40 runs and the others 10. Only the
    // first run also writes the generating labels, which become Truth.
    void initTestCase()
    {
        // Four blobs, the same points from the same seed; random starts, k-means++ and random swap.
        const QStringList points{"--blobs", "4", "--points", "80", "--sigma", "10", "-k", "4", "--seed", "11"};
        const QList<QStringList> methods{
            {"--init", "random"}, {"--init", "kmeans++"}, {"--algorithm", "swap", "--swaps", "50"}};
        const QStringList names{"random.bin", "plusplus.bin", "swap.bin"};
        for (int m = 0; m < methods.size(); ++m) {
            Files << Path(names[m]);
            QStringList arguments =
                points + QStringList{"--runs", m == 0 ? "40" : "10"} + methods[m] + QStringList{"-o", Files.last()};
            if (m == 0)
                arguments << "--truth-out" << (Truth = Path("truth.txt"));
            const TProcessRun run = Run(KMeans, arguments);
            QVERIFY2(run.Exit == 0, qPrintable(run.Err));
        }
    }

    void figuresAreTheSummarysAgainstTheTruth()
    {
        const TProcessRun run = Run(Render, Files + QStringList{"--compare", "--json", "--truth", Truth});
        QCOMPARE(run.Exit, 0);
        const QJsonObject json = JsonOf(run);
        // With --truth, the JSON names the truth as the reference, and each file's totals must
        // equal its --summary against the same truth file.
        QCOMPARE(json["reference"].toObject()["kind"].toString(), QStringLiteral("truth"));
        CompareWithSummaries(json["files"].toArray(), {"--truth", Truth});
    }

    // Without --truth, the reference is one run out of all the files, named by file and by run
    // number counted from 1.
    void figuresAreTheSummarysAgainstTheBestRunOfAll()
    {
        const TProcessRun run = Run(Render, Files + QStringList{"--compare", "--json"});
        QCOMPARE(run.Exit, 0);
        const QJsonObject json = JsonOf(run);
        const QJsonObject reference = json["reference"].toObject();
        QCOMPARE(reference["kind"].toString(), QStringLiteral("best run"));
        const QString file = reference["file"].toString();
        const int referenceRun = reference["run"].toInt();
        QVERIFY(Files.contains(file));
        // No file has a lower best SSE, and an earlier file none as low.
        const QJsonArray files = json["files"].toArray();
        // at is the reference file's place. Ties go to the earliest file. With at = 1, file 0 must
        // have a best SSE strictly above the reference, and files 1 and 2 may equal it.
        const int at = static_cast<int>(Files.indexOf(file));
        for (int f = 0; f < files.size(); ++f) {
            const double best = files[f].toObject()["best_sse"].toDouble();
            QVERIFY(f < at ? best > reference["sse"].toDouble() : best >= reference["sse"].toDouble());
            // overall_best must be true exactly for the files whose best SSE equals the
            // reference's, including later files that tie.
            QCOMPARE(files[f].toObject()["overall_best"].toBool(), best == reference["sse"].toDouble());
        }
        // The reference file's own summary compares with the same run.
        const QJsonObject own = JsonOf(Run(Render, {file, "--summary", "--json"}));
        QCOMPARE(own["reference"].toObject()["run"].toInt(), referenceRun);
        // That run's labels, used as an explicit truth, must give --summary the same totals that
        // --compare gave against the best run.
        CompareWithSummaries(files, {"--truth", RowAsLabels(file, referenceRun, "best.txt")});
    }

    // The CSV's and the text's figures are the JSON's.
    void csvAndTextHoldTheSameFigures()
    {
        // The first label holds a comma, so the CSV must quote it. The third file has no label and
        // appears as "swap", its file name without extension.
        const QStringList labels{"--label", "random, starts", "--label", "k-means++"};
        const QJsonArray files =
            JsonOf(Run(Render, Files + labels + QStringList{"--compare", "--json", "--truth", Truth}))["files"]
                .toArray();
        const TProcessRun csv = Run(Render, Files + labels + QStringList{"--compare", "--csv", "--truth", Truth});
        QCOMPARE(csv.Exit, 0);
        const QStringList lines = csv.Out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), files.size() + 2);  // the header and the reference
        QVERIFY(lines[1].startsWith("\"random, starts\","));
        QVERIFY(lines[2].startsWith("k-means++,"));
        QVERIFY(lines[3].startsWith("swap,"));
        for (int f = 0; f < files.size(); ++f) {
            const QJsonObject file = files[f].toObject();
            // Splitting on commas breaks the quoted first label into two fields, so that row skips
            // two. The others skip one. Then come: file, runs, solutions, best SSE, overall best,
            // mean CI, success rate, mean ARI, then the CI histogram.
            const QStringList fields = lines[f + 1].split(',').mid(f == 0 ? 2 : 1);  // past the label
            QCOMPARE(fields[0], file["file"].toString());
            QCOMPARE(fields[1].toInt(), file["runs"].toInt());
            QCOMPARE(fields[2].toInt(), file["distinct_solutions"].toInt());
            QCOMPARE(fields[3].toDouble(), file["best_sse"].toDouble());
            QCOMPARE(fields[4], file["overall_best"].toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
            QCOMPARE(fields[5].toDouble(), file["mean_ci"].toDouble());
            QCOMPARE(fields[6].toDouble(), file["success_rate"].toDouble());
            QCOMPARE(fields[7].toDouble(), file["mean_ari"].toDouble());
            const QJsonArray histogram = file["ci_histogram"].toArray();
            // The histogram columns are as many as the CSV line holds. Columns past a file's own
            // JSON histogram must read 0.
            for (int c = 0; c < fields.size() - 8; ++c)
                QCOMPARE(fields[8 + c].toInt(), c < histogram.size() ? histogram[c].toInt() : 0);
        }
        const TProcessRun text = Run(Render, Files + QStringList{"--compare", "--truth", Truth});
        QCOMPARE(text.Exit, 0);
        // The text table has to show mean CI and success rate exactly as --summary prints them for
        // the same file and truth.
        const QString summary = Run(Render, {Files[0], "--summary", "--truth", Truth}).Out;
        const QString meanCi = QRegularExpression("mean CI: (\\S+)").match(summary).captured(1);
        const QString success = QRegularExpression("success rate \\(CI = 0\\): (\\S+ %)").match(summary).captured(1);
        // The random-start file has no label here, so its row starts with "random" and a space.
        const QString row = text.Out.split('\n').filter(QRegularExpression("^random ")).value(0);
        QVERIFY2(row.contains(" " + meanCi + " ") && row.contains(" " + success + " "),
                 qPrintable(row + " | " + summary));
    }

    // Each row gives the arguments after the files and --compare, the expected exit code and a
    // piece of the error text. Exit 1 is a refused combination of options; 2 is a truth whose
    // labels do not fit the points.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");  // after the files; @ is the folder
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        QTest::newRow("csv with a chart")
            << QStringList{"--csv", "-o", "@c.png"} << 1 << "--csv and --json write the table";
        QTest::newRow("csv and json") << QStringList{"--csv", "--json"} << 1 << "--csv and --json do not go together";
        QTest::newRow("sse panel without a chart") << QStringList{"--compare-sse"} << 1 << "go with a chart";
        QTest::newRow("scale without a chart") << QStringList{"--scale", "2", "-o", "@t.txt"} << 1 << "go with a chart";
        QTest::newRow("scale too large") << QStringList{"--scale", "5", "-o", "@c.png"} << 1 << "from 1 to 4, not 5";
        QTest::newRow("another picture choice")
            << QStringList{"--caption", "-o", "@c.png"} << 1 << "--caption do not go with --compare";
        QTest::newRow("labels beyond the files")
            << QStringList{"--label", "a", "--label", "b", "--label", "c", "--label", "d"} << 1
            << "4 labels for 3 files";
        QTest::newRow("a named run") << QStringList{"--reference-run", "2"} << 1
                                     << "--reference-run does not go with --compare";
        QTest::newRow("a sheet") << QStringList{"--sheet", "2x2", "-o", "@s.png"} << 1
                                 << "--sheet does not go with --compare";
        QTest::newRow("output over an input") << QStringList{"-o", "@random.bin"} << 1 << "name the same file";
        QTest::newRow("a truth of other points") << QStringList{"--truth", "@short.txt"} << 2 << "short.txt";
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit);
        QFETCH(QString, message);
        // Written again for every row. It holds two labels, which the random-start file's points
        // do not match.
        Write(Path("short.txt"), "0\n1\n");
        for (QString& argument : arguments)
            argument.replace("@", Path(""));
        const TProcessRun run = Run(Render, Files + QStringList{"--compare"} + arguments);
        QCOMPARE(run.Exit, exit);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        QVERIFY(run.Out.isEmpty());
        // No row may leave a chart behind, including the rows that ask for c.png.
        QVERIFY(!QFile::exists(Path("c.png")));
    }

    void filesOfOtherPointsAreAUsageErrorNamingTheFirstThatDiffers_data()
    {
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<QString>("message");
        // One run of three labels over three points, shared by the files that hold those points.
        const QByteArray row = Row({0, 0, 1});
        const QByteArray three = PackedFile({{1, 1}, {5, 1}, {9, 9}}, {row});
        QTest::newRow("a moved point")
            << QList<QByteArray>{three, three, PackedFile({{1, 1}, {5, 2}, {9, 9}}, {row})}
            << "f2.bin holds other points than @f0.bin: point 2 is (5, 2) here and (5, 1) in @f0.bin";
        QTest::newRow("a point fewer") << QList<QByteArray>{three, PackedFile({{1, 1}, {5, 1}}, {Row({0, 1})}), three}
                                       << "f1.bin holds other points than @f0.bin: 2 points against 3 in @f0.bin";
    }

    void filesOfOtherPointsAreAUsageErrorNamingTheFirstThatDiffers()
    {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QString, message);
        QStringList paths;
        for (int f = 0; f < files.size(); ++f) {
            // The files are named f0.bin, f1.bin and so on, in data order, so the expected
            // messages can name them.
            paths << Path(QStringLiteral("f%1.bin").arg(f));
            Write(paths.last(), files[f]);
        }
        const TProcessRun run = Run(Render, paths + QStringList{"--compare"});
        QCOMPARE(run.Exit, 1);
        // @ becomes the folder, so the first file is expected with its full path; the differing
        // file is matched by its bare name.
        QVERIFY2(run.Err.contains(message.replace("@", Path(""))), qPrintable(run.Err));
    }

    void aFileTheViewerRejectsExitsWithTwo()
    {
        // Two bytes the loader cannot read. An unreadable file exits with 2, unlike files of
        // different points, which exit with 1.
        Write(Path("broken.bin"), QByteArray("\x03\x00", 2));
        const TProcessRun run = Run(Render, {Files[0], Path("broken.bin"), "--compare"});
        QCOMPARE(run.Exit, 2);
        QVERIFY2(run.Err.contains("broken.bin"), qPrintable(run.Err));
    }

    // The PNG is the SVG drawn by Qt's renderer, at 1x and 2x: a bar whose runs all found the
    // truth is the CI = 0 colour where the SVG puts it.
    void theChartAsSvgAndAsPngAtEveryScale()
    {
        const QStringList common = Files + QStringList{"--compare", "--truth", Truth, "--compare-sse"};
        QCOMPARE(Run(Render, common + QStringList{"-o", Path("chart.svg")}).Exit, 0);
        QCOMPARE(Run(Render, common + QStringList{"--scale", "2", "-o", Path("chart2.svg")}).Exit, 0);
        const QByteArray svg = Contents(Path("chart.svg"));
        QSvgRenderer renderer(svg);
        QVERIFY(renderer.isValid());
        // --scale 2 on an SVG doubles its default size, the size that the PNG at scale 1 also
        // takes.
        QCOMPARE(QSvgRenderer(Contents(Path("chart2.svg"))).defaultSize(), renderer.defaultSize() * 2);
        const QJsonArray files =
            JsonOf(Run(Render, Files + QStringList{"--compare", "--json", "--truth", Truth}))["files"].toArray();
        int perfect = -1;
        // Keeps the last file whose runs all found the truth; the random swap file is expected to
        // be one.
        for (int f = 0; f < files.size(); ++f)
            if (files[f].toObject()["success_rate"].toDouble() == 1)
                perfect = f;
        QVERIFY2(perfect >= 0, "random swap finds four blobs in every run");
        const QString label = files[perfect].toObject()["label"].toString();
        // Finds the first rect inside that file's bar group in the SVG text. Its centre, in SVG
        // units, is where the CI = 0 colour must be.
        const QRegularExpressionMatch segment =
            QRegularExpression("<g class=\"bar\" data-file=\"" + label +
                               "\">\\n<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"")
                .match(QString::fromUtf8(svg));
        QVERIFY(segment.hasMatch());
        const QPointF centre(segment.captured(1).toDouble() + segment.captured(3).toDouble() / 2,
                             segment.captured(2).toDouble() + segment.captured(4).toDouble() / 2);
        // Example: a rect at x=100, y=40, 20 wide and 60 high has its centre at (110, 70), so at
        // scale 3 the pixel read is (330, 210). The alpha byte is masked off before comparing.
        for (const int scale : {1, 2, 3}) {
            const QString png = Path(QStringLiteral("chart%1.png").arg(scale));
            const TProcessRun run = Run(Render, common + QStringList{"--scale", QString::number(scale), "-o", png});
            QCOMPARE(run.Exit, 0);
            const QImage image(png);
            QCOMPARE(image.size(), renderer.defaultSize() * scale);
            QCOMPARE(image.pixel((centre * scale).toPoint()) & 0xFFFFFFu, CiColor(0, 1));
        }
    }

    void theTableGoesToTheFileNamed()
    {
        // With -o and a name that is not a picture, the table goes to the file and nothing to
        // standard output. The file must hold exactly what a run without -o prints.
        const TProcessRun run = Run(Render, Files + QStringList{"--compare", "-o", Path("table.txt")});
        QCOMPARE(run.Exit, 0);
        QVERIFY(run.Out.isEmpty());
        QCOMPARE(QString::fromUtf8(Contents(Path("table.txt"))), Run(Render, Files + QStringList{"--compare"}).Out);
    }
};

QTEST_MAIN(TCompareTest)
#include "compare_test.moc"
