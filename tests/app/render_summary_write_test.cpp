// tremalux-render --summary writes its text as it is made: what reaches standard output or -o's
// file, over many blocks, is the whole summary to the byte; a write that fails says so.

#include "binfile.h"
#include "binfixture.h"
#include "summaryformat.h"
#include "textout.h"
#include "toolrun.h"

#include <QtTest>

class TRenderSummaryWriteTest : public QObject {
    Q_OBJECT

private:
    TTempDir Dir;

    QString Path(const char* name) const { return QString::fromStdString((Dir.Path() / name).string()); }

private slots:
    void initTestCase()
    {
        // Enough runs for the text of each format to fill several blocks.
        QCOMPARE(Run(KMeans, {"--blobs", "5", "--points", "60", "-k", "5", "--runs", "4000", "--seed", "3", "-o",
                              Path("runs.bin")})
                     .Exit,
                 0);
    }

    void theWholeSummaryReachesStandardOutputAndTheFile()
    {
        TViewerState state;
        TRecordingHost host;
        QVERIFY(!LoadBinFile(state, host, Path("runs.bin").toStdString()));
        const TSummary summary = Summarise(state);
        struct TCase {
            const char* Name;
            QStringList Switches;
            TSummaryFormat Format;
        };
        const TCase cases[] = {{"text", {}, TSummaryFormat::Text},
                               {"csv", {"--csv"}, TSummaryFormat::Csv},
                               {"json", {"--json"}, TSummaryFormat::Json}};
        for (const TCase& c : cases) {
            const QByteArray expected = QByteArray::fromStdString(FormatSummary(summary, c.Format));
            QVERIFY2(static_cast<std::size_t>(expected.size()) > TTextOut::BlockSize, c.Name);
            const TProcessRun toOutput = Run(Render, QStringList{Path("runs.bin"), "--summary"} + c.Switches);
            QCOMPARE(toOutput.Exit, 0);
            QVERIFY2(toOutput.Out.toUtf8() == expected, c.Name);
            // -o replaces a file that is there, longer than the summary.
            const QString file = Path("summary.out");
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(expected.size() + 1000, 'x'));
            old.close();
            QCOMPARE(Run(Render, QStringList{Path("runs.bin"), "--summary", "-o", file} + c.Switches).Exit, 0);
            QVERIFY2(Contents(file) == expected, c.Name);
        }
    }

    void aWriteThatFailsIsAnError()
    {
        const TProcessRun full = Run(Render, {Path("runs.bin"), "--summary", "--json", "-o", "/dev/full"});
        QCOMPARE(full.Exit, 3);
        QVERIFY2(full.Err.contains("cannot write /dev/full: No space left on device"), qPrintable(full.Err));
        // A file that cannot be made leaves nothing behind.
        const TProcessRun missing = Run(Render, {Path("runs.bin"), "--summary", "-o", Path("no/such/folder/out.txt")});
        QCOMPARE(missing.Exit, 3);
        QVERIFY2(missing.Err.contains("cannot write " + Path("no/such/folder/out.txt")), qPrintable(missing.Err));
    }
};

QTEST_MAIN(TRenderSummaryWriteTest)
#include "render_summary_write_test.moc"
