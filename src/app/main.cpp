#include "aboutbox.h"
#include "exceptiondisplay.h"
#include "maingraph.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tremalux"));
    QApplication::setApplicationVersion(QStringLiteral(TREMALUX_VERSION));
    return RunApplication([&application] {
        TMainGraph mainGraph;
        TCopyr copyr(&mainGraph);
        mainGraph.show();
        copyr.raise();
        application.exec();
    });
}
