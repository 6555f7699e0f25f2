/*
 * Drives the main window through its real buttons, keys, menus, file dialogs and drops, and checks
 * each result against pictures drawn apart from the window, either by the CoreDrawing helper or by
 * a mirror TViewerState stepped alongside it. Every modal dialog is answered by a handler queued
 * with WhenModal before the action that opens it, because the click or trigger does not return
 * until the modal loop ends. A message box that follows a file dialog gets its handler queued from
 * inside the file dialog's handler. Fixture files are written into the test object's temporary
 * folder, and several cases load a file first and check that later steps keep what was shown.
 */
#include "OpenProg.h"
#include "aboutbox.h"
#include "art.h"
#include "binfixture.h"
#include "coredrawing.h"
#include "exceptiondisplay.h"
#include "gifread.h"
#include "graphimage.h"
#include "maingraph.h"
#include "recording.h"
#include "runsmodel.h"
#include "runswindow.h"
#include "widgetdriver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <random>

namespace {

// What a message box said, and whether a progress window was still around when it did.
struct TSeenMessage {
    // The message box's text as it was when the handler ran; it stays empty when no box reached
    // the handler.
    QString Text;
    // Starts true, so a check of !ProgressAlive passes only when the handler ran and found no
    // TOpenProgress child at that moment.
    bool ProgressAlive = true;
    // Set only by a QMessageBox; a modal of any other type returns early and leaves it false.
    bool Seen = false;
};

// Must be called before the action that raises the box, since that action blocks inside the box's
// modal loop. Accepting the box ends that loop so the action can return and the test can read what
// was recorded.
void CatchMessage(TMainGraph& window, TSeenMessage& seen)
{
    WhenModal([&window, &seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        seen.Seen = true;
        seen.Text = box->text();
        // Sampled while the box is up. Tests expect false here, which means the progress window
        // had already gone before the message was shown.
        seen.ProgressAlive = !window.findChildren<TOpenProgress*>().isEmpty();
        box->accept();
    });
}

// Builds the reference picture for the window's comparisons from a fresh state, with a recording
// host standing in for the window. LoadBinFile returns true on failure, as the random test's use
// of it shows, so a file that fails to load gives a null image.
QImage CoreDrawing(const std::string& path, int32_t index, const TMarks& marks)
{
    TViewerState state;
    TRecordingHost host;
    if (LoadBinFile(state, host, path))
        return {};
    // The state is moved into the drawing overload along with the clustering index and the marks
    // that say which parts are drawn.
    return CoreDrawing(std::move(state), index, marks);
}

// The run the runs window's table has chosen (0-based), or -1.
int32_t ChosenRun(TMainGraph& window)
{
    // SortRole holds the 1-based run number shown in the table, so subtracting one gives the
    // 0-based index the state uses. For example, a row for run 3 gives 2, and an invalid current
    // index gives -1.
    const QModelIndex index = Part<QTableView>(*window.RunsWindow(), "Table")->currentIndex();
    return index.isValid() ? index.data(TRunsModel::SortRole).toInt() - 1 : -1;
}

// Keys go to the active window only.
bool ShowActive(TMainGraph& window)
{
    // Keyboard tests call this and verify its result before sending keys, because a key sent to an
    // inactive window would be lost.
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);  // the offscreen platform does not give it back by itself
    // Returns false if the window did not become active within QTest's default wait.
    return QTest::qWaitForWindowActive(&window);
}

QTimer* PlayTimer(TMainGraph& window)
{
    // Found by object name; this returns nullptr if no child carries that name.
    return window.findChild<QTimer*>(QStringLiteral("PlayTimer"));
}

}  // namespace

// Each private slot is a test case. A slot ending in _data gives the rows its namesake runs once
// per row.
class TShellTest : public QObject {
    Q_OBJECT

private:
    // Shared by every case of the object, so a name written twice is overwritten by the later
    // case.
    TTempDir Dir;

    // Writes GridFixture's bytes under name and returns the full path. The captions in these cases
    // show that m is the number of clusterings: m = 7 gives "( 1 / 7 )".
    std::string WriteGrid(const std::string& name, int n, int m, int k)
    {
        return Dir.Write(name, GridFixture(n, m, k).Bytes());
    }

