// Drives the viewer's windows off screen through what a user does (open a file, step, switch
// colours and marks, choose a truth, Save Picture As, Save Animation As, Copy Picture) and keeps
// every file it saves, the drawing as the screen shows it and the copied picture, so that two
// builds can be compared file by file (scripts/compare-viewer.sh builds it against each).
//   QT_QPA_PLATFORM=offscreen viewersaves FILE.bin TRUTH.txt|"" OUT-DIR   ("": no truth chosen)

#include "graphimage.h"
#include "maingraph.h"
#include "runswindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Answers the next file dialog with path, as a user typing it would.
void AnswerDialogWith(const QString& path)
{
    QTimer::singleShot(0, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            AnswerDialogWith(path);
            return;
        }
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

void WaitForMeasures(TMainGraph& window)
{
    while (!window.RunsWindow()->Summary())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
}

// Everything the viewer writes of what it shows now, named after the step.
void SaveAll(TMainGraph& window, const QString& folder, const QString& step, bool animation)
{
    for (const char* suffix : {"png", "svg"}) {
        AnswerDialogWith(folder + "/" + step + "." + suffix);
        window.SavePictureClick();
    }
    if (animation) {
        AnswerDialogWith(folder + "/" + step + ".gif");
        window.SaveAnimationClick();
    }
    window.Graph()->Image().save(folder + "/" + step + "-screen.png");
    window.CopyPictureClick();
    // Whether the copy is the picture the PNG save wrote, pixel for pixel.
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    const QImage saved = QImage(folder + "/" + step + ".png").convertToFormat(QImage::Format_RGB32);
    QFile verdict(folder + "/" + step + "-copy.txt");
    verdict.open(QIODevice::WriteOnly);
    verdict.write(copied == saved ? "same\n" : "differs\n");
}

QCheckBox* Box(TMainGraph& window, const char* name)
{
    return window.RunsWindow()->findChild<QCheckBox*>(QString::fromLatin1(name));
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: viewersaves FILE.bin TRUTH.txt OUT-DIR\n");
        return 1;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString truth = QString::fromLocal8Bit(argv[2]);
    const QString folder = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(folder);
    TMainGraph window;
    window.show();
    window.OpenFile(file);
    SaveAll(window, folder, "first", true);
    window.ShowRun(2);
    SaveAll(window, folder, "third", false);

    window.MistakesAction()->trigger();
    WaitForMeasures(window);
    SaveAll(window, folder, "mistakes", true);
    window.MistakesAction()->trigger();

    window.StabilityAction()->trigger();
    WaitForMeasures(window);
    SaveAll(window, folder, "stability", true);
    window.StabilityAction()->trigger();

    Box(window, "MatchColors")->setChecked(true);
    WaitForMeasures(window);
    SaveAll(window, folder, "matched", true);

    window.MistakesAction()->trigger();
    window.StabilityAction()->trigger();
    window.ShowRun(4);
    WaitForMeasures(window);
    SaveAll(window, folder, "everything", true);

    if (truth.isEmpty())
        return 0;
    AnswerDialogWith(truth);
    window.RunsWindow()->findChild<QPushButton*>(QStringLiteral("TruthButton"))->click();
    QCoreApplication::processEvents();
    WaitForMeasures(window);
    SaveAll(window, folder, "truth", true);
    return 0;
}
