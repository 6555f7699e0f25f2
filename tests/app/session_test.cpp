// The session without windows: when it measures, what its switches hand the drawing, the
// reference it compares with, and how the measuring worker's results are handed over.

#include "binfixture.h"
#include "session.h"

#include <QAction>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

// Two blobs of three points; run 1 (the best) finds them, run 2 merges them, run 3 numbers
// them the other way round.
const std::vector<TGraphPoint> Points{{100, 100}, {110, 100}, {100, 110}, {400, 400}, {410, 400}, {400, 410}};
const std::vector<std::vector<uint8_t>> Rows{{0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0}};

// A measure that waits until it is stopped, counting its calls; then measures all the same.
struct TBlockingMeasure {
    std::shared_ptr<std::atomic<int>> Calls = std::make_shared<std::atomic<int>>(0);
    TSummary operator()(const TViewerState& state, const TSummaryOptions& options) const
    {
        ++*Calls;
        while (!options.Cancel->load())
            std::this_thread::yield();
        return Summarise(state);
    }
};

}  // namespace

class TSessionTest : public QObject {
    Q_OBJECT

private:
    TTempDir Dir;

    std::string Labels(const std::string& name, const std::vector<int>& labels)
    {
        const std::string path = (Dir.Path() / name).string();
        std::ofstream out(path);
        for (const int label : labels)
            out << label << '\n';
        return path;
    }

    static void WaitForFigures(TSession& session) { QTRY_VERIFY_WITH_TIMEOUT(session.Summary() != nullptr, 20000); }

private slots:
    // Figures are measured while something wants them, and only then.
    void measuresWhileWanted_data()
    {
        QTest::addColumn<QString>("wanting");
        QTest::newRow("nothing") << "";
        QTest::newRow("a window shown") << "shown";
        QTest::newRow("matched colours") << "match";
        QTest::newRow("colours by stability") << "stability";
        QTest::newRow("marked mistakes") << "mistakes";
    }
    void measuresWhileWanted()
    {
        QFETCH(QString, wanting);
        TSession session;
        QSignalSpy measured(&session, &TSession::Measured);
        QSignalSpy drawing(&session, &TSession::DrawingChanged);
        if (wanting == "shown")
            session.SetFiguresShown(true);
        const std::map<QString, QAction*> switches{{"match", session.MatchColorsAction()},
                                                   {"stability", session.StabilityAction()},
                                                   {"mistakes", session.MistakesAction()}};
        if (switches.contains(wanting))
            switches.at(wanting)->setChecked(true);
        session.SetFile(MakeState(Points, Rows), QStringLiteral("/somewhere/two.bin"));
        QCOMPARE(session.FileName(), QStringLiteral("two.bin"));
        if (wanting.isEmpty()) {
            QVERIFY(!session.Measuring());
            QTest::qWait(50);
            QCOMPARE(measured.count(), 0);
            session.SetFiguresShown(true);  // wanted at last
        }
        WaitForFigures(session);
        QCOMPARE(measured.count(), 1);
        QVERIFY(drawing.count() >= 1);
        QCOMPARE(session.Summary()->Rows.size(), Rows.size());
        QCOMPARE(*session.Summary()->ReferenceRun, TRun::AtIndex(0));
        // What each switch hands the drawing, and only while it is on.
        QCOMPARE(session.MatchingReference() != nullptr, wanting == "match");
        QCOMPARE(session.StabilityColors() != nullptr, wanting == "stability");
        QCOMPARE(session.MistakeReference() != nullptr, wanting == "mistakes");
        const TFrameRequest request = session.FrameRequest({});
        QCOMPARE(request.MatchTo.size(), wanting == "match" ? Points.size() : 0u);
        QCOMPARE(request.PointColors.size(), wanting == "stability" ? Points.size() : 0u);
        QCOMPARE(request.ColorBar, wanting == "stability");
        QCOMPARE(request.MistakesAgainst != nullptr, wanting == "mistakes");
        if (wanting == "match")
            QVERIFY(*session.MatchingReference() == Rows[0]);
    }

    // Hidden while measuring, the work stops unless a switch waits for it; shown again, it
    // starts again.
    void hidingStopsTheWorkNobodyWaitsFor()
    {
        TSession session;
        TBlockingMeasure measure;
        session.SetMeasureFunction(measure);
        session.SetFile(MakeState(Points, Rows), QStringLiteral("two.bin"));
        session.SetFiguresShown(true);
        QVERIFY(session.Measuring());
        session.SetFiguresShown(false);
        QVERIFY(!session.Measuring());
        QCOMPARE(measure.Calls->load(), 1);
        session.MistakesAction()->setChecked(true);  // waits for the reference: measures hidden
        QVERIFY(session.Measuring());
        session.SetFiguresShown(true);
        session.SetFiguresShown(false);
        QVERIFY(session.Measuring());
        QTRY_COMPARE(measure.Calls->load(), 2);
    }

