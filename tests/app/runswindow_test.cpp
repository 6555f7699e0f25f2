// The runs window: its table and totals against the summary, sorting, selection both ways, one
// row per solution, a truth file, matched colours, and the picture saved from the menu.

#include "alignment.h"
#include "binfixture.h"
#include "graphimage.h"
#include "kmeans.h"
#include "maingraph.h"
#include "mistakemarks.h"
#include "picture.h"
#include "widgetdriver.h"
#include "recording.h"
#include "runsmodel.h"
#include "runswindow.h"
#include "svg.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

namespace {

// 600 points in 6 blobs and 30 k-means runs from random starts: several solutions, some repeated.
TBinFixture RunsFixture()
{
    std::vector<TPointF> points = MakeBlobs(6, 600, 4, 600, 14);
    TBinFixture fixture;
    for (TPointF& p : points) {
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};
        fixture.Points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    for (uint64_t r = 0; r < 30; ++r)
        fixture.Rows.push_back(RunKMeans(points, 6, TInit::Random, RunSeed(8, r)).Labels);
    return fixture;
}


} // namespace

class TRunsWindowTest : public QObject {
    Q_OBJECT

private:
    TTempDir Dir;
    std::string File = Dir.Write("runs.bin", RunsFixture().Bytes());

    // The main window with the file loaded, clustering 1 shown, and the runs window measured.
    void Open(TMainGraph& window)
    {
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(File)));
        window.ShowClustering(0);
        window.RunsClick();
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
    }

    static QTableView* Table(TMainGraph& window) { return Part<QTableView>(*window.RunsWindow(), "Table"); }
    static QString Cell(QTableView* table, int row, int column)
    {
        return table->model()->index(row, column).data().toString();
    }

