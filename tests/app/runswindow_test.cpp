// The runs window: its table and totals against the summary, sorting, selection both ways, one
// row per solution, a truth file, matched colours, colours by stability, and the picture saved
// from the menu.

#include "OpenProg.h"
#include "alignment.h"
#include "alignreference.h"
#include "binfixture.h"
#include "colorscale.h"
#include "graphimage.h"
#include "kmeans.h"
#include "maingraph.h"
#include "mistakemarks.h"
#include "picture.h"
#include "recording.h"
#include "runsmodel.h"
#include "runswindow.h"
#include "session.h"
#include "svg.h"
#include "widgetdriver.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QtTest>

#include <thread>

namespace {

// 600 points in 6 blobs and 30 k-means runs from random starts: several solutions, some repeated.
TBinFixture RunsFixture()
{
    // MakeBlobs yields double coordinates, and each is rounded to float before use, so the k-means
    // runs below cluster the very coordinates the file stores as floats and the measured SSE
    // agrees with theirs.
    std::vector<TPointF> points = MakeBlobs(6, 600, 4, 600, 14);
    TBinFixture fixture;
    for (TPointF& p : points) {
        p = {static_cast<float>(p.x), static_cast<float>(p.y)};
        // The fixture keeps the same rounded point, in the same order as the labels of each run
        // refer to it.
        fixture.Points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    // Thirty runs, each from its own seed for run r, so the starts differ and several distinct
    // solutions come out, some of them more than once.
    for (uint64_t r = 0; r < 30; ++r)
        fixture.Rows.push_back(RunKMeans(points, 6, TInit::Random, RunSeed(8, r)).Labels);
    return fixture;
}

// 3000 runs of 12 points: the grouping goes over the runs and then over the groups, each pass
// long enough to report its progress on the way.
TBinFixture ManyRunsFixture()
{
    // Twelve points on a grid four wide and three high: point j sits at column j % 4 and row j /
    // 4, so j = 5 is at (50, 70).
    TBinFixture fixture;
    for (int j = 0; j < 12; ++j)
        fixture.Points.emplace_back(50.0f * static_cast<float>(j % 4), 70.0f * static_cast<float>(j / 4));
    // A fixed starting seed keeps the 3000 rows the same on every test run.
    uint64_t seed = 1;
    for (int r = 0; r < 3000; ++r) {
        std::vector<uint8_t> row;
        for (int j = 0; j < 12; ++j) {
            // Multiply-and-add on a 64-bit unsigned value, which wraps modulo 2^64 as the language
            // defines, so the sequence never overflows into undefined behaviour.
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            // The top two bits give a label from 0 to 3, so each run has up to four clusters and
            // most of the 3000 rows differ, leaving many groups for the second pass.
            row.push_back(static_cast<uint8_t>(seed >> 62));
        }
        fixture.Rows.push_back(row);
    }
    return fixture;
}

}  // namespace

// Each slot builds its own main window, loads a fixture written to a temporary directory, and
// reads the runs window's widgets by their object names.
class TRunsWindowTest : public QObject {
    Q_OBJECT

private:
    // Declared before the file members because members are initialised in declaration order and
    // both of them write into this directory.
    TTempDir Dir;
    // The 30-run fixture, written once when the test object is built and shared by every slot.
    std::string File = Dir.Write("runs.bin", RunsFixture().Bytes());
    // The same 600 points with only the first ten runs: a second file with as many points but a
    // different run count, used to tell one load's results from another's.
    std::string TenRunsFile = [this] {
        TBinFixture fixture = RunsFixture();
        fixture.Rows.resize(10);
        return Dir.Write("ten.bin", fixture.Bytes());
    }();

    // The main window with the file loaded, clustering 1 shown, and the runs window measured.
    void Open(TMainGraph& window)
    {
        // Shown before loading so the runs window opened below has a visible main window to belong
        // to.
        window.show();
        // LoadBinFile and ShowClustering return false on success, hence the negation.
        QVERIFY(!window.LoadBinFile(QString::fromStdString(File)));
        QVERIFY(!window.ShowClustering(0));
        // RunsClick toggles the runs window; here it shows it, which starts the measuring.
        window.RunsClick();
        // The measuring runs asynchronously; the summary appears only when it ends, so this polls
        // for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
    }

