// The compare window on the offscreen platform: the files it holds and refuses, its figures and
// chart, the reference it shares with the runs window, and a row's file opened in the main window.

#include "binfile.h"
#include "binfixture.h"
#include "comparechart.h"
#include "comparewindow.h"
#include "comparisonformat.h"
#include "kmeans.h"
#include "maingraph.h"
#include "runswindow.h"
#include "widgetdriver.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QUrl>
#include <QtTest>

namespace {

// Measuring happens while the test waits in the event loop; this is how long a wait for figures
// may take.
constexpr int MeasureTimeoutMs = 30000;

// 400 points in 5 blobs; runs of k-means from the given start.
TBinFixture BlobRuns(TInit init, int runs, uint64_t pointsSeed = 5)
{
    // The points come in as doubles and are stored as floats, as the bin file holds them. A
    // different pointsSeed gives a file of other points.
    const std::vector<TPointF> points = MakeBlobs(5, 400, pointsSeed, 600, 12);
    TBinFixture fixture;
    for (const TPointF& p : points)
        fixture.Points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    for (int r = 0; r < runs; ++r)
        fixture.Rows.push_back(RunKMeans(points, 5, init, RunSeed(3, static_cast<uint64_t>(r))).Labels);
    return fixture;
}

}  // namespace

class TCompareWindowTest : public QObject {
    Q_OBJECT

private:
    TTempDir Dir;
    // Member initialisers run in declaration order, so Dir exists before these writes. Other uses
    // point seed 6 and differs from the rest; Broken is three bytes the loader rejects.
    QString Random = QString::fromStdString(Dir.Write("random.bin", BlobRuns(TInit::Random, 30).Bytes()));
    QString PlusPlus = QString::fromStdString(Dir.Write("plusplus.bin", BlobRuns(TInit::KMeansPlusPlus, 12).Bytes()));
    QString Partition = QString::fromStdString(Dir.Write("partition.bin", BlobRuns(TInit::Partition, 8).Bytes()));
    QString Other = QString::fromStdString(Dir.Write("other.bin", BlobRuns(TInit::Random, 4, 6).Bytes()));
    QString Broken = QString::fromStdString(Dir.Write("broken.bin", {3, 0, 1}));

    // The compare action is enabled only once a file is open. Triggering it shows the compare
    // window with the open file as its first entry.
    static TCompareWindow& Opened(TMainGraph& window, const QString& file)
    {
        window.OpenFile(file);
        window.CompareAction()->trigger();
        return *window.CompareWindow();
    }

    static void WaitForFigures(const TCompareWindow& compare)
    {
        // Comparison() is null while figures are being measured. This polls the event loop until
        // they arrive or the timeout passes.
        QTRY_VERIFY_WITH_TIMEOUT(compare.Comparison() != nullptr, MeasureTimeoutMs);
    }

    // The figures of the files as loaded here, against truth or the best run of them all.
    static TComparison Expected(const QStringList& files, const TReference* truth = nullptr)
    {
        // Sized in advance and never grown, so the state pointers stored in inputs stay valid.
        std::vector<TViewerState> states(static_cast<std::size_t>(files.size()));
        std::vector<TCompareInput> inputs;
        for (int f = 0; f < files.size(); ++f) {
            TRecordingHost host;
            // The lambda lets QVERIFY stand in a function that returns a value; a failed load
            // records the failure and the loop goes on.
            [&] { QVERIFY(!LoadBinFile(states[static_cast<std::size_t>(f)], host, files[f].toStdString())); }();
            inputs.push_back({&states[static_cast<std::size_t>(f)], "", ""});
        }
        TCompareOptions options;
        // Without a truth, the options stay at their defaults; the window tests then expect the
        // best run of all the files as the reference.
        if (truth)
            options.Truth = *truth;
        return Compare(inputs, options);
    }

