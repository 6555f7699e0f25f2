// The viewer for a talk: the caption band and captioned saves, the distinct palette, the picture
// scale, Play and Save Animation As in the runs table's order and selection, windows that fit
// the screen.

#include "binfixture.h"
#include "caption.h"
#include "captionband.h"
#include "coredrawing.h"
#include "gifread.h"
#include "graphimage.h"
#include "maingraph.h"
#include "palette.h"
#include "runswindow.h"
#include "widgetdriver.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QtTest>

#include <algorithm>

namespace {

constexpr int Rows = 6;

// Runs that differ: run r puts blocks of r + 1 points in turn into three clusters.
TBinFixture DifferentRuns()
{
    TBinFixture fixture = GridFixture(48, Rows, 3);
    for (int r = 0; r < Rows; ++r)
        for (int j = 0; j < 48; ++j)
            fixture.Rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(j)] =
                static_cast<uint8_t>((j / (r + 1)) % 3);
    return fixture;
}

void TypeFileName(QWidget* modal, const std::string& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    QVERIFY(dialog);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setText(QString::fromStdString(path));
    QTest::keyClick(name, Qt::Key_Return);
}

}  // namespace

class TTalkViewerTest : public QObject {
    Q_OBJECT

private:
    TTempDir Dir;

    QTableView* Table(TMainGraph& window) { return Part<QTableView>(*window.RunsWindow(), "Table"); }