    // The runs window's table, found by its object name "Table".
    static QTableView* Table(TMainGraph& window) { return Part<QTableView>(*window.RunsWindow(), "Table"); }
    static QString Cell(QTableView* table, int row, int column)
    {
        // Reads through the view's own model, so rows count as the table shows them, after any
        // sort or the switch to one row per solution.
        return table->model()->index(row, column).data().toString();
    }

private slots:
    void menuItemsWaitForAFile()
    {
        TMainGraph window;
        // Before any file only the runs window can be opened; Save and Copy need a drawing.
        QVERIFY(window.RunsAction()->isEnabled());
        QVERIFY(!window.SaveAction()->isEnabled());
        QVERIFY(!window.CopyAction()->isEnabled());
        QCOMPARE(window.RunsWindow()->windowTitle(), QStringLiteral("Runs"));
        // With no file the totals line says so instead of showing zero runs.
        QCOMPARE(Part<QLabel>(*window.RunsWindow(), "Totals")->text(), QStringLiteral("No file loaded."));
        Open(window);
        QVERIFY(window.SaveAction()->isEnabled());
        QVERIFY(window.CopyAction()->isEnabled());
        // The title names the loaded file.
        QCOMPARE(window.RunsWindow()->windowTitle(), QStringLiteral("Runs of runs.bin"));
        // Ctrl+R hides it again, and so does Escape
        QTest::keyClick(Table(window), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(!window.RunsWindow()->isVisible());
        // The action shows it again so Escape has a visible window to close.
        window.RunsAction()->trigger();
        QVERIFY(window.RunsWindow()->isVisible());
        QTest::keyClick(Table(window), Qt::Key_Escape);
        QVERIFY(!window.RunsWindow()->isVisible());
    }

    void tableAndTotalsAreTheSummarys()
    {
        TMainGraph window;
        Open(window);
        // The expected figures are computed here from the window's state, separately from the
        // window's own measuring.
        const TSummary expected = Summarise(window.State());
        QTableView* table = Table(window);
        QCOMPARE(table->model()->rowCount(), 30);
        for (int row = 0; row < 30; ++row) {
            const TClusteringFigures& run = expected.Rows[static_cast<std::size_t>(row)];
            // Column 0 shows the 1-based run number, not its index.
            QCOMPARE(Cell(table, row, 0), QString::number(run.Run.Number()));
            QCOMPARE(Cell(table, row, 1), QString::number(run.Clusters));
            // SSE is shown with three decimals and ARI with six; the cells must match exactly
            // these formats.
            QCOMPARE(Cell(table, row, 2), QString::number(run.Sse, 'f', 3));
            QCOMPARE(Cell(table, row, 3), QString::number(run.Group));
            QCOMPARE(Cell(table, row, 4), QString::number(run.Ci));
            QCOMPARE(Cell(table, row, 5), QString::number(run.Ari, 'f', 6));
        }
        const QString totals = Part<QLabel>(*window.RunsWindow(), "Totals")->text();
        // Only the beginning is compared, as the totals line may carry more after the mean CI.
        QVERIFY2(totals.startsWith(
                     QStringLiteral("30 runs, %1 distinct solutions. Best SSE %2, found in %3 of them. Mean CI %4")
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
        // Two points and no rows, so there is no best run, best SSE or mean to show.
        fixture.Points = {{10, 10}, {20, 10}};
        TMainGraph window;
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(Dir.Write("norows.bin", fixture.Bytes()))));
        window.RunsClick();
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        // The whole totals line is exactly this, with no distinct solutions, best SSE or mean CI
        // appended.
        QCOMPARE(Part<QLabel>(*window.RunsWindow(), "Totals")->text(), QStringLiteral("0 runs."));
        QCOMPARE(Table(window)->model()->rowCount(), 0);
    }

    void everyColumnSortsAsNumbers()
    {
        TMainGraph window;
        Open(window);
        QTableView* table = Table(window);
        for (int column = 0; column < 6; ++column) {
            // A click five pixels into each header section sorts by that column.
            QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(table->horizontalHeader()->sectionViewportPosition(column) + 5, 5));
            // The direction is read from the header rather than assumed, since the view picks it
            // on the first click of a column.
            const Qt::SortOrder order = table->horizontalHeader()->sortIndicatorOrder();
            for (int row = 1; row < 30; ++row) {
                // SortRole gives the number behind the cell, so the check is numeric: a text sort
                // would put 10 before 9.
                const double before = table->model()->index(row - 1, column).data(TRunsModel::SortRole).toDouble();
                const double after = table->model()->index(row, column).data(TRunsModel::SortRole).toDouble();
                QVERIFY2(order == Qt::AscendingOrder ? before <= after : before >= after,
                         qPrintable(QString::number(column)));
            }
        }
    }

    void selectionAndSteppingFollowEachOther()
    {
        TMainGraph window;
        Open(window);
        QTableView* table = Table(window);
        // Sorting by SSE from high to low puts the worst run in row 0, so view rows no longer
        // equal run indices.
        table->sortByColumn(2, Qt::DescendingOrder);  // worst SSE first
        table->setCurrentIndex(table->model()->index(0, 0));
        // Column 0's sort value is the 1-based run number; minus one gives the run index the main
        // window uses.
        const int32_t worst = table->model()->index(0, 0).data(TRunsModel::SortRole).toInt() - 1;
        QCOMPARE(window.State().Current, worst);
        // The main window's title follows the selection with the same 1-based number out of 30.
        QCOMPARE(window.windowTitle(), QStringLiteral(" K-Means showing ( %1 / 30 )").arg(worst + 1));
        // Down moves to the next row in sorted order, and the main window must show that row's
        // run, not run index + 1.
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(window.State().Current, table->model()->index(1, 0).data(TRunsModel::SortRole).toInt() - 1);
        // Stepping in the main window moves the table's current row to the run now shown, wherever
        // the sort put it.
        window.RightButClick();
        QCOMPARE(table->currentIndex().data(TRunsModel::SortRole).toInt() - 1, window.State().Current);
        // Two steps back, past the start of the sort order, must still leave the table on the run
        // shown.
        window.LeftButClick();
        window.LeftButClick();
        QCOMPARE(table->currentIndex().data(TRunsModel::SortRole).toInt() - 1, window.State().Current);
    }