    // What a worker finishes for a file since replaced arrives after the next load began: it is
    // dropped, and only the new file's figures come in.
    void resultsOfAnOlderFileAreDropped()
    {
        TSession session;
        TBlockingMeasure blocking;
        session.SetMeasureFunction(blocking);
        session.SetFiguresShown(true);
        session.SetFile(MakeState(Points, Rows), QStringLiteral("three.bin"));
        QSignalSpy measured(&session, &TSession::Measured);
        session.LoadStarting();  // stops the worker, which still sends its result
        session.SetMeasureFunction(&Summarise);
        session.SetFile(MakeState(Points, {Rows[0]}), QStringLiteral("one.bin"));
        WaitForFigures(session);
        QTest::qWait(50);
        QCOMPARE(measured.count(), 1);
        QCOMPARE(session.Summary()->Rows.size(), std::size_t{1});
        QCOMPARE(blocking.Calls->load(), 1);
    }

    // The reference: the best run, a chosen run or a truth; a truth stays chosen for the next
    // file while it has a label for each point, and is dropped with a word of why otherwise.
    void referenceChoices()
    {
        TSession session;
        session.SetFiguresShown(true);
        session.MistakesAction()->setChecked(true);
        session.SetFile(MakeState(Points, Rows), QStringLiteral("two.bin"));
        WaitForFigures(session);
        QCOMPARE(session.ReferenceName(), QStringLiteral("run 1"));

        session.ChooseRun(TRun::AtIndex(1));
        WaitForFigures(session);
        QCOMPARE(session.Summary()->ReferenceKind, TReference::NamedRun);
        QCOMPARE(*session.Summary()->ReferenceRun, TRun::AtIndex(1));
        QCOMPARE(session.ReferenceName(), QStringLiteral("run 2"));

        QVERIFY(!session.LoadTruth(Labels("short.txt", {1, 2}), QStringLiteral("short.txt")).empty());
        QVERIFY(!session.HasTruth());
        QCOMPARE(session.LoadTruth(Labels("truth.txt", {5, 5, 5, 8, 8, 8}), QStringLiteral("truth.txt")),
                 std::string());
        WaitForFigures(session);
        QCOMPARE(session.Summary()->ReferenceKind, TReference::Truth);
        QCOMPARE(session.ReferenceName(), QStringLiteral("the truth"));
        QCOMPARE(session.MistakeReference()->Numbers, (std::vector<int64_t>{5, 8}));

        // Another file of the same six points: the truth stays.
        session.LoadStarting();
        session.SetFile(MakeState(Points, {Rows[2], Rows[1]}), QStringLiteral("again.bin"));
        QVERIFY(session.HasTruth());
        QCOMPARE(session.ReferenceChoice(), TSession::TReferenceChoice::Truth);
        QVERIFY(session.ReferenceNote().isEmpty());
        WaitForFigures(session);
        QCOMPARE(session.Summary()->ReferenceKind, TReference::Truth);

        // Four points: it goes, and the note says why.
        session.LoadStarting();
        session.SetFile(MakeState({Points.begin(), Points.begin() + 4}, {{0, 0, 1, 1}}), QStringLiteral("four.bin"));
        QVERIFY(!session.HasTruth());
        QCOMPARE(session.ReferenceChoice(), TSession::TReferenceChoice::BestRun);
        QCOMPARE(session.ReferenceNote(),
                 QStringLiteral("The truth truth.txt was dropped: it has 6 labels, four.bin has 4 points."));
        WaitForFigures(session);
        QCOMPARE(session.Summary()->ReferenceKind, TReference::BestRun);
    }

    // The run shown, the line of its mistakes, and a run picked in a window.
    void shownAndPickedRuns()
    {
        TSession session;
        session.MistakesAction()->setChecked(true);
        session.SetFile(MakeState(Points, Rows), QStringLiteral("two.bin"));
        WaitForFigures(session);
        QSignalSpy shown(&session, &TSession::ShownRunChanged);
        QSignalSpy chosen(&session, &TSession::RunChosen);
        const TMistakes mistakes = MistakesOf(*session.MistakeReference(), Points, Rows[1]);
        session.SetShownRun(TRun::AtIndex(1), &mistakes);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(session.MarkedText(), QStringLiteral("Run 2 against run 1: %1 missing, %2 crowded")
                                           .arg(mistakes.Missing.size())
                                           .arg(mistakes.Crowded.size()));
        QCOMPARE(mistakes.Missing.size(), std::size_t{1});
        session.PickRun(TRun::AtIndex(1));  // shown already
        QCOMPARE(chosen.count(), 0);
        session.PickRun(TRun::AtIndex(2));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 2);
        session.MistakesAction()->setChecked(false);
        QVERIFY(session.MarkedText().isEmpty());
        QVERIFY(session.MistakeReference() == nullptr);
    }
};

QTEST_MAIN(TSessionTest)
#include "session_test.moc"
