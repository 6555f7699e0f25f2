// tremalux-render's pictures for a talk: captions from the summary, any order and list of runs,
// larger pictures, colours matched to the reference or by stability, the distinct palette.

#include "binfixture.h"
#include "caption.h"
#include "gifread.h"
#include "palette.h"
#include "toolrun.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

// initTestCase asks for this many runs. The tests number runs 1 to Runs and expect the summary to
// list exactly that many.
constexpr int Runs = 8;

// Every pixel of image as a scale x scale block, counted independently of the tool.
QImage Enlarged(const QImage& image, int scale)
{
    // Each output pixel reads its source pixel by integer division. At scale 2, output pixel (5,3)
    // reads (2,1).
    QImage out(image.width() * scale, image.height() * scale, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, image.pixel(x / scale, y / scale));
    return out;
}

QImage Top(const QImage& image, int height)
{
    // Converted to RGB32 like every other image the tests compare it with.
    return image.copy(0, 0, image.width(), height).convertToFormat(QImage::Format_RGB32);
}

QSet<QRgb> ColorsOf(const QImage& image)
{
    QSet<QRgb> colors;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colors.insert(image.pixel(x, y) & 0xFFFFFF);
    return colors;
}

QImage FrameImage(const TGifRead& gif, std::size_t frame)
{
    // Frames are stored row by row, Width pixels to a row. Alpha is set opaque so a frame can
    // equal an RGB32 picture.
    QImage image(gif.Width, gif.Height, QImage::Format_RGB32);
    for (int y = 0; y < gif.Height; ++y)
        for (int x = 0; x < gif.Width; ++x)
            image.setPixel(x, y, 0xFF000000 | gif.Frames[frame][static_cast<std::size_t>(y) * gif.Width + x]);
    return image;
}

}  // namespace

// All tests share one file of Runs clusterings, made once in initTestCase. Picture and Animation
// run tremalux-render on it and read back what it wrote.
class TRenderTalkTest : public QObject {
    Q_OBJECT

private:
    TTempDir Dir;
    // blobs.bin, the clustering file every test renders from.
    QString File;
    // The ground-truth labels tremalux-kmeans wrote with --truth-out, used as a reference.
    QString Truth;
    QJsonArray SummaryRuns;  // the summary's runs against the best run

    QString Path(const QString& name) const
    {
        return QString::fromStdString((Dir.Path() / name.toStdString()).string());
    }

    // Prepends File and appends -o. A failed run only logs a warning; the comparison that follows
    // catches it through whatever image then sits at the path.
    QImage Picture(const QStringList& arguments, const QString& name)
    {
        const TProcessRun run = Run(Render, QStringList{File} + arguments + QStringList{"-o", Path(name)});
        if (run.Exit != 0)
            qWarning() << arguments << run.Err;
        return QImage(Path(name)).convertToFormat(QImage::Format_RGB32);
    }

    // Passes --animate and its path ahead of the caller's arguments, then reads the GIF back.
    TGifRead Animation(const QStringList& arguments, const QString& name)
    {
        const TProcessRun run = Run(Render, QStringList{File, "--animate", Path(name)} + arguments);
        if (run.Exit != 0)
            qWarning() << arguments << run.Err;
        return ReadGif(Path(name).toStdString());
    }

private slots:
    void initTestCase()
    {
        File = Path("blobs.bin");
        Truth = Path("truth.txt");
        // 6 blobs of 300 points, k 6, seed 5. The same seed gives the same file each time.
        const TProcessRun made = Run(KMeans, {"--blobs", "6", "--points", "300", "--seed", "5", "-k", "6", "--runs",
                                              QString::number(Runs), "--truth-out", Truth, "-o", File});
        QCOMPARE(made.Exit, 0);
        const TProcessRun summary = Run(Render, {File, "--summary", "--json"});
        QCOMPARE(summary.Exit, 0);
        // The JSON summary's runs, kept for ordering the animation cases by SSE and by CI.
        SummaryRuns = QJsonDocument::fromJson(summary.Out.toUtf8()).object()["runs"].toArray();
        QCOMPARE(SummaryRuns.size(), Runs);
    }