    void oneRowPerSolution()
    {
        TMainGraph window;
        Open(window);
        const TSummary& summary = *window.RunsWindow()->Summary();
        // Switching to one row per solution rebuilds the table through the same view.
        Part<QCheckBox>(*window.RunsWindow(), "PerSolution")->setChecked(true);
        QTableView* table = Table(window);
        // One row per distinct solution, as counted by the summary.
        QCOMPARE(table->model()->rowCount(), summary.Groups);
        // In this mode column 5 holds the 1-based number of the solution's first run.
        QCOMPARE(table->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("First run"));
        // Starting from the largest int lets the first row pass the ordering check whatever its
        // count.
        int previous = INT32_MAX, all = 0;
        for (int row = 0; row < summary.Groups; ++row) {
            const int runs = Cell(table, row, 1).toInt();
            // Rows come with the most-found solution first, so run counts never rise down the
            // table.
            QVERIFY(runs <= previous);
            previous = runs;
            all += runs;
        }
        // Every run belongs to exactly one solution, so the counts add up to all 30 runs.
        QCOMPARE(all, 30);
        table->setCurrentIndex(table->model()->index(summary.Groups - 1, 0));
        // Selecting a solution's row shows its first run, whose index is column 5 minus one.
        QCOMPARE(window.State().Current, Cell(table, summary.Groups - 1, 5).toInt() - 1);
    }

    // Measures are taken while the window is shown, or while the drawing's colours are matched
    // to the reference; a file loaded while they are not is measured when the window is shown.
    void measuredOnlyWhenWanted_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("measures");
        // Each row names what happens to the runs window before the file is loaded, and whether
        // the load should start measuring at once.
        QTest::newRow("never shown") << "never shown" << false;
        QTest::newRow("shown") << "shown" << true;
        QTest::newRow("shown and closed") << "shown and closed" << false;
        QTest::newRow("closed, colours matched") << "colours matched" << true;
        QTest::newRow("closed, mistakes marked") << "mistakes marked" << true;
    }

    void measuredOnlyWhenWanted()
    {
        QFETCH(QString, before);
        QFETCH(bool, measures);
        TMainGraph window;
        window.show();
        TRunsWindow& runs = *window.RunsWindow();
        // Every case except "never shown" opens the runs window once.
        if (before != "never shown")
            window.RunsClick();
        // A second click closes it again, so nothing on screen wants the measures.
        if (before == "shown and closed")
            window.RunsClick();
        // These cases check a box that needs the measures, then close the window: the measures are
        // still wanted with the window hidden.
        if (before == "colours matched" || before == "mistakes marked") {
            Part<QCheckBox>(runs, before == "colours matched" ? "MatchColors" : "MarkMistakes")->setChecked(true);
            window.RunsClick();
        }
        QVERIFY(!window.LoadBinFile(QString::fromStdString(File)));
        // Right after the load the window reports whether it started measuring, and its
        // "Measuring" label shows exactly then.
        QCOMPARE(runs.Measuring(), measures);
        QCOMPARE(Part<QLabel>(runs, "Measuring")->isVisibleTo(&runs), measures);
        // In the cases that did not measure, showing the window must start the measuring for the
        // file already loaded.
        if (!runs.isVisible())
            window.RunsClick();
        QTRY_VERIFY_WITH_TIMEOUT(runs.Summary() != nullptr, 20000);
        // Whichever way the measuring began, it covers all 30 runs of the file.
        QCOMPARE(runs.Summary()->Rows.size(), std::size_t{30});
    }