    static void CheckTable(const TCompareWindow& compare, const TComparison& expected)
    {
        const auto* table = Part<QTableWidget>(compare, "Table");
        QCOMPARE(table->rowCount(), static_cast<int>(expected.Files.size()));
        for (int row = 0; row < table->rowCount(); ++row) {
            const TSummary& s = expected.Files[static_cast<std::size_t>(row)].Summary;
            // The window shows best SSE and mean CI to 3 decimals and mean ARI to 6, so the
            // expected values are formatted the same way.
            QCOMPARE(table->item(row, TCompareWindow::RunsColumn)->text().toInt(), static_cast<int>(s.Rows.size()));
            QCOMPARE(table->item(row, TCompareWindow::SolutionsColumn)->text().toInt(), s.Groups);
            QCOMPARE(table->item(row, TCompareWindow::BestSseColumn)->text(), QString::number(*s.BestSse, 'f', 3));
            QCOMPARE(table->item(row, TCompareWindow::MeanCiColumn)->text(), QString::number(*s.MeanCi, 'f', 3));
            QCOMPARE(table->item(row, TCompareWindow::MeanAriColumn)->text(), QString::number(*s.MeanAri, 'f', 6));
            QCOMPARE(table->item(row, TCompareWindow::OverallBestColumn)->text(),
                     expected.Files[static_cast<std::size_t>(row)].OverallBest ? QStringLiteral("yes")
                                                                               : QStringLiteral("no"));
        }
    }

private slots:
    void theOpenFileAndTheFilesAddedSideBySide()
    {
        TMainGraph window;
        QVERIFY(!window.CompareAction()->isEnabled());
        TCompareWindow& compare = Opened(window, Random);
        QVERIFY(compare.isVisible());
        QCOMPARE(compare.FileCount(), 1);
        QCOMPARE(compare.AddFile(PlusPlus), QString());
        // Adding a file starts measuring again and shows the progress bar; the bar hides once the
        // figures are in.
        QVERIFY(compare.Measuring());
        QVERIFY(Part<QProgressBar>(compare, "Progress")->isVisibleTo(&compare));
        QCOMPARE(compare.AddFile(Partition), QString());
        WaitForFigures(compare);
        QVERIFY(!Part<QProgressBar>(compare, "Progress")->isVisibleTo(&compare));
        const TComparison expected = Expected({Random, PlusPlus, Partition});
        CheckTable(compare, expected);
        // The file column shows the file name without folder or extension.
        QCOMPARE(Part<QTableWidget>(compare, "Table")->item(1, TCompareWindow::FileColumn)->text(),
                 QStringLiteral("plusplus"));
        QVERIFY(Part<QLabel>(compare, "Reference")->text().contains("the best run of all the files"));
        // The chart the tool draws, at the screen's ratio.
        const TChartSize size = CompareChartSize(
            *compare.Comparison(),
            {.SsePanel = true, .ReferenceText = ComparisonReferenceText(*compare.Comparison(), ""), .Scale = 1});
        // The window's chart is the tool's chart scaled by the screen's ratio. A tool size of 800
        // by 500 at ratio 2 has to come out as 1600 by 1000.
        QCOMPARE(compare.ChartImage().width() % size.Width, 0);
        QCOMPARE(compare.ChartImage().height(), compare.ChartImage().width() / size.Width * size.Height);

        // Removing the opened file drops every figure and measures the remaining two again.
        compare.RemoveFile(0);
        QCOMPARE(compare.FileCount(), 2);
        WaitForFigures(compare);
        CheckTable(compare, Expected({PlusPlus, Partition}));
        // Saves a picture of the window only when this variable names a file.
        if (qEnvironmentVariableIsSet("TREMALUX_COMPARE_SHOT"))
            compare.grab().save(qEnvironmentVariable("TREMALUX_COMPARE_SHOT"));
    }