    // Opens path through the real dialog, typing the name as a user would.
    void OpenThroughDialog(TMainGraph& window, const QString& path)
    {
        // Modals other than a file dialog are passed over. Setting fileNameEdit and pressing
        // Return accepts the dialog the same way a typed name would.
        WhenModal([path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        // The tests check the caption right after this returns, so the dialog and the load it
        // starts are both finished by then.
        QTest::mouseClick(Part<QPushButton>(window, "Open"), Qt::LeftButton);
    }

    // Save Animation As... from the menu, the name typed in its dialog; beforeAccept sees the
    // dialog first.
    void SaveAnimationThroughDialog(TMainGraph& window, const std::string& path,
                                    const std::function<void(QFileDialog*)>& beforeAccept)
    {
        // A failed QVERIFY here returns only from the lambda, but the failure is still recorded
        // against the running test.
        WhenModal([path, beforeAccept](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            // Runs before the name is typed, so callers can read the filters or queue a handler
            // for the progress dialog the save will open.
            beforeAccept(dialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(QString::fromStdString(path));
            QTest::keyClick(name, Qt::Key_Return);
        });
        // The action is triggered directly instead of through a menu click, so no popup has to be
        // found.
        window.SaveAnimationAction()->trigger();
    }

private slots:
    // Text is compared against the tooltip for buttons, the whole text for check boxes, and only
    // the start of the text for labels.
    void windowParts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        // 65 + 604 = 669, so GraphBox reaches the bottom of the 605 by 669 window, below the
        // 65-pixel strip of buttons.
        QTest::newRow("GraphBox") << "GraphBox" << QRect(0, 65, 605, 604) << "";
        QTest::newRow("Graph") << "Graph" << QRect(0, 0, 600, 600) << "";
        QTest::newRow("LeftBut") << "LeftBut" << QRect(88, 8, 57, 49) << "Previous Clusters";
        QTest::newRow("RightBut") << "RightBut" << QRect(152, 8, 56, 49) << "Next Clusters";
        QTest::newRow("Open") << "Open" << QRect(8, 8, 57, 49) << "Open a File";
        QTest::newRow("ShowPoints") << "ShowPoints" << QRect(224, 8, 105, 17) << "Show Points";
        QTest::newRow("ShowCenter") << "ShowCenter" << QRect(224, 32, 113, 17) << "Show Centers";
        QTest::newRow("ShowLines") << "ShowLines" << QRect(336, 8, 97, 17) << "Show Lines";
        QTest::newRow("ShowHull") << "ShowHull" << QRect(336, 32, 97, 17) << "Show Hull";
        QTest::newRow("Label1") << "Label1" << QRect(48, 24, 497, 96) << "The clusters depicted here";
        QTest::newRow("Label2") << "Label2" << QRect(48, 200, 495, 96) << "The Quorvane clustering software";
        QTest::newRow("Label3") << "Label3" << QRect(48, 136, 497, 48) << "These clusters could be obtained";
    }

    // Each row names one child widget and its designed geometry and text.
    void windowParts()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        TMainGraph window;
        window.show();
        QWidget* part = window.findChild<QWidget*>(name);
        QVERIFY(part);
        if (name == "Label2") {
            // the last label may grow downwards so that the platform's font fits
            QCOMPARE(part->pos(), geometry.topLeft());
            QCOMPARE(part->width(), geometry.width());
            // The label must be at least its designed height and also tall enough, by
            // heightForWidth, for its wrapped text at the fixed width.
            QVERIFY(part->height() >= std::max(geometry.height(), part->heightForWidth(part->width())));
        } else {
            QCOMPARE(part->geometry(), geometry);
        }
        if (auto* button = qobject_cast<QPushButton*>(part))
            QCOMPARE(button->toolTip(), text);
        if (auto* box = qobject_cast<QCheckBox*>(part)) {
            QCOMPARE(box->text(), text);
            // All four boxes start checked, which matches the default TMarks the drawing
            // comparisons use.
            QVERIFY(box->isChecked());
        }
        if (auto* label = qobject_cast<QLabel*>(part)) {
            QVERIFY(label->text().startsWith(text));
            QVERIFY(label->isVisible());
            // The size is set in pixels, not points, so it does not change with the screen's
            // resolution.
            QCOMPARE(label->font().pixelSize(), 19);
        }
    }

    // A maximum size equal to the start size means the window cannot be made larger than designed.
    void startsEmpty()
    {
        TMainGraph window;
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Tremalux"));
        QCOMPARE(window.size(), QSize(605, 669));
        QCOMPARE(window.maximumSize(), QSize(605, 669));
        QVERIFY(!window.Graph()->Showing());
        QVERIFY(!window.State().Loaded());
        // The expected tab order, starting at GraphBox.
        const QStringList parts{"GraphBox",   "Open",       "LeftBut",   "RightBut",
                                "ShowPoints", "ShowCenter", "ShowLines", "ShowHull"};
        QStringList names;
        QWidget* w = Part<QWidget>(window, "GraphBox");
        // Walks the focus chain once around, back to GraphBox. Focusable widgets not in the list
        // are skipped, so only the relative order of the listed ones is checked.
        do {
            if (parts.contains(w->objectName()))
                names << w->objectName();
            w = w->nextInFocusChain();
        } while (w != Part<QWidget>(window, "GraphBox"));
        QCOMPARE(names, parts);
    }

    // Shrinking to 400 by 300 leaves GraphBox at y 65, 400 wide and 300 - 65 = 235 tall.
    void graphBoxFollowsTheWindowWhenItShrinks()
    {
        TMainGraph window;
        window.show();
        window.resize(400, 300);
        QCOMPARE(Part<QWidget>(window, "GraphBox")->geometry(), QRect(0, 65, 400, 235));
        // The window's maximum size clamps the request, so GraphBox returns to its designed size.
        window.resize(900, 900);  // no larger than designed
        QCOMPARE(window.size(), QSize(605, 669));
        QCOMPARE(Part<QWidget>(window, "GraphBox")->geometry(), QRect(0, 65, 605, 604));
    }

    // The handler records the dialog's name filters before rejecting, so the filter check still
    // runs on the cancelled path.
    void cancelChangesNothing()
    {
        TMainGraph window;
        window.show();
        QStringList filters;
        WhenModal([&filters](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                filters = dialog->nameFilters();
                dialog->reject();
            }
        });
        QTest::mouseClick(Part<QPushButton>(window, "Open"), Qt::LeftButton);
        // Only one filter is offered, with no "all files" entry.
        QCOMPARE(filters, QStringList{"Bin files(*.bin)"});
        QCOMPARE(window.windowTitle(), QStringLiteral("Tremalux"));
        QVERIFY(Part<QLabel>(window, "Label1")->isVisible());
        QVERIFY(!window.Graph()->Showing());
        QVERIFY(!window.State().Loaded());
    }