    void failedMeasureShowsWhy_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("totals");
        QTest::newRow("a standard exception") << true << "The runs could not be measured: no room for the pairs";
        QTest::newRow("anything else") << false << "The runs could not be measured: an error of unknown kind";
    }

    void failedMeasureShowsWhy()
    {
        QFETCH(bool, standard);
        QFETCH(QString, totals);
        TMainGraph window;
        TRunsWindow& runs = *window.RunsWindow();
        // The measure function is replaced by one that always fails, with either a std::exception
        // or a plain int.
        runs.SetMeasureFunction([standard](const TViewerState&, const TSummaryOptions&) -> TSummary {
            if (standard)
                throw std::length_error("no room for the pairs");
            // A thrown int is not derived from std::exception, so the window can only report an
            // error of unknown kind.
            throw 42;
        });
        window.show();
        window.RunsClick();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(File)));
        // Failure must end the measuring state just as success does.
        QTRY_VERIFY_WITH_TIMEOUT(!runs.Measuring(), 20000);
        QCOMPARE(Part<QLabel>(runs, "Totals")->text(), totals);
        // Neither the measuring label nor the progress bar may stay visible after a failure.
        QVERIFY(!Part<QLabel>(runs, "Measuring")->isVisible());
        QVERIFY(!Part<QProgressBar>(runs, "Progress")->isVisible());
        QVERIFY(runs.Summary() == nullptr);
        // the next file is measured again
        runs.SetMeasureFunction(&Summarise);
        QVERIFY(!window.LoadBinFile(QString::fromStdString(TenRunsFile)));
        QTRY_VERIFY_WITH_TIMEOUT(runs.Summary() != nullptr, 20000);
        QVERIFY(Part<QLabel>(runs, "Totals")->text().startsWith("10 runs"));
    }

    // The grouping goes over its items twice; the bar does not start again for the second pass.
    void progressNeverRunsBackwards()
    {
        // 3000 runs, enough for both passes of the grouping to report progress several times.
        const std::string many = Dir.Write("many.bin", ManyRunsFixture().Bytes());
        TMainGraph window;
        window.show();
        window.RunsClick();
        auto* bar = Part<QProgressBar>(*window.RunsWindow(), "Progress");
        std::vector<int> values;
        // Every value the bar takes is recorded, in order, by a connection living as long as the
        // bar.
        connect(bar, &QProgressBar::valueChanged, bar, [&values](int value) { values.push_back(value); });
        QVERIFY(!window.LoadBinFile(QString::fromStdString(many)));
        // A longer wait than elsewhere, as measuring 3000 runs takes more time.
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 60000);
        // At least four values, so both passes were seen reporting.
        QVERIFY2(values.size() >= 4, qPrintable(QString::number(values.size())));
        // The bar starts at zero, and the loop below checks that the second pass continues from
        // where the first left off.
        QCOMPARE(values.front(), 0);
        for (std::size_t i = 1; i < values.size(); ++i)
            QVERIFY2(values[i] >= values[i - 1],
                     qPrintable(QStringLiteral("%1 after %2").arg(values[i]).arg(values[i - 1])));
        // The last value stays within the bar's range even after both passes.
        QVERIFY(values.back() <= bar->maximum());
    }

    // The progress window of a load lets queued events through: the figures of the file being
    // replaced, sent just as the load began, arrive in the middle of it and must change nothing.
    void resultOfAnOlderLoadIsDropped()
    {
        TMainGraph window;
        TRunsWindow& runs = *window.RunsWindow();
        // Atomic because the measure function is called off the GUI thread while the test reads
        // the count.
        std::atomic<int> calls = 0;
        runs.SetMeasureFunction([&calls](const TViewerState& state, const TSummaryOptions& options) {
            // Only the first call, for runs.bin, is held back; any later call measures normally
            // with its options.
            if (calls++ > 0)
                return Summarise(state, options);
            // Spins until the first measuring is cancelled, which happens when the next load
            // begins.
            while (!options.Cancel->load())
                std::this_thread::yield();
            // Returning a complete summary after the cancel makes a stale result that the window
            // must throw away.
            return Summarise(state);  // finished all the same, as the next load starts
        });
        window.show();
        window.RunsClick();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(File)));
        // The first file's measuring is still running when the second load starts.
        QVERIFY(runs.Measuring());
        // The spy is made only now, so it counts results delivered after the second load begins.
        QSignalSpy measured(&runs.Session(), &TSession::Measured);
        bool loading = false;
        int duringLoad = 0;
        // Marks a load in progress from the moment its progress window is created until that
        // window is destroyed.
        connect(&window, &TMainGraph::ProgressCreated, &runs, [&](TOpenProgress* progress) {
            loading = true;
            connect(progress, &QObject::destroyed, &runs, [&] { loading = false; });
        });
        // Any drawing change or delivered result counted here happened while a load was still in
        // progress.
        connect(&runs.Session(), &TSession::DrawingChanged, &runs, [&] { duringLoad += loading; });
        connect(&runs.Session(), &TSession::Measured, &runs, [&] { duringLoad += loading; });
        QVERIFY(!window.LoadBinFile(QString::fromStdString(TenRunsFile)));
        // LoadBinFile returns only after its progress window has gone.
        QVERIFY(!loading);
        // The stale first result, though queued during the load, changed neither the drawing nor
        // the figures.
        QCOMPARE(duringLoad, 0);
        // Nothing was reported as measured yet: the stale summary was dropped, not delivered.
        QCOMPARE(measured.count(), 0);
        // The old file's summary is cleared, so the table never shows runs.bin figures against
        // ten.bin.
        QVERIFY(runs.Summary() == nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(runs.Summary() != nullptr, 20000);
        QCOMPARE(runs.Summary()->Rows.size(), std::size_t{10});
        QCOMPARE(measured.count(), 1);
        // Exactly two calls: the cancelled one and the measuring of ten.bin; the stale result did
        // not trigger a third.
        QCOMPARE(calls.load(), 2);
        QCOMPARE(Table(window)->model()->rowCount(), 10);
    }

    // A page is the rows the table shows whole.
    void keysMoveAlongTheRows_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("target");
        // Each row gives a key, a starting row and where the current row should land: the first,
        // the last, or one page from the start.
        QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << 3 << "last";
        QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << 20 << "first";
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << 3 << "last";
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 20 << "first";
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 2 << "page down";
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << 27 << "page up";
    }

    void keysMoveAlongTheRows()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, start);
        QFETCH(QString, target);
        TMainGraph window;
        Open(window);
        QTableView* table = Table(window);
        table->setCurrentIndex(table->model()->index(start, 2));
        // A page is the number of whole rows the viewport holds: a 300-pixel viewport with
        // 30-pixel rows gives 10.
        const int page = table->viewport()->height() / table->rowHeight(0);
        // Bounding the page keeps both targets inside the 30 rows: 2 + 19 = 21 and 27 - 19 = 8.
        QVERIFY(page > 1 && page < 20);
        const int expected = target == "first"       ? 0
                             : target == "last"      ? 29
                             : target == "page down" ? start + page
                                                     : start - page;
        QTest::keyClick(table, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(table->currentIndex().row(), expected);
        // The keys move between rows only; the column chosen at the start stays.
        QCOMPARE(table->currentIndex().column(), 2);
        // The table is unsorted here, so a view row is also the run index the main window shows.
        QCOMPARE(window.State().Current, expected);
        QCOMPARE(window.windowTitle(), QStringLiteral(" K-Means showing ( %1 / 30 )").arg(expected + 1));
    }

    // Stepping to a later run of a solution keeps the solution's row current; a click on that
    // row shows the solution's first run.
    void clickOnTheCurrentSolutionShowsItsFirstRun()
    {
        TMainGraph window;
        Open(window);
        const TSummary& summary = *window.RunsWindow()->Summary();
        Part<QCheckBox>(*window.RunsWindow(), "PerSolution")->setChecked(true);
        QTableView* table = Table(window);
        // The fixture must have its most-found solution found at least twice, or no later run
        // exists to step to.
        QVERIFY(Cell(table, 0, 1).toInt() >= 2);  // the largest solution, found more than once
        const int32_t first = Cell(table, 0, 5).toInt() - 1;
        // Searches after the first run for another run with the same group number, that is, a
        // later run of the same solution.
        const auto later =
            std::find_if(summary.Rows.begin() + first + 1, summary.Rows.end(), [&](const TClusteringFigures& run) {
                return run.Group == summary.Rows[static_cast<std::size_t>(first)].Group;
            });
        QVERIFY(later != summary.Rows.end());
        // Showing that later run keeps row 0 current, since the row stands for the whole solution.
        window.ShowRun(later->Run.Index());
        QCOMPARE(table->currentIndex().row(), 0);
        QCOMPARE(window.State().Current, later->Run.Index());
        // A click on the row that is already current must still show the solution's first run.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(0, 1)).center());
        QCOMPARE(window.State().Current, first);
        QCOMPARE(table->currentIndex().row(), 0);
    }

    void truthFileGoodAndBad()
    {
        TMainGraph window;
        Open(window);
        // The second line holds "x", which is not a whole-number label.
        const std::string bad = Dir.Write("bad.txt", {'1', '\n', 'x', '\n'});
        std::vector<uint8_t> labels;
        for (int j = 0; j < 600; ++j) {
            // 600 labels cycling 0 to 5, one per line, one for each point of the file.
            labels.push_back(static_cast<uint8_t>('0' + j % 6));
            labels.push_back('\n');
        }
        const std::string good = Dir.Write("good.txt", labels);
        for (const std::string& path : {bad, good}) {
            QString message;
            // The handler runs once the file dialog opens, as the button click below blocks until
            // the dialog closes.
            WhenModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog);
                if (path == bad)
                    WhenModal([&message](QWidget* box) {
                        message = qobject_cast<QMessageBox*>(box)->text();
                        box->close();
                    });
                // The path is typed into the dialog's file name field and Return accepts it.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(path));
                QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
            });
            // The click opens the dialog and, only when it has been dealt with, returns here.
            QTest::mouseClick(Part<QPushButton>(*window.RunsWindow(), "TruthButton"), Qt::LeftButton);
            if (path == bad) {
                QCOMPARE(message, QStringLiteral("bad.txt: line 2: expected one whole-number label"));
                // A bad truth file leaves the reference as it was: still the best run.
                QCOMPARE(window.RunsWindow()->Summary()->ReferenceKind, TReference::BestRun);
            }
        }
        // The good truth file starts a new measuring; this waits for its summary.
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        QCOMPARE(window.RunsWindow()->Summary()->ReferenceKind, TReference::Truth);
        // Reading a truth makes it the chosen reference.
        QVERIFY(Part<QRadioButton>(*window.RunsWindow(), "CompareTruth")->isChecked());
        // Choosing the best run again measures once more against it.
        Part<QRadioButton>(*window.RunsWindow(), "CompareBest")->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        QCOMPARE(window.RunsWindow()->Summary()->ReferenceKind, TReference::BestRun);
    }

    void matchedColorsAndBack()
    {
        TMainGraph window;
        Open(window);
        TViewerState state = window.State();
        // Draws a run off-screen with the given labels, to compare pixel for pixel with the main
        // window's drawing.
        const auto drawn = [&](int32_t index, std::span<const uint8_t> labels) {
            TCanvas canvas;
            std::string caption;
            // QVERIFY would return without a value from a lambda that returns an image, so qVerify
            // reports the failure instead.
            QTest::qVerify(!ShowClusteringAs(state, canvas, index, labels, {}, caption), "drawn", "", __FILE__,
                           __LINE__);
            // copy() gives the image data of its own before the canvas goes out of scope.
            return CanvasImage(canvas).copy();
        };
        // The reference is the summary's chosen run, whose labels the others' colours are matched
        // to.
        const int32_t reference = window.RunsWindow()->Summary()->ReferenceRun->Index();
        const std::vector<uint8_t> best(state.Row(reference).begin(), state.Row(reference).end());
        // Run index 4 is drawn first with the file's own labels.
        window.ShowRun(4);
        QCOMPARE(window.Graph()->Image(), drawn(4, state.Row(4)));
        Part<QCheckBox>(*window.RunsWindow(), "MatchColors")->setChecked(true);
        // Matching redraws the same run with its labels renumbered to agree with the reference
        // run's.
        QCOMPARE(window.Graph()->Image(), drawn(4, AlignToReference(state.Row(4), best)));
        // Matching colours changes only the drawing; the run shown and its title stay.
        QCOMPARE(window.windowTitle(), QStringLiteral(" K-Means showing ( 5 / 30 )"));
        Part<QCheckBox>(*window.RunsWindow(), "MatchColors")->setChecked(false);
        // Unchecking returns exactly to the file's colours.
        QCOMPARE(window.Graph()->Image(), drawn(4, state.Row(4)));
    }

    // Off by default, and off again, the drawing is the file's. Ctrl+T in the main window shows
    // the runs window, and once the measures are in every point takes its colour on the scale
    // while the other marks stay; the check box there switches it back, the menu item following.
    void colorByStabilityAndBack()
    {
        TMainGraph window;
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(File)));
        QVERIFY(!window.ShowClustering(0));
        TViewerState state = window.State();
        // Draws a run with its own labels but the given colour per point; an empty list means the
        // file's colours.
        const auto drawn = [&](int32_t index, std::span<const TColor> colors) {
            TCanvas canvas;
            std::string caption;
            QTest::qVerify(!ShowClusteringAs(state, canvas, index, state.Row(index), {}, caption, colors), "drawn", "",
                           __FILE__, __LINE__);
            return CanvasImage(canvas).copy();
        };
        TRunsWindow& runs = *window.RunsWindow();
        // The stability colours are off at the start.
        QVERIFY(!window.StabilityAction()->isChecked());
        QCOMPARE(window.Graph()->Image(), drawn(0, {}));

        // The main window must be the active window for its Ctrl+T shortcut to reach it.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Ctrl+T turns the colours on, which shows the runs window and checks its box.
        QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
        QVERIFY(runs.isVisible());
        QVERIFY(Part<QCheckBox>(runs, "ColorByStability")->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(runs.Summary() != nullptr, 20000);
        const std::vector<double>& stability = runs.Summary()->PointStability;
        // One stability value per point of the file.
        QCOMPARE(stability.size(), std::size_t{600});
        std::vector<TColor> colors;
        // Each point's colour is its stability value placed on the colour scale.
        for (const double s : stability)
            colors.push_back(ScaleColor(s));
        QCOMPARE(window.Graph()->Image(), drawn(0, colors));
        // Stability belongs to each point over all runs, so another run is drawn with the same
        // colours.
        window.ShowRun(3);
        QCOMPARE(window.Graph()->Image(), drawn(3, colors));
        // Points below 0.6 are counted as unstable.
        const auto unstable = std::count_if(stability.begin(), stability.end(), [](double s) { return s < 0.6; });
        QCOMPARE(Part<QLabel>(runs, "UnstablePoints")->text(),
                 QStringLiteral("%1 point%2 below 0.6").arg(unstable).arg(unstable == 1 ? "" : "s"));
        QVERIFY(Part<QLabel>(runs, "StabilityBar")->isVisible());

        Part<QCheckBox>(runs, "ColorByStability")->setChecked(false);
        QVERIFY(!window.StabilityAction()->isChecked());
        // Turning the colours off hides the colour bar as well as unchecking the menu item.
        QVERIFY(!Part<QLabel>(runs, "StabilityBar")->isVisible());
        QCOMPARE(window.Graph()->Image(), drawn(3, {}));
    }

    // Off by default. Ctrl+M in the main window shows the runs window, and once the measures are
    // in the drawing gets the marks of the summary's mistakes of each run it shows, and the line
    // says what they are; the check box there switches it back, the menu item following.
    void mistakesMarkedAsTheSummaryFindsThem()
    {
        TMainGraph window;
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(File)));
        QVERIFY(!window.ShowClustering(0));
        auto* box = Part<QCheckBox>(*window.RunsWindow(), "MarkMistakes");
        auto* line = Part<QLabel>(*window.RunsWindow(), "Marked");
        QVERIFY(!box->isChecked());
        QVERIFY(!window.MistakesAction()->isChecked());
        QCOMPARE(window.MistakesAction()->text(), QStringLiteral("Mark Mistakes"));
        // The action belongs to the main window, so its Ctrl+M shortcut works there.
        QVERIFY(window.actions().contains(window.MistakesAction()));
        window.activateWindow();
        // The main window must be active for the key to reach it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
        QVERIFY(box->isChecked());
        QVERIFY(window.MistakesAction()->isChecked());
        QVERIFY(window.RunsWindow()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);

        const TSummary& summary = *window.RunsWindow()->Summary();
        TViewerState state = window.State();
        // Only the first NPoints entries of the points are passed on as the points of the drawing.
        const std::span<const TGraphPoint> points(state.Points.data(), static_cast<std::size_t>(state.NPoints));
        // Cluster means and reaches come from the reference run's labels, so each mistake is
        // placed at its reference cluster.
        const TMistakeReference reference(points, state.Row(*summary.ReferenceRun));
        const auto drawn = [&](int32_t index, bool marked) {
            TCanvas canvas;
            std::string caption;
            QTest::qVerify(!ShowClustering(state, canvas, index, {}, caption), "drawn", "", __FILE__, __LINE__);
            std::vector<TMistakeMark> marks;
            // The marks are the summary's own mistakes of this run, not recomputed here.
            const TMistakes& mistakes = summary.Rows[static_cast<std::size_t>(index)].Mistakes;
            // Crowded marks first, then missing ones, in the order they are drawn onto the canvas.
            for (const auto& [kind, list] : {std::pair{TMistakeMark::Crowded, &mistakes.Crowded},
                                             std::pair{TMistakeMark::Missing, &mistakes.Missing}})
                for (const TMistake& m : *list) {
                    const auto c = static_cast<std::size_t>(m.Label);
                    // Each mark sits at the mean of the reference cluster it concerns, sized by
                    // that cluster's reach.
                    marks.push_back({kind, reference.Stats.MeanX[c], reference.Stats.MeanY[c], reference.Reach[c]});
                }
            if (marked)
                DrawMistakeMarks(canvas, marks);
            return CanvasImage(canvas).copy();
        };
        const auto said = [&](int32_t index) {
            const TMistakes& mistakes = summary.Rows[static_cast<std::size_t>(index)].Mistakes;
            // The line names the run shown by its 1-based number and the reference run by its
            // number.
            return QStringLiteral("Run %1 against run %2: %3 missing, %4 crowded")
                .arg(index + 1)
                .arg(summary.ReferenceRun->Number())
                .arg(mistakes.Missing.size())
                .arg(mistakes.Crowded.size());
        };
        // Finds the run with most mistakes; the strict comparison keeps the earlier run on a tie,
        // so runs of 3 and 3 mistakes leave the first.
        int32_t worst = 0;
        for (const TClusteringFigures& run : summary.Rows)
            if (run.Mistakes.Missing.size() + run.Mistakes.Crowded.size() >
                summary.Rows[static_cast<std::size_t>(worst)].Mistakes.Missing.size() +
                    summary.Rows[static_cast<std::size_t>(worst)].Mistakes.Crowded.size())
                worst = run.Run.Index();
        // The worst run must have at least one missing cluster, so its marked and unmarked
        // drawings differ.
        QVERIFY(!summary.Rows[static_cast<std::size_t>(worst)].Mistakes.Missing.empty());
        window.ShowRun(worst);
        QCOMPARE(window.Graph()->Image(), drawn(worst, true));
        // The marks really change the drawing; without this check equal images could pass
        // unmarked.
        QVERIFY(window.Graph()->Image() != drawn(worst, false));
        QCOMPARE(line->text(), said(worst));
        window.RightButClick();
        // RightButClick steps forward one run, wrapping from the last run, index 29, back to 0.
        const int32_t next = (worst + 1) % 30;
        QCOMPARE(window.Graph()->Image(), drawn(next, true));
        QCOMPARE(line->text(), said(next));
        // Off from the runs window: the menu item follows, and the drawing is the file's again.
        box->setChecked(false);
        // Unchecking the box in the runs window unchecks the shared menu item too.
        QVERIFY(!window.MistakesAction()->isChecked());
        QCOMPARE(window.Graph()->Image(), drawn(next, false));
        // The explanation line is emptied when marking is off.
        QCOMPARE(line->text(), QString());
    }

    void savedPictureIsTheDrawing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stability");
        // Each row saves one format, with or without the stability colours and their bar.
        QTest::newRow("png") << "saved.png" << false;
        QTest::newRow("svg") << "saved.svg" << false;
        QTest::newRow("png by stability") << "stability.png" << true;
        QTest::newRow("svg by stability") << "stability.svg" << true;
    }

    void savedPictureIsTheDrawing()
    {
        QFETCH(QString, name);
        QFETCH(bool, stability);
        TMainGraph window;
        Open(window);
        // Stability colours on, which adds a colour bar beneath the drawing.
        if (stability)
            window.StabilityAction()->trigger();
        window.ShowRun(2);
        const QString path = QString::fromStdString((Dir.Path() / name.toStdString()).string());
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // The save dialog offers exactly these two formats.
            QCOMPARE(dialog->nameFilters(), (QStringList{"PNG image (*.png)", "SVG drawing (*.svg)"}));
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
        });
        // The handler set above answers the dialog this opens, and the save completes before
        // trigger returns.
        window.SaveAction()->trigger();
        TViewerState state = window.State();
        std::string caption;
        // By stability, the points in their colours and the colour bar beneath.
        std::vector<TColor> colors;
        // The same colours the window uses: each point's stability on the scale.
        if (stability)
            for (const double s : window.RunsWindow()->Summary()->PointStability)
                colors.push_back(ScaleColor(s));
        // With stability the picture is taller by the colour bar's height.
        const int height = stability ? GraphHeight + ColorStripHeight : GraphHeight;
        if (name.endsWith(".svg")) {
            TRecordingSurface surface;
            // For SVG the drawing is recorded as operations and the saved file must equal their
            // SVG text exactly.
            QVERIFY(!ShowClusteringAs(state, surface, 2, state.Row(2), {}, caption, colors));
            if (stability)
                DrawColorStrip(surface, GraphHeight, StabilityLimits);
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll().toStdString(), ToSvg(surface.Ops, height));
        } else {
            // Converting to RGB32 removes differences of stored pixel format from the comparison.
            const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(saved.height(), height);
            // The top of the saved picture is the main window's drawing; the bar below is only
            // checked by height.
            QCOMPARE(saved.copy(0, 0, GraphWidth, GraphHeight), window.Graph()->Image());
        }
    }

    // Copy Picture puts on the clipboard what Save Picture As writes, the colour bar included.
    void copiedPictureIsTheSavedOne()
    {
        TMainGraph window;
        Open(window);
        // With stability on, so the copied picture must include the colour bar.
        window.StabilityAction()->trigger();
        window.ShowRun(3);
        const QString path = QString::fromStdString((Dir.Path() / "copied.png").string());
        WhenModal([&](QWidget* modal) {
            // The file name field is filled and Return accepts it.
            auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // Save writes the file first, which is then the standard the clipboard is compared
        // against.
        window.SaveAction()->trigger();
        window.CopyAction()->trigger();
        const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.height(), GraphHeight + ColorStripHeight);
        // The copy matches the saved file pixel for pixel after both are brought to one format.
        QCOMPARE(copied, QImage(path).convertToFormat(QImage::Format_RGB32));
    }

    // A switch shown in both windows is one action: checked in one, it is checked in the other,
    // and its key works in either.
    void sharedSwitchesAreOneActionInBothWindows()
    {
        TMainGraph window;
        Open(window);
        TRunsWindow& runs = *window.RunsWindow();
        // Each shared action paired with the object name of its check box in the runs window.
        const std::vector<std::pair<QAction*, const char*>> switches{{window.MatchColorsAction(), "MatchColors"},
                                                                     {window.StabilityAction(), "ColorByStability"},
                                                                     {window.MistakesAction(), "MarkMistakes"}};
        for (const auto& [action, boxName] : switches) {
            // The same action is added to both windows, so its shortcut can work in either.
            QVERIFY(window.actions().contains(action));
            QVERIFY(runs.actions().contains(action));
            auto* box = Part<QCheckBox>(runs, boxName);
            box->setChecked(true);
            // Checking the box checks the action.
            QVERIFY2(action->isChecked(), boxName);
            action->setChecked(false);
            // Unchecking the action unchecks the box.
            QVERIFY2(!box->isChecked(), boxName);
        }
        for (QAction* action : {window.StabilityAction(), window.MistakesAction()}) {
            QSignalSpy toggled(action, &QAction::toggled);
            // The runs window is made active so the shortcut is sent from it, not from the main
            // window.
            runs.activateWindow();
            QTest::keySequence(&runs, action->shortcut());
            // Exactly one toggle: a shortcut handled twice would switch the action on and off
            // again.
            QCOMPARE(toggled.count(), 1);
            QVERIFY(action->isChecked());
            // Reset so the next action starts unchecked.
            action->setChecked(false);
        }
    }

    // The colour bar takes room from the table: the selected row stays in view.
    void colorByStabilityKeepsTheSelectedRowInView()
    {
        TMainGraph window;
        Open(window);
        TRunsWindow& runs = *window.RunsWindow();
        // 420 pixels leaves the table shorter than its 30 rows, so some rows are out of view.
        runs.resize(runs.width(), 420);
        QTableView* table = Table(window);
        // Lets the resize lay out before rows are measured.
        QCoreApplication::processEvents();
        // The last row that shows whole.
        const QRect viewport = table->viewport()->rect();
        // The row at the viewport's bottom may be cut off; if it extends below the viewport, the
        // row above is the last whole one.
        int row = table->rowAt(viewport.bottom());
        if (table->visualRect(table->model()->index(row, 0)).bottom() > viewport.bottom())
            --row;
        // The chosen row must not be the first, so a table that shrinks could lose it from view.
        QVERIFY(row > 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 0)).center());
        QCOMPARE(table->currentIndex().row(), row);
        // The colour bar appears and takes height from the table.
        window.StabilityAction()->trigger();
        // Lets the layout settle before checking where the row now is.
        QCoreApplication::processEvents();
        QVERIFY(Part<QLabel>(runs, "StabilityBar")->isVisible());
        const QRect shown = table->visualRect(table->currentIndex());
        // The selected row must still lie wholly within the smaller viewport.
        QVERIFY2(table->viewport()->rect().contains(shown), qPrintable(QStringLiteral("row at %1..%2 of %3")
                                                                           .arg(shown.top())
                                                                           .arg(shown.bottom())
                                                                           .arg(table->viewport()->height())));
    }

    // The runs window comes back where it was left, after a hide and after a new start.
    void keepsItsPlaceAcrossShowsAndStarts()
    {
        // An arbitrary placement, unlikely to be the default, so finding it again proves it was
        // restored.
        const QRect place(137, 91, 640, 380);
        {
            // Inside its own scope, so this window is destroyed before the second start below.
            TMainGraph window;
            Open(window);
            window.RunsWindow()->setGeometry(place);
            // RunsClick toggles the window: here it hides it.
            window.RunsClick();  // hides it
            QVERIFY(!window.RunsWindow()->isVisible());
            // Shown again, it must come back exactly where it was placed.
            window.RunsClick();
            QCOMPARE(window.RunsWindow()->geometry(), place);
        }
        // A new main window after the first was destroyed: the runs window's place must have
        // outlived it.
        TMainGraph again;
        again.show();
        again.RunsClick();
        QCOMPARE(again.RunsWindow()->geometry(), place);
    }

    // A truth read for one file stays chosen for the next file of as many points; a file of
    // another count drops it, and the window says why.
    void truthKeptForAFileOfAsManyPoints()
    {
        TMainGraph window;
        Open(window);
        std::string truth;
        // One label per point, cycling 0, 1, 2.
        for (int j = 0; j < window.State().NPoints; ++j)
            truth += std::to_string(j % 3) + "\n";
        const std::string truthFile = Dir.Write("three.txt", {truth.begin(), truth.end()});
        // LoadTruth returns an empty message on success.
        QCOMPARE(window.Session()->LoadTruth(truthFile, QStringLiteral("three.txt")), std::string());
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        QVERIFY(Part<QRadioButton>(*window.RunsWindow(), "CompareTruth")->isChecked());
        // ten.bin has the same 600 points, so the truth stays valid.
        window.OpenFile(QString::fromStdString(TenRunsFile));
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        QCOMPARE(window.RunsWindow()->Summary()->ReferenceKind, TReference::Truth);
        QVERIFY(Part<QRadioButton>(*window.RunsWindow(), "CompareTruth")->isChecked());
        // With the truth kept there is nothing to explain, so the note stays hidden.
        QVERIFY(!Part<QLabel>(*window.RunsWindow(), "ReferenceNote")->isVisible());

        TBinFixture fewer = RunsFixture();
        // Only the first 500 points are kept, and each run's labels are cut to match.
        fewer.Points.resize(500);
        for (std::vector<uint8_t>& row : fewer.Rows)
            row.resize(500);
        window.OpenFile(QString::fromStdString(Dir.Write("fewer.bin", fewer.Bytes())));
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        // The 600-label truth cannot serve a 500-point file, so the reference falls back to the
        // best run.
        QCOMPARE(window.RunsWindow()->Summary()->ReferenceKind, TReference::BestRun);
        QVERIFY(Part<QRadioButton>(*window.RunsWindow(), "CompareBest")->isChecked());
        // Comparing with the truth is disabled until a fitting truth is read.
        QVERIFY(!Part<QRadioButton>(*window.RunsWindow(), "CompareTruth")->isEnabled());
        auto* note = Part<QLabel>(*window.RunsWindow(), "ReferenceNote");
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(),
                 QStringLiteral("The truth three.txt was dropped: it has 600 labels, fewer.bin has 500 points."));
    }
};

// QTEST_MAIN builds the application and runs every private slot, each data slot's rows in turn.
QTEST_MAIN(TRunsWindowTest)
#include "runswindow_test.moc"