    void filesThatCannotJoinAreRefusedWithTheReason_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // Each reason is the start of the message AddFile returns, and the same text must appear
        // in the notice.
        QTest::newRow("other points") << Other << "other.bin holds other points than random.bin: point 1 is (";
        QTest::newRow("already there") << Random << "random.bin is in the list already";
        QTest::newRow("unreadable") << Broken << "broken.bin: Can not read bin file. (";
    }

    void filesThatCannotJoinAreRefusedWithTheReason()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        TMainGraph window;
        TCompareWindow& compare = Opened(window, Random);
        WaitForFigures(compare);
        QVERIFY2(compare.AddFile(file).startsWith(reason), qPrintable(compare.AddFile(file)));
        QCOMPARE(compare.FileCount(), 1);
        // A refused file leaves the list as it was, so the earlier figures stay and no measuring
        // starts.
        QVERIFY(compare.Comparison() != nullptr);  // nothing to measure again
        QVERIFY(Part<QLabel>(compare, "Notice")->text().contains(reason));
    }

    void droppedFilesJoinAndOthersAreRefused()
    {
        TMainGraph window;
        TCompareWindow& compare = Opened(window, Random);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(PlusPlus), QUrl::fromLocalFile(Other), QUrl::fromLocalFile(Partition)});
        // The drag must be accepted for its URLs before the drop is sent.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&compare, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&compare, &drop);
        QCOMPARE(compare.FileCount(), 3);
        // The files that can join are added in drop order. Other is refused and left out, so
        // Partition lands third, after Random and PlusPlus.
        QCOMPARE(compare.FileAt(2), Partition);
        QVERIFY(Part<QLabel>(compare, "Notice")->text().contains("other.bin holds other points"));
        WaitForFigures(compare);
        CheckTable(compare, Expected({Random, PlusPlus, Partition}));
    }

    // A row's file opens in the main window as Open would; the truth chosen in the runs window
    // stays, and the compare window measures against it, and against the best run of all when
    // the runs window goes back to that.
    void aRowOpensItsFileAndTheTruthIsKept()
    {
        TMainGraph window;
        TCompareWindow& compare = Opened(window, Random);
        QCOMPARE(compare.AddFile(PlusPlus), QString());
        WaitForFigures(compare);
        // The truth: the generating blobs, as the best run of the k-means++ file has them.
        TViewerState plusPlus;
        TRecordingHost host;
        QVERIFY(!LoadBinFile(plusPlus, host, PlusPlus.toStdString()));
        // The best run's labels stand in for a truth file. Writing each label as '0' + label gives
        // one digit per label, which holds here because k is 5.
        const TRun best = *BestRun(RunSses(plusPlus));
        std::vector<uint8_t> text;
        for (const uint8_t label : plusPlus.Row(best)) {
            text.push_back(static_cast<uint8_t>('0' + label));
            text.push_back('\n');
        }
        const std::string truthFile = Dir.Write("truth.txt", text);
        // Arranges an answer for the file dialog that the truth button opens: the truth file's
        // name typed in and confirmed with Return.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(truthFile));
            QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
        });
        QTest::mouseClick(Part<QPushButton>(*window.RunsWindow(), "TruthButton"), Qt::LeftButton);
        QVERIFY(window.Session()->Truth() != nullptr);
        // Choosing a truth throws away the figures taken against the best run, so the window is
        // either measuring or holds none.
        QVERIFY(compare.Measuring() || compare.Comparison() == nullptr);
        WaitForFigures(compare);
        QCOMPARE(compare.Comparison()->ReferenceKind, TReference::Truth);
        const TReference truth = *window.Session()->Truth();
        CheckTable(compare, Expected({Random, PlusPlus}, &truth));
        QVERIFY(Part<QLabel>(compare, "Reference")->text().contains("the truth (truth.txt)"));

        // Selecting the second row opens plusplus.bin in the main window as Open would: 12 runs,
        // the first one shown.
        Part<QTableWidget>(compare, "Table")->setCurrentCell(1, 0);
        QCOMPARE(window.State().NClusterings, 12);
        QCOMPARE(window.windowTitle(), QStringLiteral(" K-Means showing ( 1 / 12 )"));
        QVERIFY(window.Session()->Truth() != nullptr);
        // The truth chosen before the file changed is kept, and the runs window still shows it as
        // the reference.
        QVERIFY(Part<QRadioButton>(*window.RunsWindow(), "CompareTruth")->isChecked());
        QCOMPARE(compare.FileCount(), 2);
        WaitForFigures(compare);
        QCOMPARE(compare.Comparison()->ReferenceKind, TReference::Truth);
        // Back to the best run in the runs window: the compare window follows.
        Part<QRadioButton>(*window.RunsWindow(), "CompareBest")->setChecked(true);
        // Choosing the best run in the runs window clears the session's truth, and the compare
        // window measures again against the best run of all the files.
        QVERIFY(window.Session()->Truth() == nullptr);
        WaitForFigures(compare);
        QCOMPARE(compare.Comparison()->ReferenceKind, TReference::BestRun);
        CheckTable(compare, Expected({Random, PlusPlus}));
    }
};

QTEST_MAIN(TCompareWindowTest)
#include "comparewindow_test.moc"
