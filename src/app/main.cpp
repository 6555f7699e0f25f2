#include "aboutbox.h"
#include "exceptiondisplay.h"
#include "maingraph.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    try {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("tremalux"));
        QApplication::setApplicationVersion(QStringLiteral(TREMALUX_VERSION));
        TMainGraph mainGraph;
        TCopyr copyr(&mainGraph);
        mainGraph.show();
        copyr.raise();
        application.exec();
    } catch (const std::exception& error) {
        if (QApplication::instance())
            ShowException(QString::fromUtf8(error.what()));
    }
    return 0;
}