    void typedNameOfNoFileFailsInTheReader()
    {
        TMainGraph window;
        window.show();
        TSeenMessage seen;
        CatchMessage(window, seen);
        // the dialog is gone before the reader's message box shows, so wait for the second modal
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setText(QString::fromStdString((Dir.Path() / "no-such-folder" / "none.bin").string()));
            QTest::keyClick(name, Qt::Key_Return);
            // Queued inside the file dialog's handler so it is waiting when the reader's box comes
            // up after the dialog has closed.
            CatchMessage(window, seen);
        });
        QTest::mouseClick(Part<QPushButton>(window, "Open"), Qt::LeftButton);
        QVERIFY(seen.Seen);
        QCOMPARE(seen.Text, QStringLiteral("Can not read bin file."));
        // The progress window was already gone when the box showed.
        QVERIFY(!seen.ProgressAlive);
        // A failed open still hides all three opening labels, and the graph shows a blank white
        // field; (300, 300) is the middle of the 600 by 600 graph.
        QVERIFY(!Part<QLabel>(window, "Label1")->isVisible());
        QVERIFY(!Part<QLabel>(window, "Label2")->isVisible());
        QVERIFY(!Part<QLabel>(window, "Label3")->isVisible());
        QVERIFY(window.Graph()->Showing());  // blanked
        QCOMPARE(window.Graph()->Image().pixel(300, 300), qRgb(255, 255, 255));
        QCOMPARE(window.windowTitle(), QStringLiteral("Tremalux"));
    }

    // Opening goes through the real dialog, and Current is 0 afterwards.
    void openShowsTheFirstClustering()
    {
        const std::string path = WriteGrid("grid.bin", 60, 7, 5);
        TMainGraph window;
        window.show();
        OpenThroughDialog(window, QString::fromStdString(path));
        QCOMPARE(window.windowTitle(), QStringLiteral(" K-Means showing ( 1 / 7 )"));
        QCOMPARE(window.State().Current, 0);
        QCOMPARE(window.Graph()->Image(), CoreDrawing(path, 0, {}));
        // what the widget puts on screen is the bitmap itself
        QCOMPARE(window.Graph()->grab().toImage().convertToFormat(QImage::Format_RGB32), CoreDrawing(path, 0, {}));
    }

    // 40000 rows check the caption and the wrap for a count above 32767 as well as for a small
    // one.
    void wrapsAroundBothWays_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("three") << 3;
        QTest::newRow("forty thousand") << 40000;
    }

    void wrapsAroundBothWays()
    {
        QFETCH(int, rows);
        const std::string path = WriteGrid("wrap.bin", 4, rows, 2);
        TMainGraph window;
        // Both calls return false on success, so they are wrapped in !.
        QVERIFY(!window.LoadBinFile(QString::fromStdString(path)));
        QVERIFY(!window.ShowClustering(0));
        auto* left = Part<QPushButton>(window, "LeftBut");
        auto* right = Part<QPushButton>(window, "RightBut");
        const QString last = QStringLiteral(" K-Means showing ( %1 / %1 )").arg(rows);
        const QString first = QStringLiteral(" K-Means showing ( 1 / %1 )").arg(rows);
        // Previous from the first clustering wraps to the last. With rows = 3, Current becomes 2
        // and the caption reads "( 3 / 3 )".
        QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(window.State().Current, rows - 1);
        QCOMPARE(window.windowTitle(), last);
        // Next from the last wraps back to the first.
        QTest::mouseClick(right, Qt::LeftButton);
        QCOMPARE(window.windowTitle(), first);
        // Only for the small file: rows presses of Next go once around and land on the first
        // again, for example 1, 2, 3, then 1.
        if (rows <= 3) {
            for (int i = 0; i < rows; ++i)
                QTest::mouseClick(right, Qt::LeftButton);
            QCOMPARE(window.windowTitle(), first);
        }
    }

    // With no file, Previous leaves Current at -1 and Next then at 0, while the caption and the
    // hidden graph stay as they are.
    void stepsBeforeAnyFileDrawNothing()
    {
        TMainGraph window;
        QTest::mouseClick(Part<QPushButton>(window, "LeftBut"), Qt::LeftButton);
        QCOMPARE(window.State().Current, -1);
        QTest::mouseClick(Part<QPushButton>(window, "RightBut"), Qt::LeftButton);
        QCOMPARE(window.State().Current, 0);
        QCOMPARE(window.windowTitle(), QStringLiteral("Tremalux"));
        QVERIFY(!window.Graph()->Showing());
    }

    // With zero clusterings the caption reads "( 1 / 0 )", and every step in either direction
    // keeps Current at 0 and the same blank field drawn for index 0.
    void fileOfNoClusteringsStaysOnItsBlankField()
    {
        const std::string path = WriteGrid("norows.bin", 6, 0, 1);
        TMainGraph window;
        window.show();
        OpenThroughDialog(window, QString::fromStdString(path));
        const QString caption = QStringLiteral(" K-Means showing ( 1 / 0 )");
        QCOMPARE(window.windowTitle(), caption);
        for (const char* button : {"RightBut", "RightBut", "LeftBut", "LeftBut", "LeftBut"}) {
            QTest::mouseClick(Part<QPushButton>(window, button), Qt::LeftButton);
            QCOMPARE(window.State().Current, 0);
            QCOMPARE(window.windowTitle(), caption);
            QCOMPARE(window.Graph()->Image(), CoreDrawing(path, 0, {}));
        }
    }

    // A name typed letter by letter brings up the dialog's completion list; neither it nor the
    // dialog may still be on screen when the progress window comes up.
    void fileDialogIsGoneBeforeTheLoad()
    {
        const std::string path = WriteGrid("dialog-gone.bin", 30, 3, 2);
        TMainGraph window;
        window.show();
        QStringList onScreen;
        bool loading = false;
        // ProgressCreated marks the moment the load starts. Each visible top-level file dialog or
        // popup at that moment, such as the completion list, is recorded by class name.
        connect(&window, &TMainGraph::ProgressCreated, this, [&] {
            loading = true;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && (qobject_cast<QFileDialog*>(top) || top->windowType() == Qt::Popup))
                    onScreen << QString::fromLatin1(top->metaObject()->className());
        });
        bool popupSeen = false;
        TSeenMessage message;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog)
                return;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Pointing the dialog at Dir lets the completer list the file that was written there.
            dialog->setDirectory(QString::fromStdString(Dir.Path().string()));
            QTest::qWait(300);  // the folder is listed in the background
            // Typing letter by letter, not with setText, is what brings up the completion list.
            QTest::keyClicks(name, QStringLiteral("dialog-g"));
            QElapsedTimer waited;
            waited.start();
            // Polls for up to five seconds. popupSeen keeps the last result, so it is true only if
            // the list actually appeared.
            while (!(popupSeen = name->completer() && name->completer()->popup()->isVisible()) &&
                   waited.elapsed() < 5000)
                QTest::qWait(10);
            name->setText(QString::fromStdString(path));
            // Return is pressed up to three times while the dialog stays up, since one press can
            // go to the completion list instead of accepting the dialog.
            for (int tries = 0; tries < 3 && dialog->isVisible(); ++tries) {
                QTest::keyClick(name, Qt::Key_Return);
                QTest::qWait(20);
            }
            // Rejecting lets the click return instead of hanging; the picture comparison then
            // fails.
            if (dialog->isVisible())
                dialog->reject();
            // Queued after the name is entered so it would catch a box raised by the load; an
            // empty text means no box was seen.
            CatchMessage(window, message);
        });
        QTest::mouseClick(Part<QPushButton>(window, "Open"), Qt::LeftButton);
        QVERIFY(popupSeen);
        QCOMPARE(message.Text, QString());
        QVERIFY(loading);
        QCOMPARE(onScreen, QStringList());
        QCOMPARE(window.Graph()->Image(), CoreDrawing(path, 0, {}));
    }

    void droppedFileOpensAsOpenWould()
    {
        const std::string path = WriteGrid("dropped.bin", 40, 5, 3);
        TMainGraph window;
        window.show();
        QMimeData data;
        // Two local file URLs, the second in a folder that does not exist. The caption "( 1 / 5 )"
        // shows that the first one is opened.
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path)), QUrl::fromLocalFile("/nowhere/second.bin")});
        // The events are sent straight to the window, with no real drag, so the acceptance can be
        // read back from the event.
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        // A drop carrying the same data then opens the file as the Open button would.
        QDropEvent drop(QPointF(300, 300), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &drop);
        QCOMPARE(window.windowTitle(), QStringLiteral(" K-Means showing ( 1 / 5 )"));
        QCOMPARE(window.Graph()->Image(), CoreDrawing(path, 0, {}));
        QVERIFY(!Part<QLabel>(window, "Label1")->isVisible());
        // text is not a file
        QMimeData text;
        text.setText("not a file");
        // Data holding only text is refused at the enter event, before any drop.
        QDragEnterEvent refused(QPoint(300, 300), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &refused);
        QVERIFY(!refused.isAccepted());
    }

    // The open dialog starts where the last file was opened, wide enough for its columns.
    void openDialogStartsInTheLastFolder()
    {
        // A second temporary folder, so the dialog's start folder can be told apart from Dir.
        TTempDir other;
        const std::string path = other.Write("elsewhere.bin", GridFixture(10, 2, 2).Bytes());
        TMainGraph window;
        window.show();
        // Opened without the dialog; the next Open dialog still has to start in this file's
        // folder.
        window.OpenFile(QString::fromStdString(path));
        QString folder;
        int width = 0;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            folder = dialog->directory().absolutePath();
            width = dialog->width();
            dialog->reject();
        });
        QTest::mouseClick(Part<QPushButton>(window, "Open"), Qt::LeftButton);
        QCOMPARE(folder, QDir(QString::fromStdString(other.Path().string())).absolutePath());
        // At least 800 pixels wide.
        QVERIFY(width >= 800);
    }

    void keysStepAndOpen()
    {
        const std::string path = WriteGrid("keys.bin", 10, 4, 3);
        TMainGraph window;
        QVERIFY(!window.LoadBinFile(QString::fromStdString(path)));
        QVERIFY(!window.ShowClustering(0));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // With focus on a check box, Right steps the clustering instead of moving the focus, so
        // Current goes from 0 to 1.
        Part<QCheckBox>(window, "ShowHull")->setFocus();
        QTest::keyClick(Part<QCheckBox>(window, "ShowHull"), Qt::Key_Right);  // not a focus move
        QCOMPARE(window.State().Current, 1);
        QTest::keyClick(&window, Qt::Key_Left);
        // Two presses of Left from 1 go to 0 and then wrap to 3, the last of the four clusterings.
        QTest::keyClick(&window, Qt::Key_Left);
        QCOMPARE(window.State().Current, 3);
        bool dialogShown = false;
        // Any modal is closed so the shortcut returns. The flag records whether that modal was the
        // file dialog.
        WhenModal([&dialogShown](QWidget* modal) {
            dialogShown = qobject_cast<QFileDialog*>(modal) != nullptr;
            modal->close();
        });
        // Ctrl+O opens the dialog, and closing it leaves the shown clustering at 3.
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QVERIFY(dialogShown);
        QCOMPARE(window.State().Current, 3);
    }

    void checkBoxesRedraw_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("points") << "ShowPoints";
        QTest::newRow("centers") << "ShowCenter";
        QTest::newRow("lines") << "ShowLines";
        QTest::newRow("hull") << "ShowHull";
    }

    // The file is loaded, stepped once to index 1, and then one box is clicked off and on again.
    void checkBoxesRedraw()
    {
        QFETCH(QString, box);
        const std::string path = WriteGrid("boxes.bin", 40, 3, 4);
        TMainGraph window;
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(path)));
        QVERIFY(!window.ShowClustering(0));
        QTest::mouseClick(Part<QPushButton>(window, "RightBut"), Qt::LeftButton);
        auto* check = window.findChild<QCheckBox*>(box);
        // Clicking 5 pixels from the left edge, halfway down, lands on the box's indicator, so one
        // click toggles it.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
        QVERIFY(!check->isChecked());
        TMarks marks;
        (box == "ShowPoints"   ? marks.Points
         : box == "ShowCenter" ? marks.Centers
         : box == "ShowLines"  ? marks.Lines
                               : marks.Hull) = false;
        QCOMPARE(window.Graph()->Image(), CoreDrawing(path, 1, marks));
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
        // With every box checked again, the picture matches the default marks.
        QCOMPARE(window.Graph()->Image(), CoreDrawing(path, 1, {}));
    }

    void readerFailuresShowTheirMessageAfterTheProgressWindow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // blanked tells whether the failure clears the graph or leaves the earlier picture. The
        // expected messages for the last two rows differ in spelling, one "Can not" and one
        // "Cannot".
        QTest::addColumn<bool>("blanked");
        QTest::newRow("missing") << "missing.bin"
                                 << "Can not read bin file." << true;
        QTest::newRow("too many points") << "points.bin"
                                         << "Can not read bin file." << true;
        QTest::newRow("too many clusterings") << "rows.bin"
                                              << "Cannot read bin file." << false;
    }

    void readerFailuresShowTheirMessageAfterTheProgressWindow()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(bool, blanked);
        // Both bad fixtures are written on every row, so whichever one the row names is there.
        Dir.Write("points.bin", TooManyPointsFixture().Bytes());
        Dir.Write("rows.bin", TooManyClusteringsFixture().Bytes());
        const std::string good = WriteGrid("good.bin", 30, 2, 3);

        TMainGraph window;
        window.show();
        // A good file is shown first, so the test can check that a failed load keeps its caption
        // and, in one case, its picture.
        QVERIFY(!window.LoadBinFile(QString::fromStdString(good)));
        QVERIFY(!window.ShowClustering(0));
        const QImage before = window.Graph()->Image();
        const QString title = window.windowTitle();
        TSeenMessage seen;
        CatchMessage(window, seen);
        // This call returns true because the load fails, and the message box is caught during it.
        QVERIFY(window.LoadBinFile(QString::fromStdString((Dir.Path() / file.toStdString()).string())));
        QVERIFY(seen.Seen);
        QCOMPARE(seen.Text, message);
        QVERIFY(!seen.ProgressAlive);
        // No TOpenProgress child is left after the failure.
        QVERIFY(window.findChildren<TOpenProgress*>().isEmpty());
        QVERIFY(!window.State().Loaded());
        QCOMPARE(window.windowTitle(), title);
        if (blanked)
            QCOMPARE(window.Graph()->Image(),
                     CoreDrawing(good, 0, {.Lines = false, .Points = false, .Centers = false, .Hull = false}));
        else
            QCOMPARE(window.Graph()->Image(), before);
        // nothing loaded: the buttons draw nothing
        QTest::mouseClick(Part<QPushButton>(window, "RightBut"), Qt::LeftButton);
        // Nothing is loaded now, so Next leaves the caption as it was.
        QCOMPARE(window.windowTitle(), title);
    }

    void progressWindowFollowsTheLoad()
    {
        const std::string path = WriteGrid("ten.bin", 5, 10, 2);
        TMainGraph window;
        window.show();
        QList<int> positions;
        int maximum = -1;
        QString caption;
        bool tool = false;
        QSize client;
        // The window hands over its progress window as it is made, so the test can check its
        // flags, client size and bar updates.
        QObject::connect(&window, &TMainGraph::ProgressCreated, [&](TOpenProgress* progress) {
            tool = progress->windowFlags().testFlag(Qt::Tool) && progress->isVisible();
            client = progress->size();
            // The progress pointer is copied into the inner lambda, while the locals are captured
            // by reference. They outlive the load, because LoadBinFile returns only when the load
            // is done.
            QObject::connect(progress->Prog(), &QProgressBar::valueChanged, [&, progress](int value) {
                positions << value;
                maximum = progress->Prog()->maximum();
                caption = progress->windowTitle();
            });
        });
        QVERIFY(!window.LoadBinFile(QString::fromStdString(path)));
        QVERIFY(tool);
        QCOMPARE(client, QSize(325, 48));
        QCOMPARE(maximum, 10);
        // One bar update per clustering, from 0 to 9, against a maximum of 10.
        QCOMPARE(positions, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // The caption has two blanks between the word and the path.
        QCOMPARE(caption, QStringLiteral("Opening  ") + QString::fromStdString(path));
        // The progress window is gone once the load returns.
        QVERIFY(window.findChildren<TOpenProgress*>().isEmpty());
    }

    // Every picture is compiled in at 1x, 2x and 3x, and the icon in every theme size: a
    // screen that scales gets pictures drawn for it, not blown up.
    void artIsThereAtEveryScale()
    {
        const QSize arrow(40, 30);
        const QSize folder(40, 40);
        const TOpenGlyphs open = OpenGlyphs();
        for (const int scale : {1, 2, 3}) {
            for (const char* name : {"left", "right"}) {
                const QPixmap glyph = ArtIcon(QString::fromLatin1(name)).pixmap(arrow, scale);
                // The pixmap's size is the requested logical size times the scale, for example 40
                // by 30 at scale 3 giving 120 by 90.
                QCOMPARE(glyph.size(), arrow * scale);
                // the arrow's shaft crosses the middle of the glyph
                QCOMPARE(qAlpha(glyph.toImage().pixel(glyph.width() / 2, glyph.height() / 2)), 255);
            }
            const QImage normal = open.Normal.pixmap(folder, scale).toImage();
            const QImage disabled = open.Normal.pixmap(folder, scale, QIcon::Disabled).toImage();
            const QImage pressed = open.Pressed.pixmap(folder, scale).toImage();
            for (const QImage* glyph : {&normal, &disabled, &pressed})
                QCOMPARE(glyph->size(), folder * scale);
            // The disabled and pressed glyphs must differ from the normal one, not merely be
            // scaled copies of it.
            QVERIFY(normal != disabled);
            QVERIFY(normal != pressed);
            QCOMPARE(ArtPixmap(QStringLiteral("banner"), scale).size(), QSize(285, 161) * scale);
        }
        const QList<QSize> sizes = ApplicationIcon().availableSizes();
        // Each size the theme asks for is compiled into the application icon; the failure message
        // names the missing side.
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }

    void aboutBoxHidesOnOkAndOnClose()
    {
        TMainGraph window;
        // QPointer turns null if the box is deleted, so the checks after OK and close tell hiding
        // apart from destroying.
        QPointer<TCopyr> box = new TCopyr(&window);
        window.show();
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral(" Tremalux"));
        QCOMPARE(box->size(), QSize(233, 267));
        // The box stays on top and is not modal, so it never blocks the main window.
        QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!box->isModal());
        QTest::mouseClick(Part<QPushButton>(*box, "BitBtn1"), Qt::LeftButton);
        QVERIFY(box);
        QVERIFY(!box->isVisible());
        box->show();
        box->close();
        QVERIFY(box);
        QVERIFY(!box->isVisible());
        box->show();
        QTest::keyClick(Part<QPushButton>(*box, "BitBtn1"), Qt::Key_Return);  // Enter works as OK
        QVERIFY(!box->isVisible());
        // the main window took input all along
        QTest::mouseClick(Part<QPushButton>(window, "LeftBut"), Qt::LeftButton);
        QCOMPARE(window.State().Current, -1);
    }

    // In these rows a full stop is added after a letter, a digit or a slash. Text ending in a full
    // stop, an exclamation mark, a closing bracket or a blank is kept as is, and empty text stays
    // empty.
    void exceptionText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Out of memory"
                                << "Out of memory.";
        QTest::newRow("digit") << "Error 42"
                               << "Error 42.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation") << "Stop!"
                                     << "Stop!";
        QTest::newRow("closing bracket") << "Bad value (3)"
                                         << "Bad value (3)";
        QTest::newRow("slash") << "a/b/"
                               << "a/b/.";
        QTest::newRow("blank") << "ends in a blank "
                               << "ends in a blank ";
        QTest::newRow("empty") << ""
                               << "";
    }

    void exceptionText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // ExceptionText is tested directly, with no box.
        QCOMPARE(ExceptionText(message), shown);
    }

    void escapingExceptionIsShownAndTheApplicationGoesOn()
    {
        QString text, title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Captures the box's text, title and icon, then accepts it so the handler that threw can
        // return.
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            box->accept();
        });
        bool after = false;
        // A thrown error is turned into a critical box with a full stop added, and the next
        // handler still runs.
        RunHandler([] { throw std::runtime_error("Handler failed"); });
        RunHandler([&after] { after = true; });
        // EAbort shows no box, so the captured text is still the first handler's.
        RunHandler([] { throw EAbort(); });  // silent
        QCOMPARE(text, QStringLiteral("Handler failed."));
        QCOMPARE(title, QStringLiteral("Illustration of Tremalux"));
        QCOMPARE(icon, QMessageBox::Critical);
        QVERIFY(after);
    }

    void startUpExceptionIsShownAndTheEntryPointReturnsZero()
    {
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            text = box->text();
            icon = box->icon();
            box->accept();
        });
        // The window built inside the callback is destroyed while the exception unwinds; the box
        // is then shown and the entry point returns 0.
        const int exitCode = RunApplication([] {
            TMainGraph window;
            throw std::runtime_error("Start-up failed");
        });
        QCOMPARE(exitCode, 0);
        QCOMPARE(text, QStringLiteral("Start-up failed."));
        QCOMPARE(icon, QMessageBox::Critical);
    }

    // Thousands of random steps, check box clicks and opens of good and bad files through the real
    // handlers; after each, the caption, Current and the picture agree with a mirror of the state.
    void randomUseAgreesWithTheState()
    {
        // A good file with its last 7 bytes cut off, giving a truncated file.
        std::vector<uint8_t> truncated = GridFixture(30, 4, 3).Bytes();
        truncated.resize(truncated.size() - 7);
        // Good files, one with no clusterings, one with no points, two the reader refuses, the
        // truncated one, and a path that does not exist.
        const std::vector<std::string> files{
            WriteGrid("r-small.bin", 40, 6, 5),
            WriteGrid("r-large.bin", 300, 25, 20),
            WriteGrid("r-norows.bin", 5, 0, 1),
            WriteGrid("r-nopoints.bin", 0, 3, 1),
            Dir.Write("r-points.bin", TooManyPointsFixture().Bytes()),
            Dir.Write("r-rows.bin", TooManyClusteringsFixture().Bytes()),
            Dir.Write("r-short.bin", truncated),
            (Dir.Path() / "r-missing.bin").string(),
        };
        const char* boxes[] = {"ShowPoints", "ShowCenter", "ShowLines", "ShowHull"};

        TMainGraph window;
        window.show();
        // The mirror state and canvas are driven through the same free functions the window uses,
        // so after each step the two can be compared directly.
        TViewerState mirror;
        TMarks marks;
        QString caption = QStringLiteral("Tremalux");
        QImage picture;  // null while nothing has been drawn
        TCanvas canvas;
        const auto snapshot = [&] { picture = CanvasImage(canvas).copy(); };
        // ShowClustering returns true on failure. In that case the caption and picture from the
        // last successful drawing are kept.
        const auto draw = [&] {
            std::string text;
            if (ShowClustering(mirror, canvas, mirror.Current, marks, text))
                return;
            caption = QString::fromStdString(text);
            snapshot();
        };
        // A fixed seed makes the 3000 steps the same on every run.
        std::mt19937 random(2026);
        int selected = 0;  // rows chosen in the runs window
        for (int step = 0; step < 3000; ++step) {
            // Out of 100: 0–2 open a file, 3–44 Next, 45–79 Previous, 80–81 runs window, 82–87 a
            // table row, 88–89 sort, 90 PerSolution, 91 Mark Mistakes, and 92–99 a check box.
            const unsigned roll = random() % 100;
            if (roll < 3) {
                const std::string& file = files[random() % files.size()];
                TRecordingHost host;
                // The mirror is loaded before the window, so the test knows beforehand whether a
                // message box will follow.
                mirror.Current = 0;
                const bool failed = LoadBinFile(mirror, host, file);
                bool messageSeen = false;
                WhenModal([&, failed](QWidget* modal) {
                    auto* dialog = qobject_cast<QFileDialog*>(modal);
                    QVERIFY(dialog);
                    // The box handler is queued only for a failing file, from inside the dialog's
                    // handler, so it waits for the modal that follows the dialog.
                    if (failed)
                        WhenModal([&messageSeen](QWidget* box) {
                            messageSeen = qobject_cast<QMessageBox*>(box) != nullptr;
                            box->close();
                        });
                    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    name->setText(QString::fromStdString(file));
                    QTest::keyClick(name, Qt::Key_Return);
                });
                QTest::mouseClick(Part<QPushButton>(window, "Open"), Qt::LeftButton);
                QCOMPARE(messageSeen, failed);
                if (!failed)
                    draw();
                else if (host.Log.back() == "clear")
                    ClearGraph(canvas), snapshot();
            } else if (roll < 45) {
                QTest::mouseClick(Part<QPushButton>(window, "RightBut"), Qt::LeftButton);
                mirror.StepForward();
                draw();
            } else if (roll < 80) {
                QTest::mouseClick(Part<QPushButton>(window, "LeftBut"), Qt::LeftButton);
                mirror.StepBack();
                draw();
            } else if (roll < 82) {
                window.RunsAction()->trigger();  // shows or hides the runs window, measuring or not
            } else if (roll < 88) {
                // a row of the table, once the measures are in: its run is shown as a step would
                auto* table = Part<QTableView>(*window.RunsWindow(), "Table");
                // The rows are read only after the measurement is in. Hidden or unloaded, the
                // table is read as it stands.
                if (window.RunsWindow()->isVisible() && window.State().Loaded()) {
                    QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
                }
                const int rows = table->model()->rowCount();
                if (window.RunsWindow()->isVisible() && rows > 0) {
                    const int row = static_cast<int>(random() % static_cast<unsigned>(rows));
                    // Choosing the row that is already current changes only the column, and
                    // nothing is chosen anew.
                    const bool already = table->currentIndex().row() == row;  // nothing is chosen anew
                    table->setCurrentIndex(table->model()->index(row, static_cast<int>(random() % 6)));
                    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(table->model());
                    const auto* model = qobject_cast<const TRunsModel*>(proxy->sourceModel());
                    // The table shows a sort proxy, so the current row is mapped back to the
                    // source model before its run is looked up.
                    const int32_t run = model->RunOfRow(proxy->mapToSource(table->currentIndex()).row())->Index();
                    ++selected;
                    // The mirror redraws only for a new row whose run differs from the one shown,
                    // since showing the same run again changes nothing.
                    if (!already && run != mirror.Current) {
                        mirror.Current = run;
                        draw();
                    }
                }
            } else if (roll < 90) {
                // Sorting only reorders the rows, so the mirror does not change.
                Part<QTableView>(*window.RunsWindow(), "Table")
                    ->sortByColumn(static_cast<int>(random() % 6),
                                   random() % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
            } else if (roll < 91) {
                auto* perSolution = Part<QCheckBox>(*window.RunsWindow(), "PerSolution");
                perSolution->setChecked(!perSolution->isChecked());
            } else if (roll < 92) {
                // Mark Mistakes: measures the file even with the runs window hidden; the files'
                // runs partition their points alike, so nothing is ever marked
                window.MistakesAction()->trigger();
            } else {
                const int which = static_cast<int>(random() % 4);
                auto* box = Part<QCheckBox>(window, boxes[which]);
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
                // Pointers to the TMarks fields, in the same order as boxes, so the clicked box
                // and the mirror's mark stay paired.
                bool* mark[] = {&marks.Points, &marks.Centers, &marks.Lines, &marks.Hull};
                *mark[which] = !*mark[which];
                draw();
            }
            // After every step the window and the mirror must agree. The graph shows exactly when
            // the mirror has drawn a picture, and the step number is reported if the two pictures
            // differ.
            QCOMPARE(window.State().Current, mirror.Current);
            QCOMPARE(window.State().Loaded(), mirror.Loaded());
            QCOMPARE(window.windowTitle(), caption);
            QCOMPARE(window.Graph()->Showing(), !picture.isNull());
            if (!picture.isNull() && window.Graph()->Image() != picture)
                QFAIL(qPrintable(QStringLiteral("picture differs after step %1").arg(step)));
        }
        // Makes sure the table branch chose rows often enough to have been tested.
        QVERIFY(selected > 20);
    }

    // Space plays at the chosen speed through the stepping path of Next (caption and the runs
    // window's row follow every step) and stops on the last clustering without wrapping.
    void playStepsToTheLastAndStops()
    {
        const std::string path = WriteGrid("play.bin", 20, 6, 3);
        TMainGraph window;
        QVERIFY(!window.LoadBinFile(QString::fromStdString(path)));
        QVERIFY(!window.ShowClustering(0));
        QVERIFY(ShowActive(window));
        // At 10 steps a second, five steps take about half a second, well within the five-second
        // wait below.
        window.SetPlaySpeed(10);
        // The table's rows exist only once the runs window has been measured, and the chosen-row
        // checks depend on them.
        window.RunsWindow()->show();  // the window measures while it is shown
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        window.RunsWindow()->hide();  // measured: the keys go to the main window again
        QVERIFY(ShowActive(window));
        QStringList captions;
        QList<int32_t> chosen;
        // Every caption change and table row change is recorded, to show that play goes through
        // the same stepping path as Next.
        connect(&window, &QWidget::windowTitleChanged, this, [&](const QString& caption) { captions << caption; });
        connect(Part<QTableView>(*window.RunsWindow(), "Table")->selectionModel(), &QItemSelectionModel::currentChanged,
                this, [&] { chosen << ChosenRun(window); });
        auto* hull = Part<QCheckBox>(window, "ShowHull");
        hull->setFocus();  // Space plays; it does not toggle the box that has the focus
        QTest::keyClick(hull, Qt::Key_Space);
        QVERIFY(window.Playing());
        QVERIFY(hull->isChecked());
        QCOMPARE(window.PlayAction()->text(), QStringLiteral("Pause"));
        QTRY_VERIFY_WITH_TIMEOUT(!window.Playing(), 5000);
        QStringList expected;
        for (int i = 2; i <= 6; ++i)
            expected << QStringLiteral(" K-Means showing ( %1 / 6 )").arg(i);
        QCOMPARE(captions, expected);
        // Runs 1 to 5 (0-based) go with the captions "2 / 6" to "6 / 6".
        QCOMPARE(chosen, QList<int32_t>({1, 2, 3, 4, 5}));
        QCOMPARE(window.Graph()->Image(), CoreDrawing(path, 5, {}));
        QTest::qWait(350);  // three more periods: it stays on the last
        QCOMPARE(window.State().Current, 5);
        QCOMPARE(window.PlayAction()->text(), QStringLiteral("Play"));
        // started on the last, it begins at the first
        QTest::keyClick(&window, Qt::Key_Space);
        QCOMPARE(window.State().Current, 0);
        QVERIFY(window.Playing());
    }

    void handsPausePlaying_data()
    {
        QTest::addColumn<QString>("hand");
        // The step the hand itself makes: Left and Previous go back one, Right and Next go forward
        // one, and the rest move nothing.
        QTest::addColumn<int>("moved");  // what the hand itself steps
        for (const char* hand : {"Space", "menu"})
            QTest::newRow(hand) << hand << 0;
        QTest::newRow("Left key") << "Left key" << -1;
        QTest::newRow("Right key") << "Right key" << 1;
        QTest::newRow("Previous") << "LeftBut" << -1;
        QTest::newRow("Next") << "RightBut" << 1;
        QTest::newRow("open") << "open" << 0;
        QTest::newRow("run chosen") << "run chosen" << 0;
    }

    void handsPausePlaying()
    {
        QFETCH(QString, hand);
        QFETCH(int, moved);
        // 40 clusterings at 10 a second leave about four seconds of play, so the hand always acts
        // while play is still running.
        const std::string path = WriteGrid("pause.bin", 10, 40, 3);
        TMainGraph window;
        QVERIFY(!window.LoadBinFile(QString::fromStdString(path)));
        QVERIFY(!window.ShowClustering(0));
        QVERIFY(ShowActive(window));
        window.SetPlaySpeed(10);
        if (hand == "run chosen") {
            window.RunsWindow()->show();  // the window measures while it is shown
            QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
            window.RunsWindow()->hide();  // measured: the keys go to the main window again
            QVERIFY(ShowActive(window));
        }
        QTest::keyClick(&window, Qt::Key_Space);
        // At least two steps have played, so the hand interrupts play midway.
        QTRY_VERIFY_WITH_TIMEOUT(window.State().Current >= 2, 5000);
        QVERIFY(window.Playing());
        const int32_t before = window.State().Current;
        // Opening a file resets Current to 0. A chosen run is read back from the table, because
        // the sort order decides which run row 30 holds.
        int32_t expected = before + moved;
        if (hand == "Space")
            QTest::keyClick(&window, Qt::Key_Space);
        else if (hand == "menu")
            window.PlayAction()->trigger();
        else if (hand == "Left key")
            QTest::keyClick(&window, Qt::Key_Left);
        else if (hand == "Right key")
            QTest::keyClick(&window, Qt::Key_Right);
        else if (hand == "open")
            window.OpenFile(QString::fromStdString(path)), expected = 0;
        else if (hand == "run chosen") {
            auto* table = Part<QTableView>(*window.RunsWindow(), "Table");
            table->setCurrentIndex(table->model()->index(30, 0));
            expected = ChosenRun(window);
        } else {
            QTest::mouseClick(Part<QPushButton>(window, hand.toLatin1().constData()), Qt::LeftButton);
        }
        QVERIFY(!window.Playing());
        QCOMPARE(window.PlayAction()->text(), QStringLiteral("Play"));
        QCOMPARE(window.State().Current, expected);
        // Current is unchanged after waiting, so the timer really stopped.
        QTest::qWait(350);
        QCOMPARE(window.State().Current, expected);
    }

    // The speed is one of the menu's, kept in the settings for the next start, and a change
    // while playing takes effect at once.
    void speedIsKeptInTheSettings()
    {
        // Clearing the key gives the default speed of 5.
        QSettings().remove(QStringLiteral("PlaySpeed"));
        {
            TMainGraph window;
            QCOMPARE(window.PlaySpeed(), 5);
            QStringList texts;
            for (QAction* item : window.SpeedMenu()->actions())
                texts << item->text();
            QCOMPARE(texts, QStringList({"2 steps a second", "5 steps a second", "10 steps a second"}));
            window.SpeedMenu()->actions()[0]->trigger();
            QCOMPARE(window.PlaySpeed(), 2);
            // The speed items are exclusive, so choosing 2 unchecks 5.
            QVERIFY(!window.SpeedMenu()->actions()[1]->isChecked());
        }
        // Read after the first window's scope has ended; the chosen speed of 2 is in the settings.
        QCOMPARE(QSettings().value(QStringLiteral("PlaySpeed")).toInt(), 2);
        {
            const std::string path = WriteGrid("speed.bin", 4, 30, 2);
            TMainGraph window;
            QVERIFY(window.SpeedMenu()->actions()[0]->isChecked());
            QVERIFY(!window.LoadBinFile(QString::fromStdString(path)));
            QVERIFY(!window.ShowClustering(0));
            window.PlayClick();
            // The interval is 1000 ms divided by the speed: 500 ms at 2 steps a second and 100 ms
            // at 10, and it changes while playing.
            QCOMPARE(PlayTimer(window)->interval(), 500);
            window.SpeedMenu()->actions()[2]->trigger();
            QCOMPARE(PlayTimer(window)->interval(), 100);
            QVERIFY(window.Playing());
        }
        QSettings().setValue(QStringLiteral("PlaySpeed"), 7);  // no speed the menu offers
        // A stored speed of 7 is not on the menu, so the window falls back to 5. The key is then
        // removed so later cases start from the default.
        QCOMPARE(TMainGraph().PlaySpeed(), 5);
        QSettings().remove(QStringLiteral("PlaySpeed"));
    }

    // Nothing loaded, or a single clustering: nothing to play; no clustering: nothing to animate.
    void nothingToPlay_data()
    {
        QTest::addColumn<int>("rows");  // -1: nothing loaded
        QTest::newRow("nothing loaded") << -1;
        QTest::newRow("no clustering") << 0;
        QTest::newRow("one clustering") << 1;
    }

    void nothingToPlay()
    {
        QFETCH(int, rows);
        TMainGraph window;
        // -1 loads nothing. 0 and 1 load a file with that many clusterings.
        if (rows >= 0) {
            QVERIFY(!window.LoadBinFile(QString::fromStdString(WriteGrid("few.bin", 5, rows, 2))));
            QVERIFY(!window.ShowClustering(0));
        }
        QVERIFY(ShowActive(window));
        QVERIFY(!window.PlayAction()->isEnabled());
        // Save Animation is enabled only when there is at least one clustering to draw, while Play
        // is disabled in all three rows.
        QCOMPARE(window.SaveAnimationAction()->isEnabled(), rows > 0);
        // Space and PlayClick both do nothing, and Current stays 0.
        QTest::keyClick(&window, Qt::Key_Space);
        window.PlayClick();
        QVERIFY(!window.Playing());
        QCOMPARE(window.State().Current, 0);
    }

    // What is new lives in the drawing's menu; the window itself stays as designed.
    void drawingsMenuOffersPlayAndAnimation()
    {
        TMainGraph window;
        window.show();
        QStringList texts;
        QTimer poll;
        // Polls every 5 ms for the popup the context menu event opens, records its items with
        // separators as "-", and closes it so the event returns.
        connect(&poll, &QTimer::timeout, this, [&texts] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* item : menu->actions())
                texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
            menu->close();
        });
        poll.start(5);
        // A keyboard context menu event at the middle of the window opens the drawing's menu
        // without a mouse.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(300, 300), window.mapToGlobal(QPoint(300, 300)));
        QApplication::sendEvent(&window, &event);
        QCOMPARE(texts, QStringList({"Runs...", "Compare Files...", "Save Picture As...", "Save Animation As...",
                                     "Save as Web Page...", "Copy Picture", "Color by Stability", "Mark Mistakes", "-",
                                     "Play", "Speed", "-", "Caption", "Palette", "Picture Scale"}));
        QCOMPARE(window.PlayAction()->shortcut(), QKeySequence(Qt::Key_Space));
        QCOMPARE(window.StabilityAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
        // Both toggles can be checked and start off.
        QVERIFY(window.StabilityAction()->isCheckable() && !window.StabilityAction()->isChecked());
        QCOMPARE(window.MistakesAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY(window.MistakesAction()->isCheckable() && !window.MistakesAction()->isChecked());
    }

    // Every clustering, drawn with the marks shown, as the GIF the file dialog names (the
    // suffix added when none is typed).
    void saveAnimationWritesWhatTheDrawingShows()
    {
        const std::string path = WriteGrid("anim.bin", 30, 4, 3);
        TTempDir out;
        TMainGraph window;
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(path)));
        QVERIFY(!window.ShowClustering(0));
        // Turning the lines off shows that the frames are drawn with the marks the window shows.
        Part<QCheckBox>(window, "ShowLines")->setChecked(false);
        QStringList filters;
        // The name has no suffix, so the dialog adds ".gif", which is the name read back below.
        SaveAnimationThroughDialog(window, (out.Path() / "anim").string(),
                                   [&filters](QFileDialog* dialog) { filters = dialog->nameFilters(); });
        QCOMPARE(filters, QStringList{"GIF animation (*.gif)"});
        const TGifRead read = ReadGif((out.Path() / "anim.gif").string());
        QCOMPARE(QString::fromStdString(read.Error), QString());
        QCOMPARE(read.Frames.size(), std::size_t{4});
        TMarks marks;
        marks.Lines = false;
        for (int32_t m = 0; m < 4; ++m)
            QVERIFY2(read.Frames[static_cast<std::size_t>(m)] == Rgb(CoreDrawing(path, m, marks)),
                     qPrintable(QString::number(m)));
        // The first frames wait 20 each and the last waits 200, in the GIF's units of hundredths
        // of a second.
        QCOMPARE(read.Delays, std::vector<int>({20, 20, 20, 200}));
        // A loop count of 0 in the GIF means the animation repeats without end.
        QCOMPARE(read.LoopCount, 0);

        // colours matched to the reference: each frame is the drawing as the window shows it
        window.RunsWindow()->show();  // the window measures while it is shown
        QTRY_VERIFY_WITH_TIMEOUT(window.RunsWindow()->Summary() != nullptr, 20000);
        // With colours matched to the reference, each frame must equal the window's own drawing of
        // that clustering.
        Part<QCheckBox>(*window.RunsWindow(), "MatchColors")->setChecked(true);
        SaveAnimationThroughDialog(window, (out.Path() / "matched.gif").string(), [](QFileDialog*) {});
        const TGifRead matched = ReadGif((out.Path() / "matched.gif").string());
        QCOMPARE(matched.Frames.size(), std::size_t{4});
        for (int32_t m = 0; m < 4; ++m) {
            window.ShowRun(m);
            QVERIFY2(matched.Frames[static_cast<std::size_t>(m)] == Rgb(window.Graph()->Image()),
                     qPrintable(QString::number(m)));
        }
        // Frame 1 differs from the unmatched file because the rows number their clusters
        // differently.
        QVERIFY(matched.Frames[1] != read.Frames[1]);  // the rows number their clusters apart

        // and the points coloured by stability
        window.StabilityAction()->trigger();
        SaveAnimationThroughDialog(window, (out.Path() / "stability.gif").string(), [](QFileDialog*) {});
        const TGifRead byStability = ReadGif((out.Path() / "stability.gif").string());
        QCOMPARE(byStability.Frames.size(), std::size_t{4});
        for (int32_t m = 0; m < 4; ++m) {
            window.ShowRun(m);
            QVERIFY2(byStability.Frames[static_cast<std::size_t>(m)] == Rgb(window.Graph()->Image()),
                     qPrintable(QString::number(m)));
        }
        // Colouring by stability changes the frame again, so the animation follows the switch.
        QVERIFY(byStability.Frames[1] != matched.Frames[1]);
    }

    void cancelledAnimationWritesNothing()
    {
        // 400 clusterings make the save long enough to open a progress dialog that can be
        // cancelled.
        const std::string path = WriteGrid("long.bin", 4, 400, 2);
        TTempDir out;
        TMainGraph window;
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(path)));
        QVERIFY(!window.ShowClustering(0));
        bool cancelled = false;
        SaveAnimationThroughDialog(window, (out.Path() / "long.gif").string(), [&cancelled](QFileDialog*) {
            // Queued before the name is accepted, so the handler is waiting when the save opens
            // its progress dialog.
            WhenModal([&cancelled](QWidget* progress) {
                if (auto* dialog = qobject_cast<QProgressDialog*>(progress)) {
                    dialog->cancel();
                    cancelled = true;
                }
            });
        });
        QVERIFY(cancelled);
        // The output folder is empty afterwards, so a cancelled save leaves no partial GIF behind.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(out.Path()), {}), 0);
    }

    void closeReleasesTheClusterings()
    {
        const std::string path = WriteGrid("close.bin", 5, 2, 2);
        TMainGraph window;
        window.show();
        QVERIFY(!window.LoadBinFile(QString::fromStdString(path)));
        QVERIFY(window.State().Loaded());
        // Closing the window releases the loaded clusterings, so the state no longer counts as
        // loaded.
        window.close();
        QVERIFY(!window.State().Loaded());
    }
};

// Creates the application and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TShellTest)
#include "shell_test.moc"
