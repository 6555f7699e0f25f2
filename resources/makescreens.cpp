// Makes the README's picture of the main window with its colours matched to the best run, from
// the real windows drawn off screen. (The screenshots under a real X server are made by
// scripts/screenshots.sh.)
//   QT_QPA_PLATFORM=offscreen build/bin/tremalux-makescreens samples/twenty-blobs.bin docs/

#include "maingraph.h"
#include "runswindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QPixmap>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tremalux-makescreens FILE.bin FOLDER\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    TMainGraph window;
    window.show();
    if (window.LoadBinFile(QString::fromLocal8Bit(argv[1])))
        return 2;
    for (const char* label : {"Label1", "Label2", "Label3"})  // as Open hides them
        window.findChild<QWidget*>(QString::fromLatin1(label))->hide();
    if (window.ShowClustering(0))
        return 2;
    window.RunsClick();
    while (!window.RunsWindow()->Summary())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window.ShowRun(2);
    QCoreApplication::processEvents();
    window.RunsWindow()->findChild<QCheckBox*>(QStringLiteral("MatchColors"))->setChecked(true);
    QCoreApplication::processEvents();
    return window.grab().save(folder + QStringLiteral("/main-window-matched.png")) ? 0 : 3;
}