    // The caption's text is the summary's, figure for figure: the SVG's text against the JSON.
    void captionCarriesTheSummarysFigures_data()
    {
        QTest::addColumn<QStringList>("reference");
        // against is the reference as the caption names it. Empty means the best run, whose number
        // is filled in from the JSON.
        QTest::addColumn<QString>("against");
        QTest::newRow("best run") << QStringList{} << "";
        QTest::newRow("run 3") << QStringList{"--reference-run", "3"} << "run 3";
        QTest::newRow("truth") << QStringList{"--truth", "TRUTH"} << "the truth";
    }

    void captionCarriesTheSummarysFigures()
    {
        QFETCH(QStringList, reference);
        QFETCH(QString, against);
        // The placeholder "TRUTH" becomes the truth file's path.
        reference.replaceInStrings("TRUTH", Truth);
        const TProcessRun table = Run(Render, QStringList{File, "--summary"} + reference);
        QCOMPARE(table.Exit, 0);
        const QJsonObject json =
            QJsonDocument::fromJson(Run(Render, QStringList{File, "--summary", "--json"} + reference).Out.toUtf8())
                .object();
        if (against.isEmpty())
            against = QStringLiteral("run %1 (lowest SSE)").arg(json["reference"].toObject()["run"].toInt());
        // Skips the table's header line and keeps one line per run, in run order.
        const QStringList rows = table.Out.split('\n').mid(1, Runs);
        // The first, a middle and the last run.
        for (int number : {1, 4, Runs}) {
            QCOMPARE(Run(Render,
                         QStringList{File, "-i", QString::number(number), "--caption", "-o", Path("c.svg")} + reference)
                         .Exit,
                     0);
            const QString svg = QString::fromUtf8(Contents(Path("c.svg")));
            // clustering, clusters, sse, group, CI, ARI: the SSE to 3 places, the ARI to 6.
            const QStringList fields = rows[number - 1].split(' ', Qt::SkipEmptyParts);
            const QJsonObject run = json["runs"].toArray()[number - 1].toObject();
            // Adds up the centroid counts of every crowded entry for the caption's centre count.
            int centres = 0;
            for (const QJsonValue crowded : run["crowded"].toArray())
                centres += crowded.toObject()["centroids"].toInt();
            const QString first =
                QStringLiteral("run %1 / %2   CI %3 against %4").arg(number).arg(Runs).arg(fields[4], against);
            QString second = QStringLiteral("missed %1, crowded %2")
                                 .arg(run["missing"].toArray().size())
                                 .arg(run["crowded"].toArray().size());
            // The count appears only when it is above zero, singular for one: 1 gives " (1
            // centre)" and 3 gives " (3 centres)".
            if (centres > 0)
                second += QStringLiteral(" (%1 centre%2)").arg(centres).arg(centres == 1 ? "" : "s");
            second += QStringLiteral("   SSE %1   ARI %2").arg(fields[2], fields[5]);
            // Each line must be a whole SVG text element. A failure prints the expected line and
            // the SVG's last 600 characters.
            QVERIFY2(svg.contains(">" + first + "</text>"), qPrintable(first + "\n" + svg.right(600)));
            QVERIFY2(svg.contains(">" + second + "</text>"), qPrintable(second + "\n" + svg.right(600)));
        }
    }

    // Under the field: the plain picture above to the pixel, a band beneath with text in it.
    void captionBandUnderTheUnchangedPicture()
    {
        const QImage plain = Picture({"-i", "2"}, "plain.png");
        const QImage captioned = Picture({"-i", "2", "--caption"}, "captioned.png");
        // The captioned picture is the 600×600 field plus CaptionBandHeight(2) rows beneath.
        QCOMPARE(captioned.size(), QSize(600, 600 + CaptionBandHeight(2)));
        QCOMPARE(Top(captioned, 600), plain);
        const QImage band = captioned.copy(0, 600, 600, CaptionBandHeight(2));
        // Black pixels in the band show that text was drawn there.
        QVERIFY(ColorsOf(band).contains(0x000000));

        // The point-stability picture has its own height, so it is compared with its own
        // uncaptioned version rather than with 600.
        const QImage stability = Picture({"--point-stability", "--caption"}, "ps.png");
        const QImage stabilityPlain = Picture({"--point-stability"}, "ps-plain.png");
        QCOMPARE(stability.height(), stabilityPlain.height() + CaptionBandHeight(2));
        QCOMPARE(Top(stability, stabilityPlain.height()), stabilityPlain);
    }

