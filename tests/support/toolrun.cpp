// Running the command-line tools as a user would, and the files they are given and give back.

#include "toolrun.h"

#include "binfixture.h"
#include "npyfixture.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

// Waits up to 120000 ms; the output is read only after the wait, so everything the program wrote
// is returned at once.
TProcessRun Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    // A program that did not exit normally reports -1 instead of an exit code.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

TTerminalRun RunOnTerminal(const QString& program, const QStringList& arguments)
{
    // argv points into the strings of words, so words must not change until execv.
    std::vector<std::string> words{program.toStdString()};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int terminal = -1, side = -1;
    // Without a terminal the run is returned empty, with Exit -1.
    if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0)
        return {};
    const pid_t child = ::fork();
    // The child closes the parent's end, starts its own session and writes stdout and stderr to
    // the terminal side, so the program sees a terminal; stdin comes from /dev/null, and 127 is
    // the exit code when execv fails.
    if (child == 0) {
        ::close(terminal);
        ::setsid();
        ::dup2(side, STDOUT_FILENO);
        ::dup2(side, STDERR_FILENO);
        ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(side);
    // The parent has closed its copy of the side, so the read below ends once the child's copies
    // are gone.
    TTerminalRun run;
    char buffer[4096];
    // Reads until end of file or an error other than EINTR; an interrupted read is retried.
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR);)
        if (got > 0)
            run.Transcript.append(buffer, got);
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal reports -1.
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// For example, "50%\r100%\n" leaves the single line "100%", because the carriage return lets the
// second text overwrite the first.
QStringList Screen(const QByteArray& transcript)
{
    QStringList lines{QString()};
    int column = 0;
    for (const char c : transcript) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines << QString();
            column = 0;
        } else {
            QString& line = lines.last();
            // Pads with spaces when the cursor is past the end of the line.
            if (line.size() <= column)
                line.resize(column + 1, u' ');
            // Each byte is one Latin-1 character, so a multibyte UTF-8 character shows as several.
            line[column++] = QChar::fromLatin1(c);
        }
    }
    for (QString& line : lines)
        while (line.endsWith(u' '))
            line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Bytes(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

QByteArray Npy(const std::string& descr, const std::vector<std::vector<double>>& rows, bool fortran)
{
    return Bytes(NpyMatrix(descr, rows, fortran).Bytes());
}

// No raw counts or trailer are set, so the fixture writes the true counts.
QByteArray PackedFile(const std::vector<std::pair<float, float>>& points, const QList<QByteArray>& rows)
{
    TBinFixture fixture;
    fixture.Points = points;
    for (const QByteArray& row : rows)
        fixture.Rows.emplace_back(row.begin(), row.end());
    return Bytes(fixture.Bytes());
}

QByteArray Row(std::initializer_list<int> labels)
{
    QByteArray row;
    for (const int label : labels)
        row.append(static_cast<char>(label));
    return row;
}
