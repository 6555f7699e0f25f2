/*
 * Answers --help and --version from the raw arguments, then builds the application and refuses
 * more than one file. The main window and its about box run inside RunApplication, and a file
 * given on the command line is opened once the event loop has started.
 */
#include "aboutbox.h"
#include "exceptiondisplay.h"
#include "maingraph.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

const char* const Usage =
    "usage: tremalux [FILE.bin]\n"
    "\n"
    "Shows how unstable k-means clustering is: steps through the clusterings of a clustering file.\n"
    "With FILE.bin, opens it right after start-up as Open would. Qt's own options (-platform ...)\n"
    "are taken as well.\n"
    "  -h, --help     show this help and exit\n"
    "  --version      show the version and exit\n";

// --help and --version are answered before anything needs a display.
bool AnswerWithoutDisplay(int argc, char* argv[])
{
    // Every argument is scanned, so "tremalux x.bin --help" still only prints the usage; whichever
    // of the two options comes first decides the answer.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tremalux %s\n", TREMALUX_VERSION);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (AnswerWithoutDisplay(argc, argv))
        return 0;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tremalux"));
    QApplication::setApplicationVersion(QStringLiteral(TREMALUX_VERSION));
    // What is left after Qt has taken its own options.
    const QStringList files = QApplication::arguments().mid(1);
    if (files.size() > 1) {
        std::fprintf(stderr, "tremalux: more than one file given\nTry 'tremalux --help'.\n");
        return 1;
    }
    return RunApplication([&application, &files] {
        TMainGraph mainGraph;
        TCopyr copyr(&mainGraph);
        mainGraph.show();
        copyr.raise();
        if (!files.isEmpty())
            QTimer::singleShot(0, &mainGraph, [&mainGraph, file = files[0]] {
                RunHandler([&mainGraph, &file] { mainGraph.OpenFile(file); });
            });
        application.exec();
    });
}