    void scaleMakesEveryPixelABlock_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("run") << QStringList{"-i", "3"};
        QTest::newRow("mistakes") << QStringList{"-i", "3", "--marks", "points,mistakes"};
        QTest::newRow("point stability") << QStringList{"--point-stability"};
    }

    void scaleMakesEveryPixelABlock()
    {
        QFETCH(QStringList, arguments);
        const QImage plain = Picture(arguments, "s1.png");
        // Both scales write to sN.png, each image read back before the next run overwrites it.
        for (int scale : {2, 4})
            QCOMPARE(Picture(arguments + QStringList{"--scale", QString::number(scale)}, "sN.png"),
                     Enlarged(plain, scale));
        // The caption is drawn at the scale, not enlarged: its band is scale times as tall.
        const QImage captioned = Picture(arguments + QStringList{"--scale", "3", "--caption"}, "sc.png");
        // For a 600-pixel picture this is 3 × (600 + CaptionBandHeight(2)).
        QCOMPARE(captioned.height(), 3 * (plain.height() + CaptionBandHeight(2)));
        QCOMPARE(Top(captioned, 3 * plain.height()), Enlarged(plain, 3));
    }

    void scaledSheet()
    {
        const QImage plain = Picture({"--sheet", "3x2"}, "sheet1.png");
        // Three thumbnails across of 200 pixels and two down of 220, the top 220 rows of the first
        // holding it and its label.
        QCOMPARE(plain.size(), QSize(600, 440));
        QCOMPARE(Picture({"--sheet", "3x2", "--scale", "2"}, "sheet2.png").size(), QSize(1200, 880));
        const QImage captioned = Picture({"--sheet", "3x2", "--caption"}, "sheet3.png");
        QVERIFY(captioned.height() > plain.height());
        // The first thumbnail and its label stand as they were.
        QCOMPARE(captioned.copy(0, 0, 200, 220), plain.copy(0, 0, 200, 220));
    }

    // Frames in the order asked, each the picture -i N draws, larger and captioned when asked.
    void animationFollowsListOrderScaleAndCaption()
    {
        // Run numbers 1 to Runs, lowest SSE first. stable_sort keeps equal SSEs in file order.
        std::vector<int> bySse(Runs);
        std::iota(bySse.begin(), bySse.end(), 1);
        std::ranges::stable_sort(bySse, [&](int a, int b) {
            return SummaryRuns[a - 1].toObject()["sse"].toDouble() < SummaryRuns[b - 1].toObject()["sse"].toDouble();
        });
        // Highest CI first, ties in file order.
        std::vector<int> byCi(Runs);
        std::iota(byCi.begin(), byCi.end(), 1);
        std::ranges::stable_sort(byCi, [&](int a, int b) {
            return SummaryRuns[a - 1].toObject()["ci"].toInt() > SummaryRuns[b - 1].toObject()["ci"].toInt();
        });
        // Without --order, the list's own order holds and 7-8 expands to 7, 8. --order file puts
        // the same runs in file order.
        const struct {
            QStringList Arguments;
            std::vector<int> Runs;
        } cases[] = {
            {{"-i", "5,2,7-8"}, {5, 2, 7, 8}},
            {{"-i", "5,2,7-8", "--order", "file"}, {2, 5, 7, 8}},
            {{"--order", "sse"}, bySse},
            {{"--order", "ci"}, byCi},
        };
        // Each run drawn once as -i m; every frame below must equal one of these pictures.
        std::map<int, QImage> pictures;
        for (int m = 1; m <= Runs; ++m)
            pictures[m] = Picture({"-i", QString::number(m)}, QStringLiteral("run%1.png").arg(m));
        for (const auto& c : cases) {
            const TGifRead gif = Animation(c.Arguments, "order.gif");
            QCOMPARE(gif.Frames.size(), c.Runs.size());
            for (std::size_t f = 0; f < c.Runs.size(); ++f)
                QVERIFY2(FrameImage(gif, f) == pictures[c.Runs[f]],
                         qPrintable(c.Arguments.join(' ') + " frame " + QString::number(f)));
        }
        const TGifRead big = Animation({"-i", "2,1", "--scale", "2", "--caption"}, "big.gif");
        QCOMPARE(big.Frames.size(), 2u);
        // Scale 2 makes the field 1200 square, and the caption band is doubled as well.
        QCOMPARE(QSize(big.Width, big.Height), QSize(1200, 2 * (600 + CaptionBandHeight(2))));
        QCOMPARE(Top(FrameImage(big, 0), 1200), Enlarged(pictures[2], 2));
        QCOMPARE(Top(FrameImage(big, 1), 1200), Enlarged(pictures[1], 2));
        // Only black on white beneath, and not the same text in both frames.
        const QImage band0 = FrameImage(big, 0).copy(0, 1200, 1200, big.Height - 1200);
        const QImage band1 = FrameImage(big, 1).copy(0, 1200, 1200, big.Height - 1200);
        QCOMPARE(ColorsOf(band0), (QSet<QRgb>{0x000000, 0xFFFFFF}));
        // The two frames' captions name different runs, 2 and 1.
        QVERIFY(band0 != band1);
    }

    // --match draws what tremalux-align's file draws; the file itself is not changed.
    void matchDrawsTheAlignedFile()
    {
        // Kept to prove that --match does not rewrite the file it draws.
        const QByteArray before = Contents(File);
        const QString aligned = Path("aligned.bin");
        // The reference files: aligned to the best run, and aligned to the truth.
        QCOMPARE(Run(Align, {File, "-o", aligned}).Exit, 0);
        QCOMPARE(Run(Align, {File, "--truth", Truth, "-o", Path("aligned-truth.bin")}).Exit, 0);
        for (int m : {1, 4, 6}) {
            const QString i = QString::number(m);
            QCOMPARE(Run(Render, {aligned, "-i", i, "-o", Path("x.png")}).Exit, 0);
            QCOMPARE(Picture({"-i", i, "--match"}, "match.png"),
                     QImage(Path("x.png")).convertToFormat(QImage::Format_RGB32));
            QCOMPARE(Run(Render, {Path("aligned-truth.bin"), "-i", i, "-o", Path("y.png")}).Exit, 0);
            QCOMPARE(Picture({"-i", i, "--match", "--truth", Truth}, "match-truth.png"),
                     QImage(Path("y.png")).convertToFormat(QImage::Format_RGB32));
        }
        // In the animation too.
        const TGifRead gif = Animation({"-i", "3-4", "--match"}, "match.gif");
        // The exit code is not checked here; a failed run shows up in the comparison below.
        Run(Render, {aligned, "-i", "4", "-o", Path("x4.png")});
        QCOMPARE(FrameImage(gif, 1), QImage(Path("x4.png")).convertToFormat(QImage::Format_RGB32));
        QCOMPARE(Contents(File), before);
    }

    // --color-by stability draws run N as --point-stability -i N does, in every mode.
    void colorByStabilityAsThePointStabilityPicture()
    {
        const QImage stability = Picture({"--point-stability", "-i", "5"}, "ps5.png");
        QCOMPARE(Picture({"-i", "5", "--color-by", "stability"}, "cb5.png"), stability);
        // With --all and one run chosen, the folder holds just that run's picture, named by its
        // number.
        QCOMPARE(Run(Render, {File, "--all", "-i", "5", "--color-by", "stability", "-o", Path("cball")}).Exit, 0);
        QCOMPARE(QDir(Path("cball")).entryList(QDir::Files), QStringList{"00005.png"});
        QCOMPARE(QImage(Path("cball/00005.png")).convertToFormat(QImage::Format_RGB32), stability);
        // The frames have no colour bar: the field only.
        const TGifRead gif = Animation({"-i", "5", "--color-by", "stability"}, "cb.gif");
        // Top keeps the 600 rows of the field, dropping the rest of the stability picture.
        QCOMPARE(FrameImage(gif, 0), Top(stability, 600));
    }

    void distinctPaletteColoursTheClusters()
    {
        const QSet<QRgb> standard = ColorsOf(Picture({"-i", "1"}, "standard.png"));
        const QSet<QRgb> distinct = ColorsOf(Picture({"-i", "1", "--palette", "distinct"}, "distinct.png"));
        // Moves a TColor's low byte to red and bits 16 to 23 to blue, keeping green, to give
        // QRgb's 0xRRGGBB.
        const auto rgb = [](TColor c) { return QRgb(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); };
        // The file has six clusters. Each of the first six distinct colours must appear, and none
        // of the first six standard ones may.
        for (int c = 0; c < 6; ++c) {
            QVERIFY(distinct.contains(rgb(DistinctPalette()[c])));
            QVERIFY(!distinct.contains(rgb(MakePalette()[c])));
            QVERIFY(standard.contains(rgb(MakePalette()[c])));
        }
        // Naming the standard palette draws the same as naming none.
        QCOMPARE(Picture({"-i", "1", "--palette", "standard"}, "standard2.png"), Picture({"-i", "1"}, "standard3.png"));
    }

    void badChoicesAreUsageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        // Every row is a usage error. Only the fragment in says is sought in standard error.
        QTest::newRow("scale 5") << QStringList{"-i", "1", "--scale", "5", "-o", "OUT.png"} << "scale";
        QTest::newRow("scale 0") << QStringList{"-i", "1", "--scale", "0", "-o", "OUT.png"} << "scale";
        QTest::newRow("scaled svg") << QStringList{"-i", "1", "--scale", "2", "-o", "OUT.svg"} << "SVG";
        QTest::newRow("scaled svg --all")
            << QStringList{"--all", "--format", "svg", "--scale", "2", "-o", "OUT"} << "SVG";
        QTest::newRow("palette") << QStringList{"-i", "1", "--palette", "pastel", "-o", "OUT.png"}
                                 << "palette 'pastel'";
        QTest::newRow("order name") << QStringList{"--animate", "OUT.gif", "--order", "best"} << "order 'best'";
        QTest::newRow("order one picture")
            << QStringList{"-i", "1", "--order", "sse", "-o", "OUT.png"} << "--order goes with";
        QTest::newRow("color-by") << QStringList{"-i", "1", "--color-by", "cluster", "-o", "OUT.png"}
                                  << "colouring 'cluster'";
        // A caption or --match with --summary or a table has no picture to go with.
        QTest::newRow("caption summary") << QStringList{"--summary", "--caption"} << "--caption go with a picture";
        QTest::newRow("caption table") << QStringList{"--point-stability", "--csv", "--match"}
                                       << "--match go with a picture";
        QTest::newRow("color-by twice") << QStringList{"--point-stability", "--color-by", "stability", "-o", "OUT.png"}
                                        << "already";
        QTest::newRow("list backwards") << QStringList{"--sheet", "2x2", "-i", "4-2", "-o", "OUT.png"} << "backwards";
        QTest::newRow("list hole") << QStringList{"--animate", "OUT.gif", "-i", "1,,2"} << "empty item";
        // The file has 8 runs, so 9 is out of range.
        QTest::newRow("list beyond") << QStringList{"--all", "-i", "2,9", "-o", "OUT"}
                                     << "clustering 9 is outside 1 to 8";
    }

    void badChoicesAreUsageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        // "OUT" becomes the path "bad", so the check below can prove that no picture, GIF or
        // folder was made.
        arguments.replaceInStrings("OUT", Path("bad"));
        const TProcessRun run = Run(Render, QStringList{File} + arguments);
        QCOMPARE(run.Exit, 1);
        QVERIFY2(run.Err.contains(says), qPrintable(run.Err));
        QVERIFY(!QFile::exists(Path("bad.png")) && !QFile::exists(Path("bad.gif")) && !QFile::exists(Path("bad")));
    }
};

QTEST_GUILESS_MAIN(TRenderTalkTest)
#include "render_talk_test.moc"