    // The window with the file loaded and its runs measured in the shown runs window.
    void Open(TMainGraph& window, bool showRuns)
    {
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(Dir.Write("runs.bin", DifferentRuns().Bytes()))));
        QVERIFY(!window.ShowClustering(0));
        if (showRuns) {
            window.RunsWindow()->show();
            QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        }
    }

    // Sorts the table by SSE, worst first, and selects the rows at the given places.
    std::vector<int32_t> SelectByWorstSse(TMainGraph& window, std::initializer_list<int> places)
    {
        QTableView* table = Table(window);
        table->sortByColumn(2, Qt::DescendingOrder);
        table->clearSelection();
        for (const int place : places)
            table->selectionModel()->select(table->model()->index(place, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        std::vector<int32_t> runs;
        for (const int place : places)
            runs.push_back(table->model()->index(place, 0).data().toInt() - 1);
        return runs;
    }

private slots:
    void init() { QSettings().clear(); }

    void paletteChoiceIsKeptAndStandardStaysTheDefault()
    {
        {
            TMainGraph window;
            QCOMPARE(window.State().Colors, MakePalette());
            Open(window, false);
            const QImage standard = window.Graph()->Image().copy();
            QList<QAction*> items = window.PaletteMenu()->actions();
            QCOMPARE(items.size(), 2);
            QVERIFY(items[0]->isChecked());
            items[1]->trigger();
            QCOMPARE(window.State().Colors, DistinctPalette());
            QVERIFY(window.Graph()->Image() != standard);  // redrawn at once
        }
        {
            TMainGraph again;
            QCOMPARE(again.State().Colors, DistinctPalette());
            QVERIFY(again.PaletteMenu()->actions()[1]->isChecked());
            again.PaletteMenu()->actions()[0]->trigger();
        }
        QCOMPARE(TMainGraph().State().Colors, MakePalette());
    }

    // Off by default; on, a band over the foot of the field with the summary's caption, the
    // drawing beneath it unchanged; off again, gone.
    void captionBandShowsTheSummarysFigures()
    {
        TMainGraph window;
        Open(window, false);
        auto* band = Part<QLabel>(window, "CaptionBand");
        QVERIFY(!window.CaptionAction()->isChecked());
        QVERIFY(band->isHidden());
        const QImage drawing = window.Graph()->Image().copy();
        window.CaptionAction()->trigger();
        // The runs window is hidden: the caption has the file measured all the same.
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        window.ShowRun(2);
        const std::vector<std::string> lines = CaptionLines(*window.RunsWindow()->Summary(), TRun::AtIndex(2));
        QCOMPARE(band->text(), QString::fromStdString(lines[0] + "\n" + lines[1]));
        QVERIFY(band->isVisible());
        const QWidget* viewport = Part<QScrollArea>(window, "GraphBox")->viewport();
        QCOMPARE(band->geometry().bottom(), viewport->rect().bottom());
        QCOMPARE(band->height(), CaptionBandHeight(2));
        window.ShowRun(0);
        QCOMPARE(window.Graph()->Image(), drawing);
        QVERIFY(band->text().startsWith("run 1 / 6"));
        window.CaptionAction()->trigger();
        QVERIFY(band->isHidden());
    }

    // Saved with the caption beneath and at the chosen scale; the plain save stays the bitmap.
    void savedPictureCarriesCaptionAndScale()
    {
        TMainGraph window;
        Open(window, true);
        window.ShowRun(1);
        const QImage drawing = window.Graph()->Image().copy();
        const auto save = [&](const std::string& name) {
            WhenModal([&](QWidget* modal) { TypeFileName(modal, (Dir.Path() / name).string()); });
            window.SaveAction()->trigger();
            return QImage(QString::fromStdString((Dir.Path() / name).string())).convertToFormat(QImage::Format_RGB32);
        };
        QCOMPARE(save("plain.png"), drawing);
        window.ScaleMenu()->actions()[2]->trigger();  // 3 x
        QCOMPARE(window.PictureScale(), 3);
        window.CaptionAction()->trigger();
        const QImage big = save("big.png");
        QCOMPARE(big.size(), QSize(1800, 3 * (600 + CaptionBandHeight(2))));
        QCOMPARE(big.copy(0, 0, 1800, 1800), Blocks(drawing, 3));
        QCOMPARE(QSettings().value("PictureScale").toInt(), 3);
    }

    // Playing goes through the selected rows in the table's order, and stops on the last.
    void playFollowsTheTablesOrderAndSelection()
    {
        TMainGraph window;
        Open(window, true);
        const std::vector<int32_t> chosen = SelectByWorstSse(window, {1, 3, 4});
        QCOMPARE(window.RunSequence(true), chosen);
        std::vector<int32_t> worstFirst = window.RunSequence(false);
        QCOMPARE(worstFirst.size(), std::size_t{Rows});
        const TSummary& summary = *window.RunsWindow()->Summary();
        QVERIFY(std::ranges::is_sorted(worstFirst, [&](int32_t a, int32_t b) {
            return summary.Rows[static_cast<std::size_t>(a)].Sse > summary.Rows[static_cast<std::size_t>(b)].Sse;
        }));
        window.SetPlaySpeed(10);
        std::vector<int32_t> shown;
        connect(window.findChild<QTimer*>("PlayTimer"), &QTimer::timeout, this,
                [&] { shown.push_back(window.State().Current); });
        window.PlayClick();
        shown.insert(shown.begin(), window.State().Current);
        QTRY_VERIFY_WITH_TIMEOUT(!window.Playing(), 10000);
        QCOMPARE(shown, chosen);
        // The selection is kept while playing.
        QCOMPARE(window.RunSequence(true), chosen);
        // Hidden, the runs window no longer orders anything.
        window.RunsWindow()->hide();
        QCOMPARE(window.RunSequence(true), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    }

    // Save Animation As: the speed's frame time, and all runs or the selected ones when asked.
    void savedAnimationTakesSpeedAndRange()
    {
        TMainGraph window;
        Open(window, true);
        const std::vector<int32_t> chosen = SelectByWorstSse(window, {0, 2});
        window.SetPlaySpeed(2);
        const auto save = [&](const std::string& name, const QString& answer) {
            const std::string path = (Dir.Path() / name).string();
            WhenModal([&, path, answer](QWidget* modal) {
                TypeFileName(modal, path);
                WhenModal([answer](QWidget* range) {
                    auto* box = qobject_cast<QMessageBox*>(range);
                    QVERIFY(box);
                    for (QAbstractButton* button : box->buttons())
                        if (button->text() == answer)
                            button->click();
                });
            });
            window.SaveAnimationAction()->trigger();
            return ReadGif(path);
        };
        const TGifRead selected = save("selected.gif", "Selected Runs");
        QCOMPARE(selected.Frames.size(), chosen.size());
        QCOMPARE(selected.Delays, (std::vector<int>{50, 200}));
        for (std::size_t f = 0; f < chosen.size(); ++f)
            QVERIFY(selected.Frames[f] == Rgb(CoreDrawing(window.State(), chosen[f], {})));
        const TGifRead all = save("all.gif", "All Runs");
        QCOMPARE(all.Frames.size(), std::size_t{Rows});
        const std::vector<int32_t> table = window.RunSequence(false);
        for (std::size_t f = 0; f < table.size(); ++f)
            QVERIFY(all.Frames[f] == Rgb(CoreDrawing(window.State(), table[f], {})));
    }

    // On a screen smaller than the window, the window opens inside the available area and the
    // drawing's scroll box scrolls; the runs window can be made narrow.
    void windowsFitTheScreen()
    {
        TMainGraph window;
        Open(window, true);
        const QRect area = window.screen()->availableGeometry();
        QTRY_VERIFY(area.contains(window.frameGeometry()));
        QTRY_VERIFY(area.contains(window.RunsWindow()->frameGeometry()));
        if (area.height() < window.maximumHeight()) {
            QVERIFY(window.height() < window.maximumHeight());
            QVERIFY(Part<QScrollArea>(window, "GraphBox")->verticalScrollBar()->maximum() > 0);
        }
        QVERIFY2(window.RunsWindow()->minimumSizeHint().width() <= 480,
                 qPrintable(QString::number(window.RunsWindow()->minimumSizeHint().width())));
    }
};

QTEST_MAIN(TTalkViewerTest)
#include "talk_viewer_test.moc"
