// The runs window's table: one row per run or per solution, checked by Qt's model tester through
// every change the window makes to it.

#include "binfixture.h"
#include "runsmodel.h"
#include "summary.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// Four points on a line, 0, 2, 10 and 12, and five runs of two clusters: runs 2, 3 and 5 are one
// partition ({0, 2} and {10, 12}, SSE 1 + 1 + 1 + 1 = 4) numbered two ways; run 1 is {0} and
// {2, 10, 12} (mean 8: 36 + 4 + 16 = 56), run 4 {0, 2, 10} (mean 4: 16 + 4 + 36 = 56) and {12}.
// Solutions are numbered in order of first appearance: run 1's is 1, run 2's 2, run 4's 3.
TSummary FiveRuns()
{
    const TViewerState state = MakeState({{0, 0}, {2, 0}, {10, 0}, {12, 0}},
                                         {{0, 1, 1, 1}, {0, 0, 1, 1}, {1, 1, 0, 0}, {0, 0, 0, 1}, {1, 1, 0, 0}});
    return Summarise(state);
}

QString Text(const TRunsModel& model, int row, int column)
{
    return model.index(row, column).data().toString();
}

double Number(const TRunsModel& model, int row, int column)
{
    return model.index(row, column).data(TRunsModel::SortRole).toDouble();
}

}  // namespace

class TRunsModelTest : public QObject {
    Q_OBJECT

private slots:
    // Every change the window makes: a summary, the switch to solutions and back, no summary.
    void keepsToWhatViewsExpect()
    {
        const TSummary summary = FiveRuns();
        TRunsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        model.SetSummary(&summary);
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.columnCount(), static_cast<int>(TRunColumn::Count));
        model.SetPerSolution(true);
        QCOMPARE(model.rowCount(), 3);
        model.SetPerSolution(false);
        QCOMPARE(model.rowCount(), 5);
        model.SetPerSolution(true);
        model.SetSummary(nullptr);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.RunOfRow(0));
        QCOMPARE(model.RowOfRun(TRun::AtIndex(0)), -1);
    }

    void oneRowPerRun_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("cells");  // Run, Clusters, SSE, Group, CI, ARI
        QTest::newRow("run 1") << 0 << QStringList{"1", "2", "56.000", "1", "0", "0.000000"};
        QTest::newRow("run 2, the best") << 1 << QStringList{"2", "2", "4.000", "2", "0", "1.000000"};
        QTest::newRow("run 3, renumbered") << 2 << QStringList{"3", "2", "4.000", "2", "0", "1.000000"};
        QTest::newRow("run 4") << 3 << QStringList{"4", "2", "56.000", "3", "0", "0.000000"};
    }

    void oneRowPerRun()
    {
        QFETCH(int, row);
        QFETCH(QStringList, cells);
        const TSummary summary = FiveRuns();
        TRunsModel model;
        model.SetSummary(&summary);
        QStringList headers, shown;
        for (int column = 0; column < model.columnCount(); ++column) {
            headers << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            shown << Text(model, row, column);
            // the number a sort orders by is the one shown
            QCOMPARE(Number(model, row, column), cells[column].toDouble());
        }
        QCOMPARE(headers, QStringList({"Run", "Clusters", "SSE", "Group", "CI", "ARI"}));
        QCOMPARE(shown, cells);
        QVERIFY(model.RunOfRow(row) == TRun::AtIndex(row));
        QCOMPARE(model.RowOfRun(TRun::AtIndex(row)), row);
    }

    // Largest solution first, ties in the order of their numbers; each row stands for its first run.
    void oneRowPerSolution()
    {
        const TSummary summary = FiveRuns();
        TRunsModel model;
        model.SetSummary(&summary);
        model.SetPerSolution(true);
        QStringList headers;
        for (int column = 0; column < model.columnCount(); ++column)
            headers << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(headers, QStringList({"Group", "Runs", "SSE", "CI", "ARI", "First run"}));
        const QList<QStringList> rows{{"2", "3", "4.000", "0", "1.000000", "2"},
                                      {"1", "1", "56.000", "0", "0.000000", "1"},
                                      {"3", "1", "56.000", "0", "0.000000", "4"}};
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            QStringList shown;
            for (int column = 0; column < model.columnCount(); ++column) {
                shown << Text(model, row, column);
                QCOMPARE(Number(model, row, column), rows[row][column].toDouble());
            }
            QCOMPARE(shown, rows[row]);
        }
        QVERIFY(model.RunOfRow(0) == TRun::AtIndex(1));
        QVERIFY(model.RunOfRow(2) == TRun::AtIndex(3));
        QVERIFY(!model.RunOfRow(3));
        // every run of a solution is on its solution's row
        const int rowOf[] = {1, 0, 0, 2, 0};
        for (int32_t m = 0; m < 5; ++m)
            QCOMPARE(model.RowOfRun(TRun::AtIndex(m)), rowOf[m]);
        QCOMPARE(model.RowOfRun(TRun::AtIndex(5)), -1);
    }
};

QTEST_MAIN(TRunsModelTest)
#include "runsmodel_test.moc"