private slots:
    void menuItemsWaitForAFile()
    {
        TMainGraph window;
        QVERIFY(window.RunsAction()->isEnabled());
        QVERIFY(!window.SaveAction()->isEnabled());
        QVERIFY(!window.CopyAction()->isEnabled());
        QCOMPARE(window.RunsWindow()->windowTitle(), QStringLiteral("Runs"));
        QCOMPARE(Part<QLabel>(*window.RunsWindow(), "Totals")->text(), QStringLiteral("No file loaded."));
        Open(window);
        QVERIFY(window.SaveAction()->isEnabled());
        QVERIFY(window.CopyAction()->isEnabled());
        QCOMPARE(window.RunsWindow()->windowTitle(), QStringLiteral("Runs of runs.bin"));
        // Ctrl+R hides it again, and so does Escape
        QTest::keyClick(Table(window), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(!window.RunsWindow()->isVisible());
        window.RunsAction()->trigger();
        QVERIFY(window.RunsWindow()->isVisible());
        QTest::keyClick(Table(window), Qt::Key_Escape);
        QVERIFY(!window.RunsWindow()->isVisible());
    }

    void tableAndTotalsAreTheSummarys()
    {
        TMainGraph window;
        Open(window);
        const TSummary expected = Summarise(window.State());
        QTableView* table = Table(window);
        QCOMPARE(table->model()->rowCount(), 30);
        for (int row = 0; row < 30; ++row) {
            const TClusteringFigures& run = expected.Rows[static_cast<std::size_t>(row)];
            QCOMPARE(Cell(table, row, 0), QString::number(run.Number));
            QCOMPARE(Cell(table, row, 1), QString::number(run.Clusters));
            QCOMPARE(Cell(table, row, 2), QString::number(run.Sse, 'f', 3));
            QCOMPARE(Cell(table, row, 3), QString::number(run.Group));
            QCOMPARE(Cell(table, row, 4), QString::number(run.Ci));
            QCOMPARE(Cell(table, row, 5), QString::number(run.Ari, 'f', 6));
        }
        const QString totals = Part<QLabel>(*window.RunsWindow(), "Totals")->text();
        QVERIFY2(totals.startsWith(QStringLiteral("30 runs, %1 distinct solutions. Best SSE %2, found in %3 of them. Mean CI %4")
                                       .arg(expected.Groups)
                                       .arg(*expected.BestSse, 0, 'f', 3)
                                       .arg(*expected.BestFound)
                                       .arg(*expected.MeanCi, 0, 'f', 3)),
                 qPrintable(totals));
    }

    // A file of no runs has no best run and no means: the totals invent none.
    void totalsOfAFileWithoutRuns()
    {
        TBinFixture fixture;
        fixture.Points = {{10, 10}, {20, 10}};
        TMainGraph window;
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(Dir.Write("norows.bin", fixture.Bytes()))));
        window.RunsClick();
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        QCOMPARE(Part<QLabel>(*window.RunsWindow(), "Totals")->text(), QStringLiteral("0 runs."));
        QCOMPARE(Table(window)->model()->rowCount(), 0);
    }

    void everyColumnSortsAsNumbers()
    {
        TMainGraph window;
        Open(window);
        QTableView* table = Table(window);
        for (int column = 0; column < 6; ++column) {
            QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(table->horizontalHeader()->sectionViewportPosition(column) + 5, 5));
            const Qt::SortOrder order = table->horizontalHeader()->sortIndicatorOrder();
            for (int row = 1; row < 30; ++row) {
                const double before = table->model()->index(row - 1, column).data(TRunsModel::SortRole).toDouble();
                const double after = table->model()->index(row, column).data(TRunsModel::SortRole).toDouble();
                QVERIFY2(order == Qt::AscendingOrder ? before <= after : before >= after, qPrintable(QString::number(column)));
            }
        }
    }

    void selectionAndSteppingFollowEachOther()
    {
        TMainGraph window;
        Open(window);
        QTableView* table = Table(window);
        table->sortByColumn(2, Qt::DescendingOrder);  // worst SSE first
        table->setCurrentIndex(table->model()->index(0, 0));
        const int32_t worst = table->model()->index(0, 0).data(TRunsModel::SortRole).toInt() - 1;
        QCOMPARE(window.State().Current, worst);
        QCOMPARE(window.windowTitle(), QStringLiteral(" K-Means showing ( %1 / 30 )").arg(worst + 1));
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(window.State().Current, table->model()->index(1, 0).data(TRunsModel::SortRole).toInt() - 1);
        window.RightButClick();
        QCOMPARE(table->currentIndex().data(TRunsModel::SortRole).toInt() - 1, window.State().Current);
        window.LeftButClick();
        window.LeftButClick();
        QCOMPARE(table->currentIndex().data(TRunsModel::SortRole).toInt() - 1, window.State().Current);
    }

    void oneRowPerSolution()
    {
        TMainGraph window;
        Open(window);
        const TSummary& summary = *window.RunsWindow()->Summary();
        Part<QCheckBox>(*window.RunsWindow(), "PerSolution")->setChecked(true);
        QTableView* table = Table(window);
        QCOMPARE(table->model()->rowCount(), summary.Groups);
        QCOMPARE(table->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("First run"));
        int previous = INT32_MAX, all = 0;
        for (int row = 0; row < summary.Groups; ++row) {
            const int runs = Cell(table, row, 1).toInt();
            QVERIFY(runs <= previous);
            previous = runs;
            all += runs;
        }
        QCOMPARE(all, 30);
        table->setCurrentIndex(table->model()->index(summary.Groups - 1, 0));
        QCOMPARE(window.State().Current, Cell(table, summary.Groups - 1, 5).toInt() - 1);
    }

    void truthFileGoodAndBad()
    {
        TMainGraph window;
        Open(window);
        const std::string bad = Dir.Write("bad.txt", {'1', '\n', 'x', '\n'});
        std::vector<uint8_t> labels;
        for (int j = 0; j < 600; ++j) {
            labels.push_back(static_cast<uint8_t>('0' + j % 6));
            labels.push_back('\n');
        }
        const std::string good = Dir.Write("good.txt", labels);
        for (const std::string& path : {bad, good}) {
            QString message;
            WhenModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog);
                if (path == bad)
                    WhenModal([&message](QWidget* box) {
                        message = qobject_cast<QMessageBox*>(box)->text();
                        box->close();
                    });
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(path));
                QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
            });
            QTest::mouseClick(Part<QPushButton>(*window.RunsWindow(), "TruthButton"), Qt::LeftButton);
            if (path == bad) {
                QCOMPARE(message, QStringLiteral("bad.txt: line 2: expected one whole-number label"));
                QCOMPARE(window.RunsWindow()->Summary()->ReferenceKind, TReference::BestRun);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        QCOMPARE(window.RunsWindow()->Summary()->ReferenceKind, TReference::Truth);
        QVERIFY(Part<QRadioButton>(*window.RunsWindow(), "CompareTruth")->isChecked());
        Part<QRadioButton>(*window.RunsWindow(), "CompareBest")->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        QCOMPARE(window.RunsWindow()->Summary()->ReferenceKind, TReference::BestRun);
    }

    void matchedColorsAndBack()
    {
        TMainGraph window;
        Open(window);
        TViewerState state = window.State();
        const auto drawn = [&](int32_t index, std::span<const uint8_t> labels) {
            TCanvas canvas;
            std::string caption;
            ShowClusteringAs(state, canvas, index, labels, {}, caption);
            return CanvasImage(canvas).copy();
        };
        const int32_t reference = *window.RunsWindow()->Summary()->ReferenceRun - 1;
        const std::vector<uint8_t> best(state.Row(reference).begin(), state.Row(reference).end());
        window.ShowRun(4);
        QCOMPARE(window.Graph()->Image(), drawn(4, state.Row(4)));
        Part<QCheckBox>(*window.RunsWindow(), "MatchColors")->setChecked(true);
        QCOMPARE(window.Graph()->Image(), drawn(4, AlignToReference(state.Row(4), best)));
        QCOMPARE(window.windowTitle(), QStringLiteral(" K-Means showing ( 5 / 30 )"));
        Part<QCheckBox>(*window.RunsWindow(), "MatchColors")->setChecked(false);
        QCOMPARE(window.Graph()->Image(), drawn(4, state.Row(4)));
    }

    // Ctrl+M with the runs window never opened: the file is measured all the same, and the
    // drawing gets the marks of the summary's mistakes of each run it shows.
    void mistakesMarkedAsTheSummaryFindsThem()
    {
        TMainGraph window;
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(File)));
        window.ShowClustering(0);
        auto* box = Part<QCheckBox>(*window.RunsWindow(), "MarkMistakes");
        auto* line = Part<QLabel>(*window.RunsWindow(), "Marked");
        QVERIFY(!box->isChecked());
        QVERIFY(!window.MistakesAction()->isChecked());
        QCOMPARE(window.MistakesAction()->text(), QStringLiteral("Mark Mistakes"));
        QVERIFY(window.actions().contains(window.MistakesAction()));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(box->isChecked());
        QVERIFY(window.MistakesAction()->isChecked());
        QVERIFY(!window.RunsWindow()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);

        const TSummary& summary = *window.RunsWindow()->Summary();
        TViewerState state = window.State();
        const std::span<const TGraphPoint> points(state.Points.data(), static_cast<std::size_t>(state.NPoints));
        const TMistakeReference reference(points, state.Row(*summary.ReferenceRun - 1));
        const auto drawn = [&](int32_t index, bool marked) {
            TCanvas canvas;
            std::string caption;
            ShowClustering(state, canvas, index, {}, caption);
            std::vector<TMistakeMark> marks;
            const TMistakes& mistakes = summary.Rows[static_cast<std::size_t>(index)].Mistakes;
            for (const auto& [kind, list] : {std::pair{TMistakeMark::Crowded, &mistakes.Crowded},
                                             std::pair{TMistakeMark::Missing, &mistakes.Missing}})
                for (const TMistake& m : *list) {
                    const auto c = static_cast<std::size_t>(m.Label);
                    marks.push_back({kind, reference.Stats.X[c], reference.Stats.Y[c], reference.Reach[c]});
                }
            if (marked)
                DrawMistakeMarks(canvas, marks);
            return CanvasImage(canvas).copy();
        };
        const auto said = [&](int32_t index) {
            const TMistakes& mistakes = summary.Rows[static_cast<std::size_t>(index)].Mistakes;
            return QStringLiteral("Run %1 against run %2: %3 missing, %4 crowded")
                .arg(index + 1)
                .arg(*summary.ReferenceRun)
                .arg(mistakes.Missing.size())
                .arg(mistakes.Crowded.size());
        };
        int32_t worst = 0;
        for (const TClusteringFigures& run : summary.Rows)
            if (run.Mistakes.Missing.size() + run.Mistakes.Crowded.size() >
                summary.Rows[static_cast<std::size_t>(worst)].Mistakes.Missing.size() +
                    summary.Rows[static_cast<std::size_t>(worst)].Mistakes.Crowded.size())
                worst = run.Number - 1;
        QVERIFY(!summary.Rows[static_cast<std::size_t>(worst)].Mistakes.Missing.empty());
        window.ShowRun(worst);
        QCOMPARE(window.Graph()->Image(), drawn(worst, true));
        QVERIFY(window.Graph()->Image() != drawn(worst, false));
        QCOMPARE(line->text(), said(worst));
        window.RightButClick();
        const int32_t next = (worst + 1) % 30;
        QCOMPARE(window.Graph()->Image(), drawn(next, true));
        QCOMPARE(line->text(), said(next));
        // Off from the runs window: the menu item follows, and the drawing is the file's again.
        box->setChecked(false);
        QVERIFY(!window.MistakesAction()->isChecked());
        QCOMPARE(window.Graph()->Image(), drawn(next, false));
        QCOMPARE(line->text(), QString());
    }

    void savedPictureIsTheDrawing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << "saved.png";
        QTest::newRow("svg") << "saved.svg";
    }

    void savedPictureIsTheDrawing()
    {
        QFETCH(QString, name);
        TMainGraph window;
        Open(window);
        window.ShowRun(2);
        const QString path = QString::fromStdString((Dir.Path() / name.toStdString()).string());
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->nameFilters(), (QStringList{"PNG image (*.png)", "SVG drawing (*.svg)"}));
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
        });
        window.SaveAction()->trigger();
        TViewerState state = window.State();
        std::string caption;
        if (name.endsWith(".svg")) {
            TRecordingSurface surface;
            ShowClustering(state, surface, 2, {}, caption);
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll().toStdString(), ToSvg(surface.Ops));
        } else {
            QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), window.Graph()->Image());
        }
    }
};

QTEST_MAIN(TRunsWindowTest)
#include "runswindow_test.moc"
